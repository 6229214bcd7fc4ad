#include "LinuxRoutes.h"

#include "LinuxDesktop.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

extern const TDesktopRoute GnomeRoute, CinnamonRoute, MateRoute, KdeRoute, XfceRoute, LxqtRoute,
    LxdeRoute, SwayRoute, FehRoute;

namespace
{

// Tried in this order: a session may name several desktops (Budgie, Pantheon and Unity name
// GNOME too), and a stale variable of another desktop must not win over the named one.
const TDesktopRoute* const Routes[] = {&GnomeRoute, &CinnamonRoute, &MateRoute, &KdeRoute,
                                       &XfceRoute,  &LxqtRoute,     &LxdeRoute, &SwayRoute};

QString FirstLine(const QByteArray& bytes)
{
    const QStringList lines = QString::fromLocal8Bit(bytes).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return QString();
}

} // namespace

TRun Run(const QString& program, const QStringList& args, int timeoutMs)
{
    TRun run;
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        run.Failure = program + QStringLiteral(" not found");
        return run;
    }
    QProcess process;
    process.setProgram(exe);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        run.Failure = program + QStringLiteral(" could not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        run.Failure = program + QStringLiteral(" did not finish in time");
        return run;
    }
    const QByteArray out = process.readAllStandardOutput();
    run.Out = QString::fromLocal8Bit(out);
    if (process.exitStatus() != QProcess::NormalExit) {
        run.Failure = program + QStringLiteral(" crashed");
        return run;
    }
    if (process.exitCode() != 0) {
        QString reason = FirstLine(process.readAllStandardError());
        if (reason.isEmpty()) reason = FirstLine(out);
        run.Failure = program + QStringLiteral(" failed (exit code %1)").arg(process.exitCode()) +
                      (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        return run;
    }
    run.Ok = true;
    return run;
}

TSession::TSession(const QProcessEnvironment& env)
    : Desktops(env.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts)),
      Env(env)
{
}

bool TSession::Names(std::initializer_list<const char*> names) const
{
    for (const QString& token : Desktops)
        for (const char* name : names)
            if (token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TRouteContext::GsettingsSet(const QString& schema, const QString& key, const QString& value)
{
    return Ok(Run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}));
}

std::optional<QString> TRouteContext::GsettingsGetString(const QString& schema,
                                                         const QString& key) const
{
    const TRun run = Run(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    if (!run.Ok) return std::nullopt;
    return ParseGVariantString(run.Out);
}

std::optional<QString> TRouteContext::GsettingsUriPath(const QString& schema,
                                                       const QString& key) const
{
    const std::optional<QString> uri = GsettingsGetString(schema, key);
    if (!uri) return std::nullopt;
    return PathFromUri(*uri);
}

std::optional<QColor> TRouteContext::GsettingsColor(const QString& schema, const QString& key) const
{
    const std::optional<QString> text = GsettingsGetString(schema, key);
    if (!text) return std::nullopt;
    const QColor color = QColor::fromString(*text);
    if (!color.isValid()) return std::nullopt;
    return color;
}

const TDesktopRoute& DetectRoute(const QProcessEnvironment& env)
{
    const TSession session(env);
    for (const TDesktopRoute* route : Routes)
        if (route->Detect(session)) return *route;
    return FehRoute;
}

const TDesktopRoute& FallbackRoute()
{
    return FehRoute;
}

QString DesktopRouteName(const QProcessEnvironment& env)
{
    const TDesktopRoute& route = DetectRoute(env);
    return &route == &FehRoute ? QString() : QString::fromLatin1(route.Name);
}

QString GVariantString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            out += u'\\', out += c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'\'';
}

std::optional<QString> ParseGVariantString(QString text)
{
    text = text.trimmed();
    if (text.size() < 2 || (text[0] != u'\'' && text[0] != u'"') || text.back() != text[0])
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i + 1 > text.size() - 1) return std::nullopt;
        c = text[i];
        const auto hex = [&](int digits) -> std::optional<char32_t> {
            if (i + digits >= text.size() - 1) return std::nullopt;
            bool ok = false;
            const uint v = text.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok) return std::nullopt;
            i += digits;
            return char32_t(v);
        };
        std::optional<char32_t> code;
        switch (c.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'f':
            out += u'\f';
            break;
        case u'v':
            out += u'\v';
            break;
        case u'b':
            out += u'\b';
            break;
        case u'a':
            out += u'\a';
            break;
        case u'u':
        case u'U':
            code = hex(c == u'u' ? 4 : 8);
            if (!code) return std::nullopt;
            out += QString::fromUcs4(&*code, 1);
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString PathFromUri(const QString& uri)
{
    QString rest;
    if (uri.startsWith(QLatin1String("file://")))
        rest = uri.mid(7);
    else
        return uri;
    if (rest.startsWith(QLatin1String("localhost/"))) rest = rest.mid(9);
    if (!rest.startsWith(u'/')) return uri;
    // Letters beyond ASCII may stand as they are (Plasma writes its URIs decoded).
    return QFile::decodeName(QByteArray::fromPercentEncoding(rest.toUtf8()));
}

QString FileUriFromPath(const QString& path)
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QFile::encodeName(path).toPercentEncoding("/"));
}
