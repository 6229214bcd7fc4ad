// XFCE: xfconf-query sets every backdrop's last-image (one per monitor and workspace).

#include "LinuxRoutes.h"

namespace
{

const QString Channel = QStringLiteral("xfce4-desktop");

bool Detect(const TSession& session)
{
    return session.Names({"XFCE"});
}

QStringList LastImageProperties(TRouteContext& context)
{
    const TRun run = context.Run(QStringLiteral("xfconf-query"),
                                 {QStringLiteral("-c"), Channel, QStringLiteral("-l")});
    if (!context.Ok(run)) return {};
    QStringList properties;
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts))
        if (line.trimmed().endsWith(QLatin1String("/last-image")))
            properties.append(line.trimmed());
    properties.sort();
    if (properties.isEmpty()) context.Fail(QStringLiteral("xfconf-query lists no backdrop image"));
    return properties;
}

bool Set(TRouteContext& context, const QString& path)
{
    const QStringList properties = LastImageProperties(context);
    if (properties.isEmpty()) return false;
    for (const QString& property : properties) {
        const QString style =
            property.chopped(int(sizeof("last-image") - 1)) + QStringLiteral("image-style");
        // 3 is "stretched": the screen-sized picture shows 1:1.
        if (!context.Ok(
                context.Run(QStringLiteral("xfconf-query"),
                            {QStringLiteral("-c"), Channel, QStringLiteral("-p"), style,
                             QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"),
                             QStringLiteral("-s"), QStringLiteral("3")})) ||
            !context.Ok(context.Run(QStringLiteral("xfconf-query"),
                                    {QStringLiteral("-c"), Channel, QStringLiteral("-p"), property,
                                     QStringLiteral("-s"), path})))
            return false;
    }
    return true;
}

std::optional<QString> Current(TRouteContext& context)
{
    const QStringList properties = LastImageProperties(context);
    if (properties.isEmpty()) return std::nullopt;
    const TRun run =
        context.Run(QStringLiteral("xfconf-query"),
                    {QStringLiteral("-c"), Channel, QStringLiteral("-p"), properties.first()});
    if (!run.Ok) return std::nullopt;
    return run.Out.endsWith(u'\n') ? run.Out.chopped(1) : run.Out;
}

} // namespace

extern const TDesktopRoute XfceRoute{"XFCE", Detect, Set, Current, nullptr};
