// What Dorvane reads of the desktops' own settings: the placement of their picture, XFCE's
// backdrop of the live monitor, GNOME's dark picture, and the pictures of sway, LXQt and LXDE,
// from fixtures of their files (GSettings in this process's memory, a stand-in swaymsg).

// GLib's headers first: Qt's "signals" keyword would otherwise rename a member of theirs.
#include <gio/gio.h>

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"
#include "OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Turns a placement into the word the data rows use, so QCOMPARE can compare and print text. No
// placement gives "none"; otherwise the enum's integer value is the index, so Names has to stay in
// the order of TPicturePlacement's values and grow with them.
const char* PlacementName(const std::optional<TPicturePlacement>& placement)
{
    if (!placement) return "none";
    static const char* const Names[] = {"centre", "tile", "stretch", "fill", "fit"};
    return Names[int(*placement)];
}

// Lays down one fixture and makes the folders above it first, as the rows name files several
// folders deep in an empty temporary folder. The local QFile closes when the function returns, so
// the text is on disk before the caller starts anything that reads it.
bool Write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // True when the file opened and the whole text was taken. An empty text counts as success too
    // (0 == 0), which the rows with an unrelated empty file rely on.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls init() before every data
// row. A slot ending in _data fills the table of the slot with the same name before it, so the two
// names must change together. The first four pairs, and the last slot, test the parsing functions
// directly with lists and texts; the others put fixtures in place and ask a TLinuxDesktop.
class TestDesktopFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void placementNames_data();
    void placementNames();
    void xfceBackdropOfTheLiveMonitor_data();
    void xfceBackdropOfTheLiveMonitor();
    void swaybgArguments_data();
    void swaybgArguments();
    void swayConfiguration_data();
    void swayConfiguration();

    void desktopsTellPictureAndPlacement_data();
    void desktopsTellPictureAndPlacement();
    void gnomeDarkPicture_data();
    void gnomeDarkPicture();
    void kdeEachScreensPicture_data();
    void kdeEachScreensPicture();
    void xfceEachMonitorsBackdrop();

private:
    // Holds all fixtures of the current row. init() replaces it, and the old QTemporaryDir removes
    // its folder as it is destroyed.
    std::unique_ptr<QTemporaryDir> FDir;
    // The folder XDG_CONFIG_HOME points to. It is a path inside FDir, so it is valid for the same
    // row; Write() creates it on first use.
    QString FConfig;
};

// Gives each row an empty home, configuration and program folder, so neither the machine's own
// settings nor an earlier row's files can decide a result. The variables have to be set before a
// test makes its TLinuxDesktop.
void TestDesktopFiles::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FConfig = FDir->filePath(QStringLiteral("config"));
    const QString bin = FDir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("HOME", QFile::encodeName(FDir->filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig));
    // No system configuration folder: only the fixtures count.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(FDir->filePath(QStringLiteral("etc"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDir->filePath(QStringLiteral("data"))));
    // GLib chooses its default settings backend once per process, so this must be set before the
    // first GSettings object exists. With "memory" the GNOME test changes no real desktop
    // settings, but its values outlast a row, unlike the files.
    qputenv("GSETTINGS_BACKEND", "memory");
    // The session the tests are started from must not show through: these would tell of its
    // desktop, its sway socket, its message bus or its X display. Tests that need a desktop name
    // set XDG_CURRENT_DESKTOP again themselves.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_SESSION_VERSION", "SWAYSOCK",
                             "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
        qunsetenv(name);
}

// One table for three converters, chosen by the "source" column; "none" as expected value means
// that no placement comes back. Note the two KDE rows that look alike: an empty value means the
// unwritten default and gives "fill", while the unreadable "x" gives "none".
void TestDesktopFiles::placementNames_data()
{
    QTest::addColumn<QString>("source"); // "name", "xfce" or "kde"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // GNOME's picture-options (Cinnamon and MATE share them).
    const char* const gnome[][2] = {{"zoom", "fill"},         {"scaled", "fit"},
                                    {"stretched", "stretch"}, {"centered", "centre"},
                                    {"wallpaper", "tile"},    {"spanned", "fill"},
                                    {"none", "none"}};
    // The row's title carries the desktop and the value, so a failure names the setting at fault,
    // such as "GNOME zoom". The same holds for the loops below, where equal values like "zoom"
    // occur for more than one desktop.
    for (const auto& [value, expected] : gnome)
        QTest::addRow("GNOME %s", value) << "name" << value << expected;
    // sway's and swaybg's modes.
    for (const auto& [value, expected] : {std::pair{"fill", "fill"},
                                          {"fit", "fit"},
                                          {"stretch", "stretch"},
                                          {"center", "centre"},
                                          {"tile", "tile"},
                                          {"solid_color", "none"}})
        QTest::addRow("sway %s", value) << "name" << value << expected;
    // pcmanfm-qt's and pcmanfm's wallpaper modes.
    for (const auto& [value, expected] : {std::pair{"zoom", "fill"},
                                          {"crop", "fill"},
                                          {"screen", "fill"},
                                          {"color", "none"},
                                          {"Fit", "fit"}})
        QTest::addRow("pcmanfm %s", value) << "name" << value << expected;
    // XFCE's image-style.
    for (const auto& [value, expected] : {std::pair{"0", "none"},
                                          {"1", "centre"},
                                          {"2", "tile"},
                                          {"3", "stretch"},
                                          {"4", "fit"},
                                          {"5", "fill"},
                                          {"6", "fill"},
                                          {"7", "none"}})
        QTest::addRow("XFCE %s", value) << "xfce" << value << expected;
    // Plasma's FillMode; its default, scaled and cropped, is not written.
    for (const auto& [value, expected] : {std::pair{"", "fill"},
                                          {"0", "stretch"},
                                          {"1", "fit"},
                                          {"2", "fill"},
                                          {"3", "tile"},
                                          {"6", "centre"},
                                          {"x", "none"},
                                          {"9", "none"}})
        QTest::addRow("KDE '%s'", value) << "kde" << value << expected;
}

void TestDesktopFiles::placementNames()
{
    QFETCH(QString, source);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // XFCE's style is a number, so its text is converted first: "4" becomes 4 and then "fit".
    // KDE's value is passed as text, because empty and "0" mean different things there. Every
    // other source falls through to the lookup by name.
    const std::optional<TPicturePlacement> placement =
        source == QLatin1String("xfce")  ? PlacementOfXfceStyle(value.toInt())
        : source == QLatin1String("kde") ? PlacementOfKdeFillMode(value)
                                         : PlacementNamed(value);
    QCOMPARE(PlacementName(placement), qPrintable(expected));
}

// Property lists as XFCE would hold them, with the live monitors beside them. The wanted property
// often stands second in its list, so taking the first entry would fail the row.
void TestDesktopFiles::xfceBackdropOfTheLiveMonitor_data()
{
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QStringList>("monitors"); // the X server's, primary first
    QTest::addColumn<QString>("expected");

    // The two halves around a monitor's name: p + "monitorDP-1" + last gives
    // "/backdrop/screen0/monitorDP-1/workspace0/last-image".
    const QString p = QStringLiteral("/backdrop/screen0/");
    const QString last = QStringLiteral("/workspace0/last-image");
    // Debian's desktop-base profile brings a monitor0 of its own.
    QTest::newRow("stale monitor0 beside the live one")
        << QStringList{p + "monitor0" + last, p + "monitorVirtual-1" + last}
        << QStringList{"Virtual-1"} << p + "monitorVirtual-1" + last;
    // Capital letters sort before small ones, so "monitorHDMI-1" comes first both in the list and
    // in sort order. The order of the monitors, with eDP-1 first, has to win over both.
    QTest::newRow("HDMI sorts before eDP, the primary eDP counts")
        << QStringList{p + "monitorHDMI-1" + last, p + "monitoreDP-1" + last}
        << QStringList{"eDP-1", "HDMI-1"} << p + "monitoreDP-1" + last;
    QTest::newRow("monitor unplugged: its backdrop stays unused")
        << QStringList{p + "monitorHDMI-1" + last, p + "monitoreDP-1" + last}
        << QStringList{"eDP-1"} << p + "monitoreDP-1" + last;
    // DP-1 has no property at all, so the search goes on to DP-2. The entry for monitor0 is passed
    // over although it is first, since no live monitor bears that name.
    QTest::newRow("primary without a backdrop yet: the next live monitor")
        << QStringList{p + "monitor0" + last, p + "monitorDP-2" + last}
        << QStringList{"DP-1", "DP-2"} << p + "monitorDP-2" + last;
    // "monitorDP-10" begins with "monitorDP-1" and stands first, so a plain prefix comparison
    // would pick the wrong monitor. The name has to match as far as the slash after it.
    QTest::newRow("a name that is the start of another")
        << QStringList{p + "monitorDP-10" + last, p + "monitorDP-1" + last} << QStringList{"DP-1"}
        << p + "monitorDP-1" + last;
    // Both properties belong to the live monitor; workspace0 must be chosen although workspace1 is
    // listed first.
    QTest::newRow("the first workspace of the monitor")
        << QStringList{p + "monitorDP-1/workspace1/last-image", p + "monitorDP-1" + last}
        << QStringList{"DP-1"} << p + "monitorDP-1" + last;
    // Without monitors to match, the sort order decides: "monitor0" comes before "monitorHDMI-1"
    // because digits sort before letters, whatever the order of the list.
    QTest::newRow("no display: the first in sort order")
        << QStringList{p + "monitorHDMI-1" + last, p + "monitor0" + last} << QStringList{}
        << p + "monitor0" + last;
    QTest::newRow("no live monitor has one: the first in sort order")
        << QStringList{p + "monitorHDMI-1" + last, p + "monitor0" + last} << QStringList{"eDP-1"}
        << p + "monitor0" + last;
    // QString compares a null and an empty string as equal, so the row accepts either as "nothing
    // found".
    QTest::newRow("no backdrops") << QStringList{} << QStringList{"eDP-1"} << QString();
}

// XfceBackdrop() gets both lists as arguments, so these rows need neither a running XFCE nor an X
// server.
void TestDesktopFiles::xfceBackdropOfTheLiveMonitor()
{
    QFETCH(QStringList, properties);
    QFETCH(QStringList, monitors);
    QFETCH(QString, expected);
    QCOMPARE(XfceBackdrop(properties, monitors), expected);
}

// Whole command lines of swaybg, the program's name included as the first element, as
// SwaybgPicture() expects them.
void TestDesktopFiles::swaybgArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path"); // "<none>" for no picture
    QTest::addColumn<QString>("placement");

    const QString bg =
        QStringLiteral("/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png");
    QTest::newRow("sway's own start")
        << QStringList{"swaybg", "-o", "*", "-i", bg, "-m", "fill"} << bg << "fill";
    // The same options in their long form, with a full program path. The blank in the picture's
    // path must survive, which it does because the arguments come as a list and are not split
    // again.
    QTest::newRow("long options") << QStringList{"/usr/bin/swaybg", "--output", "*",     "--image",
                                                 "/p/a b.png",      "--mode",   "center"}
                                  << "/p/a b.png"
                                  << "centre";
    QTest::newRow("no mode: swaybg stretches")
        << QStringList{"swaybg", "-i", "/p/x.png"} << "/p/x.png"
        << "stretch";
    // An -o opens the settings of another output, so the later -i and -m belong to HDMI-1. They
    // must not overwrite the first pair: the result is 1.png with "fit", not 2.png or "tile".
    QTest::newRow("the first output's picture")
        << QStringList{"swaybg", "-o",     "eDP-1", "-i",       "/p/1.png", "-m",  "fit",
                       "-o",     "HDMI-1", "-i",    "/p/2.png", "-m",       "tile"}
        << "/p/1.png"
        << "fit";
    // With -c and no -i there is no picture, and so no placement either; the stretch used for a
    // missing mode must not appear here.
    QTest::newRow("a plain colour") << QStringList{"swaybg", "-o", "*", "-c", "#112233"} << "<none>"
                                    << "none";
}

void TestDesktopFiles::swaybgArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(QString, placement);
    const std::optional<TPlacedPicture> picture = SwaybgPicture(arguments);
    QCOMPARE(picture ? picture->Path : QStringLiteral("<none>"), path);
    QCOMPARE(PlacementName(picture ? picture->Placement : std::nullopt), qPrintable(placement));
}

// Texts of sway's configuration as SwayConfigPicture() reads them, from a single output line to
// variables, comments and output lines that say nothing of a background.
void TestDesktopFiles::swayConfiguration_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("path"); // "<none>" for no picture
    QTest::addColumn<QString>("placement");

    QTest::newRow("Debian's default")
        << "# Default wallpaper\noutput * bg "
           "/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png fill\n"
        << "/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png"
        << "fill";
    // Several steps in one row: $wall is replaced by its value, the quotes keep the blank in the
    // path, and "~" becomes the given home folder, so "~/Pictures/my sea.jpg" ends as
    // "/HOME/Pictures/my sea.jpg". The indent, the long word "background" and the colour after the
    // mode must not disturb this.
    QTest::newRow("variable, quotes and the home folder")
        << "set $wall \"~/Pictures/my sea.jpg\"\n  output * background $wall fit #000000\n"
        << "/HOME/Pictures/my sea.jpg"
        << "fit";
    // The line for HDMI-1 comes first, so this fails if the first background found is simply
    // taken. The next row shows that a named output still counts when there is no line for "*".
    QTest::newRow("every output wins over a named one")
        << "output HDMI-1 bg /p/h.png tile\noutput * bg /p/all.png center\n"
        << "/p/all.png"
        << "centre";
    QTest::newRow("a named output alone") << "output HDMI-1 bg /p/h.png tile\n"
                                          << "/p/h.png"
                                          << "tile";
    QTest::newRow("commented out") << "# output * bg /p/x.png fill\n"
                                   << "<none>"
                                   << "none";
    // Here the colour stands where a path would, and must not be returned as one.
    QTest::newRow("a plain colour") << "output * bg #203040 solid_color\n"
                                    << "<none>"
                                    << "none";
    QTest::newRow("other output settings") << "output * scale 2\noutput eDP-1 mode 1920x1080\n"
                                           << "<none>"
                                           << "none";
}

void TestDesktopFiles::swayConfiguration()
{
    QFETCH(QString, config);
    QFETCH(QString, path);
    QFETCH(QString, placement);
    // The home folder is an argument, so the expected paths can be fixed texts and do not depend
    // on the temporary HOME of init().
    const std::optional<TPlacedPicture> picture =
        SwayConfigPicture(config, QStringLiteral("/HOME"));
    QCOMPARE(picture ? picture->Path : QStringLiteral("<none>"), path);
    QCOMPARE(PlacementName(picture ? picture->Placement : std::nullopt), qPrintable(placement));
}

void TestDesktopFiles::desktopsTellPictureAndPlacement_data()
{
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("file");    // under the configuration folder ("@etc/": the system's)
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("path"); // "<none>" when the desktop cannot tell
    QTest::addColumn<QString>("placement");

    // The same key stands in two groups, the wrong one first, so the reader has to keep to
    // [Desktop].
    QTest::newRow("LXQt profile")
        << "LXQt"
        << "pcmanfm-qt/lxqt/settings.conf"
        << QByteArray("[System]\nWallpaper=/wrong.png\n[Desktop]\nWallpaper=/usr/share/"
                      "lxqt/wallpapers/kde-plasma.png\nWallpaperMode=zoom\n")
        << "/usr/share/lxqt/wallpapers/kde-plasma.png"
        << "fill";
    // The quotes must go, while the comma inside them stays part of the path and does not split
    // the value in two.
    QTest::newRow("LXQt quoted path with a comma")
        << "LXQt"
        << "pcmanfm-qt/lxqt/settings.conf"
        << QByteArray("[Desktop]\nWallpaper=\"/home/ann/a, b.png\"\nWallpaperMode=fit\n")
        << "/home/ann/a, b.png"
        << "fit";
    // A path is still written in the file, but the mode "none" means it is not shown. The mode
    // therefore decides, and the path comes back empty.
    QTest::newRow("LXQt plain colour") << "LXQt"
                                       << "pcmanfm-qt/lxqt/settings.conf"
                                       << QByteArray("[Desktop]\nWallpaper=/p.png\n"
                                                     "WallpaperMode=none\n")
                                       << ""
                                       << "none";
    // Nothing is written under XDG_CONFIG_HOME here, so the answer has to come from the folder in
    // XDG_CONFIG_DIRS.
    QTest::newRow("LXQt system profile") << "LXQt"
                                         << "@etc/pcmanfm-qt/lxqt/settings.conf"
                                         << QByteArray("[Desktop]\nWallpaper=/sys.png\n"
                                                       "WallpaperMode=stretch\n")
                                         << "/sys.png"
                                         << "stretch";
    QTest::newRow("LXQt without settings") << "LXQt"
                                           << "other.conf" << QByteArray() << "<none>"
                                           << "none";
    QTest::newRow("LXDE profile")
        << "LXDE"
        << "pcmanfm/LXDE/desktop-items-0.conf"
        << QByteArray("[*]\nwallpaper_mode=crop\nwallpaper_common=1\n"
                      "wallpaper=/etc/alternatives/desktop-background\ndesktop_bg=#000000\n")
        << "/etc/alternatives/desktop-background"
        << "fill";
    // With wallpaper_common=0 the numbered keys count, one for each workspace, and there is no
    // plain "wallpaper" key to fall back on. The first, wallpaper0, is expected.
    QTest::newRow("LXDE per workspace, the first")
        << "LXDE"
        << "pcmanfm/LXDE/desktop-items-0.conf"
        << QByteArray("[*]\nwallpaper_mode=center\nwallpaper_common=0\nwallpaper0=/p/0.png\n"
                      "wallpaper1=/p/1.png\n")
        << "/p/0.png"
        << "centre";
    // The file holds \s, the key file escape for a blank, since a plain blank after the equals
    // sign would be dropped. The expected path therefore begins with a blank.
    QTest::newRow("LXDE escaped blank") << "LXDE"
                                        << "pcmanfm/LXDE/desktop-items-0.conf"
                                        << QByteArray("[*]\nwallpaper_mode=tile\n"
                                                      "wallpaper=\\s/p/lead.png\n")
                                        << " /p/lead.png"
                                        << "tile";
    QTest::newRow("LXDE plain colour") << "LXDE"
                                       << "pcmanfm/LXDE/desktop-items-0.conf"
                                       << QByteArray("[*]\nwallpaper_mode=color\n"
                                                     "wallpaper=/p.png\n")
                                       << ""
                                       << "none";
    QTest::newRow("KDE scaled to fit")
        << "KDE"
        << "plasma-org.kde.plasma.desktop-appletsrc"
        << QByteArray("[Containments][1]\nwallpaperplugin=org.kde.image\n"
                      "[Containments][1][Wallpaper][org.kde.image][General]\nFillMode=1\n"
                      "Image=file:///home/ann/k.png\n")
        << "/home/ann/k.png"
        << "fit";
    // FillMode is left out, which must count as the default and give "fill". Image is a plain path
    // this time, and has to be accepted as well as an address.
    QTest::newRow("KDE default fill mode")
        << "KDE"
        << "plasma-org.kde.plasma.desktop-appletsrc"
        << QByteArray("[Containments][1]\nwallpaperplugin=org.kde.image\n"
                      "[Containments][1][Wallpaper][org.kde.image][General]\n"
                      "Image=/home/ann/k.png\n")
        << "/home/ann/k.png"
        << "fill";
    // The plugin's name changes the group to read; a reader fixed on org.kde.image would find
    // nothing here.
    QTest::newRow("KDE slideshow tiled")
        << "KDE"
        << "plasma-org.kde.plasma.desktop-appletsrc"
        << QByteArray("[Containments][1]\nwallpaperplugin=org.kde.slideshow\n"
                      "[Containments][1][Wallpaper][org.kde.slideshow][General]\nFillMode=3\n"
                      "Image=/home/ann/s.png\n")
        << "/home/ann/s.png"
        << "tile";
    QTest::newRow("KDE plain colour")
        << "KDE"
        << "plasma-org.kde.plasma.desktop-appletsrc"
        << QByteArray("[Containments][1]\nwallpaperplugin=org.kde.color\n") << ""
        << "none";
    // sway's configuration as the running sway reports it (no swaybg runs here).
    QTest::newRow("sway configured")
        << "sway"
        << "swaymsg-get_config"
        << QByteArray("{\"config\": \"set $w /usr/share/backgrounds/sway/Sway_Wallpaper_Blue_"
                      "1920x1080.png\\noutput * bg $w fill\\n\"}")
        << "/usr/share/backgrounds/sway/Sway_Wallpaper_Blue_1920x1080.png"
        << "fill";
    // The unrelated file merely gives the test something to write. init() left no swaymsg in PATH,
    // so sway cannot be asked and both answers are missing.
    QTest::newRow("sway not running") << "sway"
                                      << "other" << QByteArray() << "<none>"
                                      << "none";
}

// Puts the row's text where the desktop would keep it, names the desktop in the environment, then
// asks a new TLinuxDesktop for both path and placement, so the search for the file is tested along
// with its reading.
void TestDesktopFiles::desktopsTellPictureAndPlacement()
{
    QFETCH(QString, desktop);
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, path);
    QFETCH(QString, placement);

    if (file == QLatin1String("swaymsg-get_config")) {
        // A stand-in swaymsg that answers get_config with the text.
        const QString program = FDir->filePath(QStringLiteral("bin/swaymsg"));
        const QString answer = FDir->filePath(QStringLiteral("config.json"));
        // The answer lies in a file of its own, so its quotes and backslashes reach the reader
        // unchanged by the shell.
        QVERIFY(Write(answer, text));
        // The script answers when its third argument is get_config and otherwise fails with 1. A
        // change to the arguments TLinuxDesktop passes to swaymsg has to be followed here.
        QVERIFY(Write(program, "#!/bin/sh\n[ \"$3\" = get_config ] && exec cat '" +
                                   QFile::encodeName(answer) + "'\nexit 1\n"));
        // Set after writing, as these permissions take the right to write away. The shell needs to
        // read the script, and starting it needs the right to execute.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        if (!QFile::exists(QStringLiteral("/bin/sh")) || !QFile::exists(QStringLiteral("/bin/cat")))
            DORVANE_NEEDS(QStringLiteral("/bin/sh and cat"));
        qputenv("PATH", QFile::encodeName(FDir->filePath(QStringLiteral("bin"))) + ":/bin");
    } else if (file.startsWith(QLatin1String("@etc/"))) {
        // mid(5) cuts off "@etc/", and the rest goes below the folder that init() named in
        // XDG_CONFIG_DIRS.
        QVERIFY(Write(FDir->filePath(QStringLiteral("etc/") + file.mid(5)), text));
    } else {
        QVERIFY(Write(FConfig + u'/' + file, text));
    }
    qputenv("XDG_CURRENT_DESKTOP", desktop.toLatin1());
    TLinuxDesktop platform;
    const std::optional<std::string> shown = platform.CurrentWallpaper();
    QCOMPARE(shown ? QFile::decodeName(QByteArray::fromStdString(*shown))
                   : QStringLiteral("<none>"),
             path);
    QCOMPARE(PlacementName(platform.CurrentPlacement()), qPrintable(placement));
}

// The three GNOME keys of each row and the dark picture they should give. A dark picture is
// expected just where its address is set and differs from the light one.
void TestDesktopFiles::gnomeDarkPicture_data()
{
    QTest::addColumn<QString>("options");      // picture-options
    QTest::addColumn<QString>("light");        // picture-uri
    QTest::addColumn<QString>("dark");         // picture-uri-dark
    QTest::addColumn<QString>("expectedDark"); // "<none>": the light picture serves both
    QTest::addColumn<QString>("placement");

    // GNOME 43's own default: the same scene drawn by day and by night, zoomed.
    QTest::newRow("default scenes by day and night")
        << "zoom"
        << "file:///usr/share/backgrounds/gnome/adwaita-l.jpg"
        << "file:///usr/share/backgrounds/gnome/adwaita-d.jpg"
        << "/usr/share/backgrounds/gnome/adwaita-d.jpg"
        << "fill";
    QTest::newRow("one picture for both styles") << "scaled"
                                                 << "file:///home/ann/a.png"
                                                 << "file:///home/ann/a.png"
                                                 << "<none>"
                                                 << "fit";
    QTest::newRow("no dark picture") << "centered"
                                     << "file:///home/ann/a.png"
                                     << ""
                                     << "<none>"
                                     << "centre";
    // The address is decoded on the way to a path: "n%20ight.png" becomes "n ight.png".
    QTest::newRow("dark path encoded") << "wallpaper"
                                       << "file:///home/ann/a.png"
                                       << "file:///home/ann/n%20ight.png"
                                       << "/home/ann/n ight.png"
                                       << "tile";
}

// Works in two halves on the same settings: first the row's values are written and read through
// TLinuxDesktop, then TLinuxDesktop sets two pictures and the keys are read back. It needs GNOME's
// schema to be installed, as the memory backend replaces the stored values but not the schemas.
void TestDesktopFiles::gnomeDarkPicture()
{
    QFETCH(QString, options);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    QFETCH(QString, expectedDark);
    QFETCH(QString, placement);

    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // The schema is looked up first because GLib ends the whole process when settings are made for
    // one that is not installed. The default source can itself be null, and TRUE includes the
    // sources behind it.
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE)
               : nullptr;
    if (!schema) DORVANE_NEEDS(QStringLiteral("the schema org.gnome.desktop.background"));
    // Asked before the key is used, for writing a key the schema lacks is a fatal error in GLib.
    const bool hasDark = g_settings_schema_has_key(schema, "picture-uri-dark");
    // The null backend means the default one, chosen in init(), and the null path means the
    // schema's own. The settings object keeps its own reference to the schema, so ours can be
    // given back at once.
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    if (!hasDark) {
        // Released here because the release at the end is not reached if the next line leaves the
        // test.
        g_object_unref(settings);
        DORVANE_NEEDS(QStringLiteral("GNOME 42's picture-uri-dark"));
    }
    // All three keys are written for every row, since the memory backend still holds what the
    // previous row, and the second half of this test, left there.
    g_settings_set_string(settings, "picture-options", options.toUtf8().constData());
    g_settings_set_string(settings, "picture-uri", light.toUtf8().constData());
    g_settings_set_string(settings, "picture-uri-dark", dark.toUtf8().constData());

    // The variable is a list separated by colons, and GNOME has to be recognised although it is
    // not the first entry.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    TLinuxDesktop platform;
    const std::optional<std::string> shownDark = platform.CurrentDarkWallpaper();
    QCOMPARE(shownDark ? QFile::decodeName(QByteArray::fromStdString(*shownDark))
                       : QStringLiteral("<none>"),
             expectedDark);
    QCOMPARE(PlacementName(platform.CurrentPlacement()), qPrintable(placement));

    // Setting both pictures: each style gets its own, stretched (they are screen-sized).
    const QString lightFile = FDir->filePath(QStringLiteral("program/dorvane.bmp"));
    const QString darkFile = FDir->filePath(QStringLiteral("program/dorvane-dark.bmp"));
    // The contents are plain words, not pictures; they serve to tell the two files apart once they
    // have been set.
    QVERIFY(Write(lightFile, "light"));
    QVERIFY(Write(darkFile, "dark"));
    platform.SetDesktopWallpapers(QFile::encodeName(lightFile).toStdString(),
                                  QFile::encodeName(darkFile).toStdString());
    QVERIFY(!platform.WallpaperFailed());
    // GLib hands over a newly allocated string, so it is copied into a QString and freed. The
    // lambda holds the bare settings pointer and must not be called after the release at the end.
    const auto get = [settings](const char* key) {
        gchar* value = g_settings_get_string(settings, key);
        const QString text = QString::fromUtf8(value);
        g_free(value);
        return text;
    };
    const QString lightCopy = PathFromUri(get("picture-uri"));
    const QString darkCopy = PathFromUri(get("picture-uri-dark"));
    QCOMPARE(QFileInfo(lightCopy).fileName(), QStringLiteral("dorvane.bmp"));
    QCOMPARE(QFileInfo(darkCopy).fileName(), QStringLiteral("dorvane-dark.bmp"));
    // Which folder the files end up in is left open; they must share one and keep their names.
    QCOMPARE(QFileInfo(lightCopy).path(), QFileInfo(darkCopy).path());
    QFile copy(darkCopy);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Read through the dark key, so a mix-up of the two pictures would show as "light".
    QCOMPARE(copy.readAll(), QByteArray("dark"));
    // Replaces whatever the row had set before, such as "zoom" in the first one.
    QCOMPARE(get("picture-options"), QStringLiteral("stretched"));
    g_object_unref(settings);
}

void TestDesktopFiles::kdeEachScreensPicture_data()
{
    QTest::addColumn<QByteArray>("applets");
    QTest::addColumn<QByteArray>("shell"); // plasmashellrc
    QTest::addColumn<QStringList>("expected");

    // Screen numbers and their outputs: a desktop with lastScreen=1 belongs to DP-2.
    const QByteArray connectors("[ScreenConnectors]\n0=HDMI-1\n1=DP-2\n");
    // Builds the groups of one desktop: number n, the screen it was last on, its plugin and,
    // unless image is null, the group with its picture. That group is always org.kde.image's, so
    // an image makes sense with that plugin alone.
    const auto desktop = [](int n, int screen, const char* plugin, const char* image) {
        QByteArray text = "[Containments][" + QByteArray::number(n) +
                          "]\nlastScreen=" + QByteArray::number(screen) +
                          "\nwallpaperplugin=" + plugin + "\n";
        if (image)
            text += "[Containments][" + QByteArray::number(n) +
                    "][Wallpaper][org.kde.image][General]\nImage=" + image + "\n";
        return text;
    };
    // The desktops' numbers, 1 and 7, differ from their screens' numbers, 0 and 1; the output's
    // name has to be found through lastScreen.
    QTest::newRow("two screens, two pictures")
        << desktop(1, 0, "org.kde.image", "file:///home/ann/left.png") +
               desktop(7, 1, "org.kde.image", "file:///home/ann/right%20side.png")
        << connectors << QStringList{"HDMI-1 /home/ann/left.png", "DP-2 /home/ann/right side.png"};
    // A panel has no wallpaper plugin; another activity's desktop on the same screen comes
    // later in number.
    QTest::newRow("panel and a second activity")
        << "[Containments][2]\nlastScreen=0\nplugin=org.kde.panel\n" +
               desktop(3, 0, "org.kde.image", "file:///a.png") +
               desktop(9, 0, "org.kde.image", "file:///other-activity.png")
        << connectors << QStringList{"HDMI-1 /a.png"};
    // Screen 0 has a plugin without a picture, and screen 1 has the picture plugin but no Image
    // key. Both are left out of the list rather than returned with an empty path.
    QTest::newRow("colour, slideshow and the default package are no picture of the screen's")
        << desktop(1, 0, "org.kde.color", nullptr) + desktop(2, 1, "org.kde.image", nullptr)
        << connectors << QStringList{};
    // The picture is readable, but without [ScreenConnectors] nothing says which output shows it,
    // so no entry is expected.
    QTest::newRow("screens without their outputs' names")
        << desktop(1, 0, "org.kde.image", "file:///a.png") << QByteArray("[General]\n")
        << QStringList{};
}

void TestDesktopFiles::kdeEachScreensPicture()
{
    QFETCH(QByteArray, applets);
    QFETCH(QByteArray, shell);
    QFETCH(QStringList, expected);
    QVERIFY(Write(FConfig + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"), applets));
    QVERIFY(Write(FConfig + QStringLiteral("/plasmashellrc"), shell));
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QStringList shown;
    // Each entry becomes one text such as "HDMI-1 /a.png", so a single comparison covers the
    // names, the paths, their pairing and their order.
    for (const TMonitorWallpaper& m : TLinuxDesktop().CurrentMonitorWallpapers())
        shown << QString::fromStdString(m.Monitor) + u' ' +
                     QFile::decodeName(QByteArray::fromStdString(m.Path));
    QCOMPARE(shown, expected);
}

// Each monitor's backdrop as XFCE keeps it: the first workspace's, by the monitor's name.
void TestDesktopFiles::xfceEachMonitorsBackdrop()
{
    const QString p = QStringLiteral("/backdrop/screen0/monitor");
    // Out of order on purpose: eDP-1 has workspace1 listed before workspace0, DP-10 has nothing
    // but workspace2, and one property names no monitor and must be left out.
    const QStringList properties{
        p + "eDP-1/workspace1/last-image", p + "HDMI-1/workspace0/last-image",
        p + "eDP-1/workspace0/last-image", QStringLiteral("/backdrop/screen0/last-image"),
        p + "DP-10/workspace2/last-image"};
    // Sorted by name with capitals before small letters, hence eDP-1 last. DP-10 shows that "first
    // workspace" means the lowest one present, not necessarily workspace0.
    QList<std::pair<QString, QString>> expected{{"DP-10", p + "DP-10/workspace2/last-image"},
                                                {"HDMI-1", p + "HDMI-1/workspace0/last-image"},
                                                {"eDP-1", p + "eDP-1/workspace0/last-image"}};
    QCOMPARE(XfceMonitorBackdrops(properties), expected);
}

// Starts without a graphical application object, so the tests also run where there is no display.
// The .moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "test_desktop_files.moc"
