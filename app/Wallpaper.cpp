#include "Wallpaper.h"

#include "desktop/Desktop.h"

#include <QCoreApplication>

QRgb ColorToRgb(TColor color)
{
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor RgbToColor(QRgb rgb)
{
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

QImage BlankImage(QSize size, TColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ColorToRgb(color));
    return image;
}

void DrawBackground(QImage& target, const QImage&, int, int, TColor desktopColor)
{
    target.fill(ColorToRgb(desktopColor));
}

QImage LoadPicture(const QString&)
{
    return {};
}

QImage LoadOriginalPicture(const QString&, QSize screen, TColor desktopColor)
{
    return BlankImage(screen, desktopColor);
}

std::uint8_t AlphaFromTrackBar(int position)
{
    return std::uint8_t(std::clamp(position * 4 - 1, 0, 255));
}

int PositionItemFromPair(int tileWallpaper, int wallpaperStyle)
{
    if (tileWallpaper == 1)
        return 1;
    if (wallpaperStyle < 0)
        return -1;
    return std::min(wallpaperStyle, 2);
}

void PairFromPositionItem(int item, int& tileWallpaper, int& wallpaperStyle)
{
    tileWallpaper = item == 1 ? 1 : 0;
    wallpaperStyle = item;
}

void ComposeScreen(QImage& screen, const QImage& original, TBMPCalendar& calendar,
                   int tileWallpaper, int wallpaperStyle, TColor desktopColor, int calendarTop,
                   int calendarLeft, std::uint8_t alpha)
{
    DrawBackground(screen, original, tileWallpaper, wallpaperStyle, desktopColor);
    calendar.DrawOnto(screen, calendarTop, calendarLeft, alpha);
}

void WriteBmp32(const QImage&, const QString&) {}

QString GeneratedWallpaperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dorvane.bmp");
}

void ApplyWallpaper(const QImage& screen, const QString& generatedPath,
                    const QString& originalPath, int tileWallpaper, int wallpaperStyle,
                    TDesktopPlatform& desktop)
{
    WriteBmp32(screen, generatedPath);
    {
        const std::unique_ptr<TRegIniFile> key = desktop.OpenKey();
        key->WriteString("Wallpaper", generatedPath.toLocal8Bit().toStdString());
        key->WriteString("Original-Wallpaper", originalPath.toLocal8Bit().toStdString());
        key->WriteInteger("TileWallpaper", tileWallpaper);
        key->WriteInteger("WallpaperStyle", wallpaperStyle);
    }
    desktop.SetDesktopWallpaper(generatedPath.toLocal8Bit().toStdString());
}
