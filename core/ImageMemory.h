#pragma once
// Memory for the large images the program writes once over (screen images, pictures, the
// calendar's layers): where the system can, it hands out memory that faults rarely when first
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

// The image itself when it is 32-bit already, else a 32-bit copy of it.
QImage AsRgb32(const QImage& image);

// For tests: while one lives, the memory of new images comes filled with the byte, so that a
// pixel nobody wrote shows, and the blocks taken and released are counted. One at a time.
class TImageMemoryProbe
{
public:
    explicit TImageMemoryProbe(int fill = -1);
    ~TImageMemoryProbe();
    TImageMemoryProbe(const TImageMemoryProbe&) = delete;
    TImageMemoryProbe& operator=(const TImageMemoryProbe&) = delete;
    int Taken() const;
    int Released() const;
};
