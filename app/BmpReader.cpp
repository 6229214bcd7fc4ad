#include "BmpReader.h"

#include "calendar/Errors.h"

#include <QtEndian>
#include <cstdint>

namespace
{

constexpr std::size_t kFileHeaderBytes = 14;
constexpr quint32 kRgb = 0;       // BI_RGB: no compression
constexpr quint32 kBitFields = 3; // BI_BITFIELDS: no compression, colour masks given

quint16 Le16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 Le32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

// The information headers this reader knows: the 40-byte one and its successors with colour
// space (108 bytes, "V4") and profile (124, "V5"). The 12-byte, the OS/2 and the rare 52- and
// 56-byte forms are left to Qt.
bool KnownInfoHeader(quint32 bytes)
{
    return bytes == 40 || bytes == 108 || bytes == 124;
}

// Four 24-bit pixels at a time from twelve bytes; the bytes of one row never run out, so
// nothing past the row is read.
void Row24(const uchar* from, quint32* to, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, from += 12) {
        const quint32 a = Le32(from), b = Le32(from + 4), c = Le32(from + 8);
        to[x] = a | 0xFF000000u;
        to[x + 1] = (a >> 24) | (b << 8) | 0xFF000000u;
        to[x + 2] = (b >> 16) | (c << 16) | 0xFF000000u;
        to[x + 3] = (c >> 8) | 0xFF000000u;
    }
    for (; x < width; ++x, from += 3)
        to[x] = 0xFF000000u | quint32(from[2]) << 16 | quint32(from[1]) << 8 | from[0];
}

void Row32(const uchar* from, quint32* to, int width)
{
    // The fourth byte is no alpha for the screen image: an opaque picture in any case.
    for (int x = 0; x < width; ++x, from += 4)
        to[x] = Le32(from) | 0xFF000000u;
}

} // namespace

std::optional<QImage> ReadPlainBmp(const uchar* data, std::size_t size)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    if (size < kFileHeaderBytes + 4) throw EInvalidGraphic(); // not even the header's size
    const quint32 infoBytes = Le32(data + kFileHeaderBytes);
    if (!KnownInfoHeader(infoBytes)) return std::nullopt;
    if (size < kFileHeaderBytes + infoBytes) throw EInvalidGraphic();
    const uchar* info = data + kFileHeaderBytes;

    const qint64 width = qint32(Le32(info + 4));
    const qint64 height = qint32(Le32(info + 8));
    const quint16 planes = Le16(info + 12);
    const quint16 bits = Le16(info + 14);
    const quint32 compression = Le32(info + 16);
    if (planes != 1) return std::nullopt;
    std::size_t headersEnd = kFileHeaderBytes + infoBytes;
    if (bits == 24) {
        if (compression != kRgb) return std::nullopt;
    } else if (bits == 32) {
        if (compression == kBitFields) {
            // The 40-byte header has its three masks after it, the longer ones inside.
            const uchar* masks = info + 40;
            if (infoBytes == 40) {
                headersEnd += 12;
                if (size < headersEnd) throw EInvalidGraphic();
            }
            if (Le32(masks) != 0x00FF0000u || Le32(masks + 4) != 0x0000FF00u ||
                Le32(masks + 8) != 0x000000FFu)
                return std::nullopt;
        } else if (compression != kRgb) {
            return std::nullopt;
        }
    } else {
        return std::nullopt; // palettes, 16 bits, compressed pixels
    }
    const quint32 offset = Le32(data + 10);
    if (offset < headersEnd) return std::nullopt; // pixels inside the headers: Qt decides

    // A negative height stores the rows top-down.
    const bool topDown = height < 0;
    const qint64 rows = topDown ? -height : height;
    if (width <= 0 || rows == 0 || width > kMaxPictureBytes / 4 / rows) throw EInvalidGraphic();
    const qint64 pixelBytes = bits / 8;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // The last row needs no padding after it.
    const qint64 needed = qint64(offset) + stride * (rows - 1) + width * pixelBytes;
    if (needed > qint64(size)) throw EInvalidGraphic();

    QImage image(int(width), int(rows), QImage::Format_RGB32);
    if (image.isNull()) throw EInvalidGraphic(); // no memory for it
    const uchar* pixels = data + offset;
    for (qint64 y = 0; y < rows; ++y) {
        const uchar* from = pixels + (topDown ? y : rows - 1 - y) * stride;
        auto* to = reinterpret_cast<quint32*>(image.scanLine(int(y)));
        if (bits == 24)
            Row24(from, to, int(width));
        else
            Row32(from, to, int(width));
    }
    return image;
}
