#pragma once
// The Linux form of the platform layer: the settings key as an INI file and the desktop
// environments' own wallpaper routes.

#include "Desktop.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

// The key as $XDG_CONFIG_HOME/dorvane/dorvane.ini (default ~/.config/dorvane/dorvane.ini):
// Qt's INI format, values in [General], every value a string. Every access reads the file
// afresh; each write replaces it through a temporary file, so a failed save leaves the
// previous file whole.
class TIniKey : public TRegIniFile
{
public:
    struct TText; // the lines as the next read or write finds them, and the file as read
    // The file as the last key sharing this read or wrote it, parsed: a key that finds the file
    // byte for byte the same takes that parse instead of making its own, and any other
    // writer's change is still seen, since every key reads the file afresh.
    struct TLastParse {
        QString FileName;
        std::shared_ptr<TText> Text;
    };
    explicit TIniKey(const QString& fileName, std::shared_ptr<TLastParse> last = nullptr);
    ~TIniKey() override;

    std::optional<std::string> ReadRaw(const std::string& name) override;
    bool WriteRaw(const std::string& name, const std::string& value) override;
    // Between the two, writes are kept in memory and reach the file together in one atomic
    // replacement; an update that is never ended writes nothing.
    bool BeginUpdate() override;
    bool EndUpdate() override;
    std::string FailureText() const override { return FFailure; }

    static QString DefaultFileName();

private:
    // Reads and parses the file once for this key's reads or its update; false when the file
    // cannot be read.
    bool Load();
    QByteArray Serialised() const;
    bool Store(const QByteArray& data, const QByteArray& old);
    void KeepParse(); // FText is the file now
    void OwnText();   // FText for this key alone, before it changes

    QString FFileName;
    std::shared_ptr<TLastParse> FLast;
    std::shared_ptr<TText> FText;
    bool FUpdating = false;
    std::string FFailure;
};

// The name of the desktop whose route serves the session (such as "GNOME" or "KDE"), decided
// by XDG_CURRENT_DESKTOP, KDE_SESSION_VERSION and SWAYSOCK; empty when none is recognised.
QString DesktopRouteName(const QProcessEnvironment& env);

// "file://" and the path's bytes percent-encoded except unreserved characters and "/".
QString FileUriFromPath(const QString& path);

// Serialises the refreshes of one account (a log-on refresh and a timer, two sessions): an
// exclusive flock on $XDG_RUNTIME_DIR/dorvane.lock, or on a file in the program's data folder
// when the session has no runtime folder of the user's own (owned by the user, mode 0700: in
// anyone else's a neighbour's lock file could stop every refresh). Held until destroyed; the system
// drops it when the process ends in any way.
class TRefreshLock
{
public:
    // Waits at most timeoutMs for a refresh holding the lock to end.
    explicit TRefreshLock(int timeoutMs);
    ~TRefreshLock();
    TRefreshLock(const TRefreshLock&) = delete;
    TRefreshLock& operator=(const TRefreshLock&) = delete;

    bool Locked() const { return FFd >= 0; }
    // Why the lock was not taken.
    const QString& Failure() const { return FFailure; }

    static QString FileName();

private:
    int FFd = -1;
    QString FFailure;
};

// The folder of the program's copies: $XDG_DATA_HOME/dorvane.
QString CopiesFolder();

// The last layout of several monitors a display or the desktop listed:
// $XDG_DATA_HOME/dorvane/monitors.json, there only while there were several.
QString RememberedMonitorsFile();

// How long one program a desktop's route runs may take, unless told otherwise.
constexpr int DefaultProcessTimeoutMs = 20000;

// The scale the desktop is set to, asked without a window system: Qt's and GTK's scale
// variables, sway's focused output, the GNOME family's "scaling-factor"; a scale outside 0.5..4
// counts as none. nullopt where none of them tells.
std::optional<double> DesktopScale(const QProcessEnvironment& env, int timeoutMs);

class TLinuxDesktop : public TDesktopPlatform
{
public:
    std::unique_ptr<TRegIniFile> OpenKey() override;
    std::optional<std::string> CurrentWallpaper() override;
    // Copies the file to a fresh folder under $XDG_DATA_HOME/dorvane/<desktop> (desktops cache
    // pictures by path), keeping the name "dorvane.bmp", and hands that copy to the desktop's
    // own route; an unknown X11 desktop gets feh unless a desktop window would hide it. Older
    // copies of the same desktop go once it took the new one; another desktop's copies, and
    // every copy after a failure, stay. One refresh at a time.
    void SetDesktopWallpaper(const std::string& path) override;
    // Both pictures go into the one fresh folder; the dark one keeps its own name.
    void SetDesktopWallpapers(const std::string& path, const std::string& darkPath) override;
    // Each monitor's picture, and the primary's for the route's own use, go into one fresh
    // folder; the desktop's route hands each to its monitor.
    void SetMonitorWallpapers(const std::string& path,
                              const std::vector<TMonitorWallpaper>& monitors) override;
    void SetSpannedWallpaper(const std::string& path) override;
    // The spanned image and its dark twin go into one fresh folder.
    void SetSpannedWallpapers(const std::string& path, const std::string& darkPath) override;
    // Qt's screens, their sizes in physical pixels. On a display, several are remembered
    // (RememberedMonitorsFile) for a later refresh that has none.
    std::vector<TMonitor> Monitors() override;
    // The desktop's own answer (sway's outputs), else the X server's RandR monitors (at the
    // desktop's scale), remembered as Monitors' are; where none can be asked, the monitors
    // last remembered.
    std::vector<TMonitor> DesktopMonitors() override;
    // Each monitor's picture where the session's route reads one per monitor (KDE, XFCE).
    std::vector<TMonitorWallpaper> CurrentMonitorWallpapers() override;
    // Per monitor where the session's route hands pictures to monitors one by one.
    TMonitorPictures MonitorPictures() override;
    std::optional<TPicturePlacement> CurrentPlacement() override;
    std::optional<std::string> CurrentDarkWallpaper() override;
    // The desktop's background colour where it has one (the GNOME family, Cinnamon, MATE),
    // else black. Read once: asking the desktop costs a process start.
    std::uint32_t DesktopColor() override;
    TScreenSize PrimaryScreenSize() override;
    // The desktop's own answer (sway's focused output), else the X11 root window's size.
    std::optional<TScreenSize> DesktopScreenSize() override;
    // Qt's available geometry of the primary screen; on Wayland, where Qt cannot tell it, the
    // work area the desktop gives its X11 programs (_NET_WORKAREA) when their screen is the same.
    std::optional<TScreenRect> WorkArea() override;
    // Qt's ratio for a real display (or a scale Qt was told); else DesktopScale's.
    std::optional<double> ScreenScale() override;
    bool BeginRefresh(std::string& failure) override;
    void EndRefresh() override;

    // How long one external program may take.
    int ProcessTimeoutMs = DefaultProcessTimeoutMs;
    // How long a refresh waits for another one to end.
    int LockTimeoutMs = 60000;

private:
    // The part of SetDesktopWallpaper done under the refresh lock: the copy and the route. The
    // reason it failed, else nullopt.
    // The monitors' pictures, where given, go to the route's SetEach; spanned tells Set that
    // the picture covers the whole virtual desktop.
    struct THandOver {
        QString Source;
        QString DarkSource;
        std::optional<std::vector<TMonitorWallpaper>> Monitors;
        bool Spanned = false;
    };
    std::optional<QString> HandOver(const THandOver& what);
    // SetDesktopWallpapers' steps for every kind of hand-over.
    void Hand(const THandOver& what);

    std::optional<std::uint32_t> FDesktopColor;
    // A refresh reads the settings, writes its bookkeeping and then its values: one parse of
    // the file serves them all while no one else changes it.
    std::shared_ptr<TIniKey::TLastParse> FLastParse = std::make_shared<TIniKey::TLastParse>();
    std::unique_ptr<TRefreshLock> FLock; // while BeginRefresh holds it
    int FHolds = 0;
};
