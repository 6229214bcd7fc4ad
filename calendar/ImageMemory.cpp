#include "ImageMemory.h"

#include "Errors.h"

#include <cstdlib>

namespace
{

TImageAllocate Allocate = [](std::size_t bytes) { return std::malloc(bytes); };
TImageRelease Release = [](void* memory) { std::free(memory); };

} // namespace

void InstallImageMemory(TImageAllocate allocate, TImageRelease release)
{
    Allocate = allocate;
    Release = release;
}

QImage UninitializedImage(int width, int height)
{
    const qsizetype rowBytes = qsizetype(width) * 4;
    auto* memory = static_cast<uchar*>(Allocate(std::size_t(rowBytes) * std::size_t(height)));
    if (memory == nullptr) throw EInvalidGraphic(); // no memory for it
    // The releaser in force now frees it, whatever is installed later.
    return QImage(memory, width, height, rowBytes, QImage::Format_RGB32, Release, memory);
}
