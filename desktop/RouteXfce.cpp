// XFCE: xfconf-query sets every backdrop's last-image (one per monitor and workspace).

#include "LinuxRoutes.h"

namespace
{

const QString Channel = QStringLiteral("xfce4-desktop");

bool Detect(const TSession& session)
{
    return session.Names({"XFCE"});
}

// Finds the backdrops by listing the channel and keeping the names that end in "/last-image". An
// empty list means failure, whether the query failed or nothing matched, and callers need test
// only for that.
QStringList LastImageProperties(TRouteContext& context)
{
    const TRun run = context.RunOnce(QStringLiteral("xfconf-query"),
                                     {QStringLiteral("-c"), Channel, QStringLiteral("-l")});
    if (!context.Ok(run)) return {};
    QStringList properties;
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts))
        if (line.trimmed().endsWith(QLatin1String("/last-image")))
            properties.append(line.trimmed());
    // Sorting gives first() a meaning that does not hang on the order of the listing: Current and
    // Color both look at the same backdrop. The order is by text, so "workspace10" comes before
    // "workspace2".
    properties.sort();
    // The query itself worked here, so the context has no reason yet and gets one of its own.
    if (properties.isEmpty()) context.Fail(QStringLiteral("xfconf-query lists no backdrop image"));
    return properties;
}

bool Set(TRouteContext& context, const QString& path)
{
    const QStringList properties = LastImageProperties(context);
    if (properties.isEmpty()) return false;
    // Each backdrop gets its style before its picture, and the first failure ends the loop;
    // backdrops already done keep their new settings. The style may not exist yet, hence -n with a
    // type to create it, while last-image was just listed and so exists.
    for (const QString& property : properties) {
        // sizeof counts the closing zero too, so 11 - 1 = 10 characters are cut:
        // ".../workspace0/last-image" becomes ".../workspace0/image-style". The slash stays.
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
    // Only the one newline that ends the output is removed. Trimming would also eat spaces that
    // belong to the file name.
    return run.Out.endsWith(u'\n') ? run.Out.chopped(1) : run.Out;
}

// The first backdrop's colour: rgba1, four numbers from 0 to 1 that xfconf-query prints one a
// line after a heading.
std::optional<QColor> Color(TRouteContext& context)
{
    const QStringList properties = LastImageProperties(context);
    if (properties.isEmpty()) return std::nullopt;
    // The colour sits beside the picture under the same backdrop, so the name is formed as in Set.
    const QString property =
        properties.first().chopped(int(sizeof("last-image") - 1)) + QStringLiteral("rgba1");
    const TRun run = context.Run(QStringLiteral("xfconf-query"),
                                 {QStringLiteral("-c"), Channel, QStringLiteral("-p"), property});
    if (!run.Ok) return std::nullopt;
    QList<double> values;
    // Lines that are not numbers, such as the heading, fail the conversion and are skipped.
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = line.trimmed().toDouble(&ok);
        if (ok) values << v;
    }
    // Fewer or more than four numbers means the output was not the expected colour, and none is
    // reported.
    if (values.size() != 4) return std::nullopt;
    // Written as a negation so that a NaN, for which both comparisons are false, is refused as
    // well.
    for (const double v : values)
        if (!(v >= 0 && v <= 1)) return std::nullopt;
    // The fourth number, the alpha, is checked with the others but not passed on, so the colour is
    // opaque.
    return QColor::fromRgbF(float(values[0]), float(values[1]), float(values[2]));
}

} // namespace

extern const TDesktopRoute XfceRoute{"XFCE", Detect, Set, Current, Color};
