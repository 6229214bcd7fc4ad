// KDE Plasma: its wallpaper tool, else the shell's scripting interface over D-Bus; the picture
// it shows is read from its applet configuration.

#include "Errors.h"
#include "LinuxDesktop.h"
#include "LinuxRoutes.h"
#include "RegularFile.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringTokenizer>

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"KDE"}) || session.Has("KDE_SESSION_VERSION");
}

bool Set(TRouteContext& context, const QString& path)
{
    const TRun apply = context.Run(QStringLiteral("plasma-apply-wallpaperimage"), {path});
    if (apply.Ok) return true;
    // Older Plasma: the shell's scripting interface. The URI holds no quote or backslash
    // after percent-encoding, so it cannot leave its string literal.
    const QString script =
        QStringLiteral("var uri = '%1';\n"
                       "var all = desktops();\n"
                       "for (var i = 0; i < all.length; i++) {\n"
                       "    var d = all[i];\n"
                       "    d.wallpaperPlugin = 'org.kde.image';\n"
                       "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
                       "    d.writeConfig('Image', uri);\n"
                       "}\n")
            .arg(FileUriFromPath(path));
    const TRun shell = context.Run(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("--type=method_call"),
         QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
         QStringLiteral("string:") + script});
    if (shell.Ok) return true;
    return context.Fail(apply.Failure + QStringLiteral("; ") + shell.Failure);
}

// Each screen's desktop containment gets the picture of the monitor at its place, through the
// shell's scripting interface; a screen not listed gets the primary's.
bool SetEach(TRouteContext& context, const QString& path, const QList<TMonitorPicture>& pictures)
{
    QString places;
    for (const TMonitorPicture& picture : pictures)
        places += QStringLiteral("[%1, %2, '%3'],")
                      .arg(picture.Position.x())
                      .arg(picture.Position.y())
                      .arg(FileUriFromPath(picture.Path));
    // The URIs hold no quote or backslash after percent-encoding.
    const QString script =
        QStringLiteral(
            "var places = [%1];\n"
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    var uri = '%2';\n"
            "    if (d.screen >= 0) {\n"
            "        var g = screenGeometry(d.screen);\n"
            "        for (var p = 0; p < places.length; p++)\n"
            "            if (places[p][0] == g.x && places[p][1] == g.y) uri = places[p][2];\n"
            "    }\n"
            "    d.wallpaperPlugin = 'org.kde.image';\n"
            "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
            "    d.writeConfig('Image', uri);\n"
            "}\n")
            .arg(places, FileUriFromPath(path));
    return context.Ok(context.Run(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("--type=method_call"),
         QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
         QStringLiteral("string:") + script}));
}

// A KDE configuration file: its groups ("[Containments][1][General]") and their keys.
using TKdeConfig = TKeyFile;

TKdeConfig ReadKdeConfig(const QString& path)
{
    return ReadKeyFile(path);
}

QString AppletsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
}

// The first desktop of the applet configuration: its group prefix "[Containments][n]" and its
// wallpaper plugin. Desktops name their plugin; a containment with wallpaper settings but no
// plugin named shows an image.
std::pair<QString, QString> FirstDesktop(const TKdeConfig& config)
{
    static const QRegularExpression containment(
        QStringLiteral("^\\[Containments\\]\\[(\\d+)\\](\\[Wallpaper\\])?"));
    std::optional<int> named, withWallpaper;
    for (auto it = config.cbegin(); it != config.cend(); ++it) {
        const QRegularExpressionMatch m = containment.match(it.key());
        if (!m.hasMatch()) continue;
        const int n = m.captured(1).toInt();
        const bool hasPlugin = m.capturedLength() == it.key().size() &&
                               it->contains(QStringLiteral("wallpaperplugin"));
        std::optional<int>& slot = hasPlugin ? named : withWallpaper;
        if ((hasPlugin || m.capturedLength(2) > 0) && (!slot || n < *slot)) slot = n;
    }
    const std::optional<int> chosen = named ? named : withWallpaper;
    if (!chosen) return {};
    const QString desktop = QStringLiteral("[Containments][%1]").arg(*chosen);
    return {desktop, config.value(desktop).value(QStringLiteral("wallpaperplugin"),
                                                 QStringLiteral("org.kde.image"))};
}

QString WallpaperValue(const TKdeConfig& config, const QString& desktop, const char* plugin,
                       const char* key)
{
    return config
        .value(desktop + QStringLiteral("[Wallpaper][%1][General]").arg(QLatin1String(plugin)))
        .value(QLatin1String(key));
}

// The package Plasma shows when its configuration names none: its look-and-feel's default
// (Debian's is "Next").
std::optional<QString> DefaultPackage()
{
    const QString lookAndFeel =
        ReadKdeConfig(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/kdeglobals"))
            .value(QStringLiteral("[KDE]"))
            .value(QStringLiteral("LookAndFeelPackage"), QStringLiteral("org.kde.breeze.desktop"));
    const QString defaults = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("plasma/look-and-feel/%1/contents/defaults").arg(lookAndFeel));
    QString name = defaults.isEmpty() ? QString()
                                      : ReadKdeConfig(defaults)
                                            .value(QStringLiteral("[Wallpaper]"))
                                            .value(QStringLiteral("Image"));
    if (name.isEmpty() || name.contains(u'/')) name = QStringLiteral("Next");
    const QString folder = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("wallpapers/") + name,
                                                  QStandardPaths::LocateDirectory);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

// The picture of the first desktop: its image (a file or a package), nothing for a plain
// colour, a slideshow's current picture where it names one, else its first; the default
// package where nothing is named.
std::optional<QString> Current(TRouteContext&)
{
    const TKdeConfig config = ReadKdeConfig(AppletsFile());
    const auto [desktop, plugin] = FirstDesktop(config);
    if (plugin == QLatin1String("org.kde.color")) return QString();
    if (plugin == QLatin1String("org.kde.slideshow")) {
        const QString image = WallpaperValue(config, desktop, "org.kde.slideshow", "Image");
        if (!image.isEmpty()) return PathFromUri(image);
        for (const QString& folder :
             WallpaperValue(config, desktop, "org.kde.slideshow", "SlidePaths")
                 .split(u',', Qt::SkipEmptyParts)) {
            const QDir dir(PathFromUri(folder.trimmed()));
            const QStringList files = dir.entryList(QDir::Files, QDir::Name);
            if (!files.isEmpty()) return dir.filePath(files.first());
        }
        return std::nullopt;
    }
    if (!desktop.isEmpty() && plugin != QLatin1String("org.kde.image")) return std::nullopt;
    const QString image = WallpaperValue(config, desktop, "org.kde.image", "Image");
    if (!image.isEmpty()) return PathFromUri(image);
    return DefaultPackage();
}

// How the first desktop lays out its image.
std::optional<TPicturePlacement> Placement(TRouteContext&)
{
    const TKdeConfig config = ReadKdeConfig(AppletsFile());
    const auto [desktop, plugin] = FirstDesktop(config);
    if (!desktop.isEmpty() && plugin != QLatin1String("org.kde.image") &&
        plugin != QLatin1String("org.kde.slideshow"))
        return std::nullopt;
    return PlacementOfKdeFillMode(WallpaperValue(
        config, desktop, plugin.isEmpty() ? "org.kde.image" : qPrintable(plugin), "FillMode"));
}

// "r,g,b" as Plasma writes it, or a colour name such as "#102030".
std::optional<QColor> ParseKdeColor(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() == 3 || parts.size() == 4) {
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || rgb[i] < 0 || rgb[i] > 255) return std::nullopt;
        }
        return QColor(rgb[0], rgb[1], rgb[2]);
    }
    const QColor color = QColor::fromString(text.trimmed());
    if (!color.isValid()) return std::nullopt;
    return color;
}

// The plain colour the user chose (kept by Plasma after an image replaced it), else the
// colour around an image.
std::optional<QColor> Color(TRouteContext&)
{
    const TKdeConfig config = ReadKdeConfig(AppletsFile());
    const QString desktop = FirstDesktop(config).first;
    for (const char* plugin : {"org.kde.color", "org.kde.image"})
        if (const std::optional<QColor> color =
                ParseKdeColor(WallpaperValue(config, desktop, plugin, "Color")))
            return color;
    return std::nullopt;
}

// Each screen's picture, by its output's name.
QList<TMonitorPicture> CurrentEach(TRouteContext&)
{
    return KdeScreenPictures(
        ReadKdeConfig(AppletsFile()),
        ReadKdeConfig(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/plasmashellrc")));
}

} // namespace

extern const TDesktopRoute KdeRoute{"KDE",     Detect,  Set,     Current, Color,      nullptr,
                                    Placement, nullptr, SetEach, nullptr, CurrentEach};
