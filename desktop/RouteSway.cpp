// sway: swaymsg sets the background of every output.

#include "LinuxRoutes.h"

namespace
{

bool Detect(const TSession& session)
{
    return session.Names({"sway"}) || session.Has("SWAYSOCK");
}

// The path as one word of sway's command text. sway strips the double quotes, replaces its
// variables ($name, also inside quotes), then expands the text as a shell word would (command
// substitution included): single quotes keep that expansion from touching the path. What would
// end the double-quoted word, name a variable or break the line is refused.
std::optional<QString> SwayQuoted(const QString& path)
{
    QString out = QStringLiteral("\"'");
    for (const QChar c : path) {
        if (c == u'"' || c == u'$' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        out += c == u'\'' ? QStringLiteral("'\\''") : QString(c);
    }
    return out + QStringLiteral("'\"");
}

bool Set(TRouteContext& context, const QString& path)
{
    const std::optional<QString> quoted = SwayQuoted(path);
    if (!quoted) return context.Fail(QStringLiteral("swaymsg cannot take the path %1").arg(path));
    return context.Ok(context.Run(QStringLiteral("swaymsg"),
                                  {QStringLiteral("output"), QStringLiteral("*"),
                                   QStringLiteral("bg"), *quoted, QStringLiteral("fill")}));
}

} // namespace

extern const TDesktopRoute SwayRoute{"sway", Detect, Set, nullptr, nullptr};
