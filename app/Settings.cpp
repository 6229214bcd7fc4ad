#include "Settings.h"

#include "desktop/Desktop.h"

#include <QDir>

namespace
{

QString ReadText(TRegIniFile& key, const char* name, const QString& def)
{
    const std::optional<std::string> raw = key.ReadRaw(name);
    return raw ? QString::fromLocal8Bit(*raw) : def;
}

void WriteText(TRegIniFile& key, const char* name, const QString& value)
{
    key.WriteString(name, value.toLocal8Bit().toStdString());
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
    QString lower = text;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    font.Bold = lower.contains(QLatin1String("bold"));
    font.Italic = lower.contains(QLatin1String("italic"));
    font.Underline = false;
    font.StrikeOut = false;
}

} // namespace

QString WallpaperFileName(const QString& path)
{
    // Linux paths separate folders by "/" alone (a "\" or ":" is part of a file name there);
    // Windows paths also by "\" and the drive's ":".
    qsizetype cut = path.lastIndexOf(u'/');
    if (QDir::separator() == u'\\')
        cut = std::max({cut, path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

TSettings ReadSettings(TRegIniFile& key, int screenWidth, int systemCharset,
                       const std::optional<QString>& desktopWallpaper)
{
    TSettings s;

    // The bookkeeping: while the desktop shows the generated file the user's picture lives in
    // "Original-Wallpaper"; any other wallpaper is the user's own and is recorded there.
    QString wallpaper = ReadText(key, "Wallpaper", QString());
    if (desktopWallpaper) wallpaper = *desktopWallpaper;
    if (WallpaperFileName(wallpaper) == QLatin1String("dorvane.bmp")) {
        s.OriginalPath = ReadText(key, "Original-Wallpaper", QString());
    } else {
        s.OriginalPath = wallpaper;
        WriteText(key, "Original-Wallpaper", wallpaper);
    }
    s.TileWallpaper = ReadPositionValue(key, "TileWallpaper");
    s.WallpaperStyle = ReadPositionValue(key, "WallpaperStyle");

    s.CalendarLeft = key.ReadInteger("CalendarLeft", (screenWidth / 3) * 2);
    s.CalendarTop = key.ReadInteger("CalendarTop", 10);
    if (s.CalendarTop == 0) s.CalendarTop = 10;
    s.FirstWeekDay = key.ReadInteger("FirstWeekDay", 1);
    s.Holiday = key.ReadInteger("Holiday", 1);
    s.CalendarColor = TColor(key.ReadInteger("CalendarColor", 65280));
    s.HolidayColor = TColor(key.ReadInteger("HolidayColor", 255));
    s.TodayColor = TColor(key.ReadInteger("TodayColor", 16711680));
    s.Transparency = key.ReadInteger("Transparency", 200);
    s.ShowToday = key.ReadBool("Calendar-ShowToday", true);
    s.Autorun = key.ReadBool("Calendar-Autorun", true);

    s.Font = TFont();
    s.Font.Name = ReadText(key, "Calendar-Font", QStringLiteral("Arial"));
    s.Font.Size = key.ReadInteger("Calendar-Font-Size", 16);
    s.Font.Charset = key.ReadInteger("Calendar-Font-Charset", systemCharset) & 0xFF;
    ApplyFontStyleText(s.Font, ReadText(key, "Calendar-FontStyle", QString()));

    s.Language = ReadText(key, "Calendar-Language", QStringLiteral("< Default >"));
    s.Style = key.ReadInteger("Calendar-Style", 0);
    s.FiveDays = key.ReadBool("Calendar-5days", false);
    return s;
}

QString FontStyleText(bool bold, bool italic)
{
    QString text;
    if (bold) text += QLatin1String(" fsBold");
    if (italic) text += QLatin1String(" fsItalic");
    return text;
}

void SaveSettings(TRegIniFile& key, const TSavedSettings& v)
{
    key.WriteInteger("FirstWeekDay", v.FirstWeekDay);
    key.WriteInteger("Holiday", v.Holiday);
    key.WriteInteger("CalendarLeft", v.CalendarLeft);
    key.WriteInteger("CalendarTop", v.CalendarTop);
    // Colours go out as the signed number they were read as.
    key.WriteInteger("CalendarColor", int(v.CalendarColor));
    key.WriteInteger("HolidayColor", int(v.HolidayColor));
    key.WriteInteger("TodayColor", int(v.TodayColor));
    key.WriteInteger("Transparency", v.Transparency);
    key.WriteBool("Calendar-ShowToday", v.ShowToday);
    key.WriteBool("Calendar-Autorun", v.Autorun);
    WriteText(key, "Calendar-Font", v.Font.Name);
    key.WriteInteger("Calendar-Font-Size", v.Font.Size);
    key.WriteInteger("Calendar-Font-Charset", v.Font.Charset);
    key.WriteInteger("Calendar-Style", v.Style);
    key.WriteBool("Calendar-5days", v.FiveDays);
    WriteText(key, "Calendar-FontStyle", FontStyleText(v.Font.Bold, v.Font.Italic));
    WriteText(key, "Calendar-Language", v.Language);
}
