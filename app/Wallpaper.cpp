#include "Wallpaper.h"

#include "calendar/Errors.h"
#include "calendar/RegularFile.h"
#include "desktop/Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

QImage AsRgb32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}

// Copies the source unscaled with its top-left corner at (x, y), clipped to the target.
void Blit(QImage& target, const QImage& source, int x, int y)
{
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + source.width(), target.width());
    const int bottom = std::min(y + source.height(), target.height());
    if (left >= right || top >= bottom) return;
    const std::size_t bytes = std::size_t(right - left) * 4;
    if (x == 0 && source.width() == target.width() &&
        source.bytesPerLine() == target.bytesPerLine()) {
        // Whole rows lie back to back in both images: one copy, which the C library does
        // with streaming stores, about three times as fast as row by row for a 4K screen.
        std::memcpy(target.scanLine(top), source.constScanLine(top - y),
                    std::size_t(bottom - top) * std::size_t(target.bytesPerLine()));
        return;
    }
    for (int row = top; row < bottom; ++row) {
        const uchar* from = source.constScanLine(row - y) + std::size_t(left - x) * 4;
        std::memcpy(target.scanLine(row) + std::size_t(left) * 4, from, bytes);
    }
}

// Stretches the source over the whole target taking the nearest source pixel of each target
// pixel's centre; no smoothing.
void StretchNearest(QImage& target, const QImage& source)
{
    const int tw = target.width(), th = target.height();
    const int sw = source.width(), sh = source.height();
    std::vector<int> columns(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[std::size_t(x)] = int((2LL * x + 1) * sw / (2LL * tw));
    for (int y = 0; y < th; ++y) {
        const int sy = int((2LL * y + 1) * sh / (2LL * th));
        const auto* from = reinterpret_cast<const quint32*>(source.constScanLine(sy));
        auto* to = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = 0; x < tw; ++x)
            to[x] = from[columns[std::size_t(x)]];
    }
}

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

QImage BlankImage(QSize size, TColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ColorToRgb(color));
    return image;
}

void DrawBackground(QImage& target, const QImage& source, int tileWallpaper, int wallpaperStyle,
                    TColor desktopColor)
{
    if (target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_RGB32);
    const QImage src = AsRgb32(source);
    const int tw = target.width(), th = target.height();
    const int sw = src.width(), sh = src.height();
    const bool empty = sw <= 0 || sh <= 0;

    enum { Tile, Stretch, Centre } mode = Centre;
    if (tileWallpaper == 1)
        mode = Tile;
    else if (wallpaperStyle == 2)
        mode = Stretch;
    const int cx = (tw - sw) / 2; // truncates toward zero, as the placement asks
    const int cy = (th - sh) / 2;

    // The desktop colour only shows where the picture leaves the target uncovered; skipping
    // the fill elsewhere gives the same pixels at half the memory traffic.
    const bool covered =
        !empty && (mode != Centre || (cx <= 0 && cy <= 0 && cx + sw >= tw && cy + sh >= th));
    if (!covered) target.fill(ColorToRgb(desktopColor));
    if (empty) return; // nothing to draw, and tiling by a zero step would never end

    switch (mode) {
    case Tile:
        for (int y = 0; y < th; y += sh)
            for (int x = 0; x < tw; x += sw)
                Blit(target, src, x, y);
        break;
    case Stretch:
        StretchNearest(target, src);
        break;
    case Centre:
        Blit(target, src, cx, cy);
        break;
    }
}

std::uint8_t AlphaFromTrackBar(int position)
{
    return std::uint8_t(std::clamp(position * 4 - 1, 0, 255));
}

int PositionItemFromPair(int tileWallpaper, int wallpaperStyle)
{
    if (tileWallpaper == 1) return 1;
    if (wallpaperStyle < 0) return -1;
    return std::min(wallpaperStyle, 2);
}

void PairFromPositionItem(int item, int& tileWallpaper, int& wallpaperStyle)
{
    switch (item) {
    case 0:
        tileWallpaper = 0;
        wallpaperStyle = 0;
        break;
    case 1: // tile is stored with the style 1
        tileWallpaper = 1;
        wallpaperStyle = 1;
        break;
    case 2:
        tileWallpaper = 0;
        wallpaperStyle = 2;
        break;
    default: // no selection keeps the values read
        break;
    }
}

void ComposeScreen(QImage& screen, const QImage& original, TBMPCalendar& calendar,
                   int tileWallpaper, int wallpaperStyle, TColor desktopColor, int calendarTop,
                   int calendarLeft, std::uint8_t alpha)
{
    DrawBackground(screen, original, tileWallpaper, wallpaperStyle, desktopColor);
    calendar.DrawOnto(screen, calendarTop, calendarLeft, alpha);
}

void WriteBmp32(const QImage& image, const QString& path)
{
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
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
    PutLe32(p, 0); // pixels per metre, horizontal and vertical: unspecified
    PutLe32(p, 0);
    PutLe32(p, 0); // colours used: none, no colour table
    PutLe32(p, 0); // important colours

    // A temporary file in the same folder replaces the old one only once it is complete.
    // Unbuffered, so that a failing write is seen here and not lost in a final flush.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(fullPath, file.errorString());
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
    // Rows go out bottom-up in chunks of about 64 KiB, which stay in the processor's cache and
    // cost a handful of first-write faults instead of the 256 of a megabyte.
    const int rowsPerChunk = std::max(1, int((64 << 10) / std::max<quint32>(rowBytes, 1)));
    std::vector<quint32> chunk(static_cast<std::size_t>(width) * std::size_t(rowsPerChunk));
    for (int y = height - 1; ok && y >= 0;) {
        quint32* to = chunk.data();
        int rows = 0;
        for (; rows < rowsPerChunk && y >= 0; ++rows, --y) {
            const auto* from = reinterpret_cast<const quint32*>(src.constScanLine(y));
            // Blue, green, red and a fourth byte of 0, which no reader takes for transparency.
            for (int x = 0; x < width; ++x)
                *to++ = qToLittleEndian<quint32>(from[x] & 0x00FFFFFFu);
        }
        ok = writeAll(reinterpret_cast<const char*>(chunk.data()), qint64(rows) * rowBytes);
    }
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EFCreateError(fullPath, reason);
    }
    if (!file.commit()) throw EFCreateError(fullPath, file.errorString());
}

QString GeneratedWallpaperPath(const QString& programFolder, const QString& dataHome)
{
    const QString name = QStringLiteral("dorvane.bmp");
    const QString beside = QDir(programFolder).filePath(name);
    const bool writable = QFileInfo(programFolder).isWritable() || QFileInfo(beside).isWritable();
    return QDir::toNativeSeparators(
        writable ? beside : QDir(dataHome).filePath(QStringLiteral("dorvane/") + name));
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

QString GeneratedWallpaperPath()
{
    return GeneratedWallpaperPath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

void ApplyWallpaper(const QImage& screen, const QString& generatedPath, const QString& originalPath,
                    int tileWallpaper, int wallpaperStyle, TDesktopPlatform& desktop)
{
    // The user's data folder may not have a folder for the program yet.
    QDir().mkpath(QFileInfo(generatedPath).absolutePath());
    WriteBmp32(screen, generatedPath);
    {
        const std::unique_ptr<TRegIniFile> key = desktop.OpenKey();
        // A value the key refuses stops here, before the desktop changes.
        const auto check = [](bool written, const char* name) {
            if (!written) throw ESetDataError(QString::fromLatin1(name));
        };
        // The four values change together or not at all.
        check(key->BeginUpdate(), "Wallpaper");
        check(key->WriteString("Wallpaper", generatedPath.toLocal8Bit().toStdString()),
              "Wallpaper");
        check(key->WriteString("Original-Wallpaper", originalPath.toLocal8Bit().toStdString()),
              "Original-Wallpaper");
        check(key->WriteInteger("TileWallpaper", tileWallpaper), "TileWallpaper");
        check(key->WriteInteger("WallpaperStyle", wallpaperStyle), "WallpaperStyle");
        check(key->EndUpdate(), "Wallpaper");
    }
    desktop.SetDesktopWallpaper(generatedPath.toLocal8Bit().toStdString());
}
