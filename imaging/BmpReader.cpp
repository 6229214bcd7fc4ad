#include "BmpReader.h"

#include "Errors.h"
#include "ImageMemory.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr std::size_t kFileHeaderBytes = 14;
constexpr quint32 kRgb = 0;       // BI_RGB: no compression
constexpr quint32 kBitFields = 3; // BI_BITFIELDS: no compression, colour masks given
// The longest headers: the file header and the 124-byte information header.
constexpr qint64 kMaxHeadBytes = 14 + 124;
// A quarter of a small second-level cache: with the image rows it converts into, the chunk
// stays in that cache.
constexpr qint64 kChunkBytes = 128 << 10;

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

// Any uncompressed layout, those left to Qt too, whose rows the file cannot hold is refused here,
// before a decoder makes the picture the header claims: Qt's would take gigabytes for a file of
// a few hundred bytes and fill what is missing with garbage.
void RefuseMissingPixels(const uchar* head, std::size_t size, qint64 fileSize, quint32 infoBytes)
{
    const uchar* info = head + kFileHeaderBytes;
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = kRgb;
    if (infoBytes == 12 && size >= kFileHeaderBytes + 12) { // the oldest header: 16-bit sizes
        width = Le16(info + 4);
        height = Le16(info + 6);
        bits = Le16(info + 10);
    } else if (infoBytes >= 16 && infoBytes <= 124 && size >= kFileHeaderBytes + 20) {
        width = qint32(Le32(info + 4));
        height = qint32(Le32(info + 8));
        bits = Le16(info + 14);
        compression = Le32(info + 16);
    } else {
        return;
    }
    constexpr quint32 kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) return;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return;
    const qint64 rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0) return; // no pixels claimed: the decoders refuse it themselves
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const qint64 lastRow = (width * bits + 7) / 8; // writers may leave out its padding
    const qint64 start = std::max<qint64>(Le32(head + 10), qint64(kFileHeaderBytes) + infoBytes);
    const qint64 room = fileSize - start - lastRow;
    if (room < 0 || (rows - 1) > room / stride) throw EInvalidGraphic();
}

} // namespace

std::optional<TPlainBmp> ParsePlainBmp(const uchar* head, std::size_t headSize, qint64 fileSize)
{
    // Only the bytes of the file count; the head holds its start, all of it if shorter.
    const std::size_t size = std::size_t(std::min<qint64>(qint64(headSize), fileSize));
    if (size < 2 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
    if (size < kFileHeaderBytes + 4) throw EInvalidGraphic(); // not even the header's size
    const quint32 infoBytes = Le32(head + kFileHeaderBytes);
    RefuseMissingPixels(head, size, fileSize, infoBytes);
    if (!KnownInfoHeader(infoBytes)) return std::nullopt;
    if (size < kFileHeaderBytes + infoBytes) throw EInvalidGraphic();
    const uchar* info = head + kFileHeaderBytes;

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
    const quint32 offset = Le32(head + 10);
    if (offset < headersEnd) return std::nullopt; // pixels inside the headers: Qt decides

    // A negative height stores the rows top-down.
    const bool topDown = height < 0;
    const qint64 rows = topDown ? -height : height;
    if (width <= 0 || rows == 0 || width > kMaxPictureBytes / 4 / rows) throw EInvalidGraphic();
    TPlainBmp bmp;
    bmp.Width = int(width);
    bmp.Height = int(rows);
    bmp.Bits = bits;
    bmp.TopDown = topDown;
    bmp.Offset = offset;
    bmp.Stride = (width * bits + 31) / 32 * 4;
    if (bmp.PixelsEnd() > fileSize) throw EInvalidGraphic();
    return bmp;
}

QImage TPlainBmp::NewImage() const
{
    return UninitializedImage(Width, Height);
}

void TPlainBmp::ConvertRows(const uchar* from, int firstRow, int count, uchar* bits,
                            qsizetype bytesPerLine) const
{
    const auto convert = Bits == 24 ? Row24 : Row32;
    for (int row = firstRow; row < firstRow + count; ++row, from += Stride) {
        uchar* line = bits + (TopDown ? row : Height - 1 - row) * bytesPerLine;
        convert(from, reinterpret_cast<quint32*>(line), Width);
    }
}

std::optional<QImage> ReadPlainBmp(const uchar* data, std::size_t size)
{
    const std::optional<TPlainBmp> bmp = ParsePlainBmp(data, size, qint64(size));
    if (!bmp) return std::nullopt;
    QImage image = bmp->NewImage();
    bmp->ConvertRows(data + bmp->Offset, 0, bmp->Height, image.bits(), image.bytesPerLine());
    return image;
}

std::optional<TPlainBmp> ReadPlainBmpHeader(QIODevice& file)
{
    uchar head[kMaxHeadBytes];
    const qint64 headSize = file.read(reinterpret_cast<char*>(head), kMaxHeadBytes);
    if (headSize < 0) return std::nullopt;
    return ParsePlainBmp(head, std::size_t(headSize), file.size());
}

std::optional<QImage> ReadPlainBmp(QFile& file)
{
    const std::optional<TPlainBmp> bmp = ReadPlainBmpHeader(file);
    if (!bmp) return std::nullopt;
    const qint64 fileSize = file.size();
    QImage image = bmp->NewImage();
    // Rows come in chunks that stay in the processor's cache until converted: several times as
    // fast as converting from a mapping of the whole file, which faults and misses all along.
    const int chunkRows = int(std::clamp<qint64>(kChunkBytes / bmp->Stride, 1, bmp->Height));
    std::vector<uchar> chunk(std::size_t(chunkRows * bmp->Stride));
    if (!file.seek(bmp->Offset)) throw EInvalidGraphic();
    for (int row = 0; row < bmp->Height; row += chunkRows) {
        const int count = std::min(chunkRows, bmp->Height - row);
        const qint64 at = bmp->Offset + qint64(row) * bmp->Stride;
        // The last row needs no padding after it.
        const qint64 wanted = std::min(qint64(count) * bmp->Stride, fileSize - at);
        const qint64 needed = qint64(count - 1) * bmp->Stride + bmp->RowPixelBytes();
        if (file.read(reinterpret_cast<char*>(chunk.data()), wanted) < needed)
            throw EInvalidGraphic(); // the file shrank under us
        bmp->ConvertRows(chunk.data(), row, count, image.bits(), image.bytesPerLine());
    }
    return image;
}
