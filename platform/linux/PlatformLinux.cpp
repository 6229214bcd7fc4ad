#include "Errors.h"
#include "LinuxDesktop.h"
#include "LinuxRoutes.h"
#include "OwnFile.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString WallpaperName = QStringLiteral("dorvane.bmp");
const QString CopyPrefix = QStringLiteral("wallpaper-");

// The copy folders of one desktop. A link is never ours: emptying it would empty the folder it
// points at.
QStringList CopyFolders(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name :
         dir.entryList({CopyPrefix + u'*'},
                       QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        paths << dir.filePath(name);
    return paths;
}

// Removes the copies of earlier refreshes, keeping the one the desktop shows now.
void RemoveOlderCopies(const QString& folder, const QString& keep)
{
    for (const QString& path : CopyFolders(folder))
        if (path != keep) QDir(path).removeRecursively();
}

// How far a copy got: a folder without a mark was never handed to the desktop; "given" was
// handed over by a refresh that did not live to see the answer; "accepted" was taken. The mark's
// time orders the copies.
const QString GivenMark = QStringLiteral(".given");
const QString AcceptedMark = QStringLiteral(".accepted");
// Given copies newer than the accepted one that are kept: the desktop may show any of them.
constexpr int UncertainCopiesKept = 2;

// Run under the refresh lock, so no refresh is writing a copy: of each desktop's copies only the
// newest accepted one and the newest few given after it can be named by that desktop; the rest
// (refreshes killed on the way, copies the desktop has since replaced) go. However refreshes
// end, a desktop keeps at most 1 + UncertainCopiesKept copies.
void RemoveStaleCopies(const QString& copiesFolder)
{
    struct TCopy {
        QString Path;
        QDateTime Marked;
        bool Accepted = false;
    };
    const QDir all(copiesFolder);
    for (const QString& desktop :
         all.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (desktop.startsWith(CopyPrefix)) continue; // a copy of the older layout, not a desktop
        QList<TCopy> marked;
        for (const QString& path : CopyFolders(all.filePath(desktop))) {
            const QFileInfo accepted(path + u'/' + AcceptedMark);
            const QFileInfo given(path + u'/' + GivenMark);
            if (accepted.isFile())
                marked.append({path, accepted.lastModified(), true});
            else if (given.isFile())
                marked.append({path, given.lastModified(), false});
            else
                QDir(path).removeRecursively();
        }
        std::sort(marked.begin(), marked.end(), [](const TCopy& a, const TCopy& b) {
            return a.Marked != b.Marked ? a.Marked > b.Marked : a.Path > b.Path;
        });
        int uncertain = 0;
        bool acceptedSeen = false;
        for (const TCopy& copy : marked) {
            const bool keep =
                !acceptedSeen && (copy.Accepted || ++uncertain <= UncertainCopiesKept);
            acceptedSeen = acceptedSeen || copy.Accepted;
            if (!keep) QDir(copy.Path).removeRecursively();
        }
    }
}

bool Mark(const QString& folder, const QString& mark)
{
    QFile file(folder + u'/' + mark);
    return file.open(QIODevice::WriteOnly);
}

const QString CopiesName = QStringLiteral("dorvane");

const TDesktopRoute& SessionRoute()
{
    return DetectRoute(QProcessEnvironment::systemEnvironment());
}

} // namespace

QString CopiesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           CopiesName;
}

namespace
{

// The session's runtime folder where it is the user's alone, as the XDG rules ask of it.
bool OwnRuntimeFolder(const QString& folder)
{
    struct stat st {
    };
    return QDir::isAbsolutePath(folder) &&
           ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

} // namespace

QString TRefreshLock::FileName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return (OwnRuntimeFolder(runtime) ? runtime : CopiesFolder()) + QStringLiteral("/dorvane.lock");
}

TRefreshLock::TRefreshLock(int timeoutMs)
{
    const QString name = FileName();
    try {
        // A folder that cannot be made says why, not the "No such file" of the open after it.
        MakeOwnFolder(QFileInfo(name).path());
    } catch (const EFolderError& e) {
        FFailure = e.Text();
        return;
    }
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        FFailure = QStringLiteral("cannot open the lock file %1: %2")
                       .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            FFailure = QStringLiteral("cannot lock %1: %2")
                           .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return;
        }
        if (deadline.hasExpired()) {
            FFailure = QStringLiteral("another refresh still holds %1 after %2 s")
                           .arg(name)
                           .arg(timeoutMs / 1000.0);
            ::close(fd);
            return;
        }
        QThread::msleep(50);
    }
    FFd = fd;
}

TRefreshLock::~TRefreshLock()
{
    if (FFd >= 0) ::close(FFd); // closing drops the lock
}

std::unique_ptr<TRegIniFile> TLinuxDesktop::OpenKey()
{
    return std::make_unique<TIniKey>(TIniKey::DefaultFileName(), FLastParse);
}

std::optional<std::string> TLinuxDesktop::CurrentWallpaper()
{
    const TDesktopRoute& route = SessionRoute();
    if (!route.Current) return std::nullopt;
    TRouteContext context(ProcessTimeoutMs);
    const std::optional<QString> path = route.Current(context);
    if (!path) return std::nullopt;
    return QFile::encodeName(*path).toStdString();
}

std::optional<TPicturePlacement> TLinuxDesktop::CurrentPlacement()
{
    const TDesktopRoute& route = SessionRoute();
    if (!route.Placement) return std::nullopt;
    TRouteContext context(ProcessTimeoutMs);
    return route.Placement(context);
}

std::optional<std::string> TLinuxDesktop::CurrentDarkWallpaper()
{
    const TDesktopRoute& route = SessionRoute();
    if (!route.CurrentDark) return std::nullopt;
    TRouteContext context(ProcessTimeoutMs);
    const std::optional<QString> path = route.CurrentDark(context);
    if (!path) return std::nullopt;
    return QFile::encodeName(*path).toStdString();
}

void TLinuxDesktop::SetDesktopWallpaper(const std::string& path)
{
    SetDesktopWallpapers(path, {});
}

void TLinuxDesktop::SetDesktopWallpapers(const std::string& path, const std::string& darkPath)
{
    Hand({QFile::decodeName(QByteArray::fromStdString(path)),
          QFile::decodeName(QByteArray::fromStdString(darkPath)), std::nullopt, false});
}

void TLinuxDesktop::SetMonitorWallpapers(const std::string& path,
                                         const std::vector<TMonitorWallpaper>& monitors)
{
    Hand({QFile::decodeName(QByteArray::fromStdString(path)), QString(), monitors, false});
}

void TLinuxDesktop::SetSpannedWallpaper(const std::string& path)
{
    SetSpannedWallpapers(path, {});
}

void TLinuxDesktop::SetSpannedWallpapers(const std::string& path, const std::string& darkPath)
{
    Hand({QFile::decodeName(QByteArray::fromStdString(path)),
          QFile::decodeName(QByteArray::fromStdString(darkPath)), std::nullopt, true});
}

void TLinuxDesktop::Hand(const THandOver& what)
{
    FWallpaperFailed = false;
    // The notice waits for the user's OK: it comes after the lock is let go, so that no other
    // refresh waits for that click.
    const std::optional<QString> failure = [&]() -> std::optional<QString> {
        const TRefreshHold hold(*this);
        if (!hold.Held()) return QString::fromStdString(hold.Failure());
        return HandOver(what);
    }();
    if (!failure) return;
    // The notice is one line, whatever line breaks the paths or a program's output hold.
    QString text = QStringLiteral("The wallpaper was not set: ") + *failure;
    NotifyFailure(text.replace(u'\r', u' ').replace(u'\n', u' ').toLocal8Bit().toStdString());
}

bool TLinuxDesktop::BeginRefresh(std::string& failure)
{
    // A refresh that holds it already (from reading the settings to writing them back) hands
    // the picture over under the same lock: a second flock of this process would wait on it.
    if (FHolds > 0) {
        ++FHolds;
        return true;
    }
    auto lock = std::make_unique<TRefreshLock>(LockTimeoutMs);
    if (!lock->Locked()) {
        failure = lock->Failure().toStdString();
        return false;
    }
    FLock = std::move(lock);
    FHolds = 1;
    return true;
}

void TLinuxDesktop::EndRefresh()
{
    if (FHolds > 0 && --FHolds == 0) FLock.reset();
}

std::optional<QString> TLinuxDesktop::HandOver(const THandOver& what)
{
    const QString& source = what.Source;
    const QString& darkSource = what.DarkSource;
    RemoveStaleCopies(CopiesFolder());

    const TDesktopRoute& route = SessionRoute();
    const bool known = &route != &FallbackRoute();
    // feh draws on the root window, which a desktop's own window hides: it would seem to work.
    if (!known && X11DesktopWindowExists()) {
        const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        return QStringLiteral("the desktop (XDG_CURRENT_DESKTOP \"%1\") draws its own "
                              "window over the root window and is not one Dorvane knows; "
                              "set %2 as its wallpaper by hand")
            .arg(desktop, source);
    }

    // A fresh folder for each refresh: desktops keep showing a cached picture for a path they
    // already know. The file keeps its name, by which the next start knows it as ours.
    const QString folder = CopiesFolder() + u'/' + QString::fromLatin1(route.Name);
    QDir().mkpath(folder);
    QTemporaryDir fresh(folder + u'/' + CopyPrefix + QStringLiteral("XXXXXX"));
    if (!fresh.isValid())
        return QStringLiteral("cannot create a folder in %1: %2").arg(folder, fresh.errorString());
    const QString copy = fresh.filePath(WallpaperName);
    // A hard link costs nothing; the next refresh replaces the program's file by a new one, so
    // the picture the desktop holds never changes under it. Other file systems get a copy.
    const auto place = [](const QString& from, const QString& to) -> std::optional<QString> {
        QFile sourceFile(from);
        const bool linked =
            ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        if (!linked && !sourceFile.copy(to))
            return QStringLiteral("cannot copy %1 to %2: %3")
                .arg(from, to, sourceFile.errorString());
        return std::nullopt;
    };
    if (std::optional<QString> failure = place(source, copy)) return failure;
    const QString darkCopy =
        darkSource.isEmpty() ? QString() : fresh.filePath(QFileInfo(darkSource).fileName());
    if (!darkCopy.isEmpty() && darkCopy != copy)
        if (std::optional<QString> failure = place(darkSource, darkCopy)) return failure;
    QList<TMonitorPicture> monitorCopies;
    for (const TMonitorWallpaper& monitor :
         what.Monitors.value_or(std::vector<TMonitorWallpaper>())) {
        const QString from = QFile::decodeName(QByteArray::fromStdString(monitor.Path));
        const QString to = fresh.filePath(QFileInfo(from).fileName());
        if (to != copy)
            if (std::optional<QString> failure = place(from, to)) return failure;
        monitorCopies.append(
            {QString::fromStdString(monitor.Monitor), QPoint(monitor.Left, monitor.Top), to});
    }

    if (!Mark(fresh.path(), GivenMark))
        return QStringLiteral("cannot write in %1").arg(fresh.path());

    // A desktop that was recognised but did not take the picture (not yet started, a refused
    // value) is not handed to feh: feh's root window would stay hidden under it. The next
    // refresh sets it; until then every copy it names stays.
    TRouteContext context(ProcessTimeoutMs);
    if (darkCopy != copy) context.DarkPicture = darkCopy;
    context.Spanned = what.Spanned;
    const bool taken = what.Monitors && route.SetEach ? route.SetEach(context, copy, monitorCopies)
                                                      : route.Set(context, copy);
    if (!taken) {
        if (known) return context.Failure;
        // Most often a refresh that came before the session told its desktop (a timer at
        // log-on): the empty variable says so.
        const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        return QStringLiteral("no known desktop found (%1); ")
                   .arg(desktop.isEmpty()
                            ? QStringLiteral("XDG_CURRENT_DESKTOP is empty")
                            : QStringLiteral("XDG_CURRENT_DESKTOP \"%1\"").arg(desktop)) +
               context.Failure;
    }
    fresh.setAutoRemove(false);
    QFile::rename(fresh.filePath(GivenMark), fresh.filePath(AcceptedMark));
    RemoveOlderCopies(folder, fresh.path());
    // Earlier versions kept their copies in the common folder; once a desktop shows a copy of
    // its own, the one it showed before is no longer named.
    RemoveOlderCopies(CopiesFolder(), {});
    return std::nullopt;
}

std::uint32_t TLinuxDesktop::DesktopColor()
{
    if (FDesktopColor) return *FDesktopColor;
    const TDesktopRoute& route = SessionRoute();
    std::optional<QColor> c;
    if (route.Color) {
        TRouteContext context(ProcessTimeoutMs);
        c = route.Color(context);
    }
    const std::uint32_t color = c ? std::uint32_t(c->red()) | (std::uint32_t(c->green()) << 8) |
                                        (std::uint32_t(c->blue()) << 16)
                                  : 0;
    FDesktopColor = color;
    return color;
}

QString RememberedMonitorsFile()
{
    return CopiesFolder() + QStringLiteral("/monitors.json");
}

void RememberMonitors(const std::vector<TMonitor>& monitors)
{
    const QString file = RememberedMonitorsFile();
    // One monitor needs no layout kept: a refresh that cannot ask composes one screen anyway.
    if (monitors.size() < 2) {
        if (QFileInfo(file).isFile()) QFile::remove(file);
        return;
    }
    QJsonArray list;
    for (const TMonitor& m : monitors)
        list.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(m.Name)},
                                {QStringLiteral("left"), m.Left},
                                {QStringLiteral("top"), m.Top},
                                {QStringLiteral("width"), m.Width},
                                {QStringLiteral("height"), m.Height},
                                {QStringLiteral("scale"), m.Scale},
                                {QStringLiteral("primary"), m.Primary}});
    const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Indented);
    // Written only when the layout changed: most refreshes find it as it was.
    try {
        if (ReadRegularFile(file, TextFileLimit) == text) return;
    } catch (const EFOpenError&) {
    }
    try {
        MakeOwnFolder(QFileInfo(file).path());
        WriteOwnFile(
            file, [&text](QIODevice& out) { return out.write(text) == text.size(); }, false);
    } catch (const EDorvaneError&) {
        // Kept where it can be: a refresh that cannot ask falls back to one screen without it.
    }
}

std::vector<TMonitor> RememberedMonitors()
{
    QByteArray text;
    try {
        text = ReadRegularFile(RememberedMonitorsFile(), 1 << 20);
    } catch (const EFOpenError&) {
        return {};
    }
    std::vector<TMonitor> monitors;
    for (const QJsonValue entry : QJsonDocument::fromJson(text).array()) {
        TMonitor m;
        m.Name = entry[QLatin1String("name")].toString().toStdString();
        m.Left = entry[QLatin1String("left")].toInt();
        m.Top = entry[QLatin1String("top")].toInt();
        // Within the sizes a picture may have at all: a damaged file sets no giant.
        m.Width = entry[QLatin1String("width")].toInt();
        m.Height = entry[QLatin1String("height")].toInt();
        m.Scale = std::clamp(entry[QLatin1String("scale")].toDouble(1), 0.5, 4.0);
        m.Primary = entry[QLatin1String("primary")].toBool();
        if (m.Width <= 0 || m.Height <= 0 || m.Width > 32768 || m.Height > 32768) return {};
        monitors.push_back(std::move(m));
    }
    return monitors.size() < 2 ? std::vector<TMonitor>() : monitors;
}

std::vector<TMonitor> TLinuxDesktop::Monitors()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<TMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Qt keeps a screen's top-left corner in the window system's own coordinates and its
        // size in device-independent pixels.
        const qreal ratio = screen->devicePixelRatio();
        TMonitor monitor;
        monitor.Name = screen->name().toStdString();
        monitor.Left = screen->geometry().left();
        monitor.Top = screen->geometry().top();
        monitor.Width = qRound(screen->size().width() * ratio);
        monitor.Height = qRound(screen->size().height() * ratio);
        monitor.Scale = ratio;
        monitor.Primary = screen == primary;
        monitors.push_back(std::move(monitor));
    }
    // A display's screens are the layout a later refresh without one keeps.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        RememberMonitors(monitors);
    return monitors;
}

std::vector<TMonitor> TLinuxDesktop::DesktopMonitors()
{
    std::vector<TMonitor> monitors;
    if (const TDesktopRoute& route = SessionRoute(); route.Monitors) {
        TRouteContext context(ProcessTimeoutMs);
        monitors = route.Monitors(context);
    }
    if (monitors.empty()) {
        monitors = X11Monitors();
        // The X server tells no scale: the one the desktop is set to holds for every monitor.
        if (monitors.size() > 1)
            if (const std::optional<double> scale =
                    DesktopScale(QProcessEnvironment::systemEnvironment(), ProcessTimeoutMs))
                for (TMonitor& m : monitors)
                    m.Scale = *scale;
    }
    // Nothing to ask (no display, no sway): the layout last listed.
    if (monitors.empty()) return RememberedMonitors();
    RememberMonitors(monitors);
    return monitors;
}

std::vector<TMonitorWallpaper> TLinuxDesktop::CurrentMonitorWallpapers()
{
    const TDesktopRoute& route = SessionRoute();
    if (!route.CurrentEach) return {};
    TRouteContext context(ProcessTimeoutMs);
    std::vector<TMonitorWallpaper> shown;
    for (const TMonitorPicture& picture : route.CurrentEach(context))
        shown.push_back({picture.Monitor.toStdString(), picture.Position.x(), picture.Position.y(),
                         QFile::encodeName(picture.Path).toStdString()});
    return shown;
}

TMonitorPictures TLinuxDesktop::MonitorPictures()
{
    return SessionRoute().SetEach ? TMonitorPictures::PerMonitor : TMonitorPictures::Spanned;
}

TScreenSize TLinuxDesktop::PrimaryScreenSize()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) return {};
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio)};
}

std::optional<TScreenRect> TLinuxDesktop::WorkArea()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) return std::nullopt;
    const qreal ratio = screen->devicePixelRatio();
    const QRect whole(QPoint(0, 0), screen->size() * ratio);
    QRect free = screen->availableGeometry().translated(-screen->geometry().topLeft());
    free = QRect(qRound(free.left() * ratio), qRound(free.top() * ratio),
                 qRound(free.width() * ratio), qRound(free.height() * ratio));
    if (free == whole && QGuiApplication::platformName() == QLatin1String("wayland"))
        if (const std::optional<QRect> x11 = X11WorkArea(); x11 && X11RootSize() == whole.size())
            free = *x11;
    free &= whole;
    if (free.isEmpty() || free == whole) return std::nullopt;
    return TScreenRect{free.left(), free.top(), free.width(), free.height()};
}

std::optional<double> TLinuxDesktop::ScreenScale()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const QString platform = QGuiApplication::platformName();
    const bool display =
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (screen && (display || screen->devicePixelRatio() != 1.0)) return screen->devicePixelRatio();
    return DesktopScale(QProcessEnvironment::systemEnvironment(), ProcessTimeoutMs);
}

std::optional<TScreenSize> TLinuxDesktop::DesktopScreenSize()
{
    std::optional<QSize> size;
    if (const TDesktopRoute& route = SessionRoute(); route.Screen) {
        TRouteContext context(ProcessTimeoutMs);
        size = route.Screen(context);
    }
    if (!size) size = X11RootSize();
    if (!size || size->isEmpty()) return std::nullopt;
    return TScreenSize{size->width(), size->height()};
}

bool FolderIsUsersAlone(const std::string& folder)
{
    struct stat st {
    };
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::unique_ptr<TDesktopPlatform> CreateDesktopPlatform()
{
    return std::make_unique<TLinuxDesktop>();
}
