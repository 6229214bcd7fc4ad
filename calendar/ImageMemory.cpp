#include "ImageMemory.h"

#include "Errors.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

void* AllocateDefault(std::size_t bytes)
{
    return std::malloc(bytes);
}

void ReleaseDefault(void* memory)
{
    std::free(memory);
}

TImageAllocate Allocate = AllocateDefault;
TImageRelease Release = ReleaseDefault;

// Memory for images from the allocator in force.
uchar* Take(std::size_t bytes)
{
    auto* memory = static_cast<uchar*>(Allocate(bytes));
    if (memory == nullptr) throw EInvalidGraphic(); // no memory for it
    return memory;
}

// A block shared by several images: freed by the releaser of its making, with the last image.
struct TSharedBlock {
    std::atomic<int> Users;
    void* Memory;
    TImageRelease Release;
};

void ReleaseShared(void* info)
{
    auto* block = static_cast<TSharedBlock*>(info);
    if (block->Users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    block->Release(block->Memory);
    delete block;
}

} // namespace

void InstallImageMemory(TImageAllocate allocate, TImageRelease release)
{
    Allocate = allocate ? allocate : AllocateDefault;
    Release = release ? release : ReleaseDefault;
}

QImage UninitializedImage(int width, int height)
{
    const qsizetype rowBytes = qsizetype(width) * 4;
    uchar* const memory = Take(std::size_t(rowBytes) * std::size_t(height));
    // The releaser in force now frees it, whatever is installed later.
    return QImage(memory, width, height, rowBytes, QImage::Format_RGB32, Release, memory);
}

std::vector<QImage> UninitializedImages(int count, int width, int height)
{
    const qsizetype rowBytes = qsizetype(width) * 4;
    const std::size_t imageBytes = std::size_t(rowBytes) * std::size_t(height);
    std::vector<QImage> images;
    images.reserve(std::size_t(count));
    uchar* const memory = Take(imageBytes * std::size_t(count));
    auto* block = new (std::nothrow) TSharedBlock{{count}, memory, Release};
    if (block == nullptr) {
        Release(memory);
        throw EInvalidGraphic();
    }
    for (int i = 0; i < count; ++i)
        images.emplace_back(memory + imageBytes * std::size_t(i), width, height, rowBytes,
                            QImage::Format_RGB32, ReleaseShared, block);
    return images;
}
