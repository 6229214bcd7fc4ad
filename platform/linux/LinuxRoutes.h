#pragma once
// The desktops of Linux, one route each: how the session is recognised, how the desktop is
// handed a picture, which picture it shows now and its background colour. Each route lives in
// its own file (Route*.cpp); the table in LinuxRoutes.cpp lists them in the order they are tried.

#include "Desktop.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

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
    // The picture for the desktop's dark style where it differs from the one Set is handed;
    // empty for the same picture in both styles.
    QString DarkPicture;
    // Set is handed one image of the whole virtual desktop, which the desktop spans over its
    // monitors.
    bool Spanned = false;

private:
    QHash<QStringList, TRun> FAnswered;
};

// A monitor's picture as a route hands it over.
struct TMonitorPicture {
    QString Monitor;
    QPoint Position; // the monitor's top-left corner in the virtual desktop
    QString Path;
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
    // How the desktop lays out its picture now; nullopt when it cannot tell.
    std::optional<TPicturePlacement> (*Placement)(TRouteContext& context) = nullptr;
    // The picture of the desktop's dark style where it differs from its light one.
    std::optional<QString> (*CurrentDark)(TRouteContext& context) = nullptr;
    // Where the desktop takes one picture per monitor: hands each its own (the primary's
    // picture first for any monitor not listed); null where it takes one spanned image, which
    // Set is then handed with the context's Spanned set.
    bool (*SetEach)(TRouteContext& context, const QString& primary,
                    const QList<TMonitorPicture>& pictures) = nullptr;
    // The monitors as the desktop itself tells them; null where it cannot.
    std::vector<TMonitor> (*Monitors)(TRouteContext& context) = nullptr;
    // The picture each monitor shows now, by the monitor's name, where the desktop keeps one
    // per monitor; null where it keeps one for all.
    QList<TMonitorPicture> (*CurrentEach)(TRouteContext& context) = nullptr;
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

// The X server's monitors by their output names ("eDP-1", "HDMI-1"), the primary one first;
// empty without an X11 display.
QStringList X11MonitorNames();
// The same monitors with their places and sizes.
std::vector<TMonitor> X11Monitors();
// The active outputs of sway's get_outputs answer, in physical pixels; the primary one is the
// output at the origin of the layout, else the first.
std::vector<TMonitor> SwayMonitors(const QByteArray& outputs);

// A key file (GKeyFile's or KDE's format): its groups as written ("[Desktop]") and their keys,
// values unescaped; empty when it cannot be read.
using TKeyFile = QMap<QString, QMap<QString, QString>>;
TKeyFile ReadKeyFile(const QString& path);

// A desktop's placement by its name (GNOME's picture-options, sway's and the pcmanfm modes),
// by XFCE's image-style and by Plasma's FillMode (empty: Plasma's default); nullopt for no
// picture or a name unknown here.
std::optional<TPicturePlacement> PlacementNamed(const QString& name);
std::optional<TPicturePlacement> PlacementOfXfceStyle(int style);
std::optional<TPicturePlacement> PlacementOfKdeFillMode(const QString& mode);

// Of XFCE's backdrop last-image properties, the one of the first of the live monitors that has
// one (its first workspace); the first in sort order when none has.
QString XfceBackdrop(const QStringList& lastImages, const QStringList& monitors);
// Of the same properties, each monitor's name with its first workspace's last-image.
QList<std::pair<QString, QString>> XfceMonitorBackdrops(const QStringList& lastImages);

// A picture and how the desktop lays it out.
struct TPlacedPicture {
    QString Path;
    std::optional<TPicturePlacement> Placement;
};
// A route's steps for a desktop whose one setting gives both its picture and its layout.
template <std::optional<TPlacedPicture> (*Background)(TRouteContext&)> struct TPlacedSteps {
    static std::optional<QString> Current(TRouteContext& context)
    {
        const std::optional<TPlacedPicture> background = Background(context);
        return background ? std::optional(background->Path) : std::nullopt;
    }
    static std::optional<TPicturePlacement> Placement(TRouteContext& context)
    {
        const std::optional<TPlacedPicture> background = Background(context);
        return background ? background->Placement : std::nullopt;
    }
};

// Of Plasma's applet configuration and plasmashellrc, the picture of each screen's desktop by
// the screen's output name (plasmashellrc's ScreenConnectors); a desktop showing no picture of
// a file of its own (a colour, the default package, a slideshow) is left out.
QList<TMonitorPicture> KdeScreenPictures(const TKeyFile& applets, const TKeyFile& shell);

// The picture of a running swaybg by its arguments (the program's name first), of its first
// output.
std::optional<TPlacedPicture> SwaybgPicture(const QStringList& arguments);
// The picture sway's configuration text gives every output ("output * bg"), else the first
// output named there.
std::optional<TPlacedPicture> SwayConfigPicture(const QString& config, const QString& home);
