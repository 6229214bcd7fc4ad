#pragma once
// The desktops of Linux, one route each: how the session is recognised, how the desktop is
// handed a picture, which picture it shows now and its background colour. Each route lives in
// its own file (Route*.cpp); the table in LinuxRoutes.cpp lists them in the order they are tried.

#include <QColor>
#include <QHash>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// The outcome of one external program: its output, or one line saying what failed.
struct TRun {
    bool Ok = false;
    QString Out;
    QString Failure;
};

// Runs the program with an argument list, never through a shell, so no text in the arguments
// is interpreted. A failure names the program and the lines of its standard error, else of its
// standard output (some tools write their reason there), joined into one line and bounded.
TRun Run(const QString& program, const QStringList& args, int timeoutMs);

// The session a route recognises: the names of XDG_CURRENT_DESKTOP (a ":"-separated list such
// as "ubuntu:GNOME") and the environment.
struct TSession {
    QStringList Desktops;
    QProcessEnvironment Env;

    explicit TSession(const QProcessEnvironment& env);
    // Whether XDG_CURRENT_DESKTOP names one of these, in any case.
    bool Names(std::initializer_list<const char*> names) const;
    bool Has(const char* variable) const { return !Env.value(QLatin1String(variable)).isEmpty(); }
};

// What a route works with: the time one program may take, and the reason of its last failure.
class TRouteContext
{
public:
    explicit TRouteContext(int timeoutMs) : TimeoutMs(timeoutMs) {}

    TRun Run(const QString& program, const QStringList& args) const
    {
        return ::Run(program, args, TimeoutMs);
    }
    // A query whose answer holds while the context lasts: asked once, however many of the
    // route's steps need it (XFCE's property list, for the picture and for the colour).
    TRun RunOnce(const QString& program, const QStringList& args)
    {
        const QStringList key = QStringList(program) + args;
        if (const auto it = FAnswered.constFind(key); it != FAnswered.constEnd()) return *it;
        return *FAnswered.insert(key, Run(program, args));
    }
    // True for a run that worked; else keeps its failure and gives false.
    bool Ok(const TRun& run) { return run.Ok || Fail(run.Failure); }
    bool Fail(const QString& failure)
    {
        Failure = failure;
        return false;
    }

    const int TimeoutMs;
    QString Failure;

private:
    QHash<QStringList, TRun> FAnswered;
};

struct TDesktopRoute {
    // The desktop's name; the copies handed to this desktop live in a folder of that name.
    const char* Name;
    bool (*Detect)(const TSession& session);
    // Hands the picture to the desktop; false, with the context's Failure set, when the
    // desktop did not take it.
    bool (*Set)(TRouteContext& context, const QString& path);
    // The picture the desktop shows now (a path; empty for none); nullopt when it cannot tell.
    std::optional<QString> (*Current)(TRouteContext& context);
    // The desktop's background colour; nullopt when it keeps none.
    std::optional<QColor> (*Color)(TRouteContext& context);
    // The size of the desktop's main screen in pixels, asked of the desktop itself; nullopt
    // when it cannot tell.
    std::optional<QSize> (*Screen)(TRouteContext& context) = nullptr;
};

// The route of the session's desktop, tried in the table's order; the fallback (feh on the X11
// root window) when no desktop is recognised.
const TDesktopRoute& DetectRoute(const QProcessEnvironment& env);
const TDesktopRoute& FallbackRoute();

// The local path of a file:// URI; other texts as they are.
QString PathFromUri(const QString& uri);

// The X11 display of $DISPLAY, asked directly: the root window's size, and whether a window of
// the type _NET_WM_WINDOW_TYPE_DESKTOP (a desktop's own window, which hides the root) exists.
std::optional<QSize> X11RootSize();
// The work area of the first desktop as the window manager tells it (_NET_WORKAREA).
std::optional<QRect> X11WorkArea();
bool X11DesktopWindowExists();
