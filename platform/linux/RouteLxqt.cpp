// LXQt: its file manager draws the desktop window and takes the picture.

#include "LinuxRoutes.h"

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

} // namespace

extern const TDesktopRoute LxqtRoute{"LXQt", Detect, Set, nullptr, nullptr};
