#pragma once
// Our own reader of the plain BMP layouts that wallpapers nearly always are: 24 and 32 bits per
// pixel, uncompressed, rows bottom-up or top-down, the 40-byte information header or its V4 and V5
// successors, and for 32 bits the bit-field masks of the usual blue-green-red order. It
// decodes straight into Format_RGB32 rows, several times as fast as the general decoder; every
// other file and every unusual BMP is left to Qt.

#include <QImage>
#include <cstddef>
#include <optional>

// The most a decoded picture may take: the photos of today's cameras (108 megapixels take
// 432 MB) fit, a lying header asking for gigabytes does not.
constexpr qint64 kMaxPictureBytes = qint64(1024) << 20;

class QFile;
class QIODevice;

// The layout of a plain BMP file, as its headers give it.
struct TPlainBmp {
    int Width = 0;
    int Height = 0; // rows
    int Bits = 24;  // 24 or 32
    bool TopDown = false;
    qint64 Offset = 0; // of the first stored row in the file
    qint64 Stride = 0; // bytes from one stored row to the next

    qint64 RowPixelBytes() const { return qint64(Width) * (Bits / 8); }
    // Where the pixels end; the last row needs no padding after it.
    qint64 PixelsEnd() const { return Offset + Stride * (Height - 1) + RowPixelBytes(); }
    // The picture's image, not initialised.
    QImage NewImage() const;
    // Converts count stored rows, the first being stored row firstRow, into their rows of the
    // image whose pixels are at bits.
    void ConvertRows(const uchar* from, int firstRow, int count, uchar* bits,
                     qsizetype bytesPerLine) const;
};

// The layout from the head of a file of fileSize bytes (the head holds its first bytes, at
// least 138 of them where the file has them). nullopt and EInvalidGraphic as below.
std::optional<TPlainBmp> ParsePlainBmp(const uchar* head, std::size_t headSize, qint64 fileSize);

// The layout from the head of an open file, read from its start.
std::optional<TPlainBmp> ReadPlainBmpHeader(QIODevice& file);

// Decodes the file's bytes. nullopt when they are no BMP of the layouts above (then another
// decoder has to try). Throws EInvalidGraphic when they are one of those layouts but cannot be a
// picture: zero or negative width, zero height, pixels past the end of the data, a decoded size
// over kMaxPictureBytes. Never reads outside [data, data + size).
std::optional<QImage> ReadPlainBmp(const uchar* data, std::size_t size);
// The same from a file opened by OpenRegularFile, read from its start in small chunks.
std::optional<QImage> ReadPlainBmp(QFile& file);
