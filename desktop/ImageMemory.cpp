#include "Desktop.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>

namespace
{

// The size of a huge page on x86-64 and most other Linux machines.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

void* AllocateImageMemory(std::size_t bytes)
{
    // From a quarter of a huge page on, one fault that clears 2 MiB costs less than the 128 or
    // more small faults it saves (the calendar's layers in the default font are 0.66 MiB each).
    if (bytes < kHugePage / 4) return std::malloc(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    // Where huge pages are given on request only, ask: the first write then faults once per
    // 2 MiB instead of once per 4 KiB, some 8000 times fewer for a 4K screen image. A refusal
    // only leaves the small pages.
    if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}
#else
void* AllocateImageMemory(std::size_t bytes)
{
    return std::malloc(bytes);
}
#endif

void ReleaseImageMemory(void* memory)
{
    std::free(memory);
}
