#pragma once
// Memory for the large images the program writes once over (screen images, pictures, the
// calendar's layers): where the platform can, it hands out memory that faults rarely when first
// written, which is most of the cost of a fresh image on machines whose page faults are dear.

#include <QImage>
#include <cstddef>
#include <vector>

// A 32-bit image, not initialised. Throws EInvalidGraphic when there is no memory for it.
QImage UninitializedImage(int width, int height);

// Several 32-bit images of one size in one block of memory, not initialised; the block is
// released with the last of them. Their first writes then share the block's faults: a huge page
// holds the calendar's three layers in the default font, where each on its own would take one.
// Throws EInvalidGraphic as above.
std::vector<QImage> UninitializedImages(int count, int width, int height);

// Where the memory of UninitializedImage comes from: by default malloc and free, which a null
// function restores. allocate returns nullptr when there is no memory.
using TImageAllocate = void* (*)(std::size_t bytes);
using TImageRelease = void (*)(void* memory);
void InstallImageMemory(TImageAllocate allocate, TImageRelease release);
