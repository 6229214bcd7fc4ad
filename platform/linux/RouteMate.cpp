// MATE: its own schema in GSettings, a plain path rather than a URI, read and written in the
// process.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.mate.background", "picture-filename", false};

bool Detect(const TSession& session)
{
    return session.Names({"MATE"});
}

bool Set(TRouteContext& context, const QString& path)
{
    return GSettingsSetWallpaper(context, Background, path);
}

std::optional<QString> Current(TRouteContext&)
{
    return GSettingsCurrentWallpaper(Background);
}

std::optional<QColor> Color(TRouteContext&)
{
    return GSettingsDesktopColor(Background);
}

} // namespace

extern const TDesktopRoute MateRoute{"MATE", Detect, Set, Current, Color};
