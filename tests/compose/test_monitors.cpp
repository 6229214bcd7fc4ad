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

    std::unique_ptr<TRegIniFile> OpenKey() override { return std::make_unique<TMapKey>(Values); }
    std::optional<std::string> CurrentWallpaper() override { return std::nullopt; }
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

QTEST_MAIN(TestMonitors)
#include "test_monitors.moc"
