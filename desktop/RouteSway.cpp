// sway: swaymsg sets the background of every output.

#include "LinuxRoutes.h"

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"sway"}) || session.Has("SWAYSOCK");
}

// A path that sway's command parser and its word expansion take literally.
bool SwaySafePath(const QString& path)
{
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        const bool ok = u >= 0x80 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || QStringView(u"/._+-@%:~").contains(c);
        if (!ok) return false;
    }
    return true;
}

bool Set(TRouteContext& context, const QString& path)
{
    if (!SwaySafePath(path))
        return context.Fail(QStringLiteral("swaymsg cannot take the path %1").arg(path));
    return context.Ok(context.Run(QStringLiteral("swaymsg"),
                                  {QStringLiteral("output"), QStringLiteral("*"),
                                   QStringLiteral("bg"), path, QStringLiteral("fill")}));
}

} // namespace

extern const TDesktopRoute SwayRoute{"sway", Detect, Set, nullptr, nullptr};
