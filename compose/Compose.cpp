#include "Compose.h"

#include "BmpWriter.h"
#include "CalendarSources.h"
#include "Desktop.h"
#include "Errors.h"
#include "ImageMemory.h"
#include "Picture.h"
#include "PublicHolidays.h"
#include "Wallpaper.h"

#include <QDir>
#include <QMap>

#include <algorithm>
#include <exception>
#include <functional>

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

constexpr int kDefaultGap = 10; // the default position's distance from the top

// A position the user never chose keeps the calendar inside the work area, clear of the
// desktop's panels and bars, at the default's distance from their edge; the user's own stays.
void KeepDefaultInWorkArea(TSettings& s, const TScreenRect& area, QSize calendar)
{
    const auto inside = [](int at, int start, int length, int size) {
        return std::max(start + kDefaultGap, std::min(at, start + length - size - kDefaultGap));
    };
    if (!s.LeftStored)
        s.CalendarLeft = inside(s.CalendarLeft, area.Left, area.Width, calendar.width());
    if (!s.TopStored)
        s.CalendarTop = inside(s.CalendarTop, area.Top, area.Height, calendar.height());
}

// The calendar drawn for a monitor's scale: rendered again where that differs from the scale
// it was last rendered at (with "follow screen scale" off every monitor takes scale 1).
void RenderForScale(TBMPCalendar& calendar, bool followScale, double scale)
{
    const double wanted = followScale ? std::clamp(scale, 0.5, 4.0) : 1.0;
    if (calendar.Scale == wanted) return;
    calendar.Scale = wanted;
    calendar.Render();
}

// The refresh's monitor pictures, from the settings as read: each monitor's own original where
// the desktop keeps one per monitor (loaded here, kept for a caller that composes again), with
// a dark original each monitor's dark picture too.
void ComposeMonitors(TComposition& c, const std::vector<TMonitor>& monitors, int chosen,
                     const QMap<QString, QString>& originals,
                     const std::function<QImage(const QString&, QSize)>& load, bool dark,
                     bool keepOriginals)
{
    const TSettings& s = c.Settings;
    for (const TMonitor& m : monitors) {
        TMonitorScreen screen{m, false, QImage()};
        const QString own = originals.value(QString::fromStdString(m.Name));
        if (!own.isEmpty() && own != s.OriginalPath) {
            screen.OriginalPath = own;
            screen.Original = load(own, QSize(m.Width, m.Height));
        }
        c.Monitors.append(std::move(screen));
    }
    const TMonitorCalendar place{chosen,         s.CalendarMonitor == kEveryMonitor,
                                 s.CalendarLeft, s.CalendarTop,
                                 s.LeftStored,   s.Options.FollowScale};
    const TMonitorDark darkStyle{c.DarkOriginal, s.Options};
    ComposeMonitorScreens(c.Monitors, c.Original, *c.Calendar, s.TileWallpaper, s.WallpaperStyle,
                          c.Desktop, place,
                          AlphaFromTrackBar(std::clamp(s.Transparency, 0, kTransparencyMax)),
                          dark ? &darkStyle : nullptr);
    c.Screen = c.Monitors[chosen].Screen;
    c.DarkScreen = c.Monitors[chosen].DarkScreen;
    if (!keepOriginals)
        for (TMonitorScreen& screen : c.Monitors)
            screen.Original = QImage();
}

// Several monitors when the window system tells them, one (none listed) otherwise.
std::vector<TMonitor> MonitorsOf(TDesktopPlatform& platform)
{
    std::vector<TMonitor> monitors = platform.Monitors();
    std::erase_if(monitors, [](const TMonitor& m) { return m.Width <= 0 || m.Height <= 0; });
    if (monitors.size() < 2) return {};
    if (std::none_of(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; }))
        monitors.front().Primary = true;
    return monitors;
}

} // namespace

QString TComposeError::LogText() const
{
    if (Picture.isEmpty()) return Text;
    return QStringLiteral("%1: %2 (%3)")
        .arg(Text, QDir::toNativeSeparators(Picture), UnreadablePictureReason(Picture));
}

int CalendarMonitorIndex(const std::vector<TMonitor>& monitors, const QString& chosen)
{
    int primary = monitors.empty() ? -1 : 0;
    for (int i = 0; i < int(monitors.size()); ++i) {
        if (!chosen.isEmpty() && chosen != kEveryMonitor &&
            QString::fromStdString(monitors[std::size_t(i)].Name) == chosen)
            return i;
        if (monitors[std::size_t(i)].Primary && primary == 0) primary = i;
    }
    return primary;
}

void ComposeMonitorScreens(QList<TMonitorScreen>& screens, const QImage& original,
                           TBMPCalendar& calendar, int tileWallpaper, int wallpaperStyle,
                           TColor desktop, const TMonitorCalendar& place, std::uint8_t alpha,
                           const TMonitorDark* dark)
{
    const double kept = calendar.Scale;
    for (int i = 0; i < screens.size(); ++i) {
        TMonitorScreen& screen = screens[i];
        const TMonitor& m = screen.Monitor;
        screen.Calendar = place.Every || i == place.Chosen;
        if (screen.Calendar) RenderForScale(calendar, place.FollowScale, m.Scale);
        // On every monitor the default position counts from each one's own width, and keeps a
        // calendar drawn larger for its scale on a narrow monitor inside it.
        const int left =
            place.LeftStored || i == place.Chosen
                ? place.Left
                : std::max(kDefaultGap, std::min(DefaultCalendarLeft(m.Width),
                                                 m.Width - calendar.Width() - kDefaultGap));
        const auto draw = [&](QImage& target, const QImage& background) {
            // A picture of the monitor's size is drawn over again, not made anew.
            if (target.size() != QSize(m.Width, m.Height) ||
                target.format() != QImage::Format_RGB32)
                target = UninitializedImage(m.Width, m.Height);
            DrawBackground(target, background, tileWallpaper, wallpaperStyle, desktop);
            // Written into the picture's header, as the one screen's is.
            if (m.Scale != 1.0) target.setText(kScaleText, QString::number(m.Scale));
            if (screen.Calendar) calendar.DrawOnto(target, place.Top, left, alpha);
        };
        draw(screen.Screen, screen.OriginalPath.isEmpty() ? original : screen.Original);
        if (dark) {
            // The same calendar in the dark style's colours: only the blend colours change.
            const TDarkColors darkColors(calendar, dark->Options);
            draw(screen.DarkScreen, dark->Original);
        }
    }
    // The calendar kept for later compositions is the one it came with.
    if (calendar.Scale != kept) {
        calendar.Scale = kept;
        calendar.Render();
    }
}

void ApplyCalendarSources(TBMPCalendar& calendar, const TSettings& settings, QStringList& notices)
{
    calendar.ShowNames = settings.ShowNames;
    TFetchOptions options;
    options.CacheFolder = DefaultCalendarCache();
    AddCalendarSources(calendar, settings.CalendarSources, settings.MarkEvents, options, notices);
}

void LoadHolidays(TBMPCalendar& calendar, const TSettings& settings, QList<TComposeError>& errors,
                  QStringList& notices)
{
    calendar.HolidayList.Clear();
    calendar.ExtraHolidays.clear();
    Step(errors, [&] { calendar.SetHollyDays(QStringLiteral("hdays.txt")); });
    // The rule days and the country's set replace ExtraHolidays: the calendar sources follow.
    Step(errors, [&] { AddRuleHolidays(calendar, settings.PublicHolidays.value_or(QString())); });
    ApplyCalendarSources(calendar, settings, notices);
}

TComposition Compose(TDesktopPlatform& platform, TComposeKeep keep)
{
    TComposition c;
    const TScreenSize screen = platform.PrimaryScreenSize();
    c.ScreenSize = QSize(std::max(1, screen.Width), std::max(1, screen.Height));
    const std::vector<TMonitor> monitors = MonitorsOf(platform);
    // Where the desktop keeps a picture per monitor, each monitor's own original.
    const std::vector<TMonitorWallpaper> shownEach =
        monitors.empty() ? std::vector<TMonitorWallpaper>() : platform.CurrentMonitorWallpapers();
    QMap<QString, QString> monitorOriginals;
    TSettings& s = c.Settings;
    s.CalendarLeft = DefaultCalendarLeft(c.ScreenSize.width());
    Step(c.Errors, [&] {
        const std::unique_ptr<TRegIniFile> key = platform.OpenKey();
        std::optional<QString> shown, shownDark;
        if (const std::optional<std::string> current = platform.CurrentWallpaper())
            shown = QString::fromLocal8Bit(current->c_str());
        if (const std::optional<std::string> dark = platform.CurrentDarkWallpaper())
            shownDark = QString::fromLocal8Bit(dark->c_str());
        s = ReadSettings(*key, c.ScreenSize.width(), kMenuFontCharset, shown,
                         platform.CurrentPlacement(), shownDark);
        s.PublicHolidays = ReadPublicHolidays(*key);
        s.Options = ReadCalendarOptions(*key);
        if (!shownEach.empty())
            monitorOriginals = ReadMonitorOriginals(*key, shownEach, s.OriginalPath);
    });
    // With several monitors the position counts from the chosen one, the default from its size.
    int chosen = -1;
    if (!monitors.empty()) {
        chosen = CalendarMonitorIndex(monitors, s.CalendarMonitor);
        const TMonitor& m = monitors[std::size_t(chosen)];
        c.ScreenSize = QSize(m.Width, m.Height);
        if (!s.LeftStored) s.CalendarLeft = DefaultCalendarLeft(m.Width);
    }
    // With several monitors the chosen one's own scale, else the screen's.
    c.Scale = std::clamp(monitors.empty() ? platform.ScreenScale().value_or(1.0)
                                          : monitors[std::size_t(chosen)].Scale,
                         0.5, 4.0);
    PairFromPositionItem(PositionItemFromPair(s.TileWallpaper, s.WallpaperStyle), s.TileWallpaper,
                         s.WallpaperStyle);
    c.Desktop = platform.DesktopColor();

    // No file gives no picture: the background is the desktop colour then.
    const auto load = [&](const QString& path, QSize size) {
        QImage picture;
        if (OriginalPictureExists(path, size)) {
            Step(c.Errors, [&] {
                try {
                    picture = LoadPicture(path, size);
                } catch (const EInvalidGraphic& e) {
                    c.Errors.append({e.Text(), path});
                }
            });
        }
        return picture;
    };
    c.Original = load(s.OriginalPath, c.ScreenSize);
    const bool dark = !s.DarkOriginalPath.isEmpty();
    if (dark) c.DarkOriginal = load(s.DarkOriginalPath, c.ScreenSize);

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
    LoadHolidays(calendar, s, c.Errors, c.Notices);
    Step(c.Errors, [&] { calendar.Render(); });
    const bool onPrimary = monitors.empty() || monitors[std::size_t(chosen)].Primary;
    if ((!s.LeftStored || !s.TopStored) && onPrimary)
        if (const std::optional<TScreenRect> area = platform.WorkArea())
            KeepDefaultInWorkArea(s, *area, QSize(calendar.Width(), calendar.Height()));
    calendar.TodayColor = s.TodayColor & 0xFFFFFF;
    calendar.CalendarColor = s.CalendarColor & 0xFFFFFF;
    calendar.HolidayColor = s.HolidayColor & 0xFFFFFF;

    if (!monitors.empty()) {
        Step(c.Errors, [&] {
            ComposeMonitors(c, monitors, chosen, monitorOriginals, load,
                            dark && keep == TComposeKeep::ScreenOnly,
                            keep == TComposeKeep::Everything);
        });
        return c;
    }
    // Both styles' pictures show the same calendar: only the background differs.
    const auto composeOver = [&](QImage& original, QImage& screen) {
        Step(c.Errors, [&] {
            // A picture of the screen's size covers it one to one in every position: for the
            // refresh it becomes the screen image itself instead of being copied into one.
            if (keep == TComposeKeep::ScreenOnly && original.size() == c.ScreenSize &&
                original.format() == QImage::Format_RGB32) {
                screen = std::move(original);
                original = QImage();
            } else {
                screen = UninitializedImage(c.ScreenSize.width(), c.ScreenSize.height());
                DrawBackground(screen, original, s.TileWallpaper, s.WallpaperStyle, c.Desktop);
            }
            // Written into the wallpaper's header, for a later run that cannot ask the screen.
            if (c.Scale != 1.0) screen.setText(kScaleText, QString::number(c.Scale));
            calendar.DrawOnto(screen, s.CalendarTop, s.CalendarLeft,
                              AlphaFromTrackBar(std::clamp(s.Transparency, 0, kTransparencyMax)));
        });
    };
    composeOver(c.Original, c.Screen);
    // The window composes its dark picture when it sets one, from the original it keeps.
    if (dark && keep == TComposeKeep::ScreenOnly) {
        UseDarkColors(calendar, s.Options);
        composeOver(c.DarkOriginal, c.DarkScreen);
    }
    return c;
}
