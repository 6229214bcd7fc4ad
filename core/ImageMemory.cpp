#include "ImageMemory.h"

#include "Errors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace
{

// The size of a huge page on x86-64 and most other Linux machines.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The probe of a test, when one lives.
std::atomic<int> ProbeFill{-1};
std::atomic<int> ProbeTaken{0};
std::atomic<int> ProbeReleased{0};

void Release(void* memory)
{
    ++ProbeReleased;
    std::free(memory);
}

// Memory for images; throws when there is none.
uchar* Take(std::size_t bytes)
{
    void* memory = nullptr;
#ifdef MADV_HUGEPAGE
    // From a quarter of a huge page on, one fault that clears 2 MiB costs less than the 128 or
    // more small faults it saves (the calendar's layers in the default font are 0.66 MiB each).
    if (bytes >= kHugePage / 4) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        memory = std::aligned_alloc(kHugePage, rounded);
        // Where huge pages are given on request only, ask: the first write then faults once
        // per 2 MiB instead of once per 4 KiB, some 8000 times fewer for a 4K screen image. A
        // refusal only leaves the small pages.
        if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
    } else
#endif
        memory = std::malloc(bytes);
    if (memory == nullptr) throw EInvalidGraphic(); // no memory for it
    ++ProbeTaken;
    if (const int fill = ProbeFill.load(); fill >= 0) std::memset(memory, fill, bytes);
    return static_cast<uchar*>(memory);
}

// A block shared by several images: freed with the last image.
struct TSharedBlock {
    std::atomic<int> Users;
    void* Memory;
};

void ReleaseShared(void* info)
{
    auto* block = static_cast<TSharedBlock*>(info);
    if (block->Users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Release(block->Memory);
    delete block;
}

} // namespace

QImage UninitializedImage(int width, int height)
{
    const qsizetype rowBytes = qsizetype(width) * 4;
    uchar* const memory = Take(std::size_t(rowBytes) * std::size_t(height));
    return QImage(memory, width, height, rowBytes, QImage::Format_RGB32, Release, memory);
}

std::vector<QImage> UninitializedImages(int count, int width, int height)
{
    const qsizetype rowBytes = qsizetype(width) * 4;
    const std::size_t imageBytes = std::size_t(rowBytes) * std::size_t(height);
    std::vector<QImage> images;
    images.reserve(std::size_t(count));
    uchar* const memory = Take(imageBytes * std::size_t(count));
    auto* block = new (std::nothrow) TSharedBlock{{count}, memory};
    if (block == nullptr) {
        Release(memory);
        throw EInvalidGraphic();
    }
    for (int i = 0; i < count; ++i)
        images.emplace_back(memory + imageBytes * std::size_t(i), width, height, rowBytes,
                            QImage::Format_RGB32, ReleaseShared, block);
    return images;
}

QImage AsRgb32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}

TImageMemoryProbe::TImageMemoryProbe(int fill)
{
    ProbeTaken = 0;
    ProbeReleased = 0;
    ProbeFill = fill;
}

TImageMemoryProbe::~TImageMemoryProbe()
{
    ProbeFill = -1;
}

int TImageMemoryProbe::Taken() const
{
    return ProbeTaken;
}

int TImageMemoryProbe::Released() const
{
    return ProbeReleased;
}
