// Cinnamon: its own schema in GSettings, a file URI, read and written in the process.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.cinnamon.desktop.background", "picture-uri", true};

bool Detect(const TSession& session)
{
    return session.Names({"X-Cinnamon", "Cinnamon"});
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

extern const TDesktopRoute CinnamonRoute{"Cinnamon", Detect, Set, Current, Color};
