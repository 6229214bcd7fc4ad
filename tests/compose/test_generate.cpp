// The built program's silent refresh as a whole process: a copy of the program in a temporary
// folder, settings under a temporary XDG_CONFIG_HOME, no display and no desktop.

#include "OpenWatch.h"
#include "Unprivileged.h"
#include "XServer.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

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

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The headers of an uncompressed BMP: file size as given, sides, bits per pixel.
QByteArray BmpHeader(quint32 fileSize, qint32 width, qint32 height, quint16 bits = 32)
{
    QByteArray h(54, '\0');
    const auto put = [&h](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    put(2, fileSize, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    return h;
}

// A whole BMP file of that size, header and rows.
QByteArray WholeBmp(qint32 width, qint32 height)
{
    const quint32 pixels = quint32(width) * quint32(std::abs(height)) * 4;
    return BmpHeader(54 + pixels, width, height) + QByteArray(qsizetype(pixels), '\x40');
}

// A desktop's notification service on a session bus of the test's own: it records the bodies.
class TNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList Bodies;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        Bodies << body;
        return uint(Bodies.size());
    }
};

// The top-level windows of the display that are shown.
int ShownWindows(xcb_connection_t* c)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return 0;
    int shown = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        shown += a && a->map_state != XCB_MAP_STATE_UNMAPPED;
        free(a);
    }
    free(tree);
    return shown;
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
    void rememberedSizeOnlyFromWholeFile_data();
    void rememberedSizeOnlyFromWholeFile();
    void holidayFileNotRegularEndsRefresh_data();
    void holidayFileNotRegularEndsRefresh();
    void fileSizeLimitFailsWrite();
    void interruptedRefreshesLeaveFewCopies();
    void withoutDisplayAsksSway();
    void withoutDisplayFollowsDesktopScale();
    void svgOriginal();
    void unreadableOriginalTellsAndRecovers();
    void pictureOfAnyKindThatCannotBeReadEndsRefresh_data();
    void pictureOfAnyKindThatCannotBeReadEndsRefresh();
    void desktopRefusingFails();
    void failureWithDisplayWaitsOnNoOne();
    void noBusOfItsOwnForTheDisplay();
    void concurrentRefreshes();
    void refreshReadsSettingsUnderTheLock();
    void plantedLinkIsRefused();

private:
    // Starts "dorvane /g" in the test's folders, without a display or desktop unless given,
    // FSession's variables (NAME=value) on top.
    void StartSilent(QProcess& p, const QString& display = QString(), rlim_t fileSizeLimit = 0);
    // Runs "dorvane /g"; returns its standard error. Fails the test on a hang or a crash.
    // fileSizeLimit: the largest file the program may write (RLIMIT_FSIZE), 0 for no limit.
    QByteArray RunSilent(int expectedExit = 0, const QString& display = QString(),
                         rlim_t fileSizeLimit = 0);
    void StandInFeh(int exitCode);
    QProcessEnvironment Environment(const QString& display) const;
    QStringList FehCalls() const; // the files feh was given
    QSettings Key();
    QString Generated() const { return FDir.filePath(QStringLiteral("bin/dorvane.bmp")); }

    QStringList FEnv;                     // NAME=value set for the program
    std::unique_ptr<QTemporaryDir> FTemp; // fresh for every test
    QDir FDir;
    QStringList FSession;
};

void TestGenerate::init()
{
    FEnv.clear();
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    FDir = QDir(FTemp->path());
    FSession.clear();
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
    // No session bus either: a desktop's settings daemon on it (XFCE's) would be the tester's own.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP",
          "KDE_SESSION_VERSION", "SWAYSOCK", "DESKTOP_SESSION", "DBUS_SESSION_BUS_ADDRESS"})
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

void TestGenerate::StartSilent(QProcess& p, const QString& display, rlim_t fileSizeLimit)
{
    QProcessEnvironment env = Environment(display);
    for (const QString& assignment : FSession)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(FDir.filePath(QStringLiteral("work")));
    if (fileSizeLimit > 0) {
        p.setChildProcessModifier([fileSizeLimit] {
            // The signal as a fresh process has it: the program must set it up itself.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(FDir.filePath(QStringLiteral("bin/dorvane")), {QStringLiteral("/g")});
}

QByteArray TestGenerate::RunSilent(int expectedExit, const QString& display, rlim_t fileSizeLimit)
{
    QProcess p;
    StartSilent(p, display, fileSizeLimit);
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
    // The stored 10 is the style that fills the screen, and stays.
    QCOMPARE(key.value("WallpaperStyle").toString(), QStringLiteral("10"));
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
    for (const char* sub :
         {"config", "config/dorvane", "data", "data/dorvane", "data/dorvane/dorvane.bmp", "work",
          "runtime", "home", "desk", "desk/feh"})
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

void TestGenerate::rememberedSizeOnlyFromWholeFile_data()
{
    QTest::addColumn<QByteArray>("last"); // the "dorvane.bmp" of the run before
    QTest::addColumn<QSize>("expected");  // the size the refresh composes at
    const QSize offscreen(800, 800);      // the offscreen platform's screen
    QTest::newRow("whole") << WholeBmp(1024, 600) << QSize(1024, 600);
    QTest::newRow("whole, rows top-down") << WholeBmp(640, -480) << QSize(640, 480);
    // A 54-byte file must not make every later refresh write half a gigabyte.
    QTest::newRow("header claims 16000 x 9000")
        << BmpHeader(54 + 16000u * 9000u * 4u, 16000, 9000) << offscreen;
    QTest::newRow("header's file size is not the file's")
        << BmpHeader(54, 1024, 600) + QByteArray(1024 * 600 * 4 - 4, '\0') << offscreen;
    const QByteArray cut = WholeBmp(1024, 600).chopped(4096).mid(54);
    QTest::newRow("rows cut off") << BmpHeader(54 + cut.size(), 1024, 600) + cut << offscreen;
    QTest::newRow("wider than any screen") << WholeBmp(16385, 1) << offscreen;
    QTest::newRow("no width") << WholeBmp(0, 600) << offscreen;
    QTest::newRow("no picture") << QByteArray("not a picture at all") << offscreen;
}

void TestGenerate::rememberedSizeOnlyFromWholeFile()
{
    QFETCH(QByteArray, last);
    QFETCH(QSize, expected);
    WriteFile(Generated(), last);
    const QByteArray err = RunSilent();
    QVERIFY(err != "failed" && err != "hang");
    const TBmpInfo bmp = ReadBmpInfo(Generated());
    QCOMPARE(QSize(bmp.Width, bmp.Height), expected);
    // A last wallpaper turned down is said.
    QCOMPARE(err.contains("is no whole picture of a screen's size; composing at 800 x 800."),
             expected == QSize(800, 800));
}

void TestGenerate::holidayFileNotRegularEndsRefresh_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a FIFO for reading would wait for a writer forever.
    QTest::newRow("FIFO") << "fifo";
    // Reading a device that never ends would take all memory.
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestGenerate::holidayFileNotRegularEndsRefresh()
{
    QFETCH(QString, kind);
    const QByteArray holidays = QFile::encodeName(FDir.filePath(QStringLiteral("work/hdays.txt")));
    if (kind == "fifo")
        QCOMPARE(mkfifo(holidays.constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QFile::decodeName(holidays)));
    const QByteArray err = RunSilent(1);
    QVERIFY2(err.startsWith("Cannot open file \"" + holidays + "\". Not a regular file"),
             err.constData());
    // The calendar could not be composed as the user set it up: no wallpaper of it.
    QVERIFY(!QFile::exists(Generated()));
}

void TestGenerate::fileSizeLimitFailsWrite()
{
    // The last wallpaper, bigger than the limit lets the next one be.
    const QByteArray old = WholeBmp(1024, 600);
    WriteFile(Generated(), old);
    const QByteArray err = RunSilent(1, QString(), 64 * 1024);
    QVERIFY2(err.startsWith("Cannot create file \"" + QFile::encodeName(Generated()) + "\"."),
             err.constData());
    QCOMPARE(ReadFile(Generated()), old);
    QVERIFY(!Key().contains("Wallpaper"));
}

// Refreshes killed at moments spread over their whole run (before, while and after the desktop
// is asked) leave only a few copies, and the next complete refresh keeps just the one it gave
// the desktop.
void TestGenerate::interruptedRefreshesLeaveFewCopies()
{
    // An LXQt session whose pcmanfm-qt takes its time to set the picture.
    const QString standIns = FDir.filePath(QStringLiteral("stand-ins"));
    const QString given = FDir.filePath(QStringLiteral("given.log"));
    QVERIFY(QDir().mkpath(standIns));
    WriteFile(standIns + QStringLiteral("/pcmanfm-qt"), "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" +
                                                            QFile::encodeName(given) +
                                                            "'\nsleep 0.3\n");
    QVERIFY(QFile::setPermissions(standIns + QStringLiteral("/pcmanfm-qt"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FSession = {QStringLiteral("XDG_CURRENT_DESKTOP=LXQt"),
                QStringLiteral("PATH=") + standIns + QStringLiteral(":/usr/bin:/bin")};
    const QDir copies(FDir.filePath(QStringLiteral("data/dorvane/LXQt")));
    const auto copyCount = [&copies] {
        return copies.entryList({QStringLiteral("wallpaper-*")}, QDir::Dirs).size();
    };

    for (int run = 0; run < 12; ++run) {
        QProcess p;
        StartSilent(p);
        QVERIFY(p.waitForStarted());
        QThread::msleep(80 + 150 * run); // up to about two seconds
        p.kill();
        QVERIFY(p.waitForFinished());
        // The newest accepted copy, the two newest the desktop may have taken since, and the
        // one of the run just killed.
        QVERIFY2(copyCount() <= 4, qPrintable(QString::number(copyCount())));
    }

    const QByteArray err = RunSilent();
    QVERIFY(err != "failed" && err != "hang");
    QCOMPARE(copyCount(), 1);
    const QString copy =
        copies.filePath(copies.entryList({QStringLiteral("wallpaper-*")}, QDir::Dirs).first());
    const QList<QByteArray> uris = ReadFile(given).trimmed().split('\n');
    QCOMPARE(QString::fromUtf8(uris.last()), copy + QStringLiteral("/dorvane.bmp"));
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

// The desktop's scale doubles the calendar; the wallpaper remembers it for a later refresh that
// cannot ask; the option off keeps the pixels of scale 1.
void TestGenerate::withoutDisplayFollowsDesktopScale()
{
    QImage earlier(1800, 1400, QImage::Format_RGB32);
    earlier.fill(Qt::black);
    QVERIFY(earlier.save(Generated(), "BMP"));
    {
        QSettings key = Key();
        key.setValue("CalendarLeft", "10");
        key.setValue("CalendarTop", "10");
    }
    const auto run = [this](const QStringList& env) {
        FEnv = env;
        const QByteArray err = RunSilent();
        QImage written(Generated());
        QFile file(Generated());
        file.open(QIODevice::ReadOnly);
        const QByteArray header = file.read(54);
        const int perMetre =
            header.size() == 54 ? qFromLittleEndian<qint32>(header.data() + 38) : -1;
        // Nothing but the calendar lies on the black desktop colour.
        QRect ink;
        for (int y = 0; y < written.height(); ++y)
            for (int x = 0; x < written.width(); ++x)
                if ((written.pixel(x, y) & 0xFFFFFF) != 0) ink |= QRect(x, y, 1, 1);
        return std::tuple{err, written, perMetre, ink};
    };
    const auto [err1, plain, perMetre1, ink1] = run({});
    QCOMPARE(err1, QByteArray());
    QCOMPARE(perMetre1, 0);
    const auto [err2, scaled, perMetre2, ink2] = run({QStringLiteral("GDK_SCALE=2")});
    QCOMPARE(err2, QByteArray());
    QCOMPARE(perMetre2, 7559); // 192 pixels per inch
    const QString boxes = QStringLiteral("%1x%2, %3x%4")
                              .arg(ink1.width())
                              .arg(ink1.height())
                              .arg(ink2.width())
                              .arg(ink2.height());
    QVERIFY2(qAbs(ink2.width() - 2 * ink1.width()) <= 2, qPrintable(boxes));
    QVERIFY2(qAbs(ink2.height() - 2 * ink1.height()) <= 2, qPrintable(boxes));
    // No scale to be asked: the last wallpaper's.
    const auto [err3, remembered, perMetre3, ink3] = run({});
    QCOMPARE(err3, QByteArray());
    QCOMPARE(perMetre3, 7559);
    QCOMPARE(remembered, scaled);
    // Turned off, the calendar keeps the pixels of scale 1.
    Key().setValue("Calendar-FollowScale", "0");
    const auto [err4, unscaled, perMetre4, ink4] = run({QStringLiteral("GDK_SCALE=2")});
    QCOMPARE(err4, QByteArray());
    QCOMPARE(unscaled, plain);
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
    QVERIFY2(err.contains("Bitmap image is not valid") && err.contains(broken.toLocal8Bit()) &&
                 err.contains("(the file is damaged or is no picture)"),
             err.constData());
    // The same line in the log beside the picture, for a session that keeps no standard error.
    QFile log(FDir.filePath(QStringLiteral("bin/dorvane.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY2(log.readAll().endsWith(' ' + err), err.constData());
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

void TestGenerate::pictureOfAnyKindThatCannotBeReadEndsRefresh_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a device") << "device";
    QTest::newRow("a link in a loop") << "loop";
    QTest::newRow("a link to nowhere") << "nowhere";
    QTest::newRow("a slideshow showing a FIFO") << "slideshow";
    QTest::newRow("a package whose picture is a FIFO") << "package";
}

// Whatever the picture is, one that cannot be read ends the refresh with one line naming the
// file and why, and exit 1: never a plain wallpaper as if there were none, never a wait.
void TestGenerate::pictureOfAnyKindThatCannotBeReadEndsRefresh()
{
    QFETCH(QString, kind);
    const QString fifo = FDir.filePath(QStringLiteral("home/Next/contents/images/1920x1080.png"));
    QVERIFY(QDir().mkpath(QFileInfo(fifo).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString picture = FDir.filePath(QStringLiteral("home/picture.png"));
    QString named = picture; // the file the line names
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
    if (kind == QLatin1String("device")) QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picture));
    if (kind == QLatin1String("loop")) QVERIFY(QFile::link(picture, picture));
    if (kind == QLatin1String("nowhere"))
        QVERIFY(QFile::link(FDir.filePath(QStringLiteral("home/gone.png")), picture));
    if (kind == QLatin1String("slideshow")) {
        picture = FDir.filePath(QStringLiteral("home/timed.xml"));
        WriteFile(picture, "<background><static><duration>60</duration><file>Next/contents/"
                           "images/1920x1080.png</file></static></background>");
        named = fifo;
    }
    if (kind == QLatin1String("package")) {
        picture = FDir.filePath(QStringLiteral("home/Next"));
        named = fifo;
    }
    Key().setValue("Wallpaper", picture);
    const QByteArray err = RunSilent(1);
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("Cannot open file \"" + named.toLocal8Bit() + "\". "), err.constData());
    QVERIFY(!QFile::exists(Generated()));
    QCOMPARE(FehCalls(), QStringList());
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

// With a display, a refresh whose desktop does not take the picture shows no box: it ends at
// once with 1, its line on standard error, and the same notice as a desktop notification on
// the session bus, not waited for.
void TestGenerate::failureWithDisplayWaitsOnNoOne()
{
    const tests::TXvfb server(QStringLiteral("1024x768x24"));
    if (!server.Missing.isEmpty()) DORVANE_NEEDS(server.Missing);
    QVERIFY2(!server.Display.isEmpty(), "Xvfb did not start");
    QString missing;
    const QString daemon =
        tests::UsableProgram(QStringLiteral("dbus-daemon"), {"--version"}, missing);
    if (daemon.isEmpty()) DORVANE_NEEDS(missing);
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForStarted());
    const auto stop = qScopeGuard([&bus] {
        bus.kill();
        bus.waitForFinished();
    });
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromLatin1(bus.readLine().trimmed());
    QDBusConnection connection =
        QDBusConnection::connectToBus(address, QStringLiteral("notifications"));
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("notifications")); });
    TNotifications notifications;
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                      &notifications, QDBusConnection::ExportAllSlots));

    xcb_connection_t* x = xcb_connect(server.Display.toLocal8Bit().constData(), nullptr);
    QVERIFY(!xcb_connection_has_error(x));
    const auto close = qScopeGuard([x] { xcb_disconnect(x); });

    StandInFeh(1);
    FSession << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address;
    QProcess p;
    StartSilent(p, server.Display);
    int shown = 0;
    QElapsedTimer running;
    running.start();
    // A box would stay until someone closed it: a minute is a hang.
    while (p.state() != QProcess::NotRunning && running.elapsed() < 60000) {
        shown = std::max(shown, ShownWindows(x));
        p.waitForFinished(20);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        QFAIL("dorvane /g waited");
    }
    QCOMPARE(shown, 0);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.startsWith(QStringLiteral("The wallpaper was not set: no known desktop found "
                                           "(XDG_CURRENT_DESKTOP is empty); feh failed")),
             qPrintable(err));
    QTRY_COMPARE(notifications.Bodies.size(), 1);
    QCOMPARE(notifications.Bodies.first(), err.trimmed().toHtmlEscaped());
}

// A display without a session bus: GIO and libdbus would start a bus of their own through
// dbus-launch, a daemon left running after the refresh. XFCE's settings need the bus.
void TestGenerate::noBusOfItsOwnForTheDisplay()
{
    const tests::TXvfb server(QStringLiteral("640x480x24"));
    if (!server.Missing.isEmpty()) DORVANE_NEEDS(server.Missing);
    QVERIFY2(!server.Display.isEmpty(), "Xvfb did not start");
    const QString launch = FDir.filePath(QStringLiteral("desk/dbus-launch"));
    WriteFile(launch, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\nexit 1\n");
    QVERIFY(QFile::setPermissions(launch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FSession << QStringLiteral("XDG_CURRENT_DESKTOP=XFCE");
    const QByteArray err = RunSilent(1, server.Display);
    QVERIFY2(err.contains("xfconfd"), err.constData());
    QVERIFY2(!QFile::exists(launch + QStringLiteral(".log")),
             ReadFile(launch + QStringLiteral(".log")).constData());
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

// A "Set Wallpaper" (here: this test) holds the lock while a refresh starts: the refresh waits
// before it reads the settings, and composes and writes back the values set meanwhile instead
// of putting back the ones it would have read before.
void TestGenerate::refreshReadsSettingsUnderTheLock()
{
    if (!tests::TOpenWatch::Available) QSKIP("no log of opened files here");
    QString pictures[2];
    const QRgb colours[2] = {qRgb(200, 20, 20), qRgb(20, 200, 20)};
    for (int i = 0; i < 2; ++i) {
        QImage picture(800, 800, QImage::Format_RGB32);
        picture.fill(colours[i]);
        pictures[i] = FDir.filePath(QStringLiteral("picture%1.bmp").arg(i));
        QVERIFY(picture.save(pictures[i], "BMP"));
    }
    Key().setValue("Wallpaper", pictures[0]);

    QFile lock(FDir.filePath(QStringLiteral("runtime/dorvane.lock")));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    tests::TOpenWatch watch;
    QVERIFY(watch.Watch(lock.fileName()));
    QProcess p;
    StartSilent(p);
    QTRY_VERIFY_WITH_TIMEOUT(watch.Opens() > 0, 30000); // the refresh waits for its turn
    {
        QSettings key = Key();
        key.setValue("Wallpaper", pictures[1]);
        key.setValue("Original-Wallpaper", pictures[1]);
    }
    lock.close();

    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(Key().value("Original-Wallpaper").toString(), pictures[1]);
    QCOMPARE(QImage(Generated()).pixel(400, 799), colours[1]);
}

// A neighbour who may write the program's folder links "dorvane.bmp" to a file of the user's:
// the refresh writes the picture to the data folder instead, and the file stays as it was. In
// the user's own folder, a link put there is refused with a line saying why.
void TestGenerate::plantedLinkIsRefused()
{
    const QString notes = FDir.filePath(QStringLiteral("home/notes.txt"));
    WriteFile(notes, "the user's notes");
    QVERIFY(QFile::link(notes, Generated()));
    QVERIFY(QFile::setPermissions(FDir.filePath(QStringLiteral("bin")),
                                  QFileDevice::Permissions(0x7777))); // shared with anyone
    QCOMPARE(RunSilent(), QByteArray());
    QCOMPARE(ReadFile(notes), QByteArray("the user's notes"));
    const QString data = FDir.filePath(QStringLiteral("data/dorvane/dorvane.bmp"));
    QCOMPARE(Key().value("Wallpaper").toString(), data);
    QCOMPARE(ReadBmpInfo(data).Width, 800);

    QVERIFY(QFile::setPermissions(FDir.filePath(QStringLiteral("bin")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
    // (A line before it may say that the last picture there was no whole BMP to take the size
    // from.)
    const QByteArray err = RunSilent(1);
    QVERIFY2(err.endsWith(QStringLiteral("Cannot create file \"%1\". The name is a symbolic "
                                         "link, which Dorvane does not write through\n")
                              .arg(Generated())
                              .toLocal8Bit()),
             err.constData());
    QCOMPARE(ReadFile(notes), QByteArray("the user's notes"));
    QVERIFY(QFileInfo(Generated()).isSymLink());
}

QTEST_GUILESS_MAIN(TestGenerate)
#include "test_generate.moc"
