// Cinnamon: gsettings, its own schema.

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

namespace
{

const QString Schema = QStringLiteral("org.cinnamon.desktop.background");

bool Detect(const TSession& session)
{
    return session.Names({"X-Cinnamon", "Cinnamon"});
}

// Both values are GVariant text, so the literal carries its own single quotes and the path goes
// through GVariantString. The && stops at the first refusal: when picture-options cannot be
// written, picture-uri keeps its old value.
bool Set(TRouteContext& context, const QString& path)
{
    return context.GsettingsSet(Schema, QStringLiteral("picture-options"),
                                QStringLiteral("'stretched'")) &&
           context.GsettingsSet(Schema, QStringLiteral("picture-uri"),
                                GVariantString(FileUriFromPath(path)));
}

std::optional<QString> Current(TRouteContext& context)
{
    // Reads the key that Set writes, so it too goes through the URI form and comes back as a path.
    return context.GsettingsUriPath(Schema, QStringLiteral("picture-uri"));
}

std::optional<QColor> Color(TRouteContext& context)
{
    return context.GsettingsColor(Schema, QStringLiteral("primary-color"));
}

} // namespace

extern const TDesktopRoute CinnamonRoute{"Cinnamon", Detect, Set, Current, Color};
