// The desktop's scale for a run without a window system connection.

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace
{

// Written as a negated range test so that NaN, for which both comparisons are false, is refused
// too; the limits themselves pass.
std::optional<double> Bounded(double scale)
{
    if (!(scale >= 0.5 && scale <= 4.0)) return std::nullopt;
    return scale;
}

// Text that is no number, the empty value of an unset variable included, gives nullopt, and so
// does a number out of range: "1.5" passes, "0" does not.
std::optional<double> Number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? Bounded(value) : std::nullopt;
}

// The scale of sway's focused output, else of its first active one.
std::optional<double> SwayScale(TRouteContext& context)
{
    const TRun run =
        context.Run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    if (!run.Ok) return std::nullopt;
    std::optional<double> first;
    // An answer that is not a JSON array leaves nothing to loop over, so the result is nullopt.
    for (const QJsonValue output : QJsonDocument::fromJson(run.Out.toUtf8()).array()) {
        // A missing scale reads as 0, which Bounded refuses, so that output is skipped even when
        // focused.
        const std::optional<double> scale = Bounded(output[QLatin1String("scale")].toDouble());
        if (!output[QLatin1String("active")].toBool() || !scale) continue;
        if (output[QLatin1String("focused")].toBool()) return scale;
        if (!first) first = scale;
    }
    return first;
}

// GNOME's whole-number "scaling-factor"; 0 means "chosen by the screen", which says nothing.
std::optional<double> GnomeScale(TRouteContext& context)
{
    const TRun run =
        context.Run(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                     QStringLiteral("scaling-factor")});
    if (!run.Ok) return std::nullopt;
    // "uint32 2"
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\s*(?:uint32\\s+)?(\\d+)\\s*$")).match(run.Out);
    // "uint32 2" gives 2.0; "uint32 0" matches as well, but Number refuses the 0.
    return m.hasMatch() ? Number(m.captured(1)) : std::nullopt;
}

} // namespace

std::optional<double> DesktopScale(const QProcessEnvironment& env, int timeoutMs)
{
    // The environment comes first and spares running a program; an unusable value falls through to
    // the next variable.
    for (const char* variable : {"QT_SCALE_FACTOR", "GDK_SCALE"})
        if (const std::optional<double> scale = Number(env.value(QLatin1String(variable))))
            return scale;
    const TSession session(env);
    TRouteContext context(timeoutMs);
    // Once sway is recognised its answer is final: a failed query gives nullopt without asking
    // gsettings.
    if (session.Names({"sway"}) || session.Has("SWAYSOCK")) return SwayScale(context);
    if (session.Names({"GNOME", "ubuntu", "Unity", "Budgie", "Pantheon"}))
        return GnomeScale(context);
    return std::nullopt;
}
