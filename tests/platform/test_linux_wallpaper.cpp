// The Linux wallpaper setter: which desktop is found, what each route hands the desktop
// (recorded by stand-in programs on PATH, or GSettings' memory backend in this process),
// that hostile paths arrive unchanged and run nothing, the fresh folder per refresh, the
// picture the desktop reports, and the one line that tells a failure.

// GLib's headers first: Qt's "signals" keyword would otherwise rename a member of theirs.
#include <gio/gio.h>

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"
#include "OutsideProgram.h"
#include "Unprivileged.h"
#include "XServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/file.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace
{

using TCalls = QList<QStringList>;

// A data folder whose name holds blanks, quotes, a command substitution, a line break and
// shell operators.
const QString HostileName =
    QStringLiteral("it's a \"dir\" $(touch PWNED) `touch PWNED`\nx; rm -rf y | & \\ *");

QByteArray ShellQuoted(const QByteArray& text)
{
    QByteArray out = "'";
    for (const char c : text)
        out += c == '\'' ? QByteArray("'\\''") : QByteArray(1, c);
    return out + "'";
}

QString Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const char* const GnomeSchema = "org.gnome.desktop.background";

// A desktop's background settings as this process sees them through GSettings; nullptr when the
// schema is not installed.
std::shared_ptr<GSettings> Background(const char* schemaName = GnomeSchema)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, schemaName, TRUE) : nullptr;
    if (!schema) return nullptr;
    std::shared_ptr<GSettings> settings(g_settings_new_full(schema, nullptr, nullptr),
                                        g_object_unref);
    g_settings_schema_unref(schema);
    return settings;
}

std::shared_ptr<GSettings> GnomeBackground()
{
    return Background(GnomeSchema);
}

QString BackgroundGet(const char* schema, const char* key)
{
    gchar* value = g_settings_get_string(Background(schema).get(), key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

void BackgroundSet(const char* schema, const char* key, const QString& value)
{
    g_settings_set_string(Background(schema).get(), key, value.toUtf8().constData());
}

// The GNOME family: the desktop's name, its schema, the key of its picture and whether that
// holds a URI (else a plain path).
struct TFamilyDesktop {
    const char* Desktop;
    const char* Schema;
    const char* PictureKey;
    bool Uri;
};
const TFamilyDesktop Family[] = {
    {"ubuntu:GNOME", GnomeSchema, "picture-uri", true},
    {"X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true},
    {"MATE", "org.mate.background", "picture-filename", false},
};

} // namespace

class TestLinuxWallpaper : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void detectDesktop_data();
    void detectDesktop();

    void routesWithStandIns_data();
    void routesWithStandIns();
    void gsettingsRoutesInProcess_data();
    void gsettingsRoutesInProcess();
    void gsettingsWithoutSchemaFails_data();
    void gsettingsWithoutSchemaFails();
    void eachRefreshUsesAFreshFolder();
    void olderCopiesNeverFollowLinks();
    void eachDesktopKeepsItsCopy();
    void unknownDesktopUnderItsOwnWindow();
    void swayQuotesThePath_data();
    void swayQuotesThePath();
    void waitsForAnotherRefresh();
    void noticeComesAfterTheLockIsFree();
    void refreshHoldsTheLockForItsHandOver();
    void lockInOwnRuntimeFolderOnly_data();
    void lockInOwnRuntimeFolderOnly();
    void relativeXdgPathsAreIgnored();
    void staleCopiesGo_data();
    void staleCopiesGo();
    void failureTellsOneLine_data();
    void failureTellsOneLine();

    void currentWallpaper_data();
    void currentWallpaper();
    void desktopColour();
    void xfceThroughXfconfd_data();
    void xfceThroughXfconfd();
    void kdeDesktopColour_data();
    void kdeDesktopColour();
    void primaryScreenInPhysicalPixels();
    void screenScale();
    void desktopScale_data();
    void desktopScale();

private:
    // A stand-in that records its arguments and then runs `body` (shell text).
    void StandIn(const QString& name, int exitCode = 0, const QByteArray& body = {});
    void WritePlasma(const QByteArray& config); // Plasma's applet configuration
    TCalls Calls() const;
    // The desktop's variables ("NAME=value"), and a hostile data folder where asked.
    void SetEnvironment(const QStringList& env, bool hostile);
    QString MakeSource(const QByteArray& content);
    QStringList SetWallpaper(const QString& source); // returns the notices
    QStringList Copies() const;                      // every copy, of every desktop
    QString OnlyCopy() const;                        // the copy the desktop was handed
    bool ArgMatches(const QString& expected, const QString& actual, const QString& copy) const;
    // "run" as the session's runtime folder: the user's, mode 0700.
    bool MakeRuntimeFolder();

    std::unique_ptr<QTemporaryDir> FDir;
    QString FBin, FLog, FData;
};

void TestLinuxWallpaper::init()
{
    PrepareProcess(); // as the program starts
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FBin = FDir->filePath(QStringLiteral("bin"));
    FLog = FDir->filePath(QStringLiteral("calls.log"));
    FData = FDir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(FBin));
    // Only our stand-ins can run: no real desktop is touched.
    qputenv("PATH", FBin.toLocal8Bit());
    qputenv("HOME", FDir->filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", FDir->filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", FData.toLocal8Bit());
    // GSettings keeps its settings in this process's memory: no session bus, no desktop.
    qputenv("GSETTINGS_BACKEND", "memory");
    for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_SESSION_VERSION", "SWAYSOCK",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        qunsetenv(name);
    QDir::setCurrent(FDir->path());
}

void TestLinuxWallpaper::StandIn(const QString& name, int exitCode, const QByteArray& body)
{
    const QString path = FBin + u'/' + name;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Arguments end in NUL, calls in RS (036): any text, line breaks included, survives.
    f.write("#!/bin/sh\nprintf '%s\\000' " + ShellQuoted(name.toUtf8()) + " \"$@\" >> " +
            ShellQuoted(QFile::encodeName(FLog)) + "\nprintf '\\036' >> " +
            ShellQuoted(QFile::encodeName(FLog)) + "\n" + body + "\nexit " +
            QByteArray::number(exitCode) + "\n");
    f.close();
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

bool TestLinuxWallpaper::MakeRuntimeFolder()
{
    const QString run = FDir->filePath(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    return QDir().mkpath(run) && ::chmod(QFile::encodeName(run).constData(), 0700) == 0;
}

void TestLinuxWallpaper::WritePlasma(const QByteArray& config)
{
    const QString path =
        FDir->filePath(QStringLiteral("config/plasma-org.kde.plasma.desktop-appletsrc"));
    QDir().mkpath(QFileInfo(path).path());
    if (config == "<fifo>") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(config);
}

TCalls TestLinuxWallpaper::Calls() const
{
    QFile f(FLog);
    TCalls calls;
    if (!f.open(QIODevice::ReadOnly)) return calls;
    for (const QByteArray& record : f.readAll().split('\036')) {
        if (record.isEmpty()) continue;
        QStringList args;
        for (const QByteArray& arg : record.chopped(1).split('\0'))
            args << QFile::decodeName(arg);
        calls << args;
    }
    return calls;
}

void TestLinuxWallpaper::SetEnvironment(const QStringList& env, bool hostile)
{
    if (hostile) {
        FData = FDir->filePath(HostileName);
        qputenv("XDG_DATA_HOME", QFile::encodeName(FData));
    }
    for (const QString& assignment : env)
        qputenv(assignment.section(u'=', 0, 0).toLocal8Bit(),
                assignment.section(u'=', 1).toLocal8Bit());
}

QString TestLinuxWallpaper::MakeSource(const QByteArray& content)
{
    const QString path = FDir->filePath(QStringLiteral("program/dorvane.bmp"));
    QDir().mkpath(QFileInfo(path).path());
    // Replaced whole, as the program's writer does, never rewritten in place.
    QSaveFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.commit();
    return path;
}

QStringList TestLinuxWallpaper::SetWallpaper(const QString& source)
{
    TLinuxDesktop desktop;
    QStringList notices;
    desktop.Inform = [&notices](const std::string& text) {
        notices << QString::fromLocal8Bit(text);
    };
    desktop.SetDesktopWallpaper(QFile::encodeName(source).toStdString());
    return notices;
}

QStringList TestLinuxWallpaper::Copies() const
{
    QStringList copies;
    const QDir folder(FData + QStringLiteral("/dorvane"));
    for (const QString& desktop : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (desktop.startsWith(QStringLiteral("wallpaper-"))) { // the older common layout
            copies << folder.filePath(desktop + QStringLiteral("/dorvane.bmp"));
            continue;
        }
        const QDir desktopFolder(folder.filePath(desktop));
        for (const QString& copy : desktopFolder.entryList({"wallpaper-*"}, QDir::Dirs))
            copies << desktopFolder.filePath(copy + QStringLiteral("/dorvane.bmp"));
    }
    return copies;
}

QString TestLinuxWallpaper::OnlyCopy() const
{
    const QStringList copies = Copies();
    return copies.size() == 1 ? copies.first() : QString();
}

// "%P" is the copy's path, also within a longer argument; "'%U'" a quoted file URI of the copy
// that holds nothing a parser could mistake; "string:*%U*" a D-Bus string holding that URI.
bool TestLinuxWallpaper::ArgMatches(const QString& expected, const QString& actual,
                                    const QString& copy) const
{
    const auto uriOfCopy = [&copy](const QString& uri) {
        static const QRegularExpression safe(QStringLiteral("^file:///[A-Za-z0-9%/._~-]*$"));
        return safe.match(uri).hasMatch() && QUrl(uri).toLocalFile() == copy;
    };
    if (expected.contains(QLatin1String("%P")))
        return actual == QString(expected).replace(QLatin1String("%P"), copy);
    if (expected == QLatin1String("'%U'"))
        return actual.startsWith(u'\'') && actual.endsWith(u'\'') &&
               uriOfCopy(actual.mid(1, actual.size() - 2));
    if (expected == QLatin1String("string:*%U*")) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("'(file://[^']*)'")).match(actual);
        return actual.startsWith(QLatin1String("string:")) && m.hasMatch() &&
               uriOfCopy(m.captured(1));
    }
    return actual == expected;
}

void TestLinuxWallpaper::detectDesktop_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("kde");
    QTest::addColumn<QString>("sway");
    QTest::addColumn<QString>("route"); // empty: none recognised
    QTest::newRow("GNOME") << "GNOME"
                           << ""
                           << ""
                           << "GNOME";
    QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME"
                                  << ""
                                  << ""
                                  << "GNOME";
    QTest::newRow("Budgie:GNOME") << "Budgie:GNOME"
                                  << ""
                                  << ""
                                  << "GNOME";
    QTest::newRow("Unity") << "Unity"
                           << ""
                           << ""
                           << "GNOME";
    QTest::newRow("Pantheon") << "Pantheon"
                              << ""
                              << ""
                              << "GNOME";
    QTest::newRow("lower case gnome") << "gnome"
                                      << ""
                                      << ""
                                      << "GNOME";
    QTest::newRow("X-Cinnamon") << "X-Cinnamon"
                                << ""
                                << ""
                                << "Cinnamon";
    QTest::newRow("MATE") << "MATE"
                          << ""
                          << ""
                          << "MATE";
    QTest::newRow("KDE") << "KDE"
                         << ""
                         << ""
                         << "KDE";
    QTest::newRow("KDE_SESSION_VERSION alone") << ""
                                               << "5"
                                               << ""
                                               << "KDE";
    QTest::newRow("XFCE") << "XFCE"
                          << ""
                          << ""
                          << "XFCE";
    QTest::newRow("sway") << "sway"
                          << ""
                          << ""
                          << "sway";
    QTest::newRow("SWAYSOCK alone") << ""
                                    << ""
                                    << "/run/user/1000/sway.sock"
                                    << "sway";
    QTest::newRow("GNOME before a stale KDE variable") << "GNOME"
                                                       << "5"
                                                       << ""
                                                       << "GNOME";
    QTest::newRow("name inside another does not count") << "GNOMEISH:XFCE4"
                                                        << ""
                                                        << ""
                                                        << "";
    QTest::newRow("i3") << "i3"
                        << ""
                        << ""
                        << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void TestLinuxWallpaper::detectDesktop()
{
    QFETCH(QString, current);
    QFETCH(QString, kde);
    QFETCH(QString, sway);
    QFETCH(QString, route);
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), current);
    env.insert(QStringLiteral("KDE_SESSION_VERSION"), kde);
    env.insert(QStringLiteral("SWAYSOCK"), sway);
    QCOMPARE(DesktopRouteName(env), route);
}

void TestLinuxWallpaper::routesWithStandIns_data()
{
    QTest::addColumn<QStringList>("env");      // NAME=value
    QTest::addColumn<QStringList>("standIns"); // name:exit code
    QTest::addColumn<bool>("hostile");         // the data folder has a hostile name
    QTest::addColumn<TCalls>("expected");

    const TCalls plasma = {{"plasma-apply-wallpaperimage", "%P"}};
    const QStringList dbus = {"dbus-send",
                              "--session",
                              "--print-reply",
                              "--dest=org.kde.plasmashell",
                              "--type=method_call",
                              "/PlasmaShell",
                              "org.kde.PlasmaShell.evaluateScript",
                              "string:*%U*"};
    QTest::newRow("KDE by its tool")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"} << QStringList{"plasma-apply-wallpaperimage:0"}
        << false << plasma;
    QTest::newRow("KDE by its tool, hostile path")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"} << QStringList{"plasma-apply-wallpaperimage:0"}
        << true << plasma;
    QTest::newRow("KDE without the tool: shell script")
        << QStringList{"KDE_SESSION_VERSION=5"} << QStringList{"dbus-send:0"} << false
        << TCalls{dbus};
    QTest::newRow("KDE tool failing: shell script, hostile path")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"}
        << QStringList{"plasma-apply-wallpaperimage:1", "dbus-send:0"} << true
        << TCalls{plasma.first(), dbus};

    const TCalls sway = {{"swaymsg", "output", "*", "bg", "\"'%P'\"", "fill"}};
    const TCalls feh = {{"feh", "--bg-fill", "%P"}};
    QTest::newRow("sway by its socket") << QStringList{"SWAYSOCK=/run/sway.sock"}
                                        << QStringList{"swaymsg:0", "feh:0"} << false << sway;
    QTest::newRow("sway by name") << QStringList{"XDG_CURRENT_DESKTOP=sway"}
                                  << QStringList{"swaymsg:0", "feh:0"} << false << sway;
    QTest::newRow("no desktop: feh") << QStringList{} << QStringList{"feh:0"} << false << feh;
    QTest::newRow("feh, hostile path")
        << QStringList{"XDG_CURRENT_DESKTOP=i3"} << QStringList{"feh:0"} << true << feh;
    QTest::newRow("LXQt") << QStringList{"XDG_CURRENT_DESKTOP=LXQt"}
                          << QStringList{"pcmanfm-qt:0", "feh:0"} << true
                          << TCalls{{"pcmanfm-qt", "--set-wallpaper", "%P",
                                     "--wallpaper-mode=stretch"}};
    QTest::newRow("LXDE") << QStringList{"XDG_CURRENT_DESKTOP=LXDE"}
                          << QStringList{"pcmanfm:0", "feh:0"} << true
                          << TCalls{{"pcmanfm", "--set-wallpaper=%P", "--wallpaper-mode=stretch"}};
    QTest::newRow("GNOME: no program") << QStringList{"XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
                                       << QStringList{"gsettings:0", "feh:0"} << false << TCalls{};
}

void TestLinuxWallpaper::routesWithStandIns()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, standIns);
    QFETCH(bool, hostile);
    QFETCH(TCalls, expected);
    if (expected.isEmpty() && !GnomeBackground())
        DORVANE_NEEDS("the GNOME desktop schemas are not installed (gsettings-desktop-schemas)");

    SetEnvironment(env, hostile);
    for (const QString& s : standIns)
        StandIn(s.section(u':', 0, 0), s.section(u':', 1).toInt());

    const QString source = MakeSource("picture");
    QCOMPARE(SetWallpaper(source), QStringList());

    const QString copy = OnlyCopy();
    QVERIFY2(!copy.isEmpty(), "no single fresh copy");
    QVERIFY(copy.startsWith(FData + QStringLiteral("/dorvane/")));
    QCOMPARE(Read(copy), QStringLiteral("picture"));

    const TCalls calls = Calls();
    QCOMPARE(calls.size(), expected.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].size(), expected[i].size());
        for (qsizetype k = 0; k < calls[i].size(); ++k)
            QVERIFY2(ArgMatches(expected[i][k], calls[i][k], copy),
                     qPrintable(QStringLiteral("call %1 argument %2: %3, expected %4")
                                    .arg(i)
                                    .arg(k)
                                    .arg(calls[i][k], expected[i][k])));
    }
    // Nothing in the path ran as a command.
    QVERIFY(QDir(FDir->path()).entryList({"PWNED*"}).isEmpty());
    QVERIFY(QDir(FData).entryList({"PWNED*"}).isEmpty());
}

void TestLinuxWallpaper::gsettingsRoutesInProcess_data()
{
    QTest::addColumn<int>("desktop"); // in Family
    QTest::addColumn<bool>("hostile");
    for (int i = 0; i < int(std::size(Family)); ++i)
        for (const bool hostile : {false, true})
            QTest::newRow(qPrintable(QString::fromLatin1(Family[i].Desktop) +
                                     (hostile ? QStringLiteral(", hostile path") : QString())))
                << i << hostile;
}

// The GNOME family's desktops are handed the picture through GSettings in the process: no
// program runs, and the desktop sees all its keys change at once.
void TestLinuxWallpaper::gsettingsRoutesInProcess()
{
    QFETCH(int, desktop);
    QFETCH(bool, hostile);
    const TFamilyDesktop& d = Family[desktop];
    const std::shared_ptr<GSettings> watched = Background(d.Schema);
    if (!watched) DORVANE_NEEDS(QStringLiteral("the schema %1 is not installed").arg(d.Schema));
    BackgroundSet(d.Schema, "picture-options", QStringLiteral("zoom"));
    SetEnvironment({QStringLiteral("XDG_CURRENT_DESKTOP=") + QLatin1String(d.Desktop)}, hostile);
    StandIn(QStringLiteral("gsettings"));
    StandIn(QStringLiteral("feh"));
    // The desktop watches its settings: all keys have to arrive as one change, or it draws the
    // new picture with the old options first.
    GSettingsSchema* schema = nullptr;
    g_object_get(watched.get(), "settings-schema", &schema, nullptr);
    const QByteArray dark = QByteArray(d.PictureKey) + "-dark";
    const bool hasDark = g_settings_schema_has_key(schema, dark.constData());
    g_settings_schema_unref(schema);
    QList<int> changes; // the number of keys in each change the desktop sees
    const auto onChange = +[](GSettings*, gpointer, gint count, gpointer list) -> gboolean {
        static_cast<QList<int>*>(list)->append(count);
        return FALSE;
    };
    g_signal_connect(watched.get(), "change-event", G_CALLBACK(onChange), &changes);

    QCOMPARE(SetWallpaper(MakeSource("picture")), QStringList());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    QCOMPARE(changes, QList<int>{hasDark ? 3 : 2});
    QVERIFY(Calls().isEmpty());
    const QString copy = OnlyCopy();
    QVERIFY(!copy.isEmpty());

    QList<QByteArray> pictureKeys{d.PictureKey};
    if (hasDark) pictureKeys << dark;
    for (const QByteArray& key : pictureKeys) {
        const QString value = BackgroundGet(d.Schema, key.constData());
        if (d.Uri)
            QVERIFY2(ArgMatches(QStringLiteral("'%U'"), u'\'' + value + u'\'', copy),
                     qPrintable(value));
        else
            QCOMPARE(value, copy); // exactly, quotes, backslash and line break included
    }
    QCOMPARE(BackgroundGet(d.Schema, "picture-options"), QStringLiteral("stretched"));

    // The desktop reports the copy, whose file name marks it as ours.
    TLinuxDesktop shown;
    QCOMPARE(shown.CurrentWallpaper(), std::optional(QFile::encodeName(copy).toStdString()));
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("dorvane.bmp"));
    QVERIFY(QDir(FDir->path()).entryList({"PWNED*"}).isEmpty());
    QVERIFY(QDir(FData).entryList({"PWNED*"}).isEmpty());
}

void TestLinuxWallpaper::gsettingsWithoutSchemaFails_data()
{
    QTest::addColumn<int>("desktop"); // in Family
    for (int i = 0; i < int(std::size(Family)); ++i)
        QTest::newRow(Family[i].Desktop) << i;
}

// Run by ctest a second time where no schema is installed: the GNOME family is then out of
// reach. The desktop is still recognised, so the refresh says why and never hands the picture
// to feh, whose root window the desktop would hide; it tells neither picture nor colour.
void TestLinuxWallpaper::gsettingsWithoutSchemaFails()
{
    QFETCH(int, desktop);
    const TFamilyDesktop& d = Family[desktop];
    if (Background(d.Schema)) QSKIP("the schema is installed here");
    qputenv("XDG_CURRENT_DESKTOP", d.Desktop);
    StandIn(QStringLiteral("feh"));
    const QStringList notices = SetWallpaper(MakeSource("picture"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QStringLiteral("no schema %1").arg(d.Schema)),
             qPrintable(notices.first()));
    QVERIFY(Calls().isEmpty());
    QCOMPARE(TLinuxDesktop().CurrentWallpaper(), std::nullopt);
    QCOMPARE(TLinuxDesktop().DesktopColor(), 0u);
}

// Desktops keep showing a cached picture for a known path: every refresh gets a new folder,
// and the older copies go once the desktop took the new one.
void TestLinuxWallpaper::eachRefreshUsesAFreshFolder()
{
    StandIn(QStringLiteral("feh"));
    QCOMPARE(SetWallpaper(MakeSource("first")), QStringList());
    const QString first = OnlyCopy();
    QCOMPARE(Read(first), QStringLiteral("first"));

    QCOMPARE(SetWallpaper(MakeSource("second")), QStringList());
    const QString second = OnlyCopy();
    QVERIFY2(!second.isEmpty(), "older copy not removed");
    QVERIFY(second != first);
    QCOMPARE(Read(second), QStringLiteral("second"));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("dorvane.bmp"));
    QCOMPARE(Calls().size(), 2);
}

// A link in the program's data folder named like a copy is not ours to empty: whatever it
// points at stays.
void TestLinuxWallpaper::olderCopiesNeverFollowLinks()
{
    const QString pictures = FDir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QFile precious(pictures + QStringLiteral("/precious.png"));
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    QVERIFY(QDir().mkpath(FData + QStringLiteral("/dorvane/feh")));
    QVERIFY(QFile::link(pictures, FData + QStringLiteral("/dorvane/feh/wallpaper-link")));

    StandIn(QStringLiteral("feh"));
    QCOMPARE(SetWallpaper(MakeSource("picture")), QStringList());
    QVERIFY(QFile::exists(pictures + QStringLiteral("/precious.png")));
}

void TestLinuxWallpaper::swayQuotesThePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("quoted"); // the folder within sway's quoted word; empty: refused
    QTest::newRow("blank") << "my pictures"
                           << "my pictures";
    QTest::newRow("two blanks") << "a  b"
                                << "a  b";
    QTest::newRow("quote") << "ann's"
                           << "ann'\\''s";
    QTest::newRow("semicolon and comma") << "a;b,c"
                                         << "a;b,c";
    QTest::newRow("backslash and command text") << "a\\`x`(y)"
                                                << "a\\`x`(y)";
    QTest::newRow("double quote ends the word") << "a\"b"
                                                << "";
    QTest::newRow("variable") << "$mod"
                              << "";
    QTest::newRow("line break") << "a\nb"
                                << "";
}

// sway strips one level of double quotes, replaces its variables, then expands the word as a
// shell would; single quotes inside keep the path as it is.
void TestLinuxWallpaper::swayQuotesThePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, quoted);
    StandIn(QStringLiteral("swaymsg"));
    StandIn(QStringLiteral("feh"));
    FData = FDir->filePath(folder);
    qputenv("XDG_DATA_HOME", QFile::encodeName(FData));
    qputenv("SWAYSOCK", "/run/sway.sock");

    const QStringList notices = SetWallpaper(MakeSource("picture"));
    if (quoted.isEmpty()) {
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QLatin1String("swaymsg cannot take the path")),
                 qPrintable(notices.first()));
        QCOMPARE(Calls(), TCalls());
        return;
    }
    QCOMPARE(notices, QStringList());
    const QString copy = OnlyCopy();
    QCOMPARE(Calls().value(0).value(4),
             QStringLiteral("\"'") + QString(copy).replace(folder, quoted) + QStringLiteral("'\""));
}

// An X11 desktop that is not recognised but draws its own desktop window (XFCE without
// XDG_CURRENT_DESKTOP, for one) hides feh's root window: the refresh says so and names the file
// to set by hand. Without such a window feh sets it. A real X server, a window of our own.
void TestLinuxWallpaper::unknownDesktopUnderItsOwnWindow()
{
    const tests::TXvfb server(QStringLiteral("320x200x24"));
    if (!server.Missing.isEmpty()) DORVANE_NEEDS(server.Missing);
    const QString display = server.Display;
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    qputenv("DISPLAY", display.toLocal8Bit());
    QCOMPARE(X11RootSize(), std::optional(QSize(320, 200)));

    StandIn(QStringLiteral("feh"));
    QCOMPARE(SetWallpaper(MakeSource("first")), QStringList());
    const QString first = OnlyCopy();

    // The desktop's window, as xfdesktop makes it.
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply->atom;
        free(reply);
        return a;
    };
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &type);
    // Left unmapped, as xfdesktop's window is until it shows: it will cover the root all the same.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all done

    qputenv("XDG_CURRENT_DESKTOP", "X-Unknown");
    const QString source = MakeSource("second");
    const QStringList notices = SetWallpaper(source);
    QCOMPARE(notices.size(), 1);
    for (const QString& mention : {QStringLiteral("X-Unknown"), source})
        QVERIFY2(notices.first().contains(mention), qPrintable(notices.first()));
    QCOMPARE(Calls().size(), 1); // feh only for the first
    QCOMPARE(Copies(), QStringList{first});
}

// One account may log on to several desktops; each one's settings name the copy it was given
// last, which a refresh in another desktop must leave alone.
void TestLinuxWallpaper::eachDesktopKeepsItsCopy()
{
    for (const char* schema : {"org.mate.background", "org.cinnamon.desktop.background"})
        if (!Background(schema))
            DORVANE_NEEDS(QStringLiteral("the schema %1 is not installed").arg(schema));
    qputenv("XDG_CURRENT_DESKTOP", "MATE");
    QCOMPARE(SetWallpaper(MakeSource("mate")), QStringList());
    const QString mate = OnlyCopy();
    qputenv("XDG_CURRENT_DESKTOP", "X-Cinnamon");
    QCOMPARE(SetWallpaper(MakeSource("cinnamon")), QStringList());
    QCOMPARE(Read(mate), QStringLiteral("mate"));
    QCOMPARE(Copies().size(), 2);

    qputenv("XDG_CURRENT_DESKTOP", "MATE");
    QCOMPARE(SetWallpaper(MakeSource("mate again")), QStringList());
    const QStringList copies = Copies();
    QCOMPARE(copies.size(), 2);
    QVERIFY(!copies.contains(mate));
    QStringList contents;
    for (const QString& copy : copies)
        contents << Read(copy);
    contents.sort();
    QCOMPARE(contents, QStringList({"cinnamon", "mate again"}));
}

// While another refresh holds the lock, a refresh waits its time, then gives up with a line
// naming the lock; it touches neither the desktop nor the copies.
void TestLinuxWallpaper::waitsForAnotherRefresh()
{
    StandIn(QStringLiteral("feh"));
    QCOMPARE(SetWallpaper(MakeSource("first")), QStringList());
    const QString first = OnlyCopy();

    QVERIFY(MakeRuntimeFolder());
    QFile held(TRefreshLock::FileName());
    QVERIFY(held.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    TLinuxDesktop desktop;
    desktop.LockTimeoutMs = 300;
    QStringList notices;
    desktop.Inform = [&notices](const std::string& text) {
        notices << QString::fromLocal8Bit(text);
    };
    desktop.SetDesktopWallpaper(QFile::encodeName(MakeSource("second")).toStdString());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(TRefreshLock::FileName()), qPrintable(notices.first()));
    QCOMPARE(Copies(), QStringList{first});
    QCOMPARE(Calls().size(), 1);

    held.close(); // the other refresh ends
    desktop.SetDesktopWallpaper(QFile::encodeName(MakeSource("third")).toStdString());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(Read(OnlyCopy()), QStringLiteral("third"));
}

// The notice of a failed refresh waits for the user's OK; the lock is free by then, so that
// another refresh (the next log-on's) does not wait for that click.
void TestLinuxWallpaper::noticeComesAfterTheLockIsFree()
{
    StandIn(QStringLiteral("feh"), 1);
    QVERIFY(MakeRuntimeFolder());
    TLinuxDesktop desktop;
    QList<bool> lockFree; // at each notice
    desktop.Inform = [&lockFree](const std::string&) {
        QFile lock(TRefreshLock::FileName());
        lockFree << (lock.open(QIODevice::ReadWrite) &&
                     ::flock(lock.handle(), LOCK_EX | LOCK_NB) == 0);
    };
    desktop.SetDesktopWallpaper(QFile::encodeName(MakeSource("picture")).toStdString());
    QCOMPARE(lockFree, QList<bool>{true});
    QVERIFY(desktop.WallpaperFailed());
}

// A refresh holds the lock from reading the settings to writing them back; its hand-over takes
// the same lock again without waiting on itself, and every other refresh waits until it ends.
void TestLinuxWallpaper::refreshHoldsTheLockForItsHandOver()
{
    StandIn(QStringLiteral("feh"));
    QVERIFY(MakeRuntimeFolder());
    TLinuxDesktop refresh, other;
    refresh.LockTimeoutMs = other.LockTimeoutMs = 300;
    QStringList notices;
    refresh.Inform = other.Inform = [&notices](const std::string& text) {
        notices << QString::fromLocal8Bit(text);
    };
    std::string failure;
    QVERIFY(refresh.BeginRefresh(failure));
    QVERIFY(!other.BeginRefresh(failure));
    QVERIFY2(QString::fromStdString(failure).contains(TRefreshLock::FileName()), failure.c_str());

    refresh.SetDesktopWallpaper(QFile::encodeName(MakeSource("mine")).toStdString());
    QCOMPARE(notices, QStringList());
    QCOMPARE(Read(OnlyCopy()), QStringLiteral("mine"));
    QVERIFY(!other.BeginRefresh(failure)); // the hand-over's end left the refresh's hold
    refresh.EndRefresh();

    QVERIFY(other.BeginRefresh(failure));
    other.EndRefresh();
}

void TestLinuxWallpaper::lockInOwnRuntimeFolderOnly_data()
{
    QTest::addColumn<QString>("value"); // XDG_RUNTIME_DIR; "run" is made in the temporary folder
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nobodys"); // "run" belongs to the user "nobody"
    QTest::addColumn<bool>("used");
    QTest::newRow("the user's, 0700") << "run" << 0700 << false << true;
    QTest::newRow("others may enter") << "run" << 0755 << false << false;
    QTest::newRow("anyone may write, like /tmp") << "run" << 01777 << false << false;
    QTest::newRow("another user's") << "run" << 0700 << true << false;
    QTest::newRow("relative") << "relative" << 0700 << false << false;
    QTest::newRow("missing") << "missing" << 0700 << false << false;
}

// A runtime folder anyone else may write could hold a neighbour's lock file that stops every
// refresh: only the user's own is used, else the data folder, as without one.
void TestLinuxWallpaper::lockInOwnRuntimeFolderOnly()
{
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(bool, nobodys);
    QFETCH(bool, used);
    if (nobodys && !tests::IsRoot()) QSKIP("only root can give a folder to another user");
    const QString run = FDir->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    QVERIFY(::chmod(QFile::encodeName(run).constData(), mode_t(mode)) == 0);
    if (nobodys) QVERIFY(tests::GiveToTester(run));
    QVERIFY(QDir().mkpath(FDir->filePath(QStringLiteral("relative"))));
    qputenv("XDG_RUNTIME_DIR", value == QLatin1String("relative")
                                   ? QByteArray("relative")
                                   : QFile::encodeName(FDir->filePath(value)));
    QCOMPARE(TRefreshLock::FileName(),
             (used ? run : CopiesFolder()) + QStringLiteral("/dorvane.lock"));
}

// The XDG rules ask that relative paths be ignored: they would name folders below whatever the
// working folder is, and be stored so.
void TestLinuxWallpaper::relativeXdgPathsAreIgnored()
{
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS"), configDirs = qgetenv("XDG_CONFIG_DIRS");
    const bool hadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const bool hadConfigDirs = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    const auto restore = qScopeGuard([&] {
        hadDataDirs ? qputenv("XDG_DATA_DIRS", dataDirs) : qunsetenv("XDG_DATA_DIRS");
        hadConfigDirs ? qputenv("XDG_CONFIG_DIRS", configDirs) : qunsetenv("XDG_CONFIG_DIRS");
    });
    qputenv("XDG_DATA_HOME", "data");
    qputenv("XDG_CONFIG_HOME", "config");
    qputenv("XDG_RUNTIME_DIR", "run");
    qputenv("XDG_DATA_DIRS", "share:/usr/share:other");
    qputenv("XDG_CONFIG_DIRS", "etc");
    PrepareProcess();
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"})
        QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    QCOMPARE(qgetenv("XDG_DATA_DIRS"), QByteArray("/usr/share"));
    QCOMPARE(TIniKey::DefaultFileName(),
             QDir::homePath() + QStringLiteral("/.config/dorvane/dorvane.ini"));
}

void TestLinuxWallpaper::staleCopiesGo_data()
{
    // Copy folders of one desktop as earlier refreshes left them, oldest first: "-" never
    // handed to the desktop (killed before), "g" handed over by a refresh killed before the
    // answer, "a" accepted. "=" marks those the desktop may still show, which stay.
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("refreshWorks");
    QTest::newRow("killed before handing over, no route works")
        << QStringList{"a=", "-", "-", "-"} << false;
    QTest::newRow("killed while the desktop was asked")
        << QStringList{"a", "g", "a=", "g", "-", "g=", "g="} << false;
    QTest::newRow("nothing accepted yet") << QStringList{"g", "-", "g", "g=", "g="} << false;
    QTest::newRow("a working refresh") << QStringList{"a=", "g=", "-", "g="} << true;
}

// However earlier refreshes ended, a refresh removes the copies no desktop can name any more,
// in every desktop's folder, and keeps the few it may. A working one keeps only its new copy
// of its own desktop.
void TestLinuxWallpaper::staleCopiesGo()
{
    QFETCH(QStringList, left);
    QFETCH(bool, refreshWorks);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    QStringList kept;
    // The refresh runs in the fallback's session ("feh"); GNOME is another desktop's.
    for (const QString& desktop : {QStringLiteral("feh"), QStringLiteral("GNOME")}) {
        for (int i = 0; i < left.size(); ++i) {
            const QString folder =
                FData + QStringLiteral("/dorvane/%1/wallpaper-%2").arg(desktop).arg(i);
            QVERIFY(QDir().mkpath(folder));
            QFile picture(folder + QStringLiteral("/dorvane.bmp"));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            picture.write("old");
            const QChar state = left[i][0];
            if (state != u'-') {
                QFile mark(folder + (state == u'a' ? QStringLiteral("/.accepted")
                                                   : QStringLiteral("/.given")));
                QVERIFY(mark.open(QIODevice::WriteOnly));
                QVERIFY(mark.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
            }
            if (left[i].endsWith(u'=') && !(refreshWorks && desktop == "feh"))
                kept << picture.fileName();
        }
    }
    // A copy of the older layout, common to all desktops, which one of them may still show: it
    // goes once the desktop shows a copy of its own.
    const QString common = FData + QStringLiteral("/dorvane/wallpaper-common");
    QVERIFY(QDir().mkpath(common));
    QFile commonPicture(common + QStringLiteral("/dorvane.bmp"));
    QVERIFY(commonPicture.open(QIODevice::WriteOnly));
    if (!refreshWorks) kept << commonPicture.fileName();
    if (refreshWorks) StandIn(QStringLiteral("feh"));

    QCOMPARE(SetWallpaper(MakeSource("new")).size(), refreshWorks ? 0 : 1);
    QStringList copies = Copies();
    if (refreshWorks) {
        const qsizetype before = copies.size();
        copies.removeIf([](const QString& copy) { return Read(copy) == "new"; });
        QCOMPARE(before - copies.size(), 1);
    }
    copies.sort();
    kept.sort();
    QCOMPARE(copies, kept);
}

void TestLinuxWallpaper::failureTellsOneLine_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QByteArray>("body"); // of the failing stand-ins
    QTest::addColumn<QStringList>("standIns");
    QTest::addColumn<bool>("hostile");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<bool>("sourceGone"); // the program's file is missing
    QTest::newRow("no desktop, no feh")
        << QStringList{} << QByteArray() << QStringList{} << false
        << QStringList{"no known desktop found", "XDG_CURRENT_DESKTOP is empty", "feh not found"}
        << false;
    QTest::newRow("unknown desktop, no feh")
        << QStringList{"XDG_CURRENT_DESKTOP=Foo:Bar"} << QByteArray() << QStringList{} << false
        << QStringList{"no known desktop found (XDG_CURRENT_DESKTOP \"Foo:Bar\")", "feh not found"}
        << false;
    // A recognised desktop never falls back to feh, whose root window it would hide. Here
    // Plasma is not yet on the bus; its tool tells why on standard output.
    QTest::newRow("KDE not started yet")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"} << QByteArray("echo 'Plasmashell is not running'")
        << QStringList{"plasma-apply-wallpaperimage:1", "dbus-send:1", "feh:0"} << false
        << QStringList{"plasma-apply-wallpaperimage failed (exit code 1): Plasmashell is not "
                       "running",
                       "dbus-send failed"}
        << false;
    // The heading comes first and the cause on a line of its own: both are kept. A tool that
    // writes without end is cut short.
    QTest::newRow("KDE's reason on its second line")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"}
        << QByteArray("printf 'An error occurred while attempting to set the Plasma wallpaper:\\n"
                      "\\n  Plasma is not running\\n' >&2")
        << QStringList{"plasma-apply-wallpaperimage:1", "dbus-send:1"} << false
        << QStringList{"set the Plasma wallpaper: Plasma is not running; dbus-send failed"}
        << false;
    QTest::newRow("a tool that writes without end")
        << QStringList{"XDG_CURRENT_DESKTOP=KDE"}
        << QByteArray("i=0; while [ $i -lt 20000 ]; do echo 'many lines'; i=$((i+1)); done")
        << QStringList{"plasma-apply-wallpaperimage:1", "dbus-send:1"} << false
        << QStringList{"(exit code 1): many lines many lines", "...; dbus-send failed"} << false;
    // XFCE's settings live in its daemon on the session bus: without the bus, no XFCE desktop
    // takes the picture.
    QTest::newRow("XFCE without its bus")
        << QStringList{"XDG_CURRENT_DESKTOP=XFCE",
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"}
        << QByteArray() << QStringList{"feh:0"} << false << QStringList{"xfconfd"} << false;
    QTest::newRow("sway refusing a hostile path")
        << QStringList{"SWAYSOCK=/run/sway.sock"} << QByteArray()
        << QStringList{"swaymsg:0", "feh:0"} << true << QStringList{"swaymsg cannot take the path"}
        << false;
    QTest::newRow("no copy, hostile path")
        << QStringList{} << QByteArray() << QStringList{"feh:0"} << true
        << QStringList{"cannot copy", "dorvane.bmp"} << true;
}

// When neither route works, one line says what failed; the copy the desktop showed before
// stays, the new one goes.
void TestLinuxWallpaper::failureTellsOneLine()
{
    QFETCH(QStringList, env);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, standIns);
    QFETCH(bool, hostile);
    QFETCH(QStringList, mentions);
    QFETCH(bool, sourceGone);

    StandIn(QStringLiteral("feh"));
    QCOMPARE(SetWallpaper(MakeSource("before")), QStringList());
    const QString before = OnlyCopy();
    QFile::remove(FBin + QStringLiteral("/feh"));

    SetEnvironment(env, hostile);
    for (const QString& s : standIns)
        StandIn(s.section(u':', 0, 0), s.section(u':', 1).toInt(), body);

    const QStringList notices = SetWallpaper(
        sourceGone ? FDir->filePath(QStringLiteral("gone/dorvane.bmp")) : MakeSource("after"));
    QCOMPARE(notices.size(), 1);
    const QString line = notices.first();
    QVERIFY2(!line.contains(u'\n'), qPrintable(line));
    QVERIFY2(line.size() < 2000, qPrintable(line));
    for (const QString& mention : mentions)
        QVERIFY2(line.contains(mention), qPrintable(line));

    QCOMPARE(Read(before), QStringLiteral("before"));
    for (const QStringList& call : Calls().mid(1))
        QVERIFY2(call.first() != QLatin1String("feh"), "feh was tried");
    // The new copy is gone (a hostile row looks in its own data folder, which had none).
    QCOMPARE(Copies(), before.startsWith(FData + u'/') ? QStringList{before} : QStringList());
}

void TestLinuxWallpaper::currentWallpaper_data()
{
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    // For the GNOME family the text of the picture's key.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("plasma"); // Plasma's applet configuration
    QTest::addColumn<QString>("expected");  // "<none>" when the desktop cannot tell

    const QByteArray none;
    QTest::newRow("GNOME file URI")
        << "GNOME" << QByteArray("file:///home/ann/sea%20view%27s%0A.jpg") << none
        << "/home/ann/sea view's\n.jpg";
    QTest::newRow("Cinnamon file URI")
        << "X-Cinnamon" << QByteArray("file:///home/it%27s.png") << none << "/home/it's.png";
    QTest::newRow("GNOME localhost URI")
        << "GNOME" << QByteArray("file://localhost/home/ann/a.png") << none << "/home/ann/a.png";
    QTest::newRow("GNOME URI with letters not encoded")
        << "GNOME" << QByteArray("file:///home/ann/caf\xC3\xA9.png") << none
        << QString::fromUtf8("/home/ann/caf\u00e9.png");
    QTest::newRow("GNOME no picture") << "GNOME" << QByteArray("") << none << "";
    QTest::newRow("GNOME picture elsewhere") << "GNOME" << QByteArray("https://example.org/a.png")
                                             << none << "https://example.org/a.png";
    QTest::newRow("MATE plain path")
        << "MATE" << QByteArray("/home/ann/p q.png") << none << "/home/ann/p q.png";
    QTest::newRow("MATE path with a backslash and a line break")
        << "MATE" << QByteArray("/home/a\\b\xC3\xA9\n.png") << none
        << QString::fromUtf8("/home/a\\b\u00e9\n.png");
    QTest::newRow("KDE Plasma") << "KDE" << none
                                << QByteArray("[Containments][1][General]\nImage=wrong\n"
                                              "[Containments][1][Wallpaper][org.kde.image]["
                                              "General]\nImage=file:///home/ann/k%20de.png\n")
                                << "/home/ann/k de.png";
    // Plasma writes its URIs decoded, letters beyond ASCII as they are.
    QTest::newRow("KDE decoded letters")
        << "KDE" << none
        << QByteArray("[Containments][1][Wallpaper][org.kde.image]["
                      "General]\nImage=file:///home/ann/Stra\xC3\x9F"
                      "e \xE2\x82\xAC.png\n")
        << QString::fromUtf8("/home/ann/Stra\u00dfe \u20ac.png");
    QTest::newRow("KDE plain path") << "KDE" << none
                                    << QByteArray("[Containments][7][Wallpaper][org.kde.image]["
                                                  "General]\nImage=/home/ann/plain.png\n")
                                    << "/home/ann/plain.png";
    // A new profile names no picture: Plasma shows its default package.
    QTest::newRow("KDE without a picture: the default package")
        << "KDE" << none << QByteArray("[Other]\nImage=x\n") << "%D/wallpapers/Next";
    QTest::newRow("KDE desktop with no Image: the default package")
        << "KDE" << none
        << QByteArray("[Containments][2]\nplugin=org.kde.desktopcontainment\n"
                      "wallpaperplugin=org.kde.image\n")
        << "%D/wallpapers/Next";
    QTest::newRow("KDE package named")
        << "KDE" << none
        << QByteArray("[Containments][2]\nwallpaperplugin=org.kde.image\n"
                      "[Containments][2][Wallpaper][org.kde.image][General]\n"
                      "Image=file:///usr/share/wallpapers/Next\n")
        << "/usr/share/wallpapers/Next";
    // The user's plain colour: no picture, the colour shows.
    QTest::newRow("KDE plain colour")
        << "KDE" << none
        << QByteArray("[Containments][1]\nplugin=org.kde.panel\n"
                      "[Containments][3]\nwallpaperplugin=org.kde.color\n"
                      "[Containments][3][Wallpaper][org.kde.color][General]\nColor=10,20,30\n"
                      "[Containments][3][Wallpaper][org.kde.image][General]\nImage=/old.png\n")
        << "";
    QTest::newRow("KDE slideshow at its picture")
        << "KDE" << none
        << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.slideshow\n"
                      "[Containments][3][Wallpaper][org.kde.slideshow][General]\n"
                      "Image=file:///home/ann/s/now.jpg\nSlidePaths=%D/slides\n")
        << "/home/ann/s/now.jpg";
    QTest::newRow("KDE slideshow, its first picture")
        << "KDE" << none
        << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.slideshow\n"
                      "[Containments][3][Wallpaper][org.kde.slideshow][General]\n"
                      "SlidePaths=%D/none,%D/slides\n")
        << "%D/slides/a.jpg";
    // Read as every file of ours: a FIFO there must not hang the refresh.
    QTest::newRow("KDE configuration a FIFO: the default package")
        << "KDE" << none << QByteArray("<fifo>") << "%D/wallpapers/Next";
    QTest::newRow("KDE picture of the day: cannot tell")
        << "KDE" << none << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.potd\n")
        << "<none>";
    QTest::newRow("sway cannot tell") << "sway" << none << none << "<none>";
    QTest::newRow("unknown desktop") << "" << none << none << "<none>";
}

void TestLinuxWallpaper::currentWallpaper()
{
    QFETCH(QString, desktop);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, plasma);
    QFETCH(QString, expected);
    // Data of Plasma: its default package, a slideshow's folder.
    QVERIFY(QDir().mkpath(FData + QStringLiteral("/wallpapers/Next/contents/images")));
    QVERIFY(QDir().mkpath(FData + QStringLiteral("/slides")));
    for (const char* name : {"b.jpg", "a.jpg"})
        QVERIFY(QFile(FData + QStringLiteral("/slides/") + QLatin1String(name))
                    .open(QIODevice::WriteOnly));
    plasma.replace("%D", QFile::encodeName(FData));
    expected.replace(QLatin1String("%D"), FData);

    qputenv("XDG_CURRENT_DESKTOP", desktop.toLocal8Bit());
    for (const TFamilyDesktop& d : Family) {
        if (!QString::fromLatin1(d.Desktop).endsWith(desktop)) continue;
        if (!Background(d.Schema))
            DORVANE_NEEDS(QStringLiteral("the schema %1 is not installed").arg(d.Schema));
        BackgroundSet(d.Schema, d.PictureKey, QString::fromUtf8(body));
    }
    if (!plasma.isEmpty()) WritePlasma(plasma);
    const std::optional<std::string> shown = TLinuxDesktop().CurrentWallpaper();
    QCOMPARE(shown ? QFile::decodeName(QByteArray::fromStdString(*shown))
                   : QStringLiteral("<none>"),
             expected);
}

void TestLinuxWallpaper::desktopColour()
{
    // No desktop that keeps a colour: black, and no program runs.
    StandIn(QStringLiteral("gsettings"));
    QCOMPARE(TLinuxDesktop().DesktopColor(), 0u);
    QVERIFY(Calls().isEmpty());

    for (const TFamilyDesktop& d : Family) {
        if (!Background(d.Schema))
            DORVANE_NEEDS(QStringLiteral("the schema %1 is not installed").arg(d.Schema));
        qputenv("XDG_CURRENT_DESKTOP", d.Desktop);
        BackgroundSet(d.Schema, "primary-color", QStringLiteral("#102030"));
        QCOMPARE(TLinuxDesktop().DesktopColor(), 0x00302010u); // red in the low byte
    }
    QVERIFY(Calls().isEmpty());
}

void TestLinuxWallpaper::xfceThroughXfconfd_data()
{
    QTest::addColumn<bool>("hostile");
    QTest::newRow("plain path") << false;
    QTest::newRow("hostile path") << true;
}

// XFCE's settings daemon on a session bus of the test's own: the route asks it and sets every
// backdrop in the process, and runs no program (xfconf-query here is only the test's).
void TestLinuxWallpaper::xfceThroughXfconfd()
{
    QFETCH(bool, hostile);
    QString missing;
    const QString daemon =
        tests::UsableProgram(QStringLiteral("dbus-daemon"), {"--version"}, missing);
    if (daemon.isEmpty()) DORVANE_NEEDS(missing);
    const QString query =
        tests::UsableProgram(QStringLiteral("xfconf-query"), {"--version"}, missing);
    if (query.isEmpty()) DORVANE_NEEDS(missing);
    // The bus starts xfconfd at the first ask, in this test's configuration folder.
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForStarted());
    const auto stop = qScopeGuard([&bus] {
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    });
    QVERIFY(bus.waitForReadyRead(10000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    const auto xfconf = [&query](const QStringList& args) {
        QProcess p;
        p.start(query, QStringList{"-c", "xfce4-desktop"} + args);
        p.waitForFinished(10000);
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        return out.endsWith(u'\n') ? out.chopped(1) : out;
    };
    const QString a = QStringLiteral("/backdrop/screen0/monitorA/workspace0/");
    const QString b = QStringLiteral("/backdrop/screen0/monitorB/workspace0/");
    xfconf({"-p", b + "last-image", "-n", "-t", "string", "-s", "/pictures/b.png"});
    xfconf({"-p", a + "last-image", "-n", "-t", "string", "-s", "/pictures/a.png"});
    xfconf({"-p", a + "rgba1", "-n", "-t", "double", "-t", "double", "-t", "double", "-t", "double",
            "-s", "0.2", "-s", "0.4", "-s", "1", "-s", "1"});
    xfconf({"-p", "/backdrop/single-workspace-mode", "-n", "-t", "bool", "-s", "true"});
    StandIn(QStringLiteral("xfconf-query"));
    StandIn(QStringLiteral("feh"));
    SetEnvironment({QStringLiteral("XDG_CURRENT_DESKTOP=XFCE")}, hostile);

    // The first monitor's backdrop tells the picture and the colour.
    TLinuxDesktop desktop;
    QCOMPARE(desktop.CurrentWallpaper(), std::optional<std::string>("/pictures/a.png"));
    QCOMPARE(desktop.DesktopColor(), 0x00FF6633u);
    // Each monitor's own, for several monitors.
    QStringList each;
    for (const TMonitorWallpaper& m : desktop.CurrentMonitorWallpapers())
        each << QString::fromStdString(m.Monitor + ' ' + m.Path);
    QCOMPARE(each, (QStringList{"A /pictures/a.png", "B /pictures/b.png"}));

    QCOMPARE(SetWallpaper(MakeSource("picture")), QStringList());
    const QString copy = OnlyCopy();
    QVERIFY(!copy.isEmpty());
    for (const QString& backdrop : {a, b}) {
        QCOMPARE(xfconf({"-p", backdrop + "last-image"}), copy);
        QCOMPARE(xfconf({"-p", backdrop + "image-style"}), QStringLiteral("3"));
    }
    QCOMPARE(xfconf({"-p", "/backdrop/single-workspace-mode"}), QStringLiteral("true"));
    QVERIFY(Calls().isEmpty());
    QVERIFY(QDir(FDir->path()).entryList({"PWNED*"}).isEmpty());
}

void TestLinuxWallpaper::kdeDesktopColour_data()
{
    QTest::addColumn<QByteArray>("plasma");
    QTest::addColumn<uint>("expected");
    QTest::newRow("plain colour") << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.color\n"
                                                "[Containments][3][Wallpaper][org.kde.color]["
                                                "General]\nColor=16,32,48\n")
                                  << 0x00302010u;
    // After a refresh the desktop shows our image; the colour the user chose stays.
    QTest::newRow("plain colour kept under an image")
        << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.image\n"
                      "[Containments][3][Wallpaper][org.kde.color][General]\nColor=1,2,3\n"
                      "[Containments][3][Wallpaper][org.kde.image][General]\nImage=/a.bmp\n")
        << 0x00030201u;
    QTest::newRow("image's colour")
        << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.image\n"
                      "[Containments][3][Wallpaper][org.kde.image]["
                      "General]\nColor=#ff8000\n")
        << 0x000080FFu;
    QTest::newRow("none") << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.image\n") << 0u;
    QTest::newRow("not a colour") << QByteArray("[Containments][3]\nwallpaperplugin=org.kde.color\n"
                                                "[Containments][3][Wallpaper][org.kde.color]["
                                                "General]\nColor=300,0,0\n")
                                  << 0u;
}

void TestLinuxWallpaper::kdeDesktopColour()
{
    QFETCH(QByteArray, plasma);
    QFETCH(uint, expected);
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    WritePlasma(plasma);
    QCOMPARE(TLinuxDesktop().DesktopColor(), expected);
}

// The offscreen screen of this test is 640 x 512 logical pixels at a ratio of 2.
void TestLinuxWallpaper::primaryScreenInPhysicalPixels()
{
    const TScreenSize size = TLinuxDesktop().PrimaryScreenSize();
    QCOMPARE(size.Width, 1280);
    QCOMPARE(size.Height, 1024);
}

// The test platform's screen (screen-hidpi.json) is at 200 %: Qt's ratio counts.
void TestLinuxWallpaper::screenScale()
{
    QCOMPARE(TLinuxDesktop().ScreenScale(), std::optional<double>(2.0));
}

void TestLinuxWallpaper::desktopScale_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("program"); // a stand-in, printing output
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<double>("scale"); // 0 for none

    const QByteArray outputs = R"([{"name":"A","active":true,"focused":false,"scale":1.5},)"
                               R"({"name":"B","active":true,"focused":true,"scale":2.0}])";
    QTest::newRow("Qt's variable") << QStringList{"QT_SCALE_FACTOR=2"} << "" << QByteArray() << 2.0;
    QTest::newRow("GTK's variable") << QStringList{"GDK_SCALE=2"} << "" << QByteArray() << 2.0;
    QTest::newRow("Qt's before GTK's")
        << QStringList{"QT_SCALE_FACTOR=1.5", "GDK_SCALE=2"} << "" << QByteArray() << 1.5;
    QTest::newRow("implausible variable")
        << QStringList{"QT_SCALE_FACTOR=40"} << "" << QByteArray() << 0.0;
    QTest::newRow("sway's focused output")
        << QStringList{"XDG_CURRENT_DESKTOP=sway"} << "swaymsg" << outputs << 2.0;
    QTest::newRow("sway without outputs")
        << QStringList{"SWAYSOCK=/run/sway.sock"} << "swaymsg" << QByteArray("[]") << 0.0;
    QTest::newRow("GNOME's scaling factor") << QStringList{"XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
                                            << "gsettings" << QByteArray("uint32 2") << 2.0;
    QTest::newRow("GNOME's automatic factor says nothing")
        << QStringList{"XDG_CURRENT_DESKTOP=GNOME"} << "gsettings" << QByteArray("uint32 0") << 0.0;
    QTest::newRow("no desktop") << QStringList{} << "" << QByteArray() << 0.0;
}

void TestLinuxWallpaper::desktopScale()
{
    QFETCH(QStringList, env);
    QFETCH(QString, program);
    QFETCH(QByteArray, output);
    QFETCH(double, scale);
    if (!program.isEmpty()) StandIn(program, 0, "printf '%s' " + ShellQuoted(output));
    QProcessEnvironment e;
    e.insert(QStringLiteral("PATH"), FBin);
    for (const QString& line : env)
        e.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    const std::optional<double> got = DesktopScale(e, 5000);
    QCOMPARE(got.value_or(0.0), scale);
}

QTEST_MAIN(TestLinuxWallpaper)
#include "test_linux_wallpaper.moc"
