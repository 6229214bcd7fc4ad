// Several monitors on Windows: the monitors from the window manager, and a picture of each
// monitor's own through the shell's desktop wallpaper object (IDesktopWallpaper).
#include "PlatformWindows.h"

#include <shobjidl.h>

#include <memory>

namespace
{

// {C2CF3110-460E-4FC1-B9D0-8A1C0C9CC4BD}
constexpr GUID kClsidDesktopWallpaper = {
    0xC2CF3110, 0x460E, 0x4FC1, {0xB9, 0xD0, 0x8A, 0x1C, 0x0C, 0x9C, 0xC4, 0xBD}};
// {B92B56A9-8B55-4E14-9A89-0199BBB6F93B}
constexpr GUID kIidDesktopWallpaper = {
    0xB92B56A9, 0x8B55, 0x4E14, {0x9A, 0x89, 0x01, 0x99, 0xBB, 0xB6, 0xF9, 0x3B}};

struct TWallpaperRelease {
    void operator()(IDesktopWallpaper* object) const { object->Release(); }
};
using TWallpaperObject = std::unique_ptr<IDesktopWallpaper, TWallpaperRelease>;

struct TTaskMemFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// Null when the class or the interface is not available, so callers need only test the pointer.
// COM must be initialised on the thread before the call and stay so until the returned object is
// released.
TWallpaperObject CreateWallpaperObject(const TWinShellHooks& hooks)
{
    IDesktopWallpaper* created = nullptr;
    const HRESULT result = hooks.CreateInstance(kClsidDesktopWallpaper, kIidDesktopWallpaper,
                                                reinterpret_cast<void**>(&created));
    return TWallpaperObject(SUCCEEDED(result) ? created : nullptr);
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFOEXA info = {};
    // The size tells GetMonitorInfoA that this is the extended structure; szDevice is filled only
    // then.
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        // Width and height come from the edges: left 1920 and right 4480 give 2560. Left and top
        // can be negative, for a monitor left of or above the primary.
        reinterpret_cast<std::vector<TMonitor>*>(list)->push_back(
            {info.szDevice, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top),
             1.0, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    // FALSE would end the enumeration, so a monitor whose query fails is just left out.
    return TRUE;
}

} // namespace

std::vector<TMonitor> TWinDesktopPlatform::Monitors()
{
    std::vector<TMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.size() < 2) return {};
    return monitors;
}

TMonitorPictures TWinDesktopPlatform::MonitorPictures()
{
    const TComScope com;
    return CreateWallpaperObject(FHooks) ? TMonitorPictures::PerMonitor : TMonitorPictures::Spanned;
}

void TWinDesktopPlatform::SetMonitorWallpapers(const std::string& path,
                                               const std::vector<TMonitorWallpaper>& monitors)
{
    bool set = false;
    {
        // Declared before the object, so destroyed after it: the Release still runs with COM
        // initialised. The block closes both before the fallback opens a scope of its own.
        const TComScope com;
        const TWallpaperObject wallpaper = CreateWallpaperObject(FHooks);
        UINT count = 0;
        set = wallpaper && SUCCEEDED(wallpaper->GetMonitorDevicePathCount(&count)) && count > 0;
        for (UINT i = 0; set && i < count; ++i) {
            wchar_t* given = nullptr;
            set = SUCCEEDED(wallpaper->GetMonitorDevicePathAt(i, &given)) && given;
            // Takes the string before the check below, so that leaving the loop frees it too.
            const std::unique_ptr<wchar_t, TTaskMemFree> id(given);
            if (!set) break;
            // The shell knows its monitors by device path, the program by place.
            std::string file = path;
            RECT place = {};
            if (SUCCEEDED(wallpaper->GetMonitorRECT(id.get(), &place)))
                for (const TMonitorWallpaper& m : monitors)
                    if (m.Left == place.left && m.Top == place.top) file = m.Path;
            // One refusal ends the loop, and the fallback then replaces the pictures already set
            // on earlier monitors. The temporary wide text lives until the call returns.
            set = SUCCEEDED(wallpaper->SetWallpaper(id.get(), WidePath(file).data()));
        }
    }
    if (!set) SetDesktopWallpaper(path);
}
