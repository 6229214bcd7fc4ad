// LXQt: its file manager draws the desktop window and takes the picture.

#include "LinuxRoutes.h"

#include <QStandardPaths>

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"LXQt"});
}

bool Set(TRouteContext& context, const QString& path)
{
    return context.Ok(
        context.Run(QStringLiteral("pcmanfm-qt"), {QStringLiteral("--set-wallpaper"), path,
                                                   QStringLiteral("--wallpaper-mode=stretch")}));
}

// pcmanfm-qt stretches its one picture over each screen and spans none: every screen shows the
// primary monitor's picture.
bool SetEach(TRouteContext& context, const QString& primary, const QList<TMonitorPicture>&)
{
    return Set(context, primary);
}

// pcmanfm-qt's desktop settings of LXQt's profile, the user's or the system's.
std::optional<TPlacedPicture> Background(TRouteContext&)
{
    for (const char* profile : {"lxqt", "default"}) {
        const QString file = QStandardPaths::locate(
            QStandardPaths::GenericConfigLocation,
            QStringLiteral("pcmanfm-qt/%1/settings.conf").arg(QLatin1String(profile)));
        if (file.isEmpty()) continue;
        const QMap<QString, QString> desktop = ReadKeyFile(file).value(QStringLiteral("[Desktop]"));
        // Qt's settings files quote a text that holds a comma or a semicolon.
        const auto text = [&desktop](const char* key) {
            const QString value = desktop.value(QLatin1String(key)).trimmed();
            return value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')
                       ? value.mid(1, value.size() - 2)
                       : value;
        };
        const std::optional<TPicturePlacement> placement = PlacementNamed(text("WallpaperMode"));
        // A plain colour shows no picture.
        return TPlacedPicture{placement ? text("Wallpaper") : QString(), placement};
    }
    return std::nullopt;
}

using TSteps = TPlacedSteps<Background>;

} // namespace

extern const TDesktopRoute LxqtRoute{
    "LXQt", Detect, Set, TSteps::Current, nullptr, nullptr, TSteps::Placement, nullptr, SetEach};
