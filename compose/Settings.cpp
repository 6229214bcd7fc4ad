/*
 * Turns the values of one opened key into TSettings and TCalendarOptions and writes them back.
 * ReadSettings also keeps track of the user's own picture: a wallpaper with a generated name sends
 * it to the recorded original, another one is recorded as the original itself. The options and the
 * public holidays' country are read by calls of their own, so a caller needs those besides
 * ReadSettings. SaveSettings writes within one update of the store and stops with an exception at
 * the first refused value. UseDarkColors and TDarkColors swap the calendar's three colours for the
 * dark picture, the latter putting the old ones back.
 */
#include "Settings.h"

#include "Desktop.h"
#include "Errors.h"
#include "StringList.h"
#include "Wallpaper.h"

#include <QDir>
#include <QRegularExpression>

#include <tuple>
#include <utility>

namespace
{

// The default stands in for a missing value only: a stored empty text comes back empty.
QString ReadText(TRegIniFile& key, const char* name, const QString& def)
{
    const std::optional<std::string> raw = key.ReadRaw(name);
    return raw ? LocalText(*raw) : def;
}

// Encodes in the locale's 8-bit form; ReadText passes the stored bytes through LocalText on the
// way back.
bool WriteText(TRegIniFile& key, const char* name, const QString& value)
{
    return key.WriteString(name, value.toLocal8Bit().toStdString());
}

// "TileWallpaper" and "WallpaperStyle" are read as text with the default "0" and converted
// strictly. A text that is no whole number (the empty text too) counts as 0, so such a start
// shows the picture centred without tiling.
int ReadPositionValue(TRegIniFile& key, const char* name)
{
    const std::string text = key.ReadString(name, "0");
    return StrToIntStrict(text).value_or(0);
}

// The stored style text, lower-cased in A to Z only, holds "bold" and "italic" anywhere.
void ApplyFontStyleText(TFont& font, const QString& text)
{
    // Finds the words inside the text FontStyleText writes: " fsBold fsItalic" sets both flags, an
    // empty text clears both. Underline and strike-out are not stored, so they are switched off
    // here.
    QString lower = text;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    font.Bold = lower.contains(QLatin1String("bold"));
    font.Italic = lower.contains(QLatin1String("italic"));
    font.Underline = false;
    font.StrikeOut = false;
}

// A whole number within min..max, else the default.
int ReadBounded(TRegIniFile& key, const char* name, int min, int max, int def)
{
    // A value out of range is replaced, not clamped: an opacity of 150 with the range 0..100 and
    // the default 50 reads as 50, not 100.
    const int value = key.ReadInteger(name, def);
    return value >= min && value <= max ? value : def;
}

// Only 0 and 1 count as stored flags; a stored 2 gives the default rather than true.
bool ReadFlag(TRegIniFile& key, const char* name, bool def)
{
    return ReadBounded(key, name, 0, 1, def ? 1 : 0) != 0;
}

// ReadCalendarOptions and SaveSettings both pick these names by index, so a name put in or moved
// must be followed in both, or an option is stored under another's name.
const char* const kOptionNames[] = {
    "Calendar-FollowScale",      "Calendar-WeekNumbers",   "Calendar-TextEdge",
    "Calendar-EdgeColor",        "Calendar-Backdrop",      "Calendar-BackdropColor",
    "Calendar-BackdropOpacity",  "Calendar-DarkColors",    "Calendar-DarkCalendarColor",
    "Calendar-DarkHolidayColor", "Calendar-DarkTodayColor"};

} // namespace

TCalendarOptions ReadCalendarOptions(TRegIniFile& key)
{
    // Starts from the struct's own defaults and passes each field as its own fallback, so a
    // default is changed in TCalendarOptions alone.
    TCalendarOptions o;
    o.FollowScale = ReadFlag(key, kOptionNames[0], o.FollowScale);
    o.WeekNumbers = ReadFlag(key, kOptionNames[1], o.WeekNumbers);
    o.Edge = ReadBounded(key, kOptionNames[2], 0, 2, o.Edge);
    o.EdgeColor = TColor(ReadBounded(key, kOptionNames[3], 0, 0xFFFFFF, int(o.EdgeColor)));
    o.Backdrop = ReadFlag(key, kOptionNames[4], o.Backdrop);
    o.BackdropColor = TColor(ReadBounded(key, kOptionNames[5], 0, 0xFFFFFF, int(o.BackdropColor)));
    o.BackdropOpacity = ReadBounded(key, kOptionNames[6], 0, 100, o.BackdropOpacity);
    o.DarkColors = ReadFlag(key, kOptionNames[7], o.DarkColors);
    // The pairs hold the fields' addresses, so the loop writes into the options themselves.
    for (auto [name, colour] : {std::pair{kOptionNames[8], &o.DarkCalendarColor},
                                {kOptionNames[9], &o.DarkHolidayColor},
                                {kOptionNames[10], &o.DarkTodayColor}})
        *colour = TColor(ReadBounded(key, name, 0, 0xFFFFFF, int(*colour)));
    return o;
}

void UseDarkColors(TBMPCalendar& calendar, const TCalendarOptions& options)
{
    if (!options.DarkColors) return;
    // The mask keeps the low 24 bits, the range in which ReadCalendarOptions accepts a colour.
    calendar.CalendarColor = options.DarkCalendarColor & 0xFFFFFF;
    calendar.HolidayColor = options.DarkHolidayColor & 0xFFFFFF;
    calendar.TodayColor = options.DarkTodayColor & 0xFFFFFF;
}

// The three colours are saved in the initialiser list, before the body replaces them. The calendar
// is held by reference and must outlive this object.
TDarkColors::TDarkColors(TBMPCalendar& calendar, const TCalendarOptions& options)
    : FCalendar(calendar), FLight{calendar.CalendarColor, calendar.HolidayColor,
                                  calendar.TodayColor}
{
    UseDarkColors(calendar, options);
}

// Puts the saved colours back even when DarkColors was off; a change made to these three while the
// object lived is lost.
TDarkColors::~TDarkColors()
{
    FCalendar.CalendarColor = FLight[0];
    FCalendar.HolidayColor = FLight[1];
    FCalendar.TodayColor = FLight[2];
}

void ApplyCalendarOptions(TBMPCalendar& calendar, const TCalendarOptions& options,
                          double screenScale)
{
    // With FollowScale off the scale is set to 1.0 rather than left alone, so one from an earlier
    // screen does not linger. The dark colours are not touched here; they are UseDarkColors' part.
    calendar.Scale = options.FollowScale ? screenScale : 1.0;
    calendar.WeekNumbers = options.WeekNumbers;
    calendar.Edge = options.Edge;
    calendar.EdgeColor = options.EdgeColor;
    calendar.Backdrop = options.Backdrop;
    calendar.BackdropColor = options.BackdropColor;
    calendar.BackdropOpacity = options.BackdropOpacity;
}

QString WallpaperFileName(const QString& path)
{
    // Linux paths separate folders by "/" alone (a "\" or ":" is part of a file name there);
    // Windows paths also by "\" and the drive's ":".
    qsizetype cut = path.lastIndexOf(u'/');
    // The last of the three separators wins: "C:pic.bmp" has no slash, so the cut falls on the ":"
    // and gives "pic.bmp".
    if (QDir::separator() == u'\\')
        cut = std::max({cut, path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    // Without a separator cut is -1, so mid(0) returns the whole text; a path that ends in a
    // separator gives an empty name.
    return path.mid(cut + 1);
}

TSettings ReadSettings(TRegIniFile& key, int screenWidth, int systemCharset,
                       const std::optional<QString>& desktopWallpaper,
                       std::optional<TPicturePlacement> desktopPlacement,
                       const std::optional<QString>& desktopDarkWallpaper)
{
    TSettings s;

    // The bookkeeping: while the desktop shows the generated file the user's picture lives in
    // "Original-Wallpaper"; any other wallpaper is the user's own and is recorded there.
    QString wallpaper = ReadText(key, "Wallpaper", QString());
    // An empty path from the desktop replaces the key's value too; it is no generated name, so the
    // original is then recorded as empty.
    if (desktopWallpaper) wallpaper = *desktopWallpaper;
    // A monitor's own picture of several is Dorvane's too: where the desktop tells the
    // picture of another monitor than the primary, that is no picture of the user's.
    if (IsGeneratedWallpaperName(WallpaperFileName(wallpaper))) {
        // Nothing is written on this path: recording the generated file as the original would lose
        // the user's picture and compose the next calendar over the last one.
        s.OriginalPath = ReadText(key, "Original-Wallpaper", QString());
    } else {
        s.OriginalPath = wallpaper;
        // The result is not checked, so a store that refuses the write still gives complete
        // settings.
        WriteText(key, "Original-Wallpaper", wallpaper);
    }
    // The dark style's picture is kept the same way, under a value of its own.
    if (desktopDarkWallpaper && !desktopDarkWallpaper->isEmpty()) {
        // Reached only with a dark picture reported; otherwise DarkOriginalPath stays empty and
        // the recorded value is left as it is.
        const QString name = WallpaperFileName(*desktopDarkWallpaper);
        if (IsGeneratedWallpaperName(name)) {
            s.DarkOriginalPath = ReadText(key, "Original-Wallpaper-Dark", QString());
        } else {
            s.DarkOriginalPath = *desktopDarkWallpaper;
            WriteText(key, "Original-Wallpaper-Dark", s.DarkOriginalPath);
        }
    }
    // These give 0 both for a missing value and for a stored "0", which is why the test for the
    // desktop's layout below asks ReadRaw. One stored value of the two is enough to keep the pair
    // as read.
    s.TileWallpaper = ReadPositionValue(key, "TileWallpaper");
    s.WallpaperStyle = ReadPositionValue(key, "WallpaperStyle");
    // Until Dorvane sets a wallpaper itself, the picture keeps the layout the desktop gave it.
    if (desktopPlacement && !key.ReadRaw("TileWallpaper") && !key.ReadRaw("WallpaperStyle"))
        PairFromPlacement(*desktopPlacement, s.TileWallpaper, s.WallpaperStyle);

    // Read as ReadInteger reads them, telling also whether the number was the user's.
    const auto position = [&key](const char* name, int def, bool& stored) {
        // A missing value becomes the empty text, which is no number, so it gives the default and
        // a false stored flag, just as odd text does.
        const std::optional<int> value = StrToIntStrict(key.ReadRaw(name).value_or(std::string()));
        stored = value.has_value();
        return value.value_or(def);
    };
    // The default divides before it multiplies: a width of 1366 gives 455 * 2 = 910, one of 1920
    // gives 1280.
    s.CalendarLeft = position("CalendarLeft", DefaultCalendarLeft(screenWidth), s.LeftStored);
    s.CalendarTop = position("CalendarTop", 10, s.TopStored);
    // A stored 0 is moved to 10 while TopStored stays true; a left of 0 is kept as stored.
    if (s.CalendarTop == 0) s.CalendarTop = 10;
    s.FirstWeekDay = key.ReadInteger("FirstWeekDay", 1);
    s.Holiday = key.ReadInteger("Holiday", 1);
    s.CalendarColor = TColor(key.ReadInteger("CalendarColor", 65280));
    s.HolidayColor = TColor(key.ReadInteger("HolidayColor", 255));
    s.TodayColor = TColor(key.ReadInteger("TodayColor", 16711680));
    // Not held to a range here: the default 200 already lies above kTransparencyMax, so code using
    // this value cannot count on 0..64.
    s.Transparency = key.ReadInteger("Transparency", 200);
    s.ShowToday = key.ReadBool("Calendar-ShowToday", true);
    s.Autorun = key.ReadBool("Calendar-Autorun", true);

    s.Font = TFont();
    s.Font.Name = ReadText(key, "Calendar-Font", QStringLiteral("Arial"));
    s.Font.Size = key.ReadInteger("Calendar-Font-Size", kDefaultFontSize);
    // A stored size of 0 or 500 reads as 16; the bound keeps the calendar's layers from growing
    // without limit.
    if (s.Font.Size < kMinStoredFontSize || s.Font.Size > kMaxFontSize)
        s.Font.Size = kDefaultFontSize;
    // Keeps the low byte only: a stored 257 reads as 1.
    s.Font.Charset = key.ReadInteger("Calendar-Font-Charset", systemCharset) & 0xFF;
    ApplyFontStyleText(s.Font, ReadText(key, "Calendar-FontStyle", QString()));

    s.Language = ReadText(key, "Calendar-Language", QStringLiteral("< Default >"));
    s.Style = key.ReadInteger("Calendar-Style", 0);
    s.FiveDays = key.ReadBool("Calendar-5days", false);
    // Blank lines are dropped, so an empty value gives an empty list and not a list with one empty
    // source.
    s.CalendarSources = ReadText(key, "Calendar-ICal", QString()).split(u'\n', Qt::SkipEmptyParts);
    s.MarkEvents = key.ReadBool("Calendar-MarkEvents", false);
    s.ShowNames = key.ReadBool("Calendar-ShowNames", false);
    s.CalendarMonitor = ReadText(key, "Calendar-Monitor", QString());
    s.MoreOptions = key.ReadBool("Calendar-MoreOptions", false);
    return s;
}

std::string MonitorOriginalKey(const std::string& monitor)
{
    return "Original-Wallpaper-Monitor-" + monitor;
}

bool IsGeneratedWallpaperName(const QString& fileName)
{
    // Compiled once and anchored at both ends: "dorvane-monitor2.bmp" matches,
    // "dorvane-monitor.bmp" and "my-dorvane.bmp" do not. Case counts. A new kind of generated
    // picture must be added here, or the next start would record it as the user's own.
    static const QRegularExpression generated(
        QStringLiteral("^dorvane(-dark|-monitor[0-9]+)?\\.bmp$"));
    return generated.match(fileName).hasMatch();
}

QMap<QString, QString> ReadMonitorOriginals(TRegIniFile& key,
                                            const std::vector<TMonitorWallpaper>& shown,
                                            const QString& common)
{
    QMap<QString, QString> originals;
    for (const TMonitorWallpaper& monitor : shown) {
        if (monitor.Monitor.empty()) continue;
        const std::string name = MonitorOriginalKey(monitor.Monitor);
        const QString picture = LocalText(monitor.Path);
        const std::optional<std::string> stored = key.ReadRaw(name);
        QString original;
        if (IsGeneratedWallpaperName(WallpaperFileName(picture))) {
            // A recorded empty text counts as recorded and is used as it is; the common original
            // steps in only where the monitor has no value at all.
            original = stored ? LocalText(*stored) : common;
        } else {
            original = picture;
            // The raw bytes are compared, before any conversion. A missing value is unequal to
            // every path, so the first picture seen is written.
            if (stored != monitor.Path) key.WriteString(name, monitor.Path);
        }
        // If a name comes twice, the later entry replaces the earlier one.
        originals.insert(QString::fromStdString(monitor.Monitor), original);
    }
    return originals;
}

std::optional<QString> ReadPublicHolidays(TRegIniFile& key)
{
    const std::optional<std::string> raw = key.ReadRaw("Calendar-PublicHolidays");
    // Missing and empty are kept apart: a stored empty text comes back as an empty string, which
    // tells the caller that a choice was stored.
    if (!raw) return std::nullopt;
    return LocalText(*raw);
}

void CheckStored(const TRegIniFile& key, bool written, const char* name)
{
    if (written) return;
    // The store's own account names the file and why; the value's name says neither.
    if (const std::string failure = key.FailureText(); !failure.empty())
        throw EDorvaneError(QString::fromStdString(failure));
    throw ESetDataError(QString::fromLatin1(name));
}

// The leading space separates the words when both are set; ApplyFontStyleText looks for the words
// anywhere, so it does not mind the space.
QString FontStyleText(bool bold, bool italic)
{
    QString text;
    if (bold) text += QLatin1String(" fsBold");
    if (italic) text += QLatin1String(" fsItalic");
    return text;
}

void SaveSettings(TRegIniFile& key, const TSavedSettings& v)
{
    // Each helper below goes through this check, so a refused value throws and the writes after it
    // do not run.
    const auto Check = [&key](bool written, const char* name) { CheckStored(key, written, name); };
    const auto integer = [&](const char* name, int value) {
        Check(key.WriteInteger(name, value), name);
    };
    const auto boolean = [&](const char* name, bool value) {
        Check(key.WriteBool(name, value), name);
    };
    const auto text = [&](const char* name, const QString& value) {
        Check(WriteText(key, name, value), name);
    };
    // One change of the store: a save cut short (a full disk, a crash) leaves all the old values.
    Check(key.BeginUpdate(), "FirstWeekDay");
    integer("FirstWeekDay", v.FirstWeekDay);
    integer("Holiday", v.Holiday);
    integer("CalendarLeft", v.CalendarLeft);
    integer("CalendarTop", v.CalendarTop);
    // Colours go out as the signed number they were read as.
    integer("CalendarColor", int(v.CalendarColor));
    integer("HolidayColor", int(v.HolidayColor));
    integer("TodayColor", int(v.TodayColor));
    integer("Transparency", v.Transparency);
    boolean("Calendar-ShowToday", v.ShowToday);
    boolean("Calendar-Autorun", v.Autorun);
    text("Calendar-Font", v.Font.Name);
    integer("Calendar-Font-Size", v.Font.Size);
    integer("Calendar-Font-Charset", v.Font.Charset);
    integer("Calendar-Style", v.Style);
    boolean("Calendar-5days", v.FiveDays);
    text("Calendar-FontStyle", FontStyleText(v.Font.Bold, v.Font.Italic));
    text("Calendar-Language", v.Language);
    // An unset optional leaves the stored value alone, while one set to an empty text is written
    // and so replaces an earlier choice.
    if (v.PublicHolidays) text("Calendar-PublicHolidays", *v.PublicHolidays);
    // One source a line, as ReadSettings splits them; an empty list is written as an empty text.
    if (v.CalendarSources) text("Calendar-ICal", v.CalendarSources->join(u'\n'));
    if (v.MarkEvents) boolean("Calendar-MarkEvents", *v.MarkEvents);
    if (v.ShowNames) boolean("Calendar-ShowNames", *v.ShowNames);
    if (v.CalendarMonitor) text("Calendar-Monitor", *v.CalendarMonitor);
    if (v.MoreOptions) boolean("Calendar-MoreOptions", *v.MoreOptions);
    if (const std::optional<TCalendarOptions>& o = v.Options) {
        // An option at its default is written only over a stored value: with the options
        // untouched the file keeps exactly the 17 values.
        const TCalendarOptions d;
        // With no Edge stored, an Edge of 0 is skipped. With 2 stored, going back to 0 must be
        // written, or the next start would read the 2 again.
        const auto keep = [&key](const char* name, bool isDefault) {
            return !isDefault || key.ReadRaw(name).has_value();
        };
        if (keep(kOptionNames[0], o->FollowScale == d.FollowScale))
            boolean(kOptionNames[0], o->FollowScale);
        if (keep(kOptionNames[1], o->WeekNumbers == d.WeekNumbers))
            boolean(kOptionNames[1], o->WeekNumbers);
        if (keep(kOptionNames[2], o->Edge == d.Edge)) integer(kOptionNames[2], o->Edge);
        if (keep(kOptionNames[3], o->EdgeColor == d.EdgeColor))
            integer(kOptionNames[3], int(o->EdgeColor));
        if (keep(kOptionNames[4], o->Backdrop == d.Backdrop)) boolean(kOptionNames[4], o->Backdrop);
        if (keep(kOptionNames[5], o->BackdropColor == d.BackdropColor))
            integer(kOptionNames[5], int(o->BackdropColor));
        if (keep(kOptionNames[6], o->BackdropOpacity == d.BackdropOpacity))
            integer(kOptionNames[6], o->BackdropOpacity);
        if (keep(kOptionNames[7], o->DarkColors == d.DarkColors))
            boolean(kOptionNames[7], o->DarkColors);
        // Here the tuples hold copies of the colour and its default, since nothing is written back
        // to the options.
        for (auto [name, colour, def] :
             {std::tuple{kOptionNames[8], o->DarkCalendarColor, d.DarkCalendarColor},
              {kOptionNames[9], o->DarkHolidayColor, d.DarkHolidayColor},
              {kOptionNames[10], o->DarkTodayColor, d.DarkTodayColor}})
            if (keep(name, colour == def)) integer(name, int(colour));
    }
    // Reached only when every write before it was accepted, as a refusal throws first. A failure
    // here is reported under the first value's name unless the store gives its own account.
    Check(key.EndUpdate(), "FirstWeekDay");
}
