// The wallpaper setter, the desktop colour and the screen size on Windows, under Wine.

#include "ScratchUser.h"
#include "WineTest.h"

#include "PlatformWindows.h"

// The active-desktop declarations in <shlobj.h> need <wininet.h> first.
#include <wininet.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::string kPath = "C:\\Dorvane\\dorvane.bmp";
const std::string kCreate =
    "create {75048700-EF1F-11D0-9888-006097DEACF9} {F490EB00-1240-11D1-9888-006097DEACF9}";

// What the setter did, in order.
using TLog = std::vector<std::string>;

GUID GuidFromText(const wchar_t* text)
{
    GUID guid = {};
    IIDFromString(text, &guid);
    return guid;
}

const GUID kIidActiveDesktop = GuidFromText(L"{F490EB00-1240-11D1-9888-006097DEACF9}");

std::string GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return std::string(text, text + wcslen(text));
}

// The real accessor, logging its writes and its release.
class TLoggedKey final : public TRegIniFile
{
public:
    TLoggedKey(std::unique_ptr<TRegIniFile> key, TLog& log) : FKey(std::move(key)), FLog(log)
    {
        FLog.push_back("open key");
    }
    ~TLoggedKey() override { FLog.push_back("close key"); }

    std::optional<std::string> ReadRaw(const std::string& name) override
    {
        FLog.push_back("read " + name);
        return FKey->ReadRaw(name);
    }
    bool WriteRaw(const std::string& name, const std::string& value) override
    {
        FLog.push_back("write " + name + "=" + value);
        return FKey->WriteRaw(name, value);
    }

private:
    std::unique_ptr<TRegIniFile> FKey;
    TLog& FLog;
};

class TLoggedPlatform final : public TWinDesktopPlatform
{
public:
    TLoggedPlatform(TWinShellHooks hooks, TLog& log)
        : TWinDesktopPlatform(std::move(hooks)), FLog(log)
    {
    }
    std::unique_ptr<TRegIniFile> OpenKey() override
    {
        return std::make_unique<TLoggedKey>(TWinDesktopPlatform::OpenKey(), FLog);
    }

private:
    TLog& FLog;
};

// How the system answers the setter.
struct TAnswers {
    std::function<HRESULT(REFCLSID, REFIID, void**)> Create = [](REFCLSID, REFIID, void**) {
        return REGDB_E_CLASSNOTREG;
    };
    BOOL SystemParameters = TRUE;
    DWORD Error = 0;
};

// Hooks that log every call and answer as told; the message box is never shown.
TWinShellHooks LoggingHooks(TLog& log, const TAnswers& answers)
{
    TWinShellHooks hooks = DefaultWinShellHooks();
    hooks.CreateInstance = [&log, create = answers.Create](REFCLSID clsid, REFIID iid,
                                                           void** object) {
        log.push_back("create " + GuidText(clsid) + " " + GuidText(iid));
        return create(clsid, iid, object);
    };
    hooks.SetSystemParameter = [&log, answers](UINT action, UINT param, void* data, UINT flags) {
        log.push_back("system parameters " + std::to_string(action) + " " + std::to_string(param) +
                      " " + static_cast<const char*>(data) + " " + std::to_string(flags));
        SetLastError(answers.Error);
        return answers.SystemParameters;
    };
    hooks.ShowMessageBox = [&log](HWND owner, const char* text, const char* caption, UINT type) {
        log.push_back(std::string("box ") + (owner ? "owned" : "unowned") + " \"" + caption +
                      "\" " + std::to_string(type) + " \"" + text + "\"");
        return IDOK;
    };
    return hooks;
}

// An active desktop that records what it is told and answers every call alike.
class TFakeActiveDesktop final : public IActiveDesktop
{
public:
    TFakeActiveDesktop(TLog& log, HRESULT answer) : FLog(log), FAnswer(answer) {}

    ULONG References = 1;
    std::wstring Wallpaper;

    // The hook's answer: this object, as CoCreateInstance would hand it out.
    std::function<HRESULT(REFCLSID, REFIID, void**)> Creator()
    {
        return [this](REFCLSID, REFIID iid, void** object) { return QueryInterface(iid, object); };
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != kIidActiveDesktop) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    HRESULT STDMETHODCALLTYPE ApplyChanges(DWORD flags) override
    {
        FLog.push_back("ApplyChanges " + std::to_string(flags));
        return FAnswer;
    }
    HRESULT STDMETHODCALLTYPE SetWallpaper(PCWSTR path, DWORD reserved) override
    {
        Wallpaper = path;
        FLog.push_back("SetWallpaper, reserved " + std::to_string(reserved));
        return FAnswer;
    }
    HRESULT STDMETHODCALLTYPE GetWallpaper(PWSTR, UINT, DWORD) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE GetWallpaperOptions(LPWALLPAPEROPT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetWallpaperOptions(LPCWALLPAPEROPT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE GetPattern(PWSTR, UINT, DWORD) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE SetPattern(PCWSTR, DWORD) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE GetDesktopItemOptions(LPCOMPONENTSOPT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetDesktopItemOptions(LPCCOMPONENTSOPT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE AddDesktopItem(LPCCOMPONENT, DWORD) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE AddDesktopItemWithUI(HWND, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE ModifyDesktopItem(LPCCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE RemoveDesktopItem(LPCCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE GetDesktopItemCount(int*, DWORD) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE GetDesktopItem(int, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE GetDesktopItemByID(ULONG_PTR, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE GenerateDesktopItemHtml(PCWSTR, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE AddUrl(HWND, PCWSTR, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE GetDesktopItemBySource(PCWSTR, LPCOMPONENT, DWORD) override
    {
        return Unexpected();
    }

private:
    HRESULT Unexpected()
    {
        FLog.push_back("unexpected call");
        return E_NOTIMPL;
    }

    TLog& FLog;
    HRESULT FAnswer;
};

// The values as "Set Wallpaper" leaves them for the position "Tile", just before the setter runs.
void StoreSetWallpaperValues()
{
    StoreValue("Wallpaper", REG_SZ, kPath + '\0');
    StoreValue("Original-Wallpaper", REG_SZ, std::string("C:\\Pictures\\sea.bmp") + '\0');
    StoreValue("TileWallpaper", REG_SZ, std::string("1") + '\0');
    StoreValue("WallpaperStyle", REG_SZ, std::string("1") + '\0');
}

std::optional<std::wstring> StoredText(const std::string& name)
{
    const std::optional<TStoredValue> value = StoredValue(name);
    if (!value || value->Type != REG_SZ) return std::nullopt;
    return value->Units;
}

std::wstring Terminated(const std::wstring& text)
{
    return text + L'\0';
}

} // namespace

// With the active desktop there, the path goes to it as wide text and the changes are applied
// with force; its answers, good or bad, change nothing: no fallback, no key, no message. The
// object is released.
WT_CASE(ActiveDesktopGetsWidePathAndForcedApply)
{
    struct TRowData {
        const char* Name;
        std::string Path;
        std::wstring Wide;
        HRESULT Answer;
    };
    const std::vector<TRowData> rows = {
        {"plain path, shell accepts", kPath, L"C:\\Dorvane\\dorvane.bmp", S_OK},
        {"8-bit path, shell refuses", "C:\\Bilder\\Gr\xFC\xDF\\dorvane.bmp",
         L"C:\\Bilder\\Gr\u00FC\u00DF\\dorvane.bmp", E_FAIL},
        {"empty path, shell not implemented", "", L"", E_NOTIMPL},
    };
    const TScratchUser user("ActiveDesktopGetsWidePathAndForcedApply");
    WT_COMPARE(GetACP(), 1252u); // the 8-bit row is in Western European
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        TLog log;
        TFakeActiveDesktop desktop(log, row.Answer);
        TAnswers answers;
        answers.Create = desktop.Creator();
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        platform.SetDesktopWallpaper(row.Path);

        WT_COMPARE(log, (TLog{kCreate, "SetWallpaper, reserved 0", "ApplyChanges 15"}));
        WT_COMPARE(desktop.Wallpaper, row.Wide);
        WT_COMPARE(desktop.References, 1ul);
        WT_CHECK(!DesktopKeyExists());
    }
}

// Wine offers the active desktop, whose calls answer "not implemented": that is no reason to
// fall back. COM is left as the setter found it, initialised by the program or not.
WT_CASE(RealActiveDesktopNeedsNoFallback)
{
    for (const bool programInitialisedCom : {false, true}) {
        const wt::Row name(programInitialisedCom ? "COM initialised by the program"
                                                 : "COM not initialised");
        const TScratchUser user("RealActiveDesktopNeedsNoFallback");
        if (programInitialisedCom)
            WT_COMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        TLog log;
        HRESULT created = E_UNEXPECTED;
        TAnswers answers;
        answers.Create = [&created](REFCLSID clsid, REFIID iid, void** object) {
            created = DefaultWinShellHooks().CreateInstance(clsid, iid, object);
            return created;
        };
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        platform.SetDesktopWallpaper(kPath);

        WT_COMPARE(created, S_OK);
        WT_COMPARE(log, TLog{kCreate});
        WT_CHECK(!DesktopKeyExists());
        // S_OK: this thread had no COM left; S_FALSE: it still has the program's.
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WT_COMPARE(again, programInitialisedCom ? S_FALSE : S_OK);
        CoUninitialize();
        if (programInitialisedCom) CoUninitialize();
    }
}

// Without the active desktop, the fallback stores "Wallpaper" and then "TileWallpaper" "0",
// releases the key and then asks the system to show the file and tell running programs; the
// other two values stay as "Set Wallpaper" wrote them.
WT_CASE(MissingActiveDesktopFallsBack)
{
    struct TRowData {
        const char* Name;
        HRESULT Failure;
    };
    const std::vector<TRowData> rows = {
        {"class not registered", REGDB_E_CLASSNOTREG},
        {"interface not offered", E_NOINTERFACE},
    };
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        const TScratchUser user("MissingActiveDesktopFallsBack");
        StoreSetWallpaperValues();
        TLog log;
        TAnswers answers;
        answers.Create = [failure = row.Failure](REFCLSID, REFIID, void** object) {
            *object = nullptr;
            return failure;
        };
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        platform.SetDesktopWallpaper(kPath);

        WT_COMPARE(log,
                   (TLog{kCreate, "open key", "write Wallpaper=" + kPath, "write TileWallpaper=0",
                         "close key", "system parameters 20 0 " + kPath + " 2"}));
        WT_COMPARE(StoredText("Wallpaper"), Terminated(L"C:\\Dorvane\\dorvane.bmp"));
        WT_COMPARE(StoredText("TileWallpaper"), Terminated(L"0"));
        WT_COMPARE(StoredText("WallpaperStyle"), Terminated(L"1"));
        WT_COMPARE(StoredText("Original-Wallpaper"), Terminated(L"C:\\Pictures\\sea.bmp"));
    }
}

// The fallback's own flag decides "TileWallpaper".
WT_CASE(LegacySetterStoresTileFlag)
{
    for (const bool tile : {false, true}) {
        const wt::Row name(tile ? "tiled" : "not tiled");
        const TScratchUser user("LegacySetterStoresTileFlag");
        TLog log;
        TLoggedPlatform platform(LoggingHooks(log, TAnswers{}), log);
        platform.SetDesktopWallpaperLegacy(kPath, tile);
        WT_COMPARE(StoredText("TileWallpaper"), Terminated(tile ? L"1" : L"0"));
    }
}

// A refused system call ends in one notice whose whole text is the decimal error number: an
// information box unless the program set its own notice. The values stored before stay.
WT_CASE(RefusedSystemCallShowsErrorNumber)
{
    struct TRowData {
        const char* Name;
        DWORD Error;
        bool ProgramNotice;
        std::string Shown;
    };
    const std::vector<TRowData> rows = {
        {"access denied", ERROR_ACCESS_DENIED, false, "box unowned \"Information\" 64 \"5\""},
        {"invalid window", ERROR_INVALID_WINDOW_HANDLE, false,
         "box unowned \"Information\" 64 \"1400\""},
        {"largest number", 0xFFFFFFFF, false, "box unowned \"Information\" 64 \"4294967295\""},
        {"program's notice", ERROR_ACCESS_DENIED, true, "notice \"5\""},
    };
    WT_COMPARE(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), 64u);
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        const TScratchUser user("RefusedSystemCallShowsErrorNumber");
        TLog log;
        TAnswers answers;
        answers.SystemParameters = FALSE;
        answers.Error = row.Error;
        TLoggedPlatform platform(LoggingHooks(log, answers), log);
        if (row.ProgramNotice)
            platform.Inform = [&log](const std::string& text) {
                log.push_back("notice \"" + text + "\"");
            };

        platform.SetDesktopWallpaper(kPath);

        WT_COMPARE(log,
                   (TLog{kCreate, "open key", "write Wallpaper=" + kPath, "write TileWallpaper=0",
                         "close key", "system parameters 20 0 " + kPath + " 2", row.Shown}));
        WT_COMPARE(StoredText("Wallpaper"), Terminated(L"C:\\Dorvane\\dorvane.bmp"));
        WT_COMPARE(StoredText("TileWallpaper"), Terminated(L"0"));
    }
}

// The platform the program gets reads the desktop colour as 0x00BBGGRR and the primary
// display's size.
WT_CASE(DesktopColourAndScreenSize)
{
    const std::unique_ptr<TDesktopPlatform> platform = CreateDesktopPlatform();
    WT_CHECK(dynamic_cast<TWinDesktopPlatform*>(platform.get()) != nullptr);

    const INT element = COLOR_BACKGROUND;
    const COLORREF before = GetSysColor(element);
    const COLORREF colour = RGB(0x12, 0x34, 0x56);
    WT_CHECK(SetSysColors(1, &element, &colour));
    WT_COMPARE(platform->DesktopColor(), 0x00563412u);
    SetSysColors(1, &element, &before);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    WT_CHECK(GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const TScreenSize size = platform->PrimaryScreenSize();
    WT_COMPARE(size.Width, static_cast<int>(monitor.rcMonitor.right - monitor.rcMonitor.left));
    WT_COMPARE(size.Height, static_cast<int>(monitor.rcMonitor.bottom - monitor.rcMonitor.top));
    WT_CHECK(size.Width > 0 && size.Height > 0);
}
