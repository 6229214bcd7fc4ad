// The silent refresh composes without the main window: its screen image, position pair and key
// writes must be those of the window's start-up for the same stored values and picture.

#include "test_mainform_fixture.h"

#include "Compose.h"
#include "Wallpaper.h"
#include "uMain.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using TValues = QList<QPair<QString, QString>>;
// QFETCH passes row values through QVariant, so the list type must be known to the meta-type
// system. The alias is needed because the macro takes a single argument: the comma inside
// QPair<QString, QString> would split it in two.
Q_DECLARE_METATYPE(TValues)

namespace
{

// A picture whose pixels differ all over, so a shifted or scaled background shows.
QImage Pattern(QSize size)
{
    // The gradient runs from corner to corner, and the lines start every 7 pixels along the top
    // and cross in the middle. In a 640 x 400 picture the line from (0, 0) ends at (640, 400) and
    // the one from (7, 0) at (633, 400).
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(250, 20, 90));
    gradient.setColorAt(1, QColor(10, 200, 240));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::yellow);
    for (int x = 0; x < size.width(); x += 7)
        p.drawLine(x, 0, size.width() - x, size.height());
    return image;
}

} // namespace

// Two of the tests compare the two routes with each other and not with a stored picture, so a
// change in the composing code passes as long as both routes follow it. The third checks the
// silent route alone against fixed positions.
class TestSilentRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAsWindowStartup_data();
    void sameAsWindowStartup();
    void darkPictureSameAsWindows_data();
    void darkPictureSameAsWindows();
    void defaultPositionInsideWorkArea_data();
    void defaultPositionInsideWorkArea();

private:
    // One folder serves the whole run, so files of earlier rows are still there. A row reaches a
    // picture only through the path it stores, and saving under the same name replaces the older
    // file.
    QTemporaryDir FCwd;
    QString FOldCwd;
};

void TestSilentRefresh::init()
{
    // "hdays.txt" is read from the working directory: an empty one for every test.
    FOldCwd = QDir::currentPath();
    QVERIFY(FCwd.isValid());
    QDir::setCurrent(FCwd.path());
}

void TestSilentRefresh::cleanup()
{
    QDir::setCurrent(FOldCwd);
}

void TestSilentRefresh::sameAsWindowStartup_data()
{
    QTest::addColumn<QSize>("picture"); // empty: no picture file
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<TValues>("stored");
    const QSize screen(640, 400);
    // A default QSize is (-1, -1) and therefore not valid; the test then writes no picture and
    // stores no "Wallpaper" path.
    const QSize none;
    QTest::newRow("no picture") << none << QByteArray() << TValues{};
    QTest::newRow("screen-sized, centred") << screen << QByteArray("BMP") << TValues{};
    QTest::newRow("screen-sized, tiled")
        << screen << QByteArray("BMP") << TValues{{"TileWallpaper", "1"}};
    QTest::newRow("screen-sized, stretched")
        << screen << QByteArray("BMP") << TValues{{"WallpaperStyle", "2"}};
    QTest::newRow("screen-sized PNG") << screen << QByteArray("PNG") << TValues{};
    QTest::newRow("smaller, centred") << QSize(301, 77) << QByteArray("BMP") << TValues{};
    QTest::newRow("smaller, style 1 tiles")
        << QSize(301, 77) << QByteArray("BMP") << TValues{{"WallpaperStyle", "1"}};
    QTest::newRow("larger, style 10 stretches")
        << QSize(1001, 555) << QByteArray("BMP") << TValues{{"WallpaperStyle", "10"}};
    QTest::newRow("larger, negative style centres")
        << QSize(1001, 555) << QByteArray("BMP") << TValues{{"WallpaperStyle", "-4"}};
    // The row does not say what these values should turn into, only that both routes must treat
    // them alike. CalendarColor 33554687 is 0x020000FF, which has a bit set above the three colour
    // bytes.
    QTest::newRow("calendar settings at their edges")
        << screen << QByteArray("BMP")
        << TValues{{"Transparency", "70"},  {"Calendar-Style", "5"}, {"Calendar-ShowToday", "0"},
                   {"Calendar-5days", "1"}, {"FirstWeekDay", "9"},   {"Holiday", "0"},
                   {"CalendarLeft", "-40"}, {"CalendarTop", "300"},  {"CalendarColor", "33554687"},
                   {"TodayColor", "65535"}};
    QTest::newRow("horizontal, half transparent")
        << QSize(320, 200) << QByteArray("BMP")
        << TValues{{"Calendar-Style", "1"}, {"Transparency", "20"}, {"CalendarLeft", "10"}};
}

void TestSilentRefresh::sameAsWindowStartup()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(TValues, stored);
    // Each route gets its own platform with equal content. With a shared store the writes of both
    // would mix, and the route run second would read what the first had left.
    TFakePlatform window, silent;
    for (TFakePlatform* platform : {&window, &silent}) {
        platform->Screen = {640, 400};
        for (const auto& [name, value] : stored)
            platform->Store.Values[name.toStdString()] = value.toStdString();
    }
    if (picture.isValid()) {
        // The name has no suffix from which save() could tell the format, so the row supplies it.
        const QString path = FCwd.filePath(QStringLiteral("picture"));
        QVERIFY(Pattern(picture).save(path, format.constData()));
        for (TFakePlatform* platform : {&window, &silent})
            platform->Store.Values["Wallpaper"] = path.toStdString();
    }

    // Constructing the window is enough to run its start-up; it is never shown. The errors are
    // checked before the images, since two routes that both failed might still produce equal
    // screens.
    const TMainForm form(window);
    QVERIFY(form.StartupErrors().isEmpty());
    const TComposition composed = Compose(silent, TComposeKeep::ScreenOnly);
    QVERIFY(composed.Errors.isEmpty());
    QCOMPARE(composed.Screen, form.FScreenImage);
    // QPoint only bundles the two integers, so that one comparison reports both.
    QCOMPARE(QPoint(composed.Settings.TileWallpaper, composed.Settings.WallpaperStyle),
             QPoint(form.FTileWallpaper, form.FWallpaperStyle));
    QCOMPARE(composed.Settings.OriginalPath, form.FOriginalPath);
    // Each store recorded its own route's writes, so a key written by only one of them fails the
    // row.
    QCOMPARE(silent.Store.Writes, window.Store.Writes);
}

void TestSilentRefresh::darkPictureSameAsWindows_data()
{
    QTest::addColumn<QSize>("dark"); // empty: a file that is no picture
    QTest::addColumn<TValues>("stored");
    QTest::newRow("screen-sized") << QSize(640, 400) << TValues{};
    QTest::newRow("smaller, tiled") << QSize(301, 77) << TValues{{"TileWallpaper", "1"}};
    QTest::newRow("larger, stretched, placed")
        << QSize(1001, 555)
        << TValues{{"WallpaperStyle", "2"}, {"CalendarLeft", "-30"}, {"Transparency", "20"}};
    // Colours of its own for the dark picture: the light one keeps the panels' colours.
    QTest::newRow("dark colours") << QSize(640, 400)
                                  << TValues{{"Calendar-DarkColors", "1"},
                                             {"Calendar-DarkCalendarColor", "16777215"},
                                             {"Calendar-DarkHolidayColor", "65535"},
                                             {"Calendar-DarkTodayColor", "16711935"}};
    // Without "Calendar-DarkColors" set to 1 the stored dark colour must have no effect, so this
    // row's expected screen is built with the window's own colours.
    QTest::newRow("dark colours stored but off")
        << QSize(640, 400) << TValues{{"Calendar-DarkCalendarColor", "16777215"}};
    QTest::newRow("no picture") << QSize() << TValues{};
}

// The dark style's picture is the same calendar over the dark original, as the window's "Set
// Wallpaper" composes it; a dark original that cannot be read stops the refresh and is named.
void TestSilentRefresh::darkPictureSameAsWindows()
{
    QFETCH(QSize, dark);
    QFETCH(TValues, stored);
    const QString light = FCwd.filePath(QStringLiteral("day.png"));
    const QString night = FCwd.filePath(QStringLiteral("night.png"));
    QVERIFY(Pattern(QSize(640, 400)).save(light));
    if (dark.isValid()) {
        // Mirroring keeps the dark picture different from the light one even at equal size.
        // Without it the screen-sized row would compose the same screen twice and fail the last
        // check of the test.
        QVERIFY(Pattern(dark).mirrored(true, false).save(night));
    } else {
        // The file object ends with this block, which flushes and closes it before Compose reads
        // the path.
        QFile file(night);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
    }
    TFakePlatform window, silent;
    for (TFakePlatform* platform : {&window, &silent}) {
        platform->Screen = {640, 400};
        platform->Dark = night.toStdString();
        platform->Store.Values["Wallpaper"] = light.toStdString();
        for (const auto& [name, value] : stored)
            platform->Store.Values[name.toStdString()] = value.toStdString();
    }

    const TComposition composed = Compose(silent, TComposeKeep::ScreenOnly);
    QCOMPARE(composed.Settings.DarkOriginalPath, night);
    // Exactly one error, naming the dark file, also shows that the light picture raised none. The
    // row stops here because there is no dark original from which to build an expected screen.
    if (!dark.isValid()) {
        QCOMPARE(composed.Errors.size(), 1);
        QCOMPARE(composed.Errors.first().Picture, night);
        return;
    }
    QVERIFY(composed.Errors.isEmpty());
    const TMainForm form(window);
    QVERIFY(form.StartupErrors().isEmpty());
    // The window's start-up image is the light one, so the dark screen is built here from the
    // window's own dark original, position, style and transparency. The image passed in already
    // has the screen's size.
    QImage expected(form.FScreenImage.size(), QImage::Format_RGB32);
    // These are the row's stored decimals in hex: 16777215 is 0xFFFFFF, 65535 is 0x00FFFF and
    // 16711935 is 0xFF00FF. FScreenImage was composed before this change, so it still has the
    // panels' colours for the comparison below.
    if (stored.contains({"Calendar-DarkColors", "1"})) {
        form.FCalendar->CalendarColor = 0xFFFFFF;
        form.FCalendar->HolidayColor = 0x00FFFF;
        form.FCalendar->TodayColor = 0xFF00FF;
    }
    // The calendar's top is passed before its left.
    ComposeScreen(expected, form.FDarkOriginalImage, *form.FCalendar, form.FTileWallpaper,
                  form.FWallpaperStyle, window.Desktop, form.FCalendarTop, form.FCalendarLeft,
                  AlphaFromTrackBar(form.TrackBar->value()));
    QCOMPARE(composed.DarkScreen, expected);
    QCOMPARE(composed.Screen, form.FScreenImage);
    QVERIFY(composed.DarkScreen != composed.Screen);
}

using TArea = std::optional<TScreenRect>;
Q_DECLARE_METATYPE(TArea)

void TestSilentRefresh::defaultPositionInsideWorkArea_data()
{
    // The screen is 1280 x 1024; the default position is (852, 10).
    QTest::addColumn<TArea>("area");
    QTest::addColumn<TValues>("stored");
    QTest::addColumn<QPoint>("expected"); // x -1: right-aligned 10 pixels inside the area
    // A panel moves the default only where it has to. Below a 32 pixel bar the top becomes 32 + 10
    // = 42, while a left dock ending at 70 stays clear of 852 and leaves x alone.
    QTest::newRow("whole screen") << TArea() << TValues{} << QPoint(852, 10);
    QTest::newRow("top bar") << TArea({0, 32, 1280, 992}) << TValues{} << QPoint(852, 42);
    QTest::newRow("bottom panel") << TArea({0, 0, 1280, 980}) << TValues{} << QPoint(852, 10);
    QTest::newRow("left dock, top bar")
        << TArea({70, 27, 1210, 997}) << TValues{} << QPoint(852, 37);
    QTest::newRow("right dock") << TArea({0, 0, 1000, 1024}) << TValues{} << QPoint(-1, 10);
    // The stored top of 0 comes out as 10 and not as 42: the area's offset is not added to a
    // stored value, even though the calendar then starts under the bar.
    QTest::newRow("stored position stays")
        << TArea({0, 32, 1000, 992}) << TValues{{"CalendarLeft", "1200"}, {"CalendarTop", "0"}}
        << QPoint(1200, 10);
    QTest::newRow("stored left, default top")
        << TArea({0, 32, 1280, 992}) << TValues{{"CalendarLeft", "5"}} << QPoint(5, 42);
    QTest::newRow("not a number is no position")
        << TArea({0, 32, 1280, 992}) << TValues{{"CalendarTop", "high"}} << QPoint(852, 42);
}

// A fresh profile's calendar lies inside the work area, whatever panels take of the screen; a
// stored position is the user's and stays, and no key is written for it.
void TestSilentRefresh::defaultPositionInsideWorkArea()
{
    QFETCH(TArea, area);
    QFETCH(TValues, stored);
    QFETCH(QPoint, expected);
    TFakePlatform platform;
    platform.Area = area;
    for (const auto& [name, value] : stored)
        platform.Store.Values[name.toStdString()] = value.toStdString();
    const TComposition c = Compose(platform, TComposeKeep::ScreenOnly);
    QVERIFY(c.Errors.isEmpty());
    const QRect calendar(c.Settings.CalendarLeft, c.Settings.CalendarTop, c.Calendar->Width(),
                         c.Calendar->Height());
    // The calendar's width is known only after composing, so the row carries -1 until now. For the
    // right dock the result is 0 + 1000 - width - 10. A row with -1 must set an area, because it
    // is dereferenced here.
    if (expected.x() < 0) expected.setX(area->Left + area->Width - calendar.width() - 10);
    QCOMPARE(calendar.topLeft(), expected);
    // Only default positions have to fit. The stored left of 1200, for instance, lies outside an
    // area that ends at 1000.
    if (area && stored.isEmpty())
        QVERIFY(QRect(area->Left, area->Top, area->Width, area->Height).contains(calendar));
    // A default written to the store would count as the user's own position at the next run and
    // would no longer follow the panels.
    for (const auto& write : platform.Store.Writes)
        QVERIFY2(write.first != "CalendarLeft" && write.first != "CalendarTop",
                 write.first.c_str());
}

QTEST_MAIN(TestSilentRefresh)
#include "test_silentrefresh.moc"
