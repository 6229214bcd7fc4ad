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

// Decodes the file's bytes. nullopt when they are no BMP of the layouts above (then another
// decoder has to try). Throws EInvalidGraphic when they are one of those layouts but cannot be a
// picture: zero or negative width, zero height, pixels past the end of the data, a decoded size
// over kMaxPictureBytes. Never reads outside [data, data + size).
std::optional<QImage> ReadPlainBmp(const uchar* data, std::size_t size);
