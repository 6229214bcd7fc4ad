#include "Compose.h"

#include "BmpWriter.h"
#include "Desktop.h"
#include "Errors.h"
#include "ImageMemory.h"
#include "Picture.h"
#include "Wallpaper.h"

#include <algorithm>
#include <exception>

namespace
{

// Runs one step; what it throws is recorded and ends only that step.
template <class TStep> void Step(QList<TComposeError>& errors, TStep step)
{
    try {
        step();
    } catch (const EDorvaneError& e) {
        errors.append({e.Text(), QString()});
    } catch (const std::exception& e) {
        errors.append({QString::fromLocal8Bit(e.what()), QString()});
    }
}

} // namespace

TComposition Compose(TDesktopPlatform& platform, TComposeKeep keep)
{
    TComposition c;
    const TScreenSize screen = platform.PrimaryScreenSize();
    c.ScreenSize = QSize(std::max(1, screen.Width), std::max(1, screen.Height));

    TSettings& s = c.Settings;
    s.CalendarLeft = c.ScreenSize.width() / 3 * 2;
    Step(c.Errors, [&] {
        const std::unique_ptr<TRegIniFile> key = platform.OpenKey();
        std::optional<QString> shown;
        if (const std::optional<std::string> current = platform.CurrentWallpaper())
            shown = QString::fromLocal8Bit(current->c_str());
        s = ReadSettings(*key, c.ScreenSize.width(), kMenuFontCharset, shown);
        s.Options = ReadCalendarOptions(*key);
    });
    c.Scale = std::clamp(platform.ScreenScale().value_or(1.0), 0.5, 4.0);
    PairFromPositionItem(PositionItemFromPair(s.TileWallpaper, s.WallpaperStyle), s.TileWallpaper,
                         s.WallpaperStyle);
    c.Desktop = platform.DesktopColor();

    // No file gives no picture: the background is the desktop colour then.
    if (OriginalPictureExists(s.OriginalPath, c.ScreenSize)) {
        Step(c.Errors, [&] {
            try {
                c.Original = LoadPicture(s.OriginalPath, c.ScreenSize);
            } catch (const EInvalidGraphic& e) {
                c.Errors.append({e.Text(), s.OriginalPath});
            }
        });
    }

    c.Calendar = std::make_unique<TBMPCalendar>();
    TBMPCalendar& calendar = *c.Calendar;
    calendar.FirstWeekDay = s.FirstWeekDay;
    calendar.Holiday = s.Holiday;
    calendar.DatesFont = s.Font;
    calendar.DatesFont.Color = 0xFFFFFF;
    calendar.MonthFont = s.Font;
    calendar.MonthFont.Color = 0xFFFFFF;
    calendar.ShowToday = s.ShowToday;
    calendar.FiveDays = s.FiveDays;
    calendar.Style = s.Style >= 0 && s.Style < kCalendarStyles ? s.Style : -1;
    ApplyCalendarOptions(calendar, s.Options, c.Scale);
    Step(c.Errors, [&] { calendar.SetHollyDays(QStringLiteral("hdays.txt")); });
    Step(c.Errors, [&] { calendar.Render(); });
    calendar.TodayColor = s.TodayColor & 0xFFFFFF;
    calendar.CalendarColor = s.CalendarColor & 0xFFFFFF;
    calendar.HolidayColor = s.HolidayColor & 0xFFFFFF;

    Step(c.Errors, [&] {
        // A picture of the screen's size covers it one to one in every position: for the
        // refresh it becomes the screen image itself instead of being copied into one.
        if (keep == TComposeKeep::ScreenOnly && c.Original.size() == c.ScreenSize &&
            c.Original.format() == QImage::Format_RGB32) {
            c.Screen = std::move(c.Original);
            c.Original = QImage();
        } else {
            c.Screen = UninitializedImage(c.ScreenSize.width(), c.ScreenSize.height());
            DrawBackground(c.Screen, c.Original, s.TileWallpaper, s.WallpaperStyle, c.Desktop);
        }
        // Written into the wallpaper's header, for a later run that cannot ask the screen.
        if (c.Scale != 1.0) c.Screen.setText(kScaleText, QString::number(c.Scale));
        calendar.DrawOnto(c.Screen, s.CalendarTop, s.CalendarLeft,
                          AlphaFromTrackBar(std::clamp(s.Transparency, 0, kTransparencyMax)));
    });
    return c;
}
