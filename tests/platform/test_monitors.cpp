// The monitors of the virtual desktop: from Qt's screens (the offscreen platform set to three of
// them), from sway's outputs (its answer as fixtures) and from the X server's RandR monitors.

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"
#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// One monitor as a line: name, place, physical size, scale, primary.
QString Line(const TMonitor& m)
{
    return QStringLiteral("%1 %2,%3 %4x%5 @%6%7")
        .arg(QString::fromStdString(m.Name))
        .arg(m.Left)
        .arg(m.Top)
        .arg(m.Width)
        .arg(m.Height)
        .arg(m.Scale)
        .arg(m.Primary ? QStringLiteral(" primary") : QString());
}

QStringList Lines(const std::vector<TMonitor>& monitors)
{
    QStringList lines;
    for (const TMonitor& m : monitors)
        lines << Line(m);
    return lines;
}

// An output of sway's get_outputs answer.
QByteArray SwayOutput(const char* name, bool active, int x, int y, int width, int height,
                      double scale, const char* transform = "normal")
{
    return QStringLiteral(R"({"name": "%1", "active": %2, "scale": %3, "transform": "%4",
        "rect": {"x": %5, "y": %6, "width": %7, "height": %8},
        "current_mode": {"width": 1, "height": 1, "refresh": 60000}})")
        .arg(QLatin1String(name), active ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(scale)
        .arg(QLatin1String(transform))
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .toUtf8();
}

} // namespace

class TestMonitors : public QObject
{
    Q_OBJECT
private slots:
    void qtScreensInPhysicalPixels();
    void swayOutputs_data();
    void swayOutputs();
    void x11MonitorOfXvfb();
    void layoutKeptWhenNothingCanBeAsked();
};

void TestMonitors::qtScreensInPhysicalPixels()
{
    TLinuxDesktop desktop;
    QStringList lines = Lines(desktop.Monitors());
    // Which screen is primary is Qt's choice: the one it names is marked, no other.
    const QString primary = QGuiApplication::primaryScreen()->name();
    const QStringList marked = lines.filter(QStringLiteral(" primary"));
    QCOMPARE(marked.size(), 1);
    QVERIFY2(marked.first().startsWith(primary + u' '), qPrintable(marked.first()));
    for (QString& line : lines)
        line.remove(QStringLiteral(" primary"));
    lines.sort();
    // Qt counts the hidpi screen's 1280 x 720 device-independent pixels; the picture wants the
    // 2560 x 1440 physical ones. Places stay the window system's.
    QCOMPARE(lines, QStringList({
                        "hidpi 1920,0 2560x1440 @2",
                        "main 0,0 1920x1080 @1",
                        "portrait -1080,-300 1080x1920 @1",
                    }));
}

void TestMonitors::swayOutputs_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one") << "[" + SwayOutput("eDP-1", true, 0, 0, 1920, 1080, 1) + "]"
                         << QStringList{"eDP-1 0,0 1920x1080 @1 primary"};
    // The rectangle is logical and already turned: a portrait output at scale 1.5 is 1080 x 1920
    // physical pixels as 720 x 1280 logical ones.
    QTest::newRow("mixed, portrait, scaled, left of the origin")
        << "[" + SwayOutput("DP-1", true, -720, -100, 720, 1280, 1.5, "90") + "," +
               SwayOutput("HDMI-A-1", true, 0, 0, 2560, 1440, 1) + "," +
               SwayOutput("DP-2", true, 2560, 0, 1920, 1080, 2) + "]"
        << QStringList{"DP-1 -720,-100 1080x1920 @1.5", "HDMI-A-1 0,0 2560x1440 @1 primary",
                       "DP-2 2560,0 3840x2160 @2"};
    QTest::newRow("an output turned off is no monitor")
        << "[" + SwayOutput("DP-1", false, 0, 0, 0, 0, 1) + "," +
               SwayOutput("DP-2", true, 1920, 0, 1920, 1080, 1) + "]"
        << QStringList{"DP-2 1920,0 1920x1080 @1 primary"};
    QTest::newRow("no output at the origin: the first is primary")
        << "[" + SwayOutput("A", true, 100, 0, 800, 600, 1) + "," +
               SwayOutput("B", true, 900, 0, 800, 600, 1) + "]"
        << QStringList{"A 100,0 800x600 @1 primary", "B 900,0 800x600 @1"};
    QTest::newRow("no answer") << QByteArray("not json") << QStringList();
}

void TestMonitors::swayOutputs()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QCOMPARE(Lines(SwayMonitors(json)), expected);
}

void TestMonitors::x11MonitorOfXvfb()
{
    const tests::TXvfb server(QStringLiteral("1600x900x24"));
    if (server.Display.isEmpty()) DORVANE_NEEDS(server.Missing);
    const QByteArray old = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.Display.toLocal8Bit());
    const std::vector<TMonitor> monitors = X11Monitors();
    qputenv("DISPLAY", old);
    QCOMPARE(monitors.size(), std::size_t(1));
    QCOMPARE(monitors[0].Left, 0);
    QCOMPARE(monitors[0].Top, 0);
    QCOMPARE(monitors[0].Width, 1600);
    QCOMPARE(monitors[0].Height, 900);
    QVERIFY(!monitors[0].Name.empty());
}

// A refresh from a timer without a display or a desktop to ask keeps the monitors last listed;
// one monitor leaves nothing behind.
void TestMonitors::layoutKeptWhenNothingCanBeAsked()
{
    if (!QFile::exists(QStringLiteral("/bin/sh")) || !QFile::exists(QStringLiteral("/bin/cat")))
        DORVANE_NEEDS(QStringLiteral("/bin/sh and cat"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString answer = dir.filePath(QStringLiteral("outputs.json"));
    // sway's swaymsg answering get_outputs with the file, while it is there.
    const QString swaymsg = bin + QStringLiteral("/swaymsg");
    QFile program(swaymsg);
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexec cat '" + QFile::encodeName(answer) + "'\n");
    program.close();
    QVERIFY(QFile::setPermissions(swaymsg, QFile::ReadOwner | QFile::ExeOwner));
    const auto answerWith = [&answer](const QByteArray& outputs) {
        QFile file(answer);
        return file.open(QIODevice::WriteOnly) && file.write(outputs) == outputs.size();
    };
    const QByteArray environment[] = {"PATH", "XDG_DATA_HOME", "SWAYSOCK", "DISPLAY",
                                      "XDG_CURRENT_DESKTOP"};
    QList<QByteArray> saved;
    for (const QByteArray& name : environment)
        saved << qgetenv(name.constData());
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < saved.size(); ++i)
            qputenv(environment[i].constData(), saved[i]);
    });
    qputenv("PATH", QFile::encodeName(bin) + ":/bin");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("SWAYSOCK", "/nowhere");
    qunsetenv("DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");

    const QStringList two{"DP-1 -720,-100 1080x1920 @1.5", "HDMI-A-1 0,0 2560x1440 @1 primary"};
    QVERIFY(answerWith("[" + SwayOutput("DP-1", true, -720, -100, 720, 1280, 1.5, "90") + "," +
                       SwayOutput("HDMI-A-1", true, 0, 0, 2560, 1440, 1) + "]"));
    TLinuxDesktop desktop;
    QCOMPARE(Lines(desktop.DesktopMonitors()), two);
    QVERIFY(QFileInfo(RememberedMonitorsFile()).isFile());
    // sway gone, no X server: the layout last listed.
    QVERIFY(QFile::remove(answer));
    QCOMPARE(Lines(desktop.DesktopMonitors()), two);
    // One monitor now: it is listed, and no layout is kept for later.
    QVERIFY(answerWith("[" + SwayOutput("HDMI-A-1", true, 0, 0, 2560, 1440, 1) + "]"));
    QCOMPARE(Lines(desktop.DesktopMonitors()), QStringList{"HDMI-A-1 0,0 2560x1440 @1 primary"});
    QVERIFY(!QFileInfo::exists(RememberedMonitorsFile()));
    QVERIFY(QFile::remove(answer));
    QVERIFY(desktop.DesktopMonitors().empty());
    // A damaged file is no layout.
    QVERIFY(QDir().mkpath(QFileInfo(RememberedMonitorsFile()).path()));
    QFile damaged(RememberedMonitorsFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"([{"name":"A","width":800,"height":600},{"name":"B","width":-1,"height":9}])");
    damaged.close();
    QVERIFY(desktop.DesktopMonitors().empty());
}

QTEST_MAIN(TestMonitors)
#include "test_monitors.moc"
