#include "SilentRefresh.h"

#include "Wallpaper.h"
#include "calendar/Errors.h"
#include "calendar/ImageMemory.h"
#include "desktop/Desktop.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace
{

// The track bar's range in the main window.
constexpr int kTrackBarMax = 64;
// The items of the window's style box: vertical and horizontal.
constexpr int kStyleItems = 2;

} // namespace

TRefreshComposition ComposeForRefresh(TDesktopPlatform& platform)
{
    const TScreenSize size = platform.PrimaryScreenSize();
    const QSize screenSize(std::max(1, size.Width), std::max(1, size.Height));

    TRefreshComposition result;
    TSettings& s = result.Settings;
    {
        const std::unique_ptr<TRegIniFile> key = platform.OpenKey();
        std::optional<QString> shown;
        if (const std::optional<std::string> current = platform.CurrentWallpaper())
            shown = QString::fromLocal8Bit(current->c_str());
        s = ReadSettings(*key, screenSize.width(), kMenuFontCharset, shown);
    }

    const TColor desktop = platform.DesktopColor();
    // No file gives no picture here: the background below fills the desktop colour then, as
    // the blank picture of the window would.
    QImage original;
    if (OriginalPictureExists(s.OriginalPath, screenSize)) {
        try {
            original = LoadPicture(s.OriginalPath, screenSize);
        } catch (const EInvalidGraphic& e) {
            // The window's box keeps the plain text; the session's log wants the file too.
            throw EDorvaneError(e.Text() + QStringLiteral(": ") + s.OriginalPath);
        }
    }

    TBMPCalendar calendar;
    calendar.FirstWeekDay = s.FirstWeekDay;
    calendar.Holiday = s.Holiday;
    calendar.DatesFont = s.Font;
    calendar.DatesFont.Color = 0xFFFFFF;
    calendar.MonthFont = s.Font;
    calendar.MonthFont.Color = 0xFFFFFF;
    calendar.ShowToday = s.ShowToday;
    calendar.SetHollyDays(QStringLiteral("hdays.txt"));
    calendar.FiveDays = s.FiveDays;
    calendar.Style = s.Style >= 0 && s.Style < kStyleItems ? s.Style : -1;
    FinishWarmUp(); // the calendar's first text comes next
    calendar.Render();
    calendar.TodayColor = s.TodayColor & 0xFFFFFF;
    calendar.CalendarColor = s.CalendarColor & 0xFFFFFF;
    calendar.HolidayColor = s.HolidayColor & 0xFFFFFF;

    PairFromPositionItem(PositionItemFromPair(s.TileWallpaper, s.WallpaperStyle), s.TileWallpaper,
                         s.WallpaperStyle);

    // A picture of the screen's size covers it one to one in every position: it becomes the
    // screen image itself instead of being copied into one.
    if (original.size() == screenSize && original.format() == QImage::Format_RGB32) {
        result.Screen = std::move(original);
    } else {
        result.Screen = UninitializedImage(screenSize.width(), screenSize.height());
        DrawBackground(result.Screen, original, s.TileWallpaper, s.WallpaperStyle, desktop);
    }
    calendar.DrawOnto(result.Screen, s.CalendarTop, s.CalendarLeft,
                      AlphaFromTrackBar(std::clamp(s.Transparency, 0, kTrackBarMax)));
    return result;
}

int RunSilent(TDesktopPlatform& platform, const QString& sizeNote)
{
    // Started from a log-on script or a timer, standard error is the session's log: each step
    // that stops the refresh leaves one line there.
    const auto tell = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    // A wallpaper is only set when everything it is made of was read and composed.
    try {
        const TRefreshComposition c = ComposeForRefresh(platform);
        if (!c.Settings.Autorun) return 0;
        if (!sizeNote.isEmpty()) tell(sizeNote);
        ApplyWallpaper(c.Screen, GeneratedWallpaperPath(), c.Settings.OriginalPath,
                       c.Settings.TileWallpaper, c.Settings.WallpaperStyle, platform);
    } catch (const EDorvaneError& e) {
        tell(e.Text());
        return 1;
    } catch (const std::exception& e) {
        tell(QString::fromLocal8Bit(e.what()));
        return 1;
    }
    // The desktop's own notice has already told why.
    return platform.WallpaperFailed() ? 1 : 0;
}
