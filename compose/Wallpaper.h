#pragma once
// The screen image: the original picture laid out at screen size, the calendar blended over it,
// and the generated "dorvane.bmp" made the desktop wallpaper.

#include "BmpWriter.h"
#include "Desktop.h"
#include "uBMPCal.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

class TDesktopPlatform;

// A screen-sized 32-bit image filled with the colour.
QImage BlankImage(QSize size, TColor color);

// The original picture at start: the file's picture, or the blank screen-sized picture in the
// desktop colour when the path is empty or names nothing. Throws EInvalidGraphic for a file
// that is no picture.
QImage LoadOriginalPicture(const QString& path, QSize screen, TColor desktopColor);

// The styles beside centre, tile and stretch, stored as the same values the registry keeps for
// them (with TileWallpaper 0): scaled to fill the screen (cropped) and scaled to fit it
// (letterboxed in the desktop colour).
constexpr int kStyleFill = 10;
constexpr int kStyleFit = 6;

// Fills the target with the desktop colour, then tiles (tile 1 wins), stretches (style 2,
// nearest pixels), scales to fill or fit (kStyleFill, kStyleFit; smooth) or centres
// (truncating division) the source on it.
void DrawBackground(QImage& target, const QImage& source, int tileWallpaper, int wallpaperStyle,
                    TColor desktopColor);

// Alpha of the blend for a track-bar position: position x 4 - 1, position 0 gives 0.
std::uint8_t AlphaFromTrackBar(int position);

// The position items of the styles beside the first three.
constexpr int kPositionFill = 3;
constexpr int kPositionFit = 4;

// The position item (0 Center, 1 Tile, 2 Stretch, 3 Fill, 4 Fit; -1 none) that the stored pair
// selects.
int PositionItemFromPair(int tileWallpaper, int wallpaperStyle);
// The pair (tile, style) of a position item.
void PairFromPositionItem(int item, int& tileWallpaper, int& wallpaperStyle);
// The pair of a desktop's own placement of its picture.
void PairFromPlacement(TPicturePlacement placement, int& tileWallpaper, int& wallpaperStyle);

// Composes the screen image: the background, then the calendar's layers blended in their
// colours with the top-left corner at (calendarLeft, calendarTop).
void ComposeScreen(QImage& screen, const QImage& original, TBMPCalendar& calendar,
                   int tileWallpaper, int wallpaperStyle, TColor desktopColor, int calendarTop,
                   int calendarLeft, std::uint8_t alpha);

// Where "dorvane.bmp" goes: beside the program when it can be written there (the folder is
// writable, or a "dorvane.bmp" there is), as for a build folder or a portable copy; otherwise,
// as for an installed program, in dorvane/ under the user's data folder.
QString GeneratedWallpaperPath(const QString& programFolder, const QString& dataHome);
// The same for the running program and the user's data folder (XDG_DATA_HOME; on Windows the
// local application data folder, %LOCALAPPDATA%).
QString GeneratedWallpaperPath();

// The picture for the desktop's dark style where the user keeps a dark original: its screen
// image, and that original.
struct TDarkWallpaper {
    const QImage& Screen;
    QString OriginalPath;
};

// The generated file of the dark style: "dorvane-dark.bmp" beside the light one.
QString DarkWallpaperPath(const QString& generatedPath);

// One monitor's picture where the desktop has several monitors.
struct TMonitorScreen {
    TMonitorScreen() = default;
    TMonitorScreen(TMonitor monitor, bool calendar, QImage screen)
        : Monitor(std::move(monitor)), Calendar(calendar), Screen(std::move(screen))
    {
    }

    TMonitor Monitor;
    bool Calendar = false; // whether it carries the calendar
    QImage Screen;         // at the monitor's size in physical pixels
    // The monitor's own original where the desktop keeps one per monitor; empty where it shows
    // the one original of all monitors. Its picture as read is kept for a caller that composes
    // again (TComposeKeep::Everything).
    QString OriginalPath;
    QImage Original;
    // The picture for the desktop's dark style where it keeps one (the refresh's composition).
    QImage DarkScreen;
};

// One image of the whole virtual desktop: each monitor's picture (its Screen, or the one named)
// at its place, the gaps between them in the desktop colour.
QImage SpannedScreen(const QList<TMonitorScreen>& monitors, TColor desktopColor,
                     QImage TMonitorScreen::*picture = &TMonitorScreen::Screen);

// The generated file of a monitor's own picture: "dorvane-monitor<n>.bmp" (n from 1) beside the
// primary's.
QString MonitorWallpaperPath(const QString& generatedPath, int index);

// "Set Wallpaper": writes the screen image as last composed to the generated file (making its
// folder when missing), the four wallpaper values in their order, then hands the file to the
// desktop. Throws EFCreateError before anything else changes when the file cannot be written,
// and ESetDataError before the desktop changes when the key refuses a value. With a dark
// picture, that is written beside it, its original kept as "Original-Wallpaper-Dark" with the
// four values, and both are handed to the desktop.
// With several monitors' pictures, a desktop that takes one picture per monitor gets each in a
// file of its own, the primary's as the generated file, and each monitor's original is kept
// (MonitorOriginalKey); a desktop that spans one image gets the whole virtual desktop's in the
// generated file, and with a dark picture the dark style's spanned image beside it (from the
// monitors' DarkScreen).
void ApplyWallpaper(const QImage& screen, const QString& generatedPath, const QString& originalPath,
                    int tileWallpaper, int wallpaperStyle, TDesktopPlatform& desktop,
                    const std::optional<TDarkWallpaper>& dark = std::nullopt,
                    const QList<TMonitorScreen>& monitors = {});
