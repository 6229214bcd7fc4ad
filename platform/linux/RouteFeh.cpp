// Any other X11 session: feh draws the picture on the root window.

#include "LinuxRoutes.h"

namespace
{

bool Set(TRouteContext& context, const QString& path)
{
    return context.Ok(context.Run(QStringLiteral("feh"), {QStringLiteral("--bg-fill"), path}));
}

} // namespace

extern const TDesktopRoute FehRoute{"feh", nullptr, Set, nullptr, nullptr};
