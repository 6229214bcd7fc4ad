/*
 * Chooses the desktop route for a session, runs external tools with bounded waits, and converts
 * between paths and file URIs. DetectRoute wraps the environment in a TSession and offers it to
 * the routes in table order; the first whose Detect accepts it wins. FehRoute stays out of that
 * table, since it is the answer when none accepts.
 */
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

// The tool's whole reason, its lines joined into one, bounded: a tool may write a heading first
// ("An error occurred ...:") and the cause on the next line.
QString Reason(const QByteArray& bytes)
{
    constexpr qsizetype MaxLength = 600;
    QStringList lines;
    // Cutting to 2400 bytes before decoding keeps a flood of output cheap. A UTF-8 character takes
    // at most four bytes, so that still leaves enough for the 600 characters kept below.
    for (const QString& line : QString::fromLocal8Bit(bytes.left(4 * MaxLength)).split(u'\n'))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty()) lines << trimmed;
    QString reason = lines.join(u' ');
    if (reason.size() > MaxLength) reason = reason.left(MaxLength) + QStringLiteral("...");
    return reason;
}

} // namespace

// Blocks the caller. The timeout applies to the start and again to the finish, so 5000 ms can mean
// about 11 seconds with the wait after a kill. Out is also filled when the tool crashes or returns
// an error code, but not on the earlier failures.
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
    // A tool that reads its input gets end of file at once instead of waiting until the timeout.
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
        QString reason = Reason(process.readAllStandardError());
        if (reason.isEmpty()) reason = Reason(out);
        // The arg call binds to this literal alone, so a "%1" in the tool's own message stays as
        // it is.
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

// Compares whole tokens: "gnome" matches "GNOME", but "GNOME-Classic" does not.
bool TSession::Names(std::initializer_list<const char*> names) const
{
    for (const QString& token : Desktops)
        for (const char* name : names)
            if (token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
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
