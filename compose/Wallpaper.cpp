#include "Wallpaper.h"

#include "Picture.h"
#include "Settings.h"

#include "Desktop.h"
#include "Errors.h"
#include "ImageMemory.h"
#include "OwnFile.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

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

// Scales the source smoothly, keeping its proportions, to cover the whole target (the overhang
// cropped evenly on both sides) or to fit inside it (the rest left as it is), centred.
void DrawScaled(QImage& target, const QImage& source, bool cover)
{
    const QSize size = source.size().scaled(target.size(), cover ? Qt::KeepAspectRatioByExpanding
                                                                 : Qt::KeepAspectRatio);
    const QImage scaled = AsRgb32(source.scaled(size.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation));
    Blit(target, scaled, (target.width() - scaled.width()) / 2,
         (target.height() - scaled.height()) / 2);
}

} // namespace

QImage BlankImage(QSize size, TColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ColorToRgb(color));
    return image;
}

QImage LoadOriginalPicture(const QString& path, QSize screen, TColor desktopColor)
{
    if (!OriginalPictureExists(path, screen)) return BlankImage(screen, desktopColor);
    return LoadPicture(path, screen);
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

    enum { Tile, Stretch, Centre, Fill, Fit } mode = Centre;
    if (tileWallpaper == 1)
        mode = Tile;
    else if (wallpaperStyle == 2)
        mode = Stretch;
    else if (wallpaperStyle == kStyleFill)
        mode = Fill;
    else if (wallpaperStyle == kStyleFit)
        mode = Fit;
    const int cx = (tw - sw) / 2; // truncates toward zero, as the placement asks
    const int cy = (th - sh) / 2;

    // The desktop colour only shows where the picture leaves the target uncovered; skipping
    // the fill elsewhere gives the same pixels at half the memory traffic.
    const bool covered = !empty && mode != Fit &&
                         (mode != Centre || (cx <= 0 && cy <= 0 && cx + sw >= tw && cy + sh >= th));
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
    case Fill:
    case Fit:
        DrawScaled(target, src, mode == Fill);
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
    if (wallpaperStyle == kStyleFill) return kPositionFill;
    if (wallpaperStyle == kStyleFit) return kPositionFit;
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
    case kPositionFill:
        tileWallpaper = 0;
        wallpaperStyle = kStyleFill;
        break;
    case kPositionFit:
        tileWallpaper = 0;
        wallpaperStyle = kStyleFit;
        break;
    default: // no selection keeps the values read
        break;
    }
}

void PairFromPlacement(TPicturePlacement placement, int& tileWallpaper, int& wallpaperStyle)
{
    static constexpr int Items[] = {0, 1, 2, kPositionFill, kPositionFit}; // in the enum's order
    PairFromPositionItem(Items[int(placement)], tileWallpaper, wallpaperStyle);
}

void ComposeScreen(QImage& screen, const QImage& original, TBMPCalendar& calendar,
                   int tileWallpaper, int wallpaperStyle, TColor desktopColor, int calendarTop,
                   int calendarLeft, std::uint8_t alpha)
{
    DrawBackground(screen, original, tileWallpaper, wallpaperStyle, desktopColor);
    calendar.DrawOnto(screen, calendarTop, calendarLeft, alpha);
}

QString GeneratedWallpaperPath(const QString& programFolder, const QString& dataHome)
{
    const QString name = QStringLiteral("dorvane.bmp");
    const QString beside = QDir(programFolder).filePath(name);
    // A folder someone else may write could hold a link planted as "dorvane.bmp", or get one
    // between two refreshes: only the user's (or the system's) own folder holds the picture.
    // Whether a file can be made there is found by making one: Windows keeps who may write in a
    // folder's access list, which a folder's attributes (all that Qt reads) do not tell.
    const auto canCreate = [&] {
        QTemporaryFile probe(QDir(programFolder).filePath(QStringLiteral("dorvane-XXXXXX.tmp")));
        return probe.open();
    };
    const bool writable = FolderIsUsersAlone(QFile::encodeName(programFolder).toStdString()) &&
                          (canCreate() || QFileInfo(beside).isWritable());
    return QDir::toNativeSeparators(
        writable ? beside : QDir(dataHome).filePath(QStringLiteral("dorvane/") + name));
}

QString GeneratedWallpaperPath()
{
    return GeneratedWallpaperPath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString DarkWallpaperPath(const QString& generatedPath)
{
    return QDir::toNativeSeparators(
        QFileInfo(generatedPath).dir().filePath(QStringLiteral("dorvane-dark.bmp")));
}

QImage SpannedScreen(const QList<TMonitorScreen>& monitors, TColor desktopColor,
                     QImage TMonitorScreen::*picture)
{
    QRect whole;
    for (const TMonitorScreen& m : monitors)
        whole |= QRect(m.Monitor.Left, m.Monitor.Top, (m.*picture).width(), (m.*picture).height());
    QImage spanned = BlankImage(whole.size().expandedTo(QSize(1, 1)), desktopColor);
    for (const TMonitorScreen& m : monitors)
        Blit(spanned, AsRgb32(m.*picture), m.Monitor.Left - whole.left(),
             m.Monitor.Top - whole.top());
    return spanned;
}

QString MonitorWallpaperPath(const QString& generatedPath, int index)
{
    return QDir::toNativeSeparators(
        QFileInfo(generatedPath)
            .dir()
            .filePath(QStringLiteral("dorvane-monitor%1.bmp").arg(index)));
}

void ApplyWallpaper(const QImage& screen, const QString& generatedPath, const QString& originalPath,
                    int tileWallpaper, int wallpaperStyle, TDesktopPlatform& desktop,
                    const std::optional<TDarkWallpaper>& darkPicture,
                    const QList<TMonitorScreen>& monitors)
{
    const bool perMonitor =
        !monitors.isEmpty() && desktop.MonitorPictures() == TMonitorPictures::PerMonitor;
    // Of several monitors the dark style's picture is a spanned one, made of each monitor's.
    const bool spannedDark =
        darkPicture && !monitors.isEmpty() && !perMonitor &&
        std::all_of(monitors.cbegin(), monitors.cend(),
                    [](const TMonitorScreen& m) { return !m.DarkScreen.isNull(); });
    const std::optional<TDarkWallpaper>& dark =
        monitors.isEmpty() || spannedDark ? darkPicture : std::nullopt;
    std::vector<TMonitorWallpaper> monitorFiles;
    const QString darkPath = dark ? DarkWallpaperPath(generatedPath) : QString();
    {
        // One refresh at a time from the file to the values: a refresh beside it would put back
        // the values it read before these.
        const TRefreshHold hold(desktop);
        if (!hold.Held())
            throw EDorvaneError(QStringLiteral("The wallpaper was not set: ") +
                                QString::fromStdString(hold.Failure()));
        // The user's data folder may not have a folder for the program yet.
        MakeOwnFolder(QFileInfo(generatedPath).absolutePath());
        if (monitors.isEmpty())
            WriteBmp32(screen, generatedPath);
        else if (!perMonitor)
            WriteBmp32(SpannedScreen(monitors, desktop.DesktopColor()), generatedPath);
        for (int i = 0; perMonitor && i < monitors.size(); ++i) {
            const TMonitorScreen& m = monitors[i];
            const QString path =
                m.Monitor.Primary ? generatedPath : MonitorWallpaperPath(generatedPath, i + 1);
            WriteBmp32(m.Screen, path);
            monitorFiles.push_back(
                {m.Monitor.Name, m.Monitor.Left, m.Monitor.Top, path.toLocal8Bit().toStdString()});
        }
        if (spannedDark) {
            WriteBmp32(SpannedScreen(monitors, desktop.DesktopColor(), &TMonitorScreen::DarkScreen),
                       darkPath);
        } else if (dark) {
            WriteBmp32(dark->Screen, darkPath);
        }
        const std::unique_ptr<TRegIniFile> key = desktop.OpenKey();
        // A value the key refuses stops here, before the desktop changes.
        const auto check = [&key](bool written, const char* name) {
            CheckStored(*key, written, name);
        };
        // The four values change together or not at all.
        check(key->BeginUpdate(), "Wallpaper");
        check(key->WriteString("Wallpaper", generatedPath.toLocal8Bit().toStdString()),
              "Wallpaper");
        check(key->WritePath("Original-Wallpaper", originalPath.toLocal8Bit().toStdString()),
              "Original-Wallpaper");
        check(key->WriteInteger("TileWallpaper", tileWallpaper), "TileWallpaper");
        check(key->WriteInteger("WallpaperStyle", wallpaperStyle), "WallpaperStyle");
        if (dark)
            check(key->WritePath("Original-Wallpaper-Dark",
                                 dark->OriginalPath.toLocal8Bit().toStdString()),
                  "Original-Wallpaper-Dark");
        // Each monitor's own original, for the next refresh's bookkeeping; one kept before
        // that is no longer its own becomes the common one.
        for (const TMonitorScreen& m : monitors) {
            const std::string name = MonitorOriginalKey(m.Monitor.Name);
            if (perMonitor && !m.Monitor.Name.empty() &&
                (!m.OriginalPath.isEmpty() || key->ReadRaw(name)))
                check(key->WriteString(name,
                                       (m.OriginalPath.isEmpty() ? originalPath : m.OriginalPath)
                                           .toLocal8Bit()
                                           .toStdString()),
                      "Original-Wallpaper");
        }
        check(key->EndUpdate(), "Wallpaper");
    }
    if (perMonitor)
        desktop.SetMonitorWallpapers(generatedPath.toLocal8Bit().toStdString(), monitorFiles);
    else if (spannedDark)
        desktop.SetSpannedWallpapers(generatedPath.toLocal8Bit().toStdString(),
                                     darkPath.toLocal8Bit().toStdString());
    else if (!monitors.isEmpty())
        desktop.SetSpannedWallpaper(generatedPath.toLocal8Bit().toStdString());
    else if (dark)
        desktop.SetDesktopWallpapers(generatedPath.toLocal8Bit().toStdString(),
                                     darkPath.toLocal8Bit().toStdString());
    else
        desktop.SetDesktopWallpaper(generatedPath.toLocal8Bit().toStdString());
}
