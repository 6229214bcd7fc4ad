// sway: swaymsg sets the background of every output.

#include "LinuxRoutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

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

// The current mode of the focused output, else of the first active one.
std::optional<QSize> Screen(TRouteContext& context)
{
    const TRun run =
        context.Run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    if (!run.Ok) return std::nullopt;
    std::optional<QSize> first;
    for (const QJsonValue output : QJsonDocument::fromJson(run.Out.toUtf8()).array()) {
        const QJsonObject mode = output[QLatin1String("current_mode")].toObject();
        const QSize size(mode[QLatin1String("width")].toInt(),
                         mode[QLatin1String("height")].toInt());
        if (!output[QLatin1String("active")].toBool() || size.isEmpty()) continue;
        if (output[QLatin1String("focused")].toBool()) return size;
        if (!first) first = size;
    }
    return first;
}

// The picture of the user's running swaybg (sway starts one for its outputs' backgrounds).
std::optional<TPlacedPicture> RunningSwaybg()
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.front() < u'0' || pid.front() > u'9') continue;
        const QFileInfo info(proc.filePath(pid));
        if (info.ownerId() != ::geteuid()) continue;
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> raw = cmdline.read(1 << 16).split('\0');
        if (raw.isEmpty() ||
            QFileInfo(QFile::decodeName(raw.first())).fileName() != QLatin1String("swaybg"))
            continue;
        QStringList arguments;
        for (const QByteArray& argument : raw)
            arguments << QFile::decodeName(argument);
        if (std::optional<TPlacedPicture> picture = SwaybgPicture(arguments)) return picture;
    }
    return std::nullopt;
}

// The background sway shows: its running swaybg's picture, else its configuration's.
std::optional<TPlacedPicture> Background(TRouteContext& context)
{
    if (std::optional<TPlacedPicture> running = RunningSwaybg()) return running;
    const TRun run =
        context.Run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_config")});
    if (!run.Ok) return std::nullopt;
    const QString config =
        QJsonDocument::fromJson(run.Out.toUtf8()).object()[QLatin1String("config")].toString();
    return SwayConfigPicture(config, QDir::homePath());
}

using TSteps = TPlacedSteps<Background>;

} // namespace

extern const TDesktopRoute SwayRoute{"sway", Detect,           Set, TSteps::Current, nullptr,
                                     Screen, TSteps::Placement};
