// sway: swaymsg sets the background of every output.

#include "LinuxRoutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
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

// The picture of one output, or of every output ("*").
bool SetOutput(TRouteContext& context, const QString& output, const QString& path)
{
    const std::optional<QString> quoted = SwayQuoted(path);
    if (!quoted) return context.Fail(QStringLiteral("swaymsg cannot take the path %1").arg(path));
    // An output's name is no shell word to sway: plain double quotes keep it one argument.
    const bool plain = std::none_of(output.begin(), output.end(), [](QChar c) {
        return c == u'"' || c == u'$' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    if (!plain || output.isEmpty())
        return context.Fail(QStringLiteral("swaymsg cannot take the output %1").arg(output));
    return context.Ok(
        context.Run(QStringLiteral("swaymsg"),
                    {QStringLiteral("output"), output == u'*' ? output : u'"' + output + u'"',
                     QStringLiteral("bg"), *quoted, QStringLiteral("fill")}));
}

bool Set(TRouteContext& context, const QString& path)
{
    return SetOutput(context, QStringLiteral("*"), path);
}

// An output sway adds later shows the primary's picture until the next refresh.
bool SetEach(TRouteContext& context, const QString& primary, const QList<TMonitorPicture>& pictures)
{
    if (!SetOutput(context, QStringLiteral("*"), primary)) return false;
    for (const TMonitorPicture& picture : pictures)
        if (!SetOutput(context, picture.Monitor, picture.Path)) return false;
    return true;
}

std::vector<TMonitor> Monitors(TRouteContext& context)
{
    const TRun run =
        context.Run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    return run.Ok ? SwayMonitors(run.Out.toUtf8()) : std::vector<TMonitor>();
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

} // namespace

std::vector<TMonitor> SwayMonitors(const QByteArray& outputs)
{
    std::vector<TMonitor> monitors;
    for (const QJsonValue output : QJsonDocument::fromJson(outputs).array()) {
        if (!output[QLatin1String("active")].toBool()) continue;
        const QJsonObject rect = output[QLatin1String("rect")].toObject();
        // The rectangle is in the layout's logical pixels, turned as the output is; the
        // picture wants its physical ones.
        const double scale = output[QLatin1String("scale")].toDouble(1);
        TMonitor monitor;
        monitor.Name = output[QLatin1String("name")].toString().toStdString();
        monitor.Left = rect[QLatin1String("x")].toInt();
        monitor.Top = rect[QLatin1String("y")].toInt();
        monitor.Width = qRound(rect[QLatin1String("width")].toInt() * scale);
        monitor.Height = qRound(rect[QLatin1String("height")].toInt() * scale);
        monitor.Scale = scale > 0 ? scale : 1;
        if (monitor.Width <= 0 || monitor.Height <= 0) continue;
        monitors.push_back(std::move(monitor));
    }
    // sway has no primary output: the one at the layout's origin stands for it.
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const TMonitor& m) { return m.Left == 0 && m.Top == 0; });
    if (primary == monitors.end()) primary = monitors.begin();
    if (primary != monitors.end()) primary->Primary = true;
    return monitors;
}

namespace
{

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

extern const TDesktopRoute SwayRoute{
    "sway",  Detect,  Set,     TSteps::Current, nullptr, Screen, TSteps::Placement,
    nullptr, SetEach, Monitors};
