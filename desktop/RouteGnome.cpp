// GNOME and the desktops built on it (Budgie, Pantheon, Unity, GNOME Flashback): gsettings.

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

namespace
{

const QString Schema = QStringLiteral("org.gnome.desktop.background");

bool Detect(const TSession& session)
{
    return session.Names(
        {"GNOME", "ubuntu", "Budgie", "Unity", "Pantheon", "GNOME-Flashback", "GNOME-Classic"});
}

bool Set(TRouteContext& context, const QString& path)
{
    // picture-uri-dark exists only from GNOME 42 on.
    const TRun keys =
        context.Run(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), Schema});
    if (!context.Ok(keys)) return false;
    const QString uri = GVariantString(FileUriFromPath(path));
    if (!context.GsettingsSet(Schema, QStringLiteral("picture-options"),
                              QStringLiteral("'stretched'")) ||
        !context.GsettingsSet(Schema, QStringLiteral("picture-uri"), uri))
        return false;
    return !keys.Out.split(u'\n').contains(QLatin1String("picture-uri-dark")) ||
           context.GsettingsSet(Schema, QStringLiteral("picture-uri-dark"), uri);
}

std::optional<QString> Current(TRouteContext& context)
{
    return context.GsettingsUriPath(Schema, QStringLiteral("picture-uri"));
}

std::optional<QColor> Color(TRouteContext& context)
{
    return context.GsettingsColor(Schema, QStringLiteral("primary-color"));
}

} // namespace

extern const TDesktopRoute GnomeRoute{"GNOME", Detect, Set, Current, Color};
