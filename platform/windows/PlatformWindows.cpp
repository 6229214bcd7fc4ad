#include "PlatformWindows.h"

// The active-desktop declarations in <shlobj.h> need <wininet.h> first.
#include <wininet.h>

#include <objbase.h>
#include <shlobj.h>

#include <vector>

namespace
{

// {75048700-EF1F-11D0-9888-006097DEACF9}
constexpr GUID kClsidActiveDesktop = {
    0x75048700, 0xEF1F, 0x11D0, {0x98, 0x88, 0x00, 0x60, 0x97, 0xDE, 0xAC, 0xF9}};
// {F490EB00-1240-11D1-9888-006097DEACF9}
constexpr GUID kIidActiveDesktop = {
    0xF490EB00, 0x1240, 0x11D1, {0x98, 0x88, 0x00, 0x60, 0x97, 0xDE, 0xAC, 0xF9}};

// AD_APPLY_ALL (save, generate, refresh) with AD_APPLY_FORCE: the shell applies the wallpaper
// even when it believes nothing changed, as after the program rewrote the same file.
constexpr DWORD kApplyAllForced =
    AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH | AD_APPLY_FORCE;

struct TComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

} // namespace

TWinShellHooks DefaultWinShellHooks()
{
    TWinShellHooks hooks;
    hooks.CreateInstance = [](REFCLSID clsid, REFIID iid, void** object) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    };
    hooks.SetSystemParameter = [](UINT action, UINT param, void* data, UINT flags) {
        return SystemParametersInfoA(action, param, data, flags);
    };
    hooks.ShowMessageBox = [](HWND owner, const char* text, const char* caption, UINT type) {
        return MessageBoxA(owner, text, caption, type);
    };
    return hooks;
}

TWinDesktopPlatform::TWinDesktopPlatform(TWinShellHooks hooks) : FHooks(std::move(hooks))
{
    Inform = [this](const std::string& text) {
        FHooks.ShowMessageBox(nullptr, text.c_str(), "Information", MB_OK | MB_ICONINFORMATION);
    };
}

std::unique_ptr<TRegIniFile> TWinDesktopPlatform::OpenKey()
{
    return std::make_unique<TWinRegIniFile>();
}

std::vector<wchar_t> WidePath(const std::string& path)
{
    // Every character takes at most one wide character, so length + 1 leaves room for the
    // terminator.
    std::vector<wchar_t> widePath(path.size() + 1, L'\0');
    if (!path.empty())
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), widePath.data(),
                            static_cast<int>(widePath.size()));
    return widePath;
}

void TWinDesktopPlatform::SetDesktopWallpaper(const std::string& path)
{
    std::vector<wchar_t> widePath = WidePath(path);
    const TComScope com;
    IActiveDesktop* created = nullptr;
    const HRESULT result = FHooks.CreateInstance(kClsidActiveDesktop, kIidActiveDesktop,
                                                 reinterpret_cast<void**>(&created));
    if (FAILED(result) || !created) {
        SetDesktopWallpaperLegacy(path, false);
        return;
    }
    const std::unique_ptr<IActiveDesktop, TComRelease> desktop(created);
    // The shell's answers are not examined: a refusal here has no better way out.
    desktop->SetWallpaper(widePath.data(), 0);
    desktop->ApplyChanges(kApplyAllForced);
}

void TWinDesktopPlatform::SetDesktopWallpaperLegacy(const std::string& path, bool tile)
{
    {
        const std::unique_ptr<TRegIniFile> key = OpenKey();
        key->WriteString("Wallpaper", path);
        key->WriteString("TileWallpaper", tile ? "1" : "0");
    }
    // Tells running programs of the change but leaves the user profile to the key's values.
    std::string data = path;
    if (!FHooks.SetSystemParameter(SPI_SETDESKWALLPAPER, 0, data.data(), SPIF_SENDCHANGE)) {
        const DWORD error = GetLastError();
        Notify(std::to_string(error));
    }
}

std::uint32_t TWinDesktopPlatform::DesktopColor()
{
    return GetSysColor(COLOR_BACKGROUND);
}

TScreenSize TWinDesktopPlatform::PrimaryScreenSize()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Windows has no file-size signal, and a file name never opens a pipe that waits.
void PrepareProcess() {}

// A folder's rights are its access list, which the caller's writability test already asks; the
// links that programs write through are made only by administrators.
bool FolderIsUsersAlone(const std::string&)
{
    return true;
}

std::unique_ptr<TDesktopPlatform> CreateDesktopPlatform()
{
    return std::make_unique<TWinDesktopPlatform>();
}
