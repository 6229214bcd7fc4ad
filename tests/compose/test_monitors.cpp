// Several monitors: one picture per monitor at its own size from the one composition pipeline,
// the calendar on the chosen monitor(s) at its place, the spanned image of the virtual desktop,
// and how "Set Wallpaper" hands them to a desktop of either kind.

#include "Compose.h"
#include "Desktop.h"
#include "Wallpaper.h"

#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr TColor Desktop = 0x00336699;

class TMapKey : public TRegIniFile
{
public:
    explicit TMapKey(QMap<std::string, std::string>& values) : FValues(values) {}
    std::optional<std::string> ReadRaw(const std::string& name) override
    {
        const auto it = FValues.constFind(name);
        return it == FValues.constEnd() ? std::nullopt : std::optional(*it);
    }
    bool WriteRaw(const std::string& name, const std::string& value) override
    {
        FValues[name] = value;
        return true;
    }

private:
    QMap<std::string, std::string>& FValues;
};

// A desktop of the given monitors, no picture, its colour Desktop; it logs what it is handed.
class TMonitorDesktop : public TDesktopPlatform
{
public:
    std::vector<TMonitor> Screens;
    TMonitorPictures Kind = TMonitorPictures::PerMonitor;
    QMap<std::string, std::string> Values;
    QStringList Log;

    // The pictures the desktop shows: the one of all monitors, the dark style's, each
    // monitor's own where it keeps one per monitor.
    std::optional<std::string> Shown, ShownDark;
    std::vector<TMonitorWallpaper> ShownEach;

    std::unique_ptr<TRegIniFile> OpenKey() override { return std::make_unique<TMapKey>(Values); }
    std::optional<std::string> CurrentWallpaper() override { return Shown; }
    std::optional<std::string> CurrentDarkWallpaper() override { return ShownDark; }
    std::vector<TMonitorWallpaper> CurrentMonitorWallpapers() override { return ShownEach; }
    void SetDesktopWallpaper(const std::string& path) override
    {
        Log << QStringLiteral("one ") + Size(path);
    }
    std::uint32_t DesktopColor() override { return Desktop; }
    TScreenSize PrimaryScreenSize() override { return {1024, 768}; }
    std::vector<TMonitor> Monitors() override { return Screens; }
    TMonitorPictures MonitorPictures() override { return Kind; }
    void SetMonitorWallpapers(const std::string& path,
                              const std::vector<TMonitorWallpaper>& monitors) override
    {
        QString line = QStringLiteral("each ") + Size(path);
        for (const TMonitorWallpaper& m : monitors)
            line += QStringLiteral(" %1=%2").arg(QString::fromStdString(m.Monitor), Size(m.Path));
        Log << line;
    }
    void SetSpannedWallpaper(const std::string& path) override
    {
        Log << QStringLiteral("spanned ") + Size(path);
    }
    void SetSpannedWallpapers(const std::string& path, const std::string& darkPath) override
    {
        Log << QStringLiteral("spanned ") + Size(path) + QStringLiteral(" dark ") + Size(darkPath);
    }

private:
    static QString Size(const std::string& path)
    {
        const QSize size = QImageReader(QString::fromStdString(path)).size();
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
};

// Mixed sizes: a primary 640 x 360, a portrait one left of and above it, one at scale 2.
std::vector<TMonitor> ThreeMonitors()
{
    return {{"main", 0, 0, 640, 360, 1, true},
            {"portrait", -360, -100, 360, 640, 1, false},
            {"hidpi", 640, 0, 800, 450, 2, false}};
}

// The part of the image that is not the desktop colour; empty for none.
QRect Drawn(const QImage& image)
{
    QRect drawn;
    const QRgb background = qRgb(0x99, 0x66, 0x33);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// A picture of one colour, written as a file of the folder.
std::string PictureFile(const QTemporaryDir& dir, const QString& name, QRgb colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

} // namespace

class TestMonitors : public QObject
{
    Q_OBJECT
private slots:
    void calendarOnTheChosenMonitor_data();
    void calendarOnTheChosenMonitor();
    void oneMonitorIsOneScreen();
    void spannedImagePutsEachMonitorAtItsPlace();
    void setHandsEachMonitorOrTheSpannedImage_data();
    void setHandsEachMonitorOrTheSpannedImage();
    void calendarAtEachMonitorsScale_data();
    void calendarAtEachMonitorsScale();
    void defaultPlaceKeepsALargerCalendarOnItsMonitor();
    void eachMonitorsOwnOriginalAcrossRefreshes();
    void spannedDarkPicture();
};

void TestMonitors::calendarOnTheChosenMonitor_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("withCalendar"); // the monitors carrying it, in order

    QTest::newRow("primary by default") << QString() << "main";
    QTest::newRow("portrait at a negative place") << "portrait"
                                                  << "portrait";
    QTest::newRow("scaled") << "hidpi"
                            << "hidpi";
    QTest::newRow("every monitor") << "*"
                                   << "main portrait hidpi";
    // Unplugged since the choice: the calendar comes back to the primary.
    QTest::newRow("a monitor that is gone") << "DP-9"
                                            << "main";
}

void TestMonitors::calendarOnTheChosenMonitor()
{
    QFETCH(QString, chosen);
    QFETCH(QString, withCalendar);
    TMonitorDesktop desktop;
    desktop.Screens = ThreeMonitors();
    desktop.Values["CalendarLeft"] = "20";
    desktop.Values["CalendarTop"] = "30";
    if (!chosen.isEmpty()) desktop.Values["Calendar-Monitor"] = chosen.toStdString();

    const TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    QCOMPARE(c.Monitors.size(), 3);
    QStringList carrying;
    for (int i = 0; i < 3; ++i) {
        const TMonitorScreen& m = c.Monitors[i];
        QCOMPARE(m.Screen.size(), QSize(desktop.Screens[i].Width, desktop.Screens[i].Height));
        const QRect drawn = Drawn(m.Screen);
        QCOMPARE(!drawn.isEmpty(), m.Calendar);
        if (!m.Calendar) continue;
        carrying << QString::fromStdString(m.Monitor.Name);
        // The stored position counts from the monitor's own top-left corner.
        QVERIFY2(
            drawn.left() >= 20 && drawn.left() < 40 && drawn.top() >= 30 && drawn.top() < 50,
            qPrintable(
                QStringLiteral("calendar drawn from %1, %2").arg(drawn.left()).arg(drawn.top())));
    }
    QCOMPARE(carrying.join(u' '), withCalendar);
    // The screen the window shows is the chosen monitor's picture.
    const int shown = CalendarMonitorIndex(desktop.Screens, chosen);
    QCOMPARE(c.Screen, c.Monitors[shown].Screen);
}

void TestMonitors::oneMonitorIsOneScreen()
{
    TMonitorDesktop desktop;
    desktop.Screens = {{"only", 0, 0, 800, 600, 1, true}};
    const TComposition c = Compose(desktop);
    QVERIFY(c.Monitors.isEmpty());
    // As ever: the platform's screen size, the default position two thirds across it.
    QCOMPARE(c.Screen.size(), QSize(1024, 768));
    QCOMPARE(c.Settings.CalendarLeft, 1024 / 3 * 2);
    QVERIFY(!desktop.Values.contains("Calendar-Monitor"));
}

void TestMonitors::spannedImagePutsEachMonitorAtItsPlace()
{
    QList<TMonitorScreen> monitors;
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    int i = 0;
    for (const TMonitor& m : ThreeMonitors()) {
        QImage image(m.Width, m.Height, QImage::Format_RGB32);
        image.fill(colours[i++]);
        monitors.append({m, false, image});
    }
    const QImage spanned = SpannedScreen(monitors, Desktop);
    // From the portrait's left edge (-360) to the hidpi one's right (1440), from its top (-100)
    // to its bottom (540).
    QCOMPARE(spanned.size(), QSize(1800, 640));
    QCOMPARE(spanned.pixel(360, 100), colours[0]); // main's top-left
    QCOMPARE(spanned.pixel(360 + 639, 100 + 359), colours[0]);
    QCOMPARE(spanned.pixel(0, 0), colours[1]); // portrait's top-left
    QCOMPARE(spanned.pixel(359, 639), colours[1]);
    QCOMPARE(spanned.pixel(1000, 100), colours[2]); // hidpi's top-left
    QCOMPARE(spanned.pixel(1799, 549), colours[2]);
    // The gaps: above main and hidpi, below main.
    QCOMPARE(spanned.pixel(500, 50), ColorToRgb(Desktop));
    QCOMPARE(spanned.pixel(500, 600), ColorToRgb(Desktop));
}

void TestMonitors::setHandsEachMonitorOrTheSpannedImage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("handed");
    QTest::newRow("per monitor") << int(TMonitorPictures::PerMonitor)
                                 << "each 640x360 main=640x360 portrait=360x640 hidpi=800x450";
    QTest::newRow("spanned") << int(TMonitorPictures::Spanned) << "spanned 1800x640";
}

void TestMonitors::setHandsEachMonitorOrTheSpannedImage()
{
    QFETCH(int, kind);
    QFETCH(QString, handed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TMonitorDesktop desktop;
    desktop.Screens = ThreeMonitors();
    desktop.Kind = TMonitorPictures(kind);
    const TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    const QString generated = dir.filePath(QStringLiteral("dorvane.bmp"));
    ApplyWallpaper(c.Screen, generated, QString(), 0, 0, desktop, std::nullopt, c.Monitors);
    QCOMPARE(desktop.Log, QStringList{handed});
    // The key names the generated file, as with one monitor.
    QCOMPARE(QString::fromStdString(desktop.Values["Wallpaper"]), generated);
}

void TestMonitors::calendarAtEachMonitorsScale_data()
{
    QTest::addColumn<QString>("followScale"); // "Calendar-FollowScale"; empty: the default
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("ratio"); // of the scale-2 monitor's calendar to the scale-1 one's

    QTest::newRow("every monitor at its own scale") << QString() << "*" << 2;
    QTest::newRow("following the scale turned off: exact pixels") << "0"
                                                                  << "*" << 1;
    // The calendar's size on the chosen monitor does not depend on which one is primary.
    QTest::newRow("the scaled one chosen") << QString() << "big" << 2;
}

void TestMonitors::calendarAtEachMonitorsScale()
{
    QFETCH(QString, followScale);
    QFETCH(QString, chosen);
    QFETCH(int, ratio);
    TMonitorDesktop desktop;
    desktop.Screens = {{"small", 0, 0, 1600, 1200, 1, true},
                       {"big", 1600, 0, 3200, 2400, 2, false}};
    desktop.Values["CalendarLeft"] = "20";
    desktop.Values["CalendarTop"] = "30";
    desktop.Values["Calendar-Monitor"] = chosen.toStdString();
    if (!followScale.isEmpty()) desktop.Values["Calendar-FollowScale"] = followScale.toStdString();

    const TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    QVERIFY(c.Errors.isEmpty());
    QCOMPARE(c.Monitors.size(), 2);
    const QRect big = Drawn(c.Monitors[1].Screen);
    QVERIFY(!big.isEmpty());
    QCOMPARE(c.Scale, chosen == QLatin1String("big") ? 2.0 : 1.0);
    // The single monitor's calendar at scale 1, for the chosen one alone.
    QSize single;
    if (chosen == QLatin1String("*")) {
        single = Drawn(c.Monitors[0].Screen).size();
    } else {
        desktop.Values["Calendar-Monitor"] = "small";
        single = Drawn(Compose(desktop, TComposeKeep::ScreenOnly).Monitors[0].Screen).size();
    }
    QVERIFY(!single.isEmpty());
    QVERIFY2(qAbs(big.width() - ratio * single.width()) <= 2 &&
                 qAbs(big.height() - ratio * single.height()) <= 2,
             qPrintable(QStringLiteral("%1x%2 against %3x%4")
                            .arg(big.width())
                            .arg(big.height())
                            .arg(single.width())
                            .arg(single.height())));
    // At the stored place, whatever the scale.
    QVERIFY(big.left() >= 20 && big.left() < 30 && big.top() >= 30 && big.top() < 50);
}

// Nothing stored, every monitor: on a narrow monitor at scale 2 the calendar, twice as wide,
// would run off its right edge from two thirds of the width; it stays 10 px inside instead.
void TestMonitors::defaultPlaceKeepsALargerCalendarOnItsMonitor()
{
    TMonitorDesktop desktop;
    desktop.Screens = {{"wide", 0, 0, 1920, 1080, 1, true},
                       {"narrow", 1920, 0, 1024, 768, 2, false}};
    desktop.Values["Calendar-Monitor"] = "*";

    const TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    QVERIFY(c.Errors.isEmpty());
    const QRect wide = Drawn(c.Monitors[0].Screen);
    const QRect narrow = Drawn(c.Monitors[1].Screen);
    QVERIFY(!wide.isEmpty() && !narrow.isEmpty());
    // The primary keeps the default of two thirds of its width.
    QVERIFY(wide.left() >= 1280 && wide.left() < 1300);
    QVERIFY2(
        narrow.left() >= 10 && narrow.right() < 1024 - 10 + 2 && narrow.left() < 1024 / 3 * 2,
        qPrintable(QStringLiteral("drawn from %1 to %2").arg(narrow.left()).arg(narrow.right())));
}

// Where the desktop keeps a picture per monitor, each monitor's picture is made of its own; the
// bookkeeping keeps the user's pictures while the desktop shows the generated ones.
void TestMonitors::eachMonitorsOwnOriginalAcrossRefreshes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const std::string common = PictureFile(dir, QStringLiteral("common.png"), blue);
    const std::string mainOwn = PictureFile(dir, QStringLiteral("main.png"), green);
    const std::string portraitOwn = PictureFile(dir, QStringLiteral("portrait.png"), red);
    TMonitorDesktop desktop;
    desktop.Screens = ThreeMonitors();
    desktop.Values["WallpaperStyle"] = "2"; // stretched: the picture's colour everywhere
    desktop.Shown = common;
    // hidpi has no picture of its own: it shows the common one.
    desktop.ShownEach = {{"main", 0, 0, mainOwn}, {"portrait", 0, 0, portraitOwn}};
    const auto backgrounds = [](const TComposition& c) {
        QList<QRgb> colours;
        for (const TMonitorScreen& m : c.Monitors)
            colours << (m.Screen.pixel(0, m.Screen.height() - 1) | 0xFF000000);
        return colours;
    };
    const QList<QRgb> expected{green, red, blue};

    TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    QVERIFY(c.Errors.isEmpty());
    QCOMPARE(backgrounds(c), expected);
    QCOMPARE(desktop.Values["Original-Wallpaper-Monitor-main"], mainOwn);
    QCOMPARE(desktop.Values["Original-Wallpaper-Monitor-portrait"], portraitOwn);
    QVERIFY(!desktop.Values.contains("Original-Wallpaper-Monitor-hidpi"));
    const QString generated = dir.filePath(QStringLiteral("dorvane.bmp"));
    ApplyWallpaper(c.Screen, generated, QString::fromStdString(common), 0, 2, desktop, std::nullopt,
                   c.Monitors);
    QCOMPARE(desktop.Values["Original-Wallpaper"], common);
    QCOMPARE(desktop.Values["Original-Wallpaper-Monitor-main"], mainOwn);
    QVERIFY(!desktop.Values.contains("Original-Wallpaper-Monitor-hidpi"));

    // The desktop now shows Dorvane's pictures on every monitor: the next refresh still makes
    // them of the user's own.
    desktop.Shown = generated.toStdString();
    desktop.ShownEach = {{"main", 0, 0, generated.toStdString()},
                         {"portrait", 0, 0, MonitorWallpaperPath(generated, 2).toStdString()},
                         {"hidpi", 0, 0, MonitorWallpaperPath(generated, 3).toStdString()}};
    c = Compose(desktop, TComposeKeep::ScreenOnly);
    QCOMPARE(backgrounds(c), expected);
    QCOMPARE(desktop.Values["Original-Wallpaper"], common);

    // The user gives the portrait monitor a picture of its own again.
    const std::string portraitNew = PictureFile(dir, QStringLiteral("portrait2.png"), blue);
    desktop.ShownEach[1].Path = portraitNew;
    c = Compose(desktop, TComposeKeep::ScreenOnly);
    QCOMPARE(backgrounds(c), (QList<QRgb>{green, blue, blue}));
    QCOMPARE(desktop.Values["Original-Wallpaper-Monitor-portrait"], portraitNew);
    QCOMPARE(c.Monitors[1].OriginalPath, QString::fromStdString(portraitNew));

    // One picture chosen for all monitors (the window's Set Wallpaper): no monitor keeps one
    // of its own after it.
    QList<TMonitorScreen> monitors = c.Monitors;
    for (TMonitorScreen& m : monitors)
        m.OriginalPath.clear();
    const std::string chosen = PictureFile(dir, QStringLiteral("chosen.png"), red);
    ApplyWallpaper(c.Screen, generated, QString::fromStdString(chosen), 0, 2, desktop, std::nullopt,
                   monitors);
    desktop.ShownEach[1].Path = MonitorWallpaperPath(generated, 2).toStdString();
    c = Compose(desktop, TComposeKeep::ScreenOnly);
    QCOMPARE(backgrounds(c), (QList<QRgb>{red, red, red}));
}

// GNOME's dark style with several monitors: a spanned dark image beside the light one, each
// monitor's part over the dark original.
void TestMonitors::spannedDarkPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TMonitorDesktop desktop;
    desktop.Screens = ThreeMonitors();
    desktop.Kind = TMonitorPictures::Spanned;
    desktop.Values["WallpaperStyle"] = "2";
    desktop.Shown = PictureFile(dir, QStringLiteral("day.png"), qRgb(250, 250, 250));
    desktop.ShownDark = PictureFile(dir, QStringLiteral("night.png"), qRgb(5, 5, 5));
    const TComposition c = Compose(desktop, TComposeKeep::ScreenOnly);
    QVERIFY(c.Errors.isEmpty());
    const QString generated = dir.filePath(QStringLiteral("dorvane.bmp"));
    ApplyWallpaper(c.Screen, generated, c.Settings.OriginalPath, 0, 2, desktop,
                   TDarkWallpaper{c.DarkScreen, c.Settings.DarkOriginalPath}, c.Monitors);
    QCOMPARE(desktop.Log, QStringList{"spanned 1800x640 dark 1800x640"});
    QCOMPARE(desktop.Values["Original-Wallpaper-Dark"], *desktop.ShownDark);
    const QImage light(generated), dark(DarkWallpaperPath(generated));
    // Each monitor's part over its style's original, the gaps in the desktop colour, and the
    // calendar at the same place in both.
    for (const QPoint p : {QPoint(0, 0), QPoint(1799, 549), QPoint(1000, 100)}) {
        QCOMPARE(light.pixel(p), qRgb(250, 250, 250));
        QCOMPARE(dark.pixel(p), qRgb(5, 5, 5));
    }
    QCOMPARE(dark.pixel(500, 600), ColorToRgb(Desktop));
    QCOMPARE(Drawn(dark.copy(360, 100, 640, 360)).isEmpty(), false);
    QVERIFY(light.copy(360, 100, 640, 360) != QImage(desktop.Shown->c_str()).scaled(640, 360));
    QCOMPARE(c.DarkScreen, c.Monitors[0].DarkScreen);
}

QTEST_MAIN(TestMonitors)
#include "test_monitors.moc"
