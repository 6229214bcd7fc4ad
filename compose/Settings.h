#pragma once
// The settings kept in the key "Control Panel\Desktop": every value with its default and
// conversion, the original-wallpaper bookkeeping at start, and the save at close.

#include "Desktop.h"
#include "uBMPCal.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class TRegIniFile;

// Calendar font sizes in points. A stored size outside 1..144 reads as the default 16, which
// bounds the layers (144 points give a vertical layout of 2520 x 5400 pixels); the font dialog
// offers and accepts 6..144.
constexpr int kDefaultFontSize = 16;
constexpr int kMinStoredFontSize = 1;
constexpr int kMinChosenFontSize = 6;
constexpr int kMaxFontSize = 144;

// The transparency track bar's range is 0..kTransparencyMax; the calendar styles are vertical (0)
// and horizontal (1).
constexpr int kTransparencyMax = 64;
constexpr int kCalendarStyles = 2;

// The character set of the system's menu font, the default of the calendar font. Qt fonts carry
// none; DEFAULT_CHARSET stands for "whatever the font matcher picks".
constexpr int kMenuFontCharset = 1;

// The calendar's options beyond the 17 values: each stored under its own name, read after them,
// and a stored value outside its range reads as the default. The defaults draw the plain
// calendar (FollowScale changes nothing on a screen at 100 %).
struct TCalendarOptions {
    bool FollowScale = true; // font sizes and spacings follow the screen's scale
    bool WeekNumbers = false;
    int Edge = 0; // TBMPCalendar::TEdge: none, outline, shadow
    TColor EdgeColor = 0x000000;
    bool Backdrop = false;
    TColor BackdropColor = 0x000000;
    int BackdropOpacity = 50; // percent, 0..100
    // The three colours of the picture for the desktop's dark style, where it keeps one; off,
    // that picture takes the panels' colours. The defaults are lighter for a dark picture.
    bool DarkColors = false;
    TColor DarkCalendarColor = 0x80FF80;
    TColor DarkHolidayColor = 0x8080FF;
    TColor DarkTodayColor = 0xFFC060;
    bool operator==(const TCalendarOptions&) const = default;
};

// Everything the start-up reads, in the order it is read.
struct TSettings {
    QString OriginalPath; // after the bookkeeping: the user's own picture
    int TileWallpaper = 0;
    int WallpaperStyle = 0;
    int CalendarLeft = 0;
    int CalendarTop = 10;
    int FirstWeekDay = 1;
    int Holiday = 1;
    TColor CalendarColor = 65280;
    TColor HolidayColor = 255;
    TColor TodayColor = 16711680;
    int Transparency = 200;
    bool ShowToday = true;
    bool Autorun = true;
    TFont Font; // name, size, character set, bold and italic of the calendar font
    QString Language = QStringLiteral("< Default >");
    int Style = 0;
    bool FiveDays = false;
    // The country whose public holidays the calendar marks beside hdays.txt ("DE", ...); empty
    // for none. Read apart from the values above (ReadPublicHolidays); none when not stored.
    std::optional<QString> PublicHolidays;
    // Calendar files and subscriptions (one a line), "mark days with events", "Show holiday
    // names"; stored only once they differ from these defaults.
    QStringList CalendarSources;
    bool MarkEvents = false;
    bool ShowNames = false;
    // The window's "More options" shown open; stored only once the user changed it.
    bool MoreOptions = false;
    // Whether "CalendarLeft" and "CalendarTop" hold the user's own numbers, not the defaults.
    bool LeftStored = false;
    bool TopStored = false;
    // The user's own picture for the desktop's dark style, where the desktop keeps one apart
    // from the light picture ("Original-Wallpaper-Dark" while it shows Dorvane's); empty for
    // none.
    QString DarkOriginalPath;
    // With several monitors, the one that carries the calendar ("Calendar-Monitor"): empty for
    // the primary, kEveryMonitor for all of them, else a monitor's name. The calendar's
    // position is counted from that monitor's top-left corner.
    QString CalendarMonitor;
    TCalendarOptions Options; // read by ReadCalendarOptions
};

// "Calendar-Monitor" for a calendar on every monitor.
inline const QString kEveryMonitor = QStringLiteral("*");

// The values the close question's Yes writes, in their order.
struct TSavedSettings {
    int FirstWeekDay = 1; // item index of cbFirstWeekDay (-1 without a selection)
    int Holiday = 1;      // item index of cbHoliday + 1
    int CalendarLeft = 0;
    int CalendarTop = 10;
    TColor CalendarColor = 65280;
    TColor HolidayColor = 255;
    TColor TodayColor = 16711680;
    int Transparency = 64;
    bool ShowToday = true;
    bool Autorun = true;
    TFont Font;
    int Style = 0; // item index of cbStyle (-1 without a selection)
    bool FiveDays = false;
    QString Language;
    // Written after the others when set: the window sets it once a country was chosen or one
    // was stored, so the store of a user who never chose one keeps exactly its values.
    std::optional<QString> PublicHolidays;
    // Written after the others, each only when set: the window sets those that differ from
    // what it read, so that a store without them keeps exactly its keys.
    std::optional<QStringList> CalendarSources;
    std::optional<bool> MarkEvents;
    std::optional<bool> ShowNames;
    // Written only once the user chose a monitor.
    std::optional<QString> CalendarMonitor;
    std::optional<bool> MoreOptions;
    std::optional<TCalendarOptions> Options; // written after the 17 values when set
};

// The file-name part of a wallpaper path: the text after its last path separator ("/" on
// Linux; "\" and ":" too where the native separator is "\").
QString WallpaperFileName(const QString& path);

// Reads every value through one opened key in the start-up order, keeping the bookkeeping:
// "Original-Wallpaper" is written when the desktop shows the user's own picture.
// desktopWallpaper, where the platform can tell it, stands for the key's "Wallpaper".
// desktopPlacement, the desktop's own layout of its picture, stands for the position pair while
// neither value is stored. Never throws for odd stored values: they read as their defaults.
// desktopDarkWallpaper is the desktop's dark-style picture where it differs from the light one.
TSettings ReadSettings(TRegIniFile& key, int screenWidth, int systemCharset,
                       const std::optional<QString>& desktopWallpaper = std::nullopt,
                       std::optional<TPicturePlacement> desktopPlacement = std::nullopt,
                       const std::optional<QString>& desktopDarkWallpaper = std::nullopt);

// The value keeping a monitor's own original where the desktop keeps a picture per monitor:
// "Original-Wallpaper-Monitor-" and the monitor's name.
std::string MonitorOriginalKey(const std::string& monitor);
// Whether a file name is one of the pictures Dorvane generates (dorvane.bmp, dorvane-dark.bmp,
// dorvane-monitor<n>.bmp).
bool IsGeneratedWallpaperName(const QString& fileName);
// The bookkeeping of each monitor's own original, by the monitor's name: a monitor showing the
// user's picture has it recorded (written only when it changed); one showing Dorvane's picture
// has the one recorded, else the common original. Monitors without a name are left out.
QMap<QString, QString> ReadMonitorOriginals(TRegIniFile& key,
                                            const std::vector<TMonitorWallpaper>& shown,
                                            const QString& common);

// "Calendar-PublicHolidays", the chosen country's code; none when the key holds no such value.
std::optional<QString> ReadPublicHolidays(TRegIniFile& key);

// " fsBold", " fsItalic", both, or empty.
QString FontStyleText(bool bold, bool italic);

// Writes the 17 values in their order; never the four wallpaper values. Throws
// ESetDataError at the first value the key refuses.
void SaveSettings(TRegIniFile& key, const TSavedSettings& values);

// Stops a save at a value the store refused: with the store's account of the file and the
// reason where it gives one, else with the value's name.
void CheckStored(const TRegIniFile& key, bool written, const char* name);
// The calendar's options as stored; out-of-range values read as their defaults.
TCalendarOptions ReadCalendarOptions(TRegIniFile& key);
// The calendar's three colours for the dark style's picture, where the options give it its own;
// otherwise the calendar keeps the ones it has.
void UseDarkColors(TBMPCalendar& calendar, const TCalendarOptions& options);
// The calendar in the dark style's colours (UseDarkColors) while this lives, in its own again
// after: a picture drawn in both styles keeps the light colours for the next.
class TDarkColors
{
public:
    TDarkColors(TBMPCalendar& calendar, const TCalendarOptions& options);
    ~TDarkColors();
    TDarkColors(const TDarkColors&) = delete;
    TDarkColors& operator=(const TDarkColors&) = delete;

private:
    TBMPCalendar& FCalendar;
    const TColor FLight[3];
};

// The calendar's left edge where the user never placed it: two thirds across the screen.
constexpr int DefaultCalendarLeft(int screenWidth)
{
    return screenWidth / 3 * 2;
}

// Puts the options into the calendar, the scale of the screen it is drawn for included (when
// FollowScale is on). The caller renders.
void ApplyCalendarOptions(TBMPCalendar& calendar, const TCalendarOptions& options,
                          double screenScale);
