#pragma once
// The Windows form of the platform layer, written on the Win32 API alone so that it builds with
// any Windows compiler and without Qt.

#include "Desktop.h"

#include <windows.h>

#include <objbase.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The current user's key "Control Panel\Desktop", opened (and created when missing) with full
// access for the life of one accessor and closed with it. Values are written as REG_SZ; a value
// reads as text when it is REG_SZ or REG_EXPAND_SZ (as stored, not expanded) and as missing when
// it has any other type, a REG_DWORD included.
class TWinRegIniFile final : public TRegIniFile
{
public:
    TWinRegIniFile();
    ~TWinRegIniFile() override;
    TWinRegIniFile(const TWinRegIniFile&) = delete;
    TWinRegIniFile& operator=(const TWinRegIniFile&) = delete;

    // False when the key could neither be opened nor created; reads then give their defaults and
    // writes fail.
    bool IsOpen() const { return FKey != nullptr; }

    std::optional<std::string> ReadRaw(const std::string& name) override;
    bool WriteRaw(const std::string& name, const std::string& value) override;
    // With every "/" turned into "\\".
    bool WritePath(const std::string& name, const std::string& path) override;

private:
    HKEY FKey = nullptr;
};

// The path in the system code page as the wide text the shell takes, terminated.
std::vector<wchar_t> WidePath(const std::string& path);

// A notice of the silent refresh as it fits the room of a balloon notification: the system code
// page's text as wide text, cut short with "..." where it is longer than room characters.
std::wstring NoticeText(const std::string& text, std::size_t room);

// Shows text in a balloon of the taskbar's notification area (a toast on Windows 10 and later)
// and keeps its icon until the balloon is gone, longestShown milliseconds at most; false at once
// where no taskbar takes it.
bool ShowBalloon(const std::string& text, DWORD longestShown);

// Keeps COM initialised on this thread while a shell object is in use. The program's own
// initialisation normally did it already; then this only counts up and down again. A thread
// in the other apartment kind keeps its own, untouched.
class TComScope
{
public:
    TComScope() : FInitialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComScope()
    {
        if (FInitialised) CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool FInitialised;
};

// The system calls behind the wallpaper setter and the notice, replaceable so that tests can
// watch them and make them fail.
struct TWinShellHooks {
    // CoCreateInstance of an in-process server: the object of the class, asked for one interface.
    std::function<HRESULT(REFCLSID clsid, REFIID iid, void** object)> CreateInstance;
    // SystemParametersInfoA.
    std::function<BOOL(UINT action, UINT param, void* data, UINT flags)> SetSystemParameter;
    // MessageBoxA; used by the default Inform.
    std::function<int(HWND owner, const char* text, const char* caption, UINT type)> ShowMessageBox;
};

// The hooks that make the real system calls.
TWinShellHooks DefaultWinShellHooks();

class TWinDesktopPlatform : public TDesktopPlatform
{
public:
    // Inform starts as an information box (caption "Information", OK) until the program sets
    // its own.
    explicit TWinDesktopPlatform(TWinShellHooks hooks = DefaultWinShellHooks());
    TWinDesktopPlatform(const TWinDesktopPlatform&) = delete;
    TWinDesktopPlatform& operator=(const TWinDesktopPlatform&) = delete;

    std::unique_ptr<TRegIniFile> OpenKey() override;
    // Windows keeps the truth in the key's "Wallpaper" value.
    std::optional<std::string> CurrentWallpaper() override { return std::nullopt; }
    // Through the shell's active desktop; when that object or its interface is not available,
    // through SetDesktopWallpaperLegacy.
    void SetDesktopWallpaper(const std::string& path) override;
    // Stores "Wallpaper" and "TileWallpaper" in the key, then has the system show the file and
    // tell running programs; a refusal is reported through Inform as the decimal error number.
    void SetDesktopWallpaperLegacy(const std::string& path, bool tile);
    std::uint32_t DesktopColor() override;
    TScreenSize PrimaryScreenSize() override;

    // Every monitor with its place on the virtual desktop, named by its display device
    // ("\\.\DISPLAY1"); empty with one monitor.
    std::vector<TMonitor> Monitors() override;
    // A picture per monitor where the shell's desktop wallpaper object is there (Windows 8 and
    // later); one spanned image otherwise.
    TMonitorPictures MonitorPictures() override;
    // Each monitor the desktop wallpaper object lists gets the file of the monitor at its place,
    // one the list lacks the primary's; where the object is missing or refuses a file, every
    // monitor shows path through SetDesktopWallpaper.
    void SetMonitorWallpapers(const std::string& path,
                              const std::vector<TMonitorWallpaper>& monitors) override;

private:
    TWinShellHooks FHooks;
};
