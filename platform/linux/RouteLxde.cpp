// LXDE: its file manager draws the desktop window and takes the picture.

#include "LinuxRoutes.h"

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"LXDE"});
}

bool Set(TRouteContext& context, const QString& path)
{
    return context.Ok(
        context.Run(QStringLiteral("pcmanfm"), {QStringLiteral("--set-wallpaper=") + path,
                                                QStringLiteral("--wallpaper-mode=stretch")}));
}

} // namespace

extern const TDesktopRoute LxdeRoute{"LXDE", Detect, Set, nullptr, nullptr};
