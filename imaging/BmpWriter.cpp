#include "BmpWriter.h"

#include "Errors.h"
#include "ImageMemory.h"
#include "OwnFile.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// 96 pixels per inch, a screen at scale 1.
constexpr double kPixelsPerMetreAt96 = 96 / 0.0254;

void PutLe16(uchar*& p, quint16 v)
{
    qToLittleEndian(v, p);
    p += 2;
}

void PutLe32(uchar*& p, quint32 v)
{
    qToLittleEndian(v, p);
    p += 4;
}

} // namespace

void WriteBmp32(const QImage& image, const QString& path)
{
    const QImage src = AsRgb32(image);
    const int width = src.width(), height = src.height();
    const quint32 rowBytes = quint32(width) * 4;
    const quint32 pixelBytes = rowBytes * quint32(height);
    constexpr quint32 headerBytes = 14 + 40;

    uchar header[headerBytes];
    uchar* p = header;
    *p++ = 'B';
    *p++ = 'M';
    PutLe32(p, headerBytes + pixelBytes); // file size
    PutLe32(p, 0);                        // reserved
    PutLe32(p, headerBytes);              // offset of the pixels
    PutLe32(p, 40);                       // size of the information header
    PutLe32(p, quint32(width));
    PutLe32(p, quint32(height)); // positive: rows bottom-up
    PutLe16(p, 1);               // planes
    PutLe16(p, 32);              // bits per pixel
    PutLe32(p, 0);               // BI_RGB, no compression
    PutLe32(p, pixelBytes);
    // Pixels per metre, horizontal and vertical: unspecified, or the screen's scale.
    const double scale = image.text(kScaleText).toDouble();
    const quint32 perMetre =
        scale > 0 && scale != 1.0 ? quint32(std::lround(scale * kPixelsPerMetreAt96)) : 0;
    PutLe32(p, perMetre);
    PutLe32(p, perMetre);
    PutLe32(p, 0); // colours used: none, no colour table
    PutLe32(p, 0); // important colours

    // A new file replaces the old one only once it is complete; a folder that takes no new
    // files has the old one rewritten in place. Neither follows a link at the name.
    WriteOwnFile(
        path,
        [&](QIODevice& file) {
            const auto writeAll = [&file](const char* data, qint64 size) {
                while (size > 0) {
                    const qint64 n = file.write(data, size);
                    if (n <= 0) return false;
                    data += n;
                    size -= n;
                }
                return true;
            };
            bool ok = writeAll(reinterpret_cast<const char*>(header), headerBytes);
            // Rows go out bottom-up in chunks of about 64 KiB, which stay in the processor's
            // cache and cost a handful of first-write faults instead of the 256 of a megabyte.
            const int rowsPerChunk = std::max(1, int((64 << 10) / std::max<quint32>(rowBytes, 1)));
            std::vector<quint32> chunk(static_cast<std::size_t>(width) * std::size_t(rowsPerChunk));
            for (int y = height - 1; ok && y >= 0;) {
                quint32* to = chunk.data();
                int rows = 0;
                for (; rows < rowsPerChunk && y >= 0; ++rows, --y) {
                    const auto* from = reinterpret_cast<const quint32*>(src.constScanLine(y));
                    // Blue, green, red and a fourth byte of 0, which no reader takes for
                    // transparency.
                    for (int x = 0; x < width; ++x)
                        *to++ = qToLittleEndian<quint32>(from[x] & 0x00FFFFFFu);
                }
                ok = writeAll(reinterpret_cast<const char*>(chunk.data()), qint64(rows) * rowBytes);
            }
            return ok;
        },
        true);
}

std::optional<QSize> RememberedScreenSize(const QString& path)
{
    QFile file(path);
    try {
        OpenRegularFile(file);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    const QByteArray header = file.read(54);
    if (header.size() < 54 || !header.startsWith("BM")) return std::nullopt;
    const auto u32 = [&](int at) { return qint64(qFromLittleEndian<quint32>(header.data() + at)); };
    const auto u16 = [&](int at) { return int(qFromLittleEndian<quint16>(header.data() + at)); };
    const qint64 width = qFromLittleEndian<qint32>(header.data() + 18);
    const qint64 rows = std::abs(qint64(qFromLittleEndian<qint32>(header.data() + 22)));
    const qint64 infoSize = u32(14), offset = u32(10), compression = u32(30);
    const int bits = u16(28);
    const bool knownBits =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Uncompressed, or 16 and 32 bits with colour masks: the rows then have a known length.
    const bool plain = compression == 0 || (compression == 3 && (bits == 16 || bits == 32));
    if (u32(2) != size || infoSize < 40 || u16(26) != 1 || !knownBits || !plain)
        return std::nullopt;
    if (width < 1 || rows < 1 || width > MaxScreenSide || rows > MaxScreenSide) return std::nullopt;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    if (offset < 14 + infoSize || offset + rowBytes * rows > size) return std::nullopt;
    return QSize(int(width), int(rows));
}

std::optional<double> RememberedScreenScale(const QString& path)
{
    if (!RememberedScreenSize(path)) return std::nullopt; // no whole wallpaper of ours
    QFile file(path);
    try {
        OpenRegularFile(file);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
    const QByteArray header = file.read(54);
    if (header.size() < 54) return std::nullopt;
    const double scale = qFromLittleEndian<qint32>(header.data() + 38) / kPixelsPerMetreAt96;
    if (!(scale >= 0.5 && scale <= 4.0)) return std::nullopt;
    // Stored rounded to whole pixels per metre: back to the hundredth it was.
    return std::round(scale * 100) / 100;
}
