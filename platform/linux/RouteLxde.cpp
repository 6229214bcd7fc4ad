// LXDE: its file manager draws the desktop window and takes the picture.

#include "LinuxRoutes.h"

#include <QStandardPaths>

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"LXDE"});
}

bool Set(TRouteContext& context, const QString& path)
{
    return context.Ok(context.Run(QStringLiteral("pcmanfm"),
                                  {QStringLiteral("--set-wallpaper=") + path,
                                   // "screen" stretches one image over all the monitors together.
                                   context.Spanned ? QStringLiteral("--wallpaper-mode=screen")
                                                   : QStringLiteral("--wallpaper-mode=stretch")}));
}

// pcmanfm's desktop settings of LXDE's profile (its first screen), the user's or the system's.
std::optional<TPlacedPicture> Background(TRouteContext&)
{
    for (const char* profile : {"LXDE", "default"}) {
        const QString file = QStandardPaths::locate(
            QStandardPaths::GenericConfigLocation,
            QStringLiteral("pcmanfm/%1/desktop-items-0.conf").arg(QLatin1String(profile)));
        if (file.isEmpty()) continue;
        const QMap<QString, QString> desktop = ReadKeyFile(file).value(QStringLiteral("[*]"));
        const std::optional<TPicturePlacement> placement =
            PlacementNamed(desktop.value(QStringLiteral("wallpaper_mode")));
        // One picture for every workspace, else the first workspace's.
        QString picture = desktop.value(QStringLiteral("wallpaper"));
        if (picture.isEmpty()) picture = desktop.value(QStringLiteral("wallpaper0"));
        return TPlacedPicture{placement ? picture : QString(), placement};
    }
    return std::nullopt;
}

using TSteps = TPlacedSteps<Background>;

} // namespace

extern const TDesktopRoute LxdeRoute{"LXDE",  Detect,           Set, TSteps::Current, nullptr,
                                     nullptr, TSteps::Placement};
