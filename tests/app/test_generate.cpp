// The built program's silent refresh as a whole process: a copy of the program in a temporary
// folder, settings under a temporary XDG_CONFIG_HOME, no display and no desktop.

#include "tests/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Width, height and bits per pixel from a BMP file's headers; zeros for anything else.
struct TBmpInfo {
    int Width = 0;
    int Height = 0;
    int Bits = 0;
    int Compression = -1;
};

TBmpInfo ReadBmpInfo(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray h = f.read(54);
    if (h.size() < 54 || !h.startsWith("BM")) return {};
    auto le = [&](int at, int bytes) {
        qint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    return {int(le(18, 4)), int(le(22, 4)), int(le(28, 2)), int(le(30, 4))};
}

} // namespace

class TestGenerate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refreshWritesWallpaperAndKeys();
    void refreshKeepsOriginalAcrossRuns();
    void autorunOffWritesNoFile();
    void unreachableDisplayStillRefreshes();
    void withoutDisplayKeepsLastSize();
    void lockedProgramFolderUsesDataFolder();
    void withoutDisplayAsksSway();
    void svgOriginal();
    void unreadableOriginalTellsAndRecovers();
    void desktopRefusingFails();
    void concurrentRefreshes();

private:
    // Runs "dorvane /g"; returns its standard error. Fails the test on a hang or a crash.
    QByteArray RunSilent(int expectedExit = 0, const QString& display = QString());
    void StandInFeh(int exitCode);
    QProcessEnvironment Environment(const QString& display) const;
    QStringList FehCalls() const; // the files feh was given
    QSettings Key();
    QString Generated() const { return FDir.filePath(QStringLiteral("bin/dorvane.bmp")); }

    QStringList FEnv;                     // NAME=value set for the program
    std::unique_ptr<QTemporaryDir> FTemp; // fresh for every test
    QDir FDir;
};

void TestGenerate::init()
{
    FEnv.clear();
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    FDir = QDir(FTemp->path());
    QDir root = FDir;
    for (const char* sub : {"bin", "config/dorvane", "data", "work", "runtime", "home", "desk"})
        QVERIFY(root.mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString program = root.filePath(QStringLiteral("bin/dorvane"));
    QFile::remove(program);
    QVERIFY(QFile::copy(QStringLiteral(DORVANE_PROGRAM), program));
    StandInFeh(0);
}

void TestGenerate::StandInFeh(int exitCode)
{
    // No desktop is recognised here: the copy goes to feh, which records it.
    const QString feh = FDir.filePath(QStringLiteral("desk/feh"));
    QFile f(feh);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\nprintf '%s\\n' \"$2\" >> \"$0.log\"\necho 'feh: cannot open display' >&2\n"
            "exit " +
            QByteArray::number(exitCode) + "\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList TestGenerate::FehCalls() const
{
    QFile f(FDir.filePath(QStringLiteral("desk/feh.log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QSettings TestGenerate::Key()
{
    return QSettings(FDir.filePath(QStringLiteral("config/dorvane/dorvane.ini")),
                     QSettings::IniFormat);
}

QProcessEnvironment TestGenerate::Environment(const QString& display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP",
                             "KDE_SESSION_VERSION", "SWAYSOCK", "DESKTOP_SESSION"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("PATH"),
               FDir.filePath(QStringLiteral("desk")) + u':' + env.value(QStringLiteral("PATH")));
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
    for (const QString& assignment : FEnv)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return env;
}

QByteArray TestGenerate::RunSilent(int expectedExit, const QString& display)
{
    const QProcessEnvironment env = Environment(display);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(FDir.filePath(QStringLiteral("work")));
    p.start(FDir.filePath(QStringLiteral("bin/dorvane")), {QStringLiteral("/g")});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        qWarning("dorvane /g did not end within a minute");
        return QByteArray("hang");
    }
    const QByteArray err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != expectedExit)
        qWarning("dorvane /g ended with %d: %s", p.exitCode(), err.constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == expectedExit ? err : "failed";
}

void TestGenerate::refreshWritesWallpaperAndKeys()
{
    {
        QSettings key = Key();
        key.setValue("CalendarLeft", "20");
        key.setValue("WallpaperStyle", "10");
    }
    const QByteArray err = RunSilent();
    QCOMPARE(err, QByteArray());
    // The desktop was given a copy of the file.
    QCOMPARE(FehCalls().size(), 1);
    QCOMPARE(QFile(FehCalls().first()).size(), QFile(Generated()).size());

    const TBmpInfo bmp = ReadBmpInfo(Generated());
    // The offscreen platform's screen: 800 x 800.
    QCOMPARE(bmp.Width, 800);
    QCOMPARE(bmp.Height, 800);
    QCOMPARE(bmp.Bits, 32);
    QCOMPARE(bmp.Compression, 0);
    // The calendar is in the picture: the left part has text pixels, the desktop colour elsewhere.
    const QImage image(Generated());
    int lit = 0;
    for (int y = 10; y < 300; ++y)
        for (int x = 20; x < 300; ++x)
            lit += image.pixel(x, y) != image.pixel(799, 799);
    QVERIFY(lit > 100);

    QSettings key = Key();
    QCOMPARE(key.value("Wallpaper").toString(), Generated());
    QCOMPARE(key.value("Original-Wallpaper").toString(), QString());
    QCOMPARE(key.value("TileWallpaper").toString(), QStringLiteral("0"));
    QCOMPARE(key.value("WallpaperStyle").toString(), QStringLiteral("2"));
    // Never the settings themselves.
    QVERIFY(!key.contains("Transparency"));
    QCOMPARE(key.value("CalendarLeft").toString(), QStringLiteral("20"));
}

void TestGenerate::refreshKeepsOriginalAcrossRuns()
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(qRgb(220, 30, 40));
    const QString sea = FDir.filePath(QStringLiteral("sea.bmp"));
    QVERIFY(picture.save(sea, "BMP"));
    {
        QSettings key = Key();
        key.setValue("Wallpaper", sea);
    }
    for (int run = 1; run <= 2; ++run) {
        const QByteArray err = RunSilent();
        QVERIFY(err != "failed" && err != "hang");
        QSettings key = Key();
        QCOMPARE(key.value("Wallpaper").toString(), Generated());
        QCOMPARE(key.value("Original-Wallpaper").toString(), sea);
        // The user's picture, centred.
        QCOMPARE(QColor(QImage(Generated()).pixel(400, 400)), QColor(220, 30, 40));
    }
}

void TestGenerate::autorunOffWritesNoFile()
{
    {
        QSettings key = Key();
        key.setValue("Calendar-Autorun", "0");
    }
    const QByteArray err = RunSilent();
    QVERIFY(err != "failed" && err != "hang");
    QCOMPARE(err, QByteArray());
    QVERIFY(!QFile::exists(Generated()));
    QSettings key = Key();
    QVERIFY(!key.contains("Wallpaper"));
    QCOMPARE(key.value("Original-Wallpaper").toString(), QString()); // the bookkeeping only
    QVERIFY(key.contains("Original-Wallpaper"));
}

void TestGenerate::unreachableDisplayStillRefreshes()
{
    // A log-on script may inherit a DISPLAY whose server is gone; the refresh must not abort.
    const QByteArray err = RunSilent(0, QStringLiteral(":93"));
    QVERIFY(err != "failed" && err != "hang");
    QCOMPARE(ReadBmpInfo(Generated()).Bits, 32);
    QCOMPARE(Key().value("Wallpaper").toString(), Generated());
}

void TestGenerate::withoutDisplayKeepsLastSize()
{
    // Made earlier at the screen's size; a refresh without any display keeps that size rather
    // than taking the offscreen platform's.
    QImage earlier(1024, 600, QImage::Format_RGB32);
    earlier.fill(Qt::darkCyan);
    QVERIFY(earlier.save(Generated(), "BMP"));
    const QByteArray err = RunSilent();
    QVERIFY(err != "failed" && err != "hang");
    const TBmpInfo bmp = ReadBmpInfo(Generated());
    QCOMPARE(bmp.Width, 1024);
    QCOMPARE(bmp.Height, 600);
    QCOMPARE(bmp.Bits, 32);
}

void TestGenerate::lockedProgramFolderUsesDataFolder()
{
    // An installed program: its folder takes no files from the user, whose data folder then
    // holds the picture, and the size of the one made there last.
    const QString data = FDir.filePath(QStringLiteral("data/dorvane/dorvane.bmp"));
    QVERIFY(FDir.mkpath(QStringLiteral("data/dorvane")));
    QImage earlier(1024, 600, QImage::Format_RGB32);
    earlier.fill(Qt::darkCyan);
    QVERIFY(earlier.save(data, "BMP"));
    QVERIFY(tests::OpenToTester(FDir.path()));
    for (const char* sub : {"config", "config/dorvane", "data", "data/dorvane",
                            "data/dorvane/dorvane.bmp", "work", "runtime", "home", "desk",
                            "desk/feh"})
        QVERIFY(tests::GiveToTester(FDir.filePath(QString::fromLatin1(sub))));
    const tests::TLockedFolder lock(FDir.filePath(QStringLiteral("bin")));
    QVERIFY(lock.Ok());

    QByteArray err;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        err = RunSilent();
    }
    QVERIFY(err != "failed" && err != "hang");
    QVERIFY(!QFile::exists(Generated()));
    const TBmpInfo bmp = ReadBmpInfo(data);
    QCOMPARE(bmp.Width, 1024);
    QCOMPARE(bmp.Height, 600);
    QVERIFY2(QImage(data).pixel(1000, 590) != QColor(Qt::darkCyan).rgb(), "not composed anew");
    QCOMPARE(Key().value("Wallpaper").toString(), data);
}

// On sway without Qt's Wayland plugin and without an X display, sway tells the screen's size:
// the focused output's mode, not the offscreen platform's 800 x 800 nor the last picture's.
void TestGenerate::withoutDisplayAsksSway()
{
    QImage earlier(1024, 600, QImage::Format_RGB32);
    earlier.fill(Qt::darkCyan);
    QVERIFY(earlier.save(Generated(), "BMP"));
    const QString swaymsg = FDir.filePath(QStringLiteral("desk/swaymsg"));
    QFile f(swaymsg);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(#!/bin/sh
[ "$1" = -r ] && cat <<'EOF'
[{"name": "HDMI-A-1", "active": true, "focused": false,
  "current_mode": {"width": 1920, "height": 1080, "refresh": 60000}},
 {"name": "eDP-1", "active": true, "focused": true,
  "current_mode": {"width": 1600, "height": 900, "refresh": 60000}}]
EOF
exit 0
)");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FEnv = {QStringLiteral("SWAYSOCK=/run/sway-test.sock")};
    QCOMPARE(RunSilent(), QByteArray());
    const TBmpInfo bmp = ReadBmpInfo(Generated());
    QCOMPARE(bmp.Width, 1600);
    QCOMPARE(bmp.Height, 900);
}

// XFCE's default wallpaper is a drawing; it is read and drawn to cover the screen.
void TestGenerate::svgOriginal()
{
    const QString svg = FDir.filePath(QStringLiteral("xfce-x.svg"));
    {
        QFile f(svg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="9">)"
                R"(<rect width="16" height="9" fill="#2040c0"/></svg>)");
    }
    Key().setValue("Wallpaper", svg);
    QCOMPARE(RunSilent(), QByteArray());
    QCOMPARE(Key().value("Original-Wallpaper").toString(), svg);
    const QImage image(Generated());
    QCOMPARE(image.size(), QSize(800, 800));
    QCOMPARE(QColor(image.pixel(799, 799)), QColor(0x20, 0x40, 0xc0)); // covered to the corner
}

// A picture that cannot be read stops the refresh with one line naming it, and sets nothing;
// once the desktop shows a readable picture again, the next refresh works.
void TestGenerate::unreadableOriginalTellsAndRecovers()
{
    const QString broken = FDir.filePath(QStringLiteral("broken.png"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    Key().setValue("Wallpaper", broken);
    const QByteArray err = RunSilent(1);
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.contains("Bitmap image is not valid") && err.contains(broken.toLocal8Bit()),
             err.constData());
    QVERIFY(!QFile::exists(Generated()));
    QCOMPARE(FehCalls(), QStringList());

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QString good = FDir.filePath(QStringLiteral("good.bmp"));
    QVERIFY(picture.save(good, "BMP"));
    Key().setValue("Wallpaper", good);
    QCOMPARE(RunSilent(), QByteArray());
    QCOMPARE(Key().value("Original-Wallpaper").toString(), good);
    QCOMPARE(FehCalls().size(), 1);
}

// The desktop not taking the picture ends the refresh with its reason and a failure.
void TestGenerate::desktopRefusingFails()
{
    StandInFeh(1);
    const QByteArray err = RunSilent(1);
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("The wallpaper was not set: ") && err.contains("cannot open display"),
             err.constData());
}

// A log-on refresh and a timer at once: both end, the file is whole, and one copy is left.
void TestGenerate::concurrentRefreshes()
{
    const QProcessEnvironment env = Environment(QString());
    QProcess runs[2];
    for (QProcess& p : runs) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(FDir.filePath(QStringLiteral("work")));
        p.start(FDir.filePath(QStringLiteral("bin/dorvane")), {QStringLiteral("/g")});
    }
    for (QProcess& p : runs) {
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }
    const TBmpInfo bmp = ReadBmpInfo(Generated());
    QCOMPARE(QFile(Generated()).size(), 54 + qint64(bmp.Width) * bmp.Height * 4);
    QCOMPARE(FehCalls().size(), 2);
    const QDir copies(FDir.filePath(QStringLiteral("data/dorvane/feh")));
    QCOMPARE(copies.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    QCOMPARE(
        QDir(FDir.filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden).size(),
        2); // the program and its picture, no temporary file left
}

QTEST_GUILESS_MAIN(TestGenerate)
#include "test_generate.moc"
