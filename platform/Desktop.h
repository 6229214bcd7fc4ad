#pragma once
// The platform layer: the settings key, the desktop wallpaper, the desktop colour and the screen.
// Plain C++ so that the Windows form builds without Qt.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Accessor of the key "Control Panel\Desktop": the current user's registry key on Windows, an
// INI file elsewhere. Opened afresh for one operation (a read of all settings, one save) and
// released at its end. Texts are 8-bit in the system's locale encoding.
class TRegIniFile
{
public:
    virtual ~TRegIniFile() = default;

    // The stored text; nullopt when the value is missing or stored with another type.
    virtual std::optional<std::string> ReadRaw(const std::string& name) = 0;
    // Stores the text as a string value. Returns false when the store refused it.
    virtual bool WriteRaw(const std::string& name, const std::string& value) = 0;

    // Groups the writes up to EndUpdate into one change of the store: all of them or, when
    // EndUpdate fails, none. Stores whose single writes are already final keep these no-ops.
    virtual bool BeginUpdate() { return true; }
    virtual bool EndUpdate() { return true; }
    // Why the last read or write of the store failed, as the user should read it: the file, the
    // step and the system's reason. Empty when the store cannot tell.
    virtual std::string FailureText() const { return {}; }

    // Conversions shared by every platform.
    // Missing gives the default; present gives its text, also when empty.
    std::string ReadString(const std::string& name, const std::string& def);
    // Missing, or text that is not a whole 32-bit number (the empty text too), gives the default.
    int ReadInteger(const std::string& name, int def);
    // Read as an integer with the default 1 or 0; any non-zero number is true.
    bool ReadBool(const std::string& name, bool def);

    bool WriteString(const std::string& name, const std::string& value)
    {
        return WriteRaw(name, value);
    }
    // Stores a file's path as the system writes its paths itself (Windows' backslashes, where a
    // file dialog gives slashes), so the values of one key never mix two spellings.
    virtual bool WritePath(const std::string& name, const std::string& path)
    {
        return WriteRaw(name, path);
    }
    bool WriteInteger(const std::string& name, int value);
    bool WriteBool(const std::string& name, bool value)
    {
        return WriteRaw(name, value ? "1" : "0");
    }
};

// Strict whole-number conversion: optional sign, decimal digits, fits 32 bits; nothing else.
std::optional<int> StrToIntStrict(const std::string& text);

// How a desktop lays its picture out on the screen.
enum class TPicturePlacement { Centre, Tile, Stretch, Fill, Fit };

struct TScreenSize {
    int Width = 0;
    int Height = 0;
};

struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// One monitor of the virtual desktop: its position there (the desktop's own coordinates, of
// which the primary monitor's top-left corner is mostly 0, 0; others may lie left of or above
// it), its size in physical pixels and its scale.
struct TMonitor {
    std::string Name; // the output's name ("HDMI-1"); empty where the system gives none
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    double Scale = 1;
    bool Primary = false;
};

// How a desktop with several monitors takes its pictures: one of each monitor's size, handed
// to each monitor, or one image of the whole virtual desktop spanned over all of them.
enum class TMonitorPictures { PerMonitor, Spanned };

// One monitor's picture as the platform is handed it.
struct TMonitorWallpaper {
    std::string Monitor; // TMonitor::Name
    int Left = 0;        // TMonitor::Left and Top: where a desktop knows its screens by place
    int Top = 0;
    std::string Path;
};

class TDesktopPlatform
{
public:
    virtual ~TDesktopPlatform() = default;

    // Opens the settings key for one operation.
    virtual std::unique_ptr<TRegIniFile> OpenKey() = 0;

    // The picture the desktop shows now, where the platform can tell it apart from the key's
    // "Wallpaper" value; nullopt when it cannot (then "Wallpaper" of the key counts).
    virtual std::optional<std::string> CurrentWallpaper() = 0;

    // How the desktop lays out its picture now; nullopt where it cannot tell or shows none.
    virtual std::optional<TPicturePlacement> CurrentPlacement() { return std::nullopt; }

    // The picture of the desktop's dark style where it keeps one apart from the light one;
    // nullopt where it has none or cannot tell.
    virtual std::optional<std::string> CurrentDarkWallpaper() { return std::nullopt; }

    // Makes the file the desktop wallpaper. No error reaches the caller: a failure ends here,
    // at most with one line through Inform.
    virtual void SetDesktopWallpaper(const std::string& path) = 0;
    // The same with a picture of its own for the desktop's dark style; where the desktop has
    // none, the light picture alone.
    virtual void SetDesktopWallpapers(const std::string& path, const std::string& darkPath)
    {
        (void)darkPath;
        SetDesktopWallpaper(path);
    }

    // The desktop's background colour, 0x00BBGGRR.
    virtual std::uint32_t DesktopColor() = 0;

    // The primary display in physical pixels.
    virtual TScreenSize PrimaryScreenSize() = 0;

    // The main screen's size as the desktop itself tells it, for a run that has no window
    // system connection; nullopt where it cannot tell.
    virtual std::optional<TScreenSize> DesktopScreenSize() { return std::nullopt; }

    // Every monitor, the primary one marked, from the window system; empty where it cannot tell,
    // which counts as the one screen of PrimaryScreenSize.
    virtual std::vector<TMonitor> Monitors() { return {}; }
    // The same asked of the desktop itself, for a run without a window system connection.
    virtual std::vector<TMonitor> DesktopMonitors() { return {}; }
    // How the desktop takes the pictures of several monitors.
    virtual TMonitorPictures MonitorPictures() { return TMonitorPictures::Spanned; }
    // The picture each monitor shows now where the desktop keeps one per monitor, by the
    // monitor's name (Left and Top unused); empty where it keeps one for all or cannot tell.
    virtual std::vector<TMonitorWallpaper> CurrentMonitorWallpapers() { return {}; }
    // Makes each file the wallpaper of its monitor (TMonitorPictures::PerMonitor); path is the
    // picture of the primary monitor, which the desktop shows where it has no picture of a
    // monitor's own. Where the platform cannot set them one by one, path alone.
    virtual void SetMonitorWallpapers(const std::string& path,
                                      const std::vector<TMonitorWallpaper>& monitors)
    {
        (void)monitors;
        SetDesktopWallpaper(path);
    }

    // Makes the image of the whole virtual desktop (TMonitorPictures::Spanned) the wallpaper,
    // spanned over the monitors.
    virtual void SetSpannedWallpaper(const std::string& path) { SetDesktopWallpaper(path); }
    // The same with an image of its own for the desktop's dark style; where the desktop has
    // none, the light image alone.
    virtual void SetSpannedWallpapers(const std::string& path, const std::string& darkPath)
    {
        (void)darkPath;
        SetSpannedWallpaper(path);
    }

    // The part of the primary display that panels and bars leave free (the work area), in
    // physical pixels from the display's top-left corner; nullopt where it is the whole display
    // or cannot be told.
    virtual std::optional<TScreenRect> WorkArea() { return std::nullopt; }
    // The primary display's scale (device pixel ratio): 2 on a screen at 200 %. Without a window
    // system connection, the scale the desktop itself is set to; nullopt where neither tells.
    virtual std::optional<double> ScreenScale() { return std::nullopt; }

    // Shows a notice (caption "Information", one OK button); the program sets it to a message
    // box, or to standard error when there is no display; a silent run also writes it to
    // standard error, and shows no box where the platform notifies without waiting on anyone
    // (NotifyWithoutWaiting).
    std::function<void(const std::string& text)> Inform;

    // Whether the last SetDesktopWallpaper left the desktop as it was; its notice said why. A
    // silent refresh then ends with a failure.
    virtual bool WallpaperFailed() { return FWallpaperFailed; }

    // Takes the lock that lets one refresh of the account run at a time, or counts one more
    // hold of it where this object holds it already (SetDesktopWallpaper takes it too); false
    // with the reason when it could not be had. Each successful call is ended by EndRefresh.
    // Platforms whose desktop takes one change at a time need no lock.
    virtual bool BeginRefresh(std::string& failure)
    {
        (void)failure;
        return true;
    }
    virtual void EndRefresh() {}

protected:
    void Notify(const std::string& text)
    {
        if (Inform) Inform(text);
    }
    void NotifyFailure(const std::string& text)
    {
        FWallpaperFailed = true;
        Notify(text);
    }

    bool FWallpaperFailed = false;
};

// Holds the refresh lock of a platform while it lives (TDesktopPlatform::BeginRefresh).
class TRefreshHold
{
public:
    explicit TRefreshHold(TDesktopPlatform& platform)
        : FPlatform(platform), FHeld(platform.BeginRefresh(FFailure))
    {
    }
    ~TRefreshHold()
    {
        if (FHeld) FPlatform.EndRefresh();
    }
    TRefreshHold(const TRefreshHold&) = delete;
    TRefreshHold& operator=(const TRefreshHold&) = delete;
    bool Held() const { return FHeld; }
    const std::string& Failure() const { return FFailure; }

private:
    TDesktopPlatform& FPlatform;
    std::string FFailure;
    bool FHeld;
};

// The platform layer of the machine the program was built for.
std::unique_ptr<TDesktopPlatform> CreateDesktopPlatform();

// The process's own set-up, first thing in the program: a write past the file-size limit fails
// with an error instead of ending the process.
void PrepareProcess();

// Whether the folder (a path in the system's 8-bit encoding) belongs to the user or the system's
// administrator and no one else may add, remove or replace an entry in it: only such a folder
// holds a file the program writes for the user, where no neighbour can plant a name.
bool FolderIsUsersAlone(const std::string& folder);

// Whether a display can show windows now; decided before any window system is opened.
bool DisplayAvailable();

// The Qt platforms (QT_QPA_PLATFORM) for a run that shows no window, tried in turn; empty where
// the platform's own choice always works.
std::string WindowlessPlatforms();

// Passes a notice of a run that shows no window (the silent refresh) to the desktop without
// waiting on anyone: on Linux a desktop notification where a notification service is on the
// session bus, sent without waiting for its answer (true also where there is none: standard
// error tells it); on Windows a balloon of the taskbar, which stays some seconds at most, and
// false where no taskbar runs, so that the notice comes as a box instead.
bool NotifyWithoutWaiting(const std::string& text);
