// The settings read at start with its bookkeeping, and the save at close, against a key that
// records every access.

#include "Desktop.h"
#include "Errors.h"
#include "LocaleText.h"
#include "Settings.h"

#include <QDir>
#include <QTest>
#include <map>

namespace
{

// A key in memory that logs "R name" and "W name=value" in call order.
class TRecordingKey : public TRegIniFile
{
public:
    // Holds bytes, not QString, so a test decides in which encoding a text is stored. Tests fill
    // it directly to prepare a key, which leaves no trace in Log.
    std::map<std::string, std::string> Values;
    // Reads and writes share one list, so that a test can check their order relative to each
    // other. Clearing it starts a new record while the stored values stay.
    QStringList Log;
    // Compared with the name of the value being written, not with its content.
    std::string Refused; // a value the store does not take (a full disk, a read-only file)

    // Logs before looking the name up, so a read of a missing value is recorded too. A missing
    // value gives nullopt and a stored empty text gives "", a difference the tests rely on: a
    // missing font name reads as Arial, an empty one stays empty.
    std::optional<std::string> ReadRaw(const std::string& name) override
    {
        Log << QStringLiteral("R ") + QString::fromStdString(name);
        const auto it = Values.find(name);
        if (it == Values.end()) return std::nullopt;
        return it->second;
    }
    // Logs the attempt before refusing it, so the refused write counts in Log while Values remains
    // unchanged. saveReportsRefusedValue needs both the count and the failure result.
    bool WriteRaw(const std::string& name, const std::string& value) override
    {
        Log << QStringLiteral("W %1=%2").arg(QString::fromStdString(name),
                                             QString::fromStdString(value));
        if (name == Refused) return false;
        Values[name] = value;
        return true;
    }
    // The anchor restricts the match to the start of an entry, so a read is not taken for a write
    // because of letters further along in it.
    QStringList Writes() const { return Log.filter(QRegularExpression(QStringLiteral("^W "))); }
};

// The read field of each stored value, as an integer.
int Field(const TSettings& s, const QString& name)
{
    // Brings integers, colours and booleans to int so that one data-driven test can check them
    // all. Colours with the top byte set come out negative here.
    const std::map<QString, int> fields = {
        {QStringLiteral("TileWallpaper"), s.TileWallpaper},
        {QStringLiteral("WallpaperStyle"), s.WallpaperStyle},
        {QStringLiteral("CalendarLeft"), s.CalendarLeft},
        {QStringLiteral("CalendarTop"), s.CalendarTop},
        {QStringLiteral("FirstWeekDay"), s.FirstWeekDay},
        {QStringLiteral("Holiday"), s.Holiday},
        {QStringLiteral("CalendarColor"), int(s.CalendarColor)},
        {QStringLiteral("HolidayColor"), int(s.HolidayColor)},
        {QStringLiteral("TodayColor"), int(s.TodayColor)},
        {QStringLiteral("Transparency"), s.Transparency},
        {QStringLiteral("Calendar-ShowToday"), s.ShowToday},
        {QStringLiteral("Calendar-Autorun"), s.Autorun},
        {QStringLiteral("Calendar-Font-Size"), s.Font.Size},
        {QStringLiteral("Calendar-Font-Charset"), s.Font.Charset},
        {QStringLiteral("Calendar-Style"), s.Style},
        {QStringLiteral("Calendar-5days"), s.FiveDays},
    };
    // at() throws for a name that is not in the map, so a misspelt name in a data row fails
    // instead of comparing with a made-up 0.
    return fields.at(name);
}

// Deliberately handy for the default left position: 1280 leaves a remainder when divided by three,
// so dividing before doubling gives another result than doubling first.
constexpr int ScreenWidth = 1280;
// Passed to ReadSettings as the system's charset. No row with a valid charset expects 204, so that
// number in a result shows the fallback was taken.
constexpr int SystemCharset = 204;

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these slots in the order of declaration. Each test makes its own key, so none
    // depends on what another one stored.
    void emptyKeyReadsDefaultsInOrder();
    void integerAndBooleanConversions_data();
    void integerAndBooleanConversions();
    void textValues_data();
    void textValues();
    void bookkeeping_data();
    void bookkeeping();
    void desktopPlacementUntilStored_data();
    void desktopPlacementUntilStored();
    void darkOriginalBookkeeping_data();
    void darkOriginalBookkeeping();
    void saveWritesSeventeenValuesInOrder();
    void saveThenReadKeepsValues();
    void publicHolidaysOnlyOnceChosen();
    void calendarOptionsBounded_data();
    void calendarOptionsBounded();
    void calendarOptionsSavedAfterTheSeventeen();
    void saveReportsRefusedValue_data();
    // Standing between a test and its data function does no harm, because QTest pairs the two by
    // name and not by position.
    void calendarSources();
    void saveReportsRefusedValue();
};

void TestSettings::emptyKeyReadsDefaultsInOrder()
{
    // Nothing is stored, so every read misses and the settings returned are the defaults.
    TRecordingKey key;
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset);

    // The whole sequence is fixed, reads and writes alike. The one write follows the first read at
    // once: with no wallpaper known, the empty path is recorded as the original. It is not
    // preceded by a read of Original-Wallpaper, which is needed only when the current picture is
    // Dorvane's own.
    const QStringList expected = {
        "R Wallpaper",
        "W Original-Wallpaper=",
        "R TileWallpaper",
        "R WallpaperStyle",
        "R CalendarLeft",
        "R CalendarTop",
        "R FirstWeekDay",
        "R Holiday",
        "R CalendarColor",
        "R HolidayColor",
        "R TodayColor",
        "R Transparency",
        "R Calendar-ShowToday",
        "R Calendar-Autorun",
        "R Calendar-Font",
        "R Calendar-Font-Size",
        "R Calendar-Font-Charset",
        "R Calendar-FontStyle",
        "R Calendar-Language",
        "R Calendar-Style",
        "R Calendar-5days",
        "R Calendar-ICal",
        "R Calendar-MarkEvents",
        "R Calendar-ShowNames",
        "R Calendar-Monitor",
        "R Calendar-MoreOptions",
    };
    QCOMPARE(key.Log, expected);

    QCOMPARE(s.OriginalPath, QString());
    // The call gave no placement of the desktop's, so tile and style fall back to 0 each.
    // desktopPlacementUntilStored covers the calls that do give one.
    QCOMPARE(s.TileWallpaper, 0);
    QCOMPARE(s.WallpaperStyle, 0);
    QCOMPARE(s.CalendarLeft, 852); // 1280 div 3 = 426, doubled; not 853
    QCOMPARE(s.CalendarTop, 10);
    QCOMPARE(s.FirstWeekDay, 1);
    QCOMPARE(s.Holiday, 1);
    // In hexadecimal the three default colours are 0x00FF00, 0x0000FF and 0xFF0000.
    QCOMPARE(s.CalendarColor, TColor(65280));
    QCOMPARE(s.HolidayColor, TColor(255));
    QCOMPARE(s.TodayColor, TColor(16711680));
    QCOMPARE(s.Transparency, 200);
    QVERIFY(s.ShowToday);
    QVERIFY(s.Autorun);
    QCOMPARE(s.Font.Name, QStringLiteral("Arial"));
    QCOMPARE(s.Font.Size, 16);
    QCOMPARE(s.Font.Charset, SystemCharset);
    QVERIFY(!s.Font.Bold && !s.Font.Italic && !s.Font.Underline && !s.Font.StrikeOut);
    QCOMPARE(s.Language, QStringLiteral("< Default >"));
    QCOMPARE(s.Style, 0);
    QVERIFY(!s.FiveDays);

    // A second key is used because the first one now contains Original-Wallpaper. With a width of
    // 1024 the result is 1024 div 3 = 341, doubled to 682.
    TRecordingKey narrow;
    QCOMPARE(ReadSettings(narrow, 1024, SystemCharset).CalendarLeft, 682);
}

void TestSettings::integerAndBooleanConversions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    // For the top position a stored 0 counts as not set and gives the default 10, whereas a
    // negative number is a valid position and is kept.
    QTest::newRow("top 0 gives 10") << "CalendarTop"
                                    << "0" << 10;
    QTest::newRow("top negative kept") << "CalendarTop"
                                       << "-5" << -5;
    QTest::newRow("left stored") << "CalendarLeft"
                                 << "17" << 17;
    // The number does not fit into 32 bits, so it counts as unreadable and gives the default
    // instead of a truncated position.
    QTest::newRow("left out of range gives default") << "CalendarLeft"
                                                     << "99999999999" << 852;
    QTest::newRow("left empty gives default") << "CalendarLeft"
                                              << "" << 852;
    QTest::newRow("colour not a number") << "CalendarColor"
                                         << "abc" << 65280;
    // A text must be an integer as a whole; the leading "1" of "1.5" is not used.
    QTest::newRow("colour with fraction") << "HolidayColor"
                                          << "1.5" << 255;
    QTest::newRow("colour stored") << "TodayColor"
                                   << "123456" << 123456;
    // These booleans accept any number: 2 and -1 read as true, 0 as false. Text that is no number
    // gives the field's own default, which is true for ShowToday and false for FiveDays. The flags
    // in calendarOptionsBounded are stricter.
    QTest::newRow("show today 2") << "Calendar-ShowToday"
                                  << "2" << 1;
    QTest::newRow("show today empty") << "Calendar-ShowToday"
                                      << "" << 1;
    QTest::newRow("show today 0") << "Calendar-ShowToday"
                                  << "0" << 0;
    QTest::newRow("autorun -1") << "Calendar-Autorun"
                                << "-1" << 1;
    QTest::newRow("five days garbage") << "Calendar-5days"
                                       << "yes" << 0;
    QTest::newRow("five days 1") << "Calendar-5days"
                                 << "1" << 1;
    // Reading does not bound this value. The same holds for the style row below, where 5 is passed
    // on as stored, so code using these fields has to cope with numbers out of range.
    QTest::newRow("transparency kept for clamping later") << "Transparency"
                                                          << "70" << 70;
    QTest::newRow("holiday 3") << "Holiday"
                               << "3" << 3;
    QTest::newRow("first week day 3") << "FirstWeekDay"
                                      << "3" << 3;
    QTest::newRow("style out of list kept") << "Calendar-Style"
                                            << "5" << 5;
    // The charset is cut to one byte: 511 is 0x1FF, which leaves 0xFF = 255, and -2 ends in 0xFE,
    // which is 254.
    QTest::newRow("charset low byte") << "Calendar-Font-Charset"
                                      << "511" << 255;
    QTest::newRow("charset negative low byte") << "Calendar-Font-Charset"
                                               << "-2" << 254;
    QTest::newRow("charset garbage gives system's") << "Calendar-Font-Charset"
                                                    << "x" << 204;
    QTest::newRow("font size") << "Calendar-Font-Size"
                               << "24" << 24;
    // Sizes from 1 to 144 are kept, both ends included. The rows 0 and 145 stand just outside and
    // give the default 16.
    QTest::newRow("font size 1 kept") << "Calendar-Font-Size"
                                      << "1" << 1;
    QTest::newRow("font size 144 kept") << "Calendar-Font-Size"
                                        << "144" << 144;
    QTest::newRow("font size 0 gives default") << "Calendar-Font-Size"
                                               << "0" << 16;
    QTest::newRow("font size 145 gives default") << "Calendar-Font-Size"
                                                 << "145" << 16;
    QTest::newRow("font size negative gives default") << "Calendar-Font-Size"
                                                      << "-12" << 16;
    QTest::newRow("font size 100000 gives default") << "Calendar-Font-Size"
                                                    << "100000" << 16;
    // The largest 32-bit integer converts without error, so this row is turned down by the range
    // check and not by the conversion.
    QTest::newRow("font size 2^31-1 gives default") << "Calendar-Font-Size"
                                                    << "2147483647" << 16;
    QTest::newRow("tile 1") << "TileWallpaper"
                            << "1" << 1;
    QTest::newRow("tile not a number") << "TileWallpaper"
                                       << "yes" << 0;
    QTest::newRow("style empty") << "WallpaperStyle"
                                 << "" << 0;
    QTest::newRow("style 10 kept") << "WallpaperStyle"
                                   << "10" << 10;
    // The trailing blank makes the text no number, so the style falls to 0 instead of 2.
    QTest::newRow("style with blank") << "WallpaperStyle"
                                      << "2 " << 0;
}

void TestSettings::integerAndBooleanConversions()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(int, expected);

    TRecordingKey key;
    // A single value is stored and the rest is absent, so the field under test cannot be
    // influenced by another one.
    key.Values[name.toStdString()] = stored.toStdString();
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset);
    QCOMPARE(Field(s, name), expected);
}

void TestSettings::textValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    // The style is found by looking for the words inside the text, regardless of letter case and
    // of what surrounds them. That is why "Bold", " fsBold fsItalic" and "ITALICBOLD" are all
    // understood.
    QTest::newRow("style Bold") << "Calendar-FontStyle"
                                << "Bold"
                                << "Arial"
                                << "< Default >" << true << false;
    QTest::newRow("style italic only") << "Calendar-FontStyle"
                                       << " fsItalic"
                                       << "Arial"
                                       << "< Default >" << false << true;
    QTest::newRow("style underline is neither") << "Calendar-FontStyle"
                                                << "fsUnderline"
                                                << "Arial"
                                                << "< Default >" << false << false;
    QTest::newRow("style both as written") << "Calendar-FontStyle"
                                           << " fsBold fsItalic"
                                           << "Arial"
                                           << "< Default >" << true << true;
    QTest::newRow("style upper case") << "Calendar-FontStyle"
                                      << "ITALICBOLD"
                                      << "Arial"
                                      << "< Default >" << true << true;
    // An empty name that is stored differs from a missing one: the default Arial is not put in its
    // place. The language row below follows the same rule.
    QTest::newRow("font name empty stays empty") << "Calendar-Font"
                                                 << ""
                                                 << ""
                                                 << "< Default >" << false << false;
    QTest::newRow("font name") << "Calendar-Font"
                               << "DejaVu Sans"
                               << "DejaVu Sans"
                               << "< Default >" << false << false;
    QTest::newRow("language empty stays empty") << "Calendar-Language"
                                                << ""
                                                << "Arial"
                                                << "" << false << false;
    QTest::newRow("language") << "Calendar-Language"
                              << "Deutsch"
                              << "Arial"
                              << "Deutsch" << false << false;
    // Letters beyond ASCII, as far as the system's 8-bit encoding holds them (a Windows ANSI code
    // page holds no Cyrillic).
    const QString russian = QStringLiteral("Русский");
    // The text must survive the trip through the local encoding in textValues, or the row would
    // fail for a reason that has nothing to do with ReadSettings. Where Cyrillic cannot be held, a
    // French word with a letter beyond ASCII takes its place.
    const QString other =
        tests::HeldByLocalEncoding(russian) ? russian : QStringLiteral("Français");
    QTest::newRow("language in other letters")
        << "Calendar-Language" << other << "Arial" << other << false << false;
}

void TestSettings::textValues()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, fontName);
    QFETCH(QString, language);
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    TRecordingKey key;
    // Texts are stored in the system's 8-bit encoding, the one ReadSettings decodes them with.
    // toStdString alone would give UTF-8, which differs for the row with other letters on a system
    // whose encoding is another.
    key.Values[name.toStdString()] = stored.toLocal8Bit().toStdString();
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset);
    QCOMPARE(s.Font.Name, fontName);
    QCOMPARE(s.Language, language);
    QCOMPARE(s.Font.Bold, bold);
    QCOMPARE(s.Font.Italic, italic);
    // These two stay off in all rows, including the one that stores "fsUnderline".
    QVERIFY(!s.Font.Underline && !s.Font.StrikeOut);
}

void TestSettings::bookkeeping_data()
{
    // A dash is needed as a marker because an empty text is a case of its own in these columns,
    // above all for the desktop, where it means that no picture is shown.
    QTest::addColumn<QString>("wallpaper"); // "-" for missing
    QTest::addColumn<QString>("original");  // "-" for missing
    QTest::addColumn<QString>("desktop");   // "-" when the platform cannot tell
    QTest::addColumn<QString>("expectedPath");
    QTest::addColumn<QStringList>("expectedWrites");

    const QString sea = QStringLiteral("/home/ann/Pictures/sea.bmp");
    // A picture that is not Dorvane's own becomes the original and is written down at once, so
    // that it can still be found after the wallpaper has been replaced.
    QTest::newRow("user's own picture is recorded")
        << sea << "-"
        << "-" << sea << QStringList{"W Original-Wallpaper=" + sea};
    // A file named dorvane.bmp is the program's own output. Recording it would overwrite the
    // user's picture with the generated one, so the recorded path is used and nothing is written.
    QTest::newRow("generated file takes the recorded original")
        << "/opt/tools/dorvane.bmp" << sea << "-" << sea << QStringList{};
    QTest::newRow("generated file without a recorded original") << "/opt/tools/dorvane.bmp"
                                                                << "-"
                                                                << "-"
                                                                << "" << QStringList{};
    // The name is compared with regard to case, so this file counts as the user's and replaces the
    // recorded path.
    QTest::newRow("letter case counts")
        << "/opt/tools/DORVANE.BMP" << sea << "-"
        << "/opt/tools/DORVANE.BMP" << QStringList{"W Original-Wallpaper=/opt/tools/DORVANE.BMP"};
    // The record held sea.bmp before, and it is overwritten with the empty path: a missing
    // wallpaper is treated like no picture, not like the program's own.
    QTest::newRow("missing wallpaper records the empty path")
        << "-" << sea << "-"
        << "" << QStringList{"W Original-Wallpaper="};
    QTest::newRow("bare file name") << "dorvane.bmp" << sea << "-" << sea << QStringList{};
    // The last part of the path must match as a whole; a name that merely ends in dorvane.bmp is
    // the user's.
    QTest::newRow("name only ends alike")
        << "/p/my-dorvane.bmp" << sea << "-"
        << "/p/my-dorvane.bmp" << QStringList{"W Original-Wallpaper=/p/my-dorvane.bmp"};
    // A backslash is a legal character in a Linux file name, so there the last part is
    // "a\dorvane.bmp", which is not the program's file. On Windows the same character separates
    // folders and the last part is dorvane.bmp.
    if (QDir::separator() == QLatin1Char('\\'))
        QTest::newRow("backslash separates folders")
            << "C:\\p\\a\\dorvane.bmp" << sea << "-" << sea << QStringList{};
    else
        QTest::newRow("backslash belongs to a Linux file name")
            << "/p/a\\dorvane.bmp" << sea << "-"
            << "/p/a\\dorvane.bmp" << QStringList{"W Original-Wallpaper=/p/a\\dorvane.bmp"};
    // What the desktop shows outranks the stored Wallpaper. The key names old.png here, yet the
    // desktop shows the program's copy, so the recorded sea.bmp is taken and old.png is ignored.
    QTest::newRow("desktop shows our copy")
        << "/home/ann/Pictures/old.png" << sea
        << "/home/ann/.local/share/dorvane/wallpaper-x1/dorvane.bmp" << sea << QStringList{};
    QTest::newRow("desktop shows a picture set elsewhere")
        << "/opt/tools/dorvane.bmp" << sea << "/home/ann/new.jpg"
        << "/home/ann/new.jpg" << QStringList{"W Original-Wallpaper=/home/ann/new.jpg"};
    // An empty answer from the desktop is an answer: no picture is shown, so the recorded original
    // is replaced by the empty path. A desktop that cannot tell would have left the decision to
    // Wallpaper.
    QTest::newRow("desktop shows no picture") << "/opt/tools/dorvane.bmp" << sea << ""
                                              << "" << QStringList{"W Original-Wallpaper="};
    // With several monitors the desktop may tell the picture of another than the primary.
    QTest::newRow("desktop shows our copy of another monitor")
        << "/opt/tools/dorvane.bmp" << sea
        << "/home/ann/.local/share/dorvane/KDE/wallpaper-x1/dorvane-monitor2.bmp" << sea
        << QStringList{};
    // The name of a monitor's copy needs a number after "monitor", as in dorvane-monitor2.bmp.
    // Without one the file counts as the user's.
    QTest::newRow("a name only like a monitor's")
        << "/p/dorvane-monitor.bmp" << sea << "-"
        << "/p/dorvane-monitor.bmp" << QStringList{"W Original-Wallpaper=/p/dorvane-monitor.bmp"};
}

void TestSettings::bookkeeping()
{
    QFETCH(QString, wallpaper);
    QFETCH(QString, original);
    QFETCH(QString, desktop);
    QFETCH(QString, expectedPath);
    QFETCH(QStringList, expectedWrites);

    TRecordingKey key;
    if (wallpaper != QLatin1String("-")) key.Values["Wallpaper"] = wallpaper.toStdString();
    if (original != QLatin1String("-")) key.Values["Original-Wallpaper"] = original.toStdString();
    // Stays empty for a dash, so ReadSettings falls back on the stored Wallpaper. A row with an
    // empty text still sets it.
    std::optional<QString> shown;
    if (desktop != QLatin1String("-")) shown = desktop;

    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset, shown);
    QCOMPARE(s.OriginalPath, expectedPath);
    // Compares the complete list of writes, so a row that expects none also proves that the record
    // was left alone.
    QCOMPARE(key.Writes(), expectedWrites);
}

void TestSettings::desktopPlacementUntilStored_data()
{
    QTest::addColumn<QString>("tile");  // "-" for missing
    QTest::addColumn<QString>("style"); // "-" for missing
    QTest::addColumn<int>("placement"); // -1: the desktop cannot tell
    QTest::addColumn<int>("expectedTile");
    QTest::addColumn<int>("expectedStyle");

    // The columns hold plain integers, since -1 has to fit in beside the enumeration's values.
    const int centre = int(TPicturePlacement::Centre), tile = int(TPicturePlacement::Tile),
              stretch = int(TPicturePlacement::Stretch), fill = int(TPicturePlacement::Fill),
              fit = int(TPicturePlacement::Fit);
    // A fresh profile: the desktop's own layout (GNOME zooms, XFCE zooms, Plasma crops).
    QTest::newRow("nothing stored, desktop zooms") << "-"
                                                   << "-" << fill << 0 << 10;
    QTest::newRow("nothing stored, desktop fits") << "-"
                                                  << "-" << fit << 0 << 6;
    QTest::newRow("nothing stored, desktop tiles") << "-"
                                                   << "-" << tile << 1 << 1;
    QTest::newRow("nothing stored, desktop stretches") << "-"
                                                       << "-" << stretch << 0 << 2;
    QTest::newRow("nothing stored, desktop centres") << "-"
                                                     << "-" << centre << 0 << 0;
    // With neither a stored layout nor an answer from the desktop, both values are 0, the same as
    // for a centred picture.
    QTest::newRow("nothing stored, desktop cannot tell") << "-"
                                                         << "-" << -1 << 0 << 0;
    // Once Dorvane stored a layout, that holds (it set the desktop to stretch its picture).
    QTest::newRow("stored centre wins") << "0"
                                        << "0" << fill << 0 << 0;
    QTest::newRow("stored tile wins") << "1"
                                      << "1" << fit << 1 << 1;
    // The two values are judged together. Style 2 alone makes the layout a stored one, so the
    // missing tile flag reads as 0 and the desktop's fill is not consulted for it.
    QTest::newRow("one value stored is a stored layout") << "-"
                                                         << "2" << fill << 0 << 2;
    // Being present is what counts, not being readable. The "x" blocks the desktop's placement and
    // then converts to 0; had fill been used, the style would be 10.
    QTest::newRow("stored but no number") << "x"
                                          << "-" << fill << 0 << 0;
}

void TestSettings::desktopPlacementUntilStored()
{
    QFETCH(QString, tile);
    QFETCH(QString, style);
    QFETCH(int, placement);
    QFETCH(int, expectedTile);
    QFETCH(int, expectedStyle);

    TRecordingKey key;
    if (tile != QLatin1String("-")) key.Values["TileWallpaper"] = tile.toStdString();
    if (style != QLatin1String("-")) key.Values["WallpaperStyle"] = style.toStdString();
    std::optional<TPicturePlacement> desktop;
    // A negative number leaves the optional empty, which tells ReadSettings that the placement is
    // unknown.
    if (placement >= 0) desktop = TPicturePlacement(placement);
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset, std::nullopt, desktop);
    QCOMPARE(s.TileWallpaper, expectedTile);
    QCOMPARE(s.WallpaperStyle, expectedStyle);
    // Only "Set Wallpaper" stores a layout: reading leaves the key as it was.
    QVERIFY(
        key.Writes().filter(QStringLiteral("Wallpaper")).filter(QStringLiteral("Style")).isEmpty());
}

void TestSettings::darkOriginalBookkeeping_data()
{
    // The dash again separates "no dark picture apart from the light one" from a path. The light
    // picture is day.jpg throughout, a user's file, so all rows expect its write first.
    QTest::addColumn<QString>("dark");     // the desktop's dark picture; "-" for none apart
    QTest::addColumn<QString>("recorded"); // Original-Wallpaper-Dark; "-" for missing
    QTest::addColumn<QString>("expectedDark");
    QTest::addColumn<QStringList>("expectedWrites");

    const QString night = QStringLiteral("/home/ann/night.jpg");
    const QString day = QStringLiteral("/home/ann/day.jpg");
    const QString sea = QStringLiteral("/home/ann/sea.png");
    // The dark picture follows the same rule as the light one: a file of the user's is recorded,
    // under a name of its own and after the light one.
    QTest::newRow("user's dark picture is recorded")
        << night << "-" << night
        << QStringList{"W Original-Wallpaper=" + day, "W Original-Wallpaper-Dark=" + night};
    QTest::newRow("our dark copy takes the recorded original")
        << "/home/ann/.local/share/dorvane/GNOME/wallpaper-x/dorvane-dark.bmp" << night << night
        << QStringList{"W Original-Wallpaper=" + day};
    // The desktop may report the program's light copy as its dark picture. It is recognised there
    // too; otherwise a generated file would be recorded as the user's dark original.
    QTest::newRow("our light copy in the dark style takes the recorded original")
        << "/home/ann/.local/share/dorvane/GNOME/wallpaper-x/dorvane.bmp" << night << night
        << QStringList{"W Original-Wallpaper=" + day};
    QTest::newRow("a new dark picture replaces the recorded one")
        << sea << night << sea
        << QStringList{"W Original-Wallpaper=" + day, "W Original-Wallpaper-Dark=" + sea};
    // The path read is empty but the record is not erased, so a dark original recorded earlier is
    // still in the key for a later read.
    QTest::newRow("no dark picture apart: none, the record stays")
        << "-" << night << "" << QStringList{"W Original-Wallpaper=" + day};
    // With the program's copy shown and no record to go back to, the dark original is unknown. The
    // path is empty and nothing is written for it.
    QTest::newRow("our dark copy without a record: none")
        << "/x/dorvane-dark.bmp"
        << "-"
        << "" << QStringList{"W Original-Wallpaper=" + day};
}

void TestSettings::darkOriginalBookkeeping()
{
    QFETCH(QString, dark);
    QFETCH(QString, recorded);
    QFETCH(QString, expectedDark);
    QFETCH(QStringList, expectedWrites);

    TRecordingKey key;
    if (recorded != QLatin1String("-"))
        key.Values["Original-Wallpaper-Dark"] = recorded.toStdString();
    std::optional<QString> shownDark;
    if (dark != QLatin1String("-")) shownDark = dark;
    // The placement is skipped with nullopt because the dark picture is the last parameter.
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset,
                                     QStringLiteral("/home/ann/day.jpg"), std::nullopt, shownDark);
    QCOMPARE(s.OriginalPath, QStringLiteral("/home/ann/day.jpg"));
    QCOMPARE(s.DarkOriginalPath, expectedDark);
    QCOMPARE(key.Writes(), expectedWrites);
}

void TestSettings::saveWritesSeventeenValuesInOrder()
{
    TSavedSettings v;
    // The save does not correct its input: -1 here and the negative left position below are
    // written as they are.
    v.FirstWeekDay = -1; // a combo box without a selection
    v.Holiday = 3;
    v.CalendarLeft = -20;
    v.CalendarTop = 0;
    v.CalendarColor = 0x00123456;
    // The colour is written as a signed 32-bit number: 0xFF000001 is 4278190081, and less 2^32
    // that is -16777215.
    v.HolidayColor = 0xFF000001; // read from a stored negative number
    v.TodayColor = 0;
    v.Transparency = 64;
    v.ShowToday = false;
    v.Autorun = true;
    v.Font.Name = QStringLiteral("DejaVu Sans");
    v.Font.Size = 12;
    v.Font.Charset = 238;
    v.Font.Bold = true;
    v.Font.Italic = true;
    // Set to show that it is left out: the expected font style names bold and italic alone.
    v.Font.Underline = true;
    v.Style = 1;
    v.FiveDays = true;
    v.Language = QStringLiteral("Deutsch");

    TRecordingKey key;
    SaveSettings(key, v);
    // The order is part of the contract, since a failed write ends the save and so decides which
    // values have been stored by then. Booleans are written as 0 and 1, and the font style comes
    // after the five-day flag, apart from the other font values.
    const QStringList expected = {
        "W FirstWeekDay=-1",
        "W Holiday=3",
        "W CalendarLeft=-20",
        "W CalendarTop=0",
        "W CalendarColor=1193046",
        "W HolidayColor=-16777215",
        "W TodayColor=0",
        "W Transparency=64",
        "W Calendar-ShowToday=0",
        "W Calendar-Autorun=1",
        "W Calendar-Font=DejaVu Sans",
        "W Calendar-Font-Size=12",
        "W Calendar-Font-Charset=238",
        "W Calendar-Style=1",
        "W Calendar-5days=1",
        "W Calendar-FontStyle= fsBold fsItalic",
        "W Calendar-Language=Deutsch",
    };
    // Comparing Log instead of Writes also shows that this save reads nothing from the key.
    QCOMPARE(key.Log, expected);

    // Each word brings its own leading blank, so a single style starts with one and no style at
    // all gives an empty text.
    QCOMPARE(FontStyleText(false, false), QString());
    QCOMPARE(FontStyleText(true, false), QStringLiteral(" fsBold"));
    QCOMPARE(FontStyleText(false, true), QStringLiteral(" fsItalic"));
}

// What Yes at close writes is what the next start reads.
void TestSettings::saveThenReadKeepsValues()
{
    TSavedSettings v;
    v.FirstWeekDay = 3;
    v.Holiday = 7;
    v.CalendarLeft = 300;
    v.CalendarTop = 40;
    v.CalendarColor = 0x00ABCDEF;
    // Goes out as a negative number and must come back as the same unsigned colour, top byte
    // included.
    v.HolidayColor = 0xFF000001;
    v.TodayColor = 0x00010203;
    v.Transparency = 10;
    v.ShowToday = false;
    v.Autorun = false;
    v.Font.Name = QStringLiteral("Liberation Serif");
    v.Font.Size = 9;
    // Zero is a valid charset and must not be mistaken for a missing one, which would read as 204.
    v.Font.Charset = 0;
    v.Font.Italic = true;
    v.Style = 1;
    v.FiveDays = true;
    // The letter beyond ASCII checks that saving and reading use the same encoding.
    v.Language = QStringLiteral("Français");

    TRecordingKey key;
    SaveSettings(key, v);
    const TSettings s = ReadSettings(key, ScreenWidth, SystemCharset);
    QCOMPARE(s.FirstWeekDay, v.FirstWeekDay);
    QCOMPARE(s.Holiday, v.Holiday);
    QCOMPARE(s.CalendarLeft, v.CalendarLeft);
    QCOMPARE(s.CalendarTop, v.CalendarTop);
    QCOMPARE(s.CalendarColor, v.CalendarColor);
    QCOMPARE(s.HolidayColor, v.HolidayColor);
    QCOMPARE(s.TodayColor, v.TodayColor);
    QCOMPARE(s.Transparency, v.Transparency);
    QCOMPARE(s.ShowToday, v.ShowToday);
    QCOMPARE(s.Autorun, v.Autorun);
    QCOMPARE(s.Font.Name, v.Font.Name);
    QCOMPARE(s.Font.Size, v.Font.Size);
    QCOMPARE(s.Font.Charset, v.Font.Charset);
    QCOMPARE(s.Font.Bold, v.Font.Bold);
    QCOMPARE(s.Font.Italic, v.Font.Italic);
    QCOMPARE(s.Style, v.Style);
    QCOMPARE(s.FiveDays, v.FiveDays);
    QCOMPARE(s.Language, v.Language);
    // The save at close must leave the wallpaper and its layout alone. Original-Wallpaper is not
    // in this list because the ReadSettings call above writes it.
    for (const char* name : {"Wallpaper", "TileWallpaper", "WallpaperStyle"})
        QVERIFY2(!key.Values.count(name), name);
}

void TestSettings::saveReportsRefusedValue_data()
{
    QTest::addColumn<QString>("refused");
    // Equals the position of the refused value in the order of saving: Calendar-Autorun is the
    // tenth value and Calendar-Language the seventeenth.
    QTest::addColumn<int>("writes"); // writes tried, the refused one included
    QTest::newRow("first, an integer") << "FirstWeekDay" << 1;
    QTest::newRow("a boolean") << "Calendar-Autorun" << 10;
    QTest::newRow("a text") << "Calendar-Font" << 11;
    QTest::newRow("last") << "Calendar-Language" << 17;
}

// A save that does not reach the store says so; what follows the refused value is not tried.
void TestSettings::saveReportsRefusedValue()
{
    QFETCH(QString, refused);
    QFETCH(int, writes);
    TRecordingKey key;
    key.Refused = refused.toStdString();
    try {
        SaveSettings(key, TSavedSettings());
        // QFAIL leaves the test, so a save that passes over the refusal cannot slip through
        // without reaching the checks below.
        QFAIL("no error raised");
    } catch (const ESetDataError& e) {
        // The error has to name the value that was refused, which is how the user learns what was
        // not stored.
        QCOMPARE(e.Text(), QStringLiteral("Failed to set data for '%1'").arg(refused));
    }
    // A larger number would mean that the save went on after the failure. The refused attempt
    // itself is in Log, as the key records it before refusing.
    QCOMPARE(key.Log.size(), writes);
    QVERIFY(key.Log.last().startsWith(QStringLiteral("W %1=").arg(refused)));
}

// The calendar sources and their options: absent, they read as none and off and a save leaves
// them out; set, they are written after the others and read back.
void TestSettings::calendarSources()
{
    TRecordingKey key;
    SaveSettings(key, TSavedSettings());
    for (const char* name :
         {"Calendar-ICal", "Calendar-MarkEvents", "Calendar-ShowNames", "Calendar-MoreOptions"})
        QVERIFY2(!key.Values.count(name), name);
    // Read from a key saved with untouched settings, so the values come from the absence of the
    // names and not from something stored.
    TSettings s = ReadSettings(key, ScreenWidth, SystemCharset);
    QCOMPARE(s.CalendarSources, QStringList());
    QVERIFY(!s.MarkEvents);
    QVERIFY(!s.ShowNames);

    TSavedSettings v;
    // The blank inside the file name is deliberate: the sources are joined and split at line
    // breaks, so a path with blanks has to come back in one piece.
    v.CalendarSources = QStringList{QStringLiteral("/home/u/Holidays 2027.ics"),
                                    QStringLiteral("webcal://example.org/h.ics")};
    v.ShowNames = true;
    v.MoreOptions = true;
    // Only the record is cleared. The key keeps the values of the first save, and the second one
    // is written over them.
    key.Log.clear();
    SaveSettings(key, v);
    // Skips the seventeen values of every complete save. Both sources form a single value with a
    // line break between them. MarkEvents is off and was not stored before, so it is missing here.
    QCOMPARE(key.Writes().mid(17),
             (QStringList{"W Calendar-ICal=/home/u/Holidays 2027.ics\n"
                          "webcal://example.org/h.ics",
                          "W Calendar-ShowNames=1", "W Calendar-MoreOptions=1"}));
    s = ReadSettings(key, ScreenWidth, SystemCharset);
    QCOMPARE(s.CalendarSources, *v.CalendarSources);
    QVERIFY(!s.MarkEvents);
    QVERIFY(s.ShowNames);
    QVERIFY(s.MoreOptions);
}

void TestSettings::calendarOptionsBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("read");

    // Rows for rejected input take their expectation from a default-constructed object, so a
    // changed default does not have to be repeated here.
    const TCalendarOptions d;
    QTest::newRow("scale off") << "Calendar-FollowScale"
                               << "0" << 0;
    // These flags accept just 0 and 1. Here 2 gives the default, unlike the booleans of
    // ReadSettings, where it reads as true.
    QTest::newRow("scale 2 is no flag") << "Calendar-FollowScale"
                                        << "2" << int(d.FollowScale);
    QTest::newRow("week numbers on") << "Calendar-WeekNumbers"
                                     << "1" << 1;
    QTest::newRow("week numbers -1") << "Calendar-WeekNumbers"
                                     << "-1" << int(d.WeekNumbers);
    // The edge has 2 as its highest valid number; 3 and a text both give the default.
    QTest::newRow("shadow") << "Calendar-TextEdge"
                            << "2" << 2;
    QTest::newRow("edge 3") << "Calendar-TextEdge"
                            << "3" << d.Edge;
    QTest::newRow("edge text") << "Calendar-TextEdge"
                               << "outline" << d.Edge;
    // 16777215 is 0xFFFFFF, the largest colour accepted. The next number, 0x1000000, has a bit in
    // the top byte and gives the default, as does a negative one. The colours of ReadSettings are
    // not limited in this way.
    QTest::newRow("edge colour white") << "Calendar-EdgeColor"
                                       << "16777215" << 0xFFFFFF;
    QTest::newRow("edge colour with a top byte") << "Calendar-EdgeColor"
                                                 << "16777216" << int(d.EdgeColor);
    QTest::newRow("edge colour negative") << "Calendar-EdgeColor"
                                          << "-1" << int(d.EdgeColor);
    QTest::newRow("backdrop on") << "Calendar-Backdrop"
                                 << "1" << 1;
    QTest::newRow("backdrop colour") << "Calendar-BackdropColor"
                                     << "1193046" << 1193046;
    // The opacity is a percentage with both ends included: 0 and 100 are kept, 101 and -5 give the
    // default. It is not pulled to the nearer end.
    QTest::newRow("opacity 0") << "Calendar-BackdropOpacity"
                               << "0" << 0;
    QTest::newRow("opacity 100") << "Calendar-BackdropOpacity"
                                 << "100" << 100;
    QTest::newRow("opacity 101") << "Calendar-BackdropOpacity"
                                 << "101" << d.BackdropOpacity;
    QTest::newRow("opacity -5") << "Calendar-BackdropOpacity"
                                << "-5" << d.BackdropOpacity;
    QTest::newRow("opacity empty") << "Calendar-BackdropOpacity"
                                   << "" << d.BackdropOpacity;
    QTest::newRow("dark colours on") << "Calendar-DarkColors"
                                     << "1" << 1;
    QTest::newRow("dark colours 2 is no flag") << "Calendar-DarkColors"
                                               << "2" << int(d.DarkColors);
    QTest::newRow("dark calendar colour") << "Calendar-DarkCalendarColor"
                                          << "65535" << 0xFFFF;
    QTest::newRow("dark holiday colour negative") << "Calendar-DarkHolidayColor"
                                                  << "-1" << int(d.DarkHolidayColor);
    QTest::newRow("dark today colour with a top byte") << "Calendar-DarkTodayColor"
                                                       << "16777216" << int(d.DarkTodayColor);
}

void TestSettings::calendarOptionsBounded()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(int, read);
    TRecordingKey key;
    key.Values[name.toStdString()] = stored.toStdString();
    // Lists the options under their stored names, so the result read and the defaults can be
    // compared name by name. A new option has to be added here, or its changes would go unnoticed.
    const auto fields = [](const TCalendarOptions& o) {
        return std::map<QString, int>{
            {QStringLiteral("Calendar-FollowScale"), o.FollowScale},
            {QStringLiteral("Calendar-WeekNumbers"), o.WeekNumbers},
            {QStringLiteral("Calendar-TextEdge"), o.Edge},
            {QStringLiteral("Calendar-EdgeColor"), int(o.EdgeColor)},
            {QStringLiteral("Calendar-Backdrop"), o.Backdrop},
            {QStringLiteral("Calendar-BackdropColor"), int(o.BackdropColor)},
            {QStringLiteral("Calendar-BackdropOpacity"), o.BackdropOpacity},
            {QStringLiteral("Calendar-DarkColors"), o.DarkColors},
            {QStringLiteral("Calendar-DarkCalendarColor"), int(o.DarkCalendarColor)},
            {QStringLiteral("Calendar-DarkHolidayColor"), int(o.DarkHolidayColor)},
            {QStringLiteral("Calendar-DarkTodayColor"), int(o.DarkTodayColor)},
        };
    };
    const std::map<QString, int> got = fields(ReadCalendarOptions(key));
    const std::map<QString, int> defaults = fields(TCalendarOptions());
    // The value under test is checked first, then the loop makes sure that a bad or unusual value
    // in one name does not spill over into another option.
    QCOMPARE(got.at(name), read);
    // The others keep their defaults.
    for (const auto& [field, value] : got)
        if (field != name) QCOMPARE(value, defaults.at(field));
    // The options are no part of the 17 values' reading.
    TRecordingKey plain;
    (void)ReadSettings(plain, ScreenWidth, SystemCharset);
    // Looking for one option's name in the reads of a plain ReadSettings is enough to notice if
    // the options were read along with the rest.
    QVERIFY(plain.Log.filter(QStringLiteral("FollowScale")).isEmpty());
}

// Written inside the same update after the 17 values, only when the window gives them; read
// back as written.
void TestSettings::calendarOptionsSavedAfterTheSeventeen()
{
    // Options is left unset, which means the window has none to give. This differs from options
    // that are given and equal the defaults, the case that follows.
    TSavedSettings v;
    TRecordingKey without;
    SaveSettings(without, v);
    QCOMPARE(without.Writes().size(), 17);
    // Options at their defaults add nothing to a file that holds none of them.
    v.Options = TCalendarOptions();
    TRecordingKey untouched;
    SaveSettings(untouched, v);
    QCOMPARE(untouched.Writes().size(), 17);

    TCalendarOptions o;
    o.FollowScale = false;
    o.WeekNumbers = true;
    o.Edge = 1;
    // Written in decimal: 0x102030 is 1048576 + 8192 + 48 = 1056816.
    o.EdgeColor = 0x102030;
    o.Backdrop = true;
    o.BackdropColor = 0xFFFFFF;
    o.BackdropOpacity = 75;
    o.DarkColors = true;
    o.DarkCalendarColor = 0xFFFFFF;
    o.DarkHolidayColor = 0x0000FF;
    o.DarkTodayColor = 0x00FFFF;
    v.Options = o;
    TRecordingKey key;
    SaveSettings(key, v);
    const QStringList writes = key.Writes();
    // The seventeen values and eleven options make 28. Once an option is to be stored, all of them
    // are written, whether or not they differ from the default.
    QCOMPARE(writes.size(), 28);
    QCOMPARE(writes.mid(17), (QStringList{
                                 "W Calendar-FollowScale=0",
                                 "W Calendar-WeekNumbers=1",
                                 "W Calendar-TextEdge=1",
                                 "W Calendar-EdgeColor=1056816",
                                 "W Calendar-Backdrop=1",
                                 "W Calendar-BackdropColor=16777215",
                                 "W Calendar-BackdropOpacity=75",
                                 "W Calendar-DarkColors=1",
                                 "W Calendar-DarkCalendarColor=16777215",
                                 "W Calendar-DarkHolidayColor=255",
                                 "W Calendar-DarkTodayColor=65535",
                             }));
    // The comparison covers the complete object, so an option that is written but not read back
    // shows up here.
    QCOMPARE(ReadCalendarOptions(key), o);

    // Turned back to the defaults, the stored values are overwritten with them.
    v.Options = TCalendarOptions();
    // The log starts afresh but the stored options remain. That is what makes the following save
    // write the defaults, where the untouched key above received none of them: leaving them out
    // now would keep the old choices in force.
    key.Log.clear();
    SaveSettings(key, v);
    QCOMPARE(key.Writes().size(), 28);
    QCOMPARE(ReadCalendarOptions(key), TCalendarOptions());
}

// The test defined below is still part of the run, because its slot is declared in the class above
// and that declaration is what moc works from.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"

// Without a country ever chosen the store keeps exactly its values; a choice, and a later
// "None", are written after the others.
void TestSettings::publicHolidaysOnlyOnceChosen()
{
    TRecordingKey key;
    // No stored value gives nullopt, which means that no choice was made yet. A stored empty text,
    // checked at the end, means that the user chose no country.
    QCOMPARE(ReadPublicHolidays(key), std::nullopt);
    TSavedSettings v;
    SaveSettings(key, v);
    QVERIFY(!key.Writes().join(u' ').contains(QStringLiteral("PublicHolidays")));

    v.PublicHolidays = QStringLiteral("NL");
    // The same key is saved to again, so Log goes on growing; last() picks the newest write, which
    // also shows that the country comes after the other values.
    SaveSettings(key, v);
    QCOMPARE(key.Writes().last(), QStringLiteral("W Calendar-PublicHolidays=NL"));
    QCOMPARE(ReadPublicHolidays(key), QStringLiteral("NL"));
    // Assigning an empty QString still sets the optional. The save therefore writes the empty text
    // over "NL"; an unset optional would not have been written at all.
    v.PublicHolidays = QString();
    SaveSettings(key, v);
    QCOMPARE(ReadPublicHolidays(key), QString());
}
