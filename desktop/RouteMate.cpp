// MATE: gsettings, a plain path rather than a URI.

#include "LinuxRoutes.h"

namespace
{

const QString Schema = QStringLiteral("org.mate.background");

bool Detect(const TSession& session)
{
    return session.Names({"MATE"});
}

// GVariantString gets the path itself, with no step through FileUriFromPath. The options are
// written first, and if that fails the file name is left alone.
bool Set(TRouteContext& context, const QString& path)
{
    return context.GsettingsSet(Schema, QStringLiteral("picture-options"),
                                QStringLiteral("'stretched'")) &&
           context.GsettingsSet(Schema, QStringLiteral("picture-filename"), GVariantString(path));
}

std::optional<QString> Current(TRouteContext& context)
{
    // Read as a plain string to match Set: decoding it as a URI would change a file name that
    // really contains "%20".
    return context.GsettingsGetString(Schema, QStringLiteral("picture-filename"));
}

std::optional<QColor> Color(TRouteContext& context)
{
    return context.GsettingsColor(Schema, QStringLiteral("primary-color"));
}

} // namespace

extern const TDesktopRoute MateRoute{"MATE", Detect, Set, Current, Color};
