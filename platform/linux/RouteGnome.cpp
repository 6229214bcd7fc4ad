// GNOME and the desktops built on it (Budgie, Pantheon, Unity, GNOME Flashback): their
// background settings, in the process through GIO's GSettings; a refresh starts no program here.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.gnome.desktop.background", "picture-uri", true};

bool Detect(const TSession& session)
{
    return session.Names(
        {"GNOME", "ubuntu", "Budgie", "Unity", "Pantheon", "GNOME-Flashback", "GNOME-Classic"});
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

extern const TDesktopRoute GnomeRoute{"GNOME", Detect, Set, Current, Color};
