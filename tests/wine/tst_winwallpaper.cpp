// The wallpaper setter, the desktop colour and the screen size on Windows, under Wine.

#include "ScratchUser.h"
#include "WineTest.h"

#include "PlatformWindows.h"

// The active-desktop declarations in <shlobj.h> need <wininet.h> first.
#include <wininet.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::string kPath = "C:\\Dorvane\\dorvane.bmp";
// The entry that the creation hook logs when the active desktop is asked for: the class id, then
// the interface id, spelt as GuidText spells them, with braces and capital letters.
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
    // A GUID in braces takes 38 characters and a terminator, so 40 units are enough. The
    // characters are plain ASCII, which lets the return below narrow them one by one.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return std::string(text, text + wcslen(text));
}

// The real accessor, logging its writes and its release.
class TLoggedKey final : public TRegIniFile
{
public:
    // Takes over the real accessor but only refers to the log, so the log has to outlive the key.
    // "open key" is logged once the wrapped accessor already exists.
    TLoggedKey(std::unique_ptr<TRegIniFile> key, TLog& log) : FKey(std::move(key)), FLog(log)
    {
        FLog.push_back("open key");
    }
    // The body runs before the members are destroyed, so the entry comes just ahead of the release
    // of the wrapped accessor. Its place in the log is what shows that the setter let go of the
    // key before it called the system.
    ~TLoggedKey() override { FLog.push_back("close key"); }

    std::optional<std::string> ReadRaw(const std::string& name) override
    {
        FLog.push_back("read " + name);
        return FKey->ReadRaw(name);
    }
    // Logs before passing the write on, so a refused write would show up as well. The value still
    // reaches the registry, which lets a case check both the order of the writes and what was
    // stored.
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
    // The setter gets its key through this override, which is how its writes end up in the log.
    // The qualified call reaches the real implementation; an unqualified one would call this
    // method again without end.
    std::unique_ptr<TRegIniFile> OpenKey() override
    {
        return std::make_unique<TLoggedKey>(TWinDesktopPlatform::OpenKey(), FLog);
    }

private:
    TLog& FLog;
};

// How the system answers the setter.
struct TAnswers {
    // Unless a case says otherwise, creation fails as for an unregistered class, which sends the
    // setter down its fallback path.
    std::function<HRESULT(REFCLSID, REFIID, void**)> Create = [](REFCLSID, REFIID, void**) {
        return REGDB_E_CLASSNOTREG;
    };
    BOOL SystemParameters = TRUE;
    // The thread's error number that the hook leaves behind, whether the call is told to succeed
    // or to fail.
    DWORD Error = 0;
};

// Hooks that log every call and answer as told; the message box is never shown.
TWinShellHooks LoggingHooks(TLog& log, const TAnswers& answers)
{
    // Starts from the real hooks, so whatever is not replaced below keeps its normal behaviour.
    TWinShellHooks hooks = DefaultWinShellHooks();
    // The answers are copied into the hooks, so a caller may pass a temporary, as
    // LegacySetterStoresTileFlag does. The log is held by reference and has to outlive the hooks.
    hooks.CreateInstance = [&log, create = answers.Create](REFCLSID clsid, REFIID iid,
                                                           void** object) {
        log.push_back("create " + GuidText(clsid) + " " + GuidText(iid));
        return create(clsid, iid, object);
    };
    // Takes the data as 8-bit text, so this fits only actions that pass a narrow string, as the
    // wallpaper call does. A path P logs as "system parameters 20 0 P 2": action, parameter, data,
    // flags.
    hooks.SetSystemParameter = [&log, answers](UINT action, UINT param, void* data, UINT flags) {
        log.push_back("system parameters " + std::to_string(action) + " " + std::to_string(param) +
                      " " + static_cast<const char*>(data) + " " + std::to_string(flags));
        // Set after the logging, so that no work on strings comes between this and the return and
        // changes the number the setter is to read.
        SetLastError(answers.Error);
        return answers.SystemParameters;
    };
    // Returns at once as if OK had been pressed, so a case does not wait for a click. Error 5 logs
    // as: box unowned "Information" 64 "5".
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

    // Starts at 1 for the case that owns the object on its stack. A creation raises it to 2 and
    // the setter's release brings it back to 1, so any other final count means a missing or
    // surplus release.
    ULONG References = 1;
    std::wstring Wallpaper;

    // The hook's answer: this object, as CoCreateInstance would hand it out.
    std::function<HRESULT(REFCLSID, REFIID, void**)> Creator()
    {
        // Captures this object, so it must outlive the hooks that hold the function. The class id
        // is ignored here; the log entry of the creation hook covers it.
        return [this](REFCLSID, REFIID iid, void** object) { return QueryInterface(iid, object); };
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Only the two interfaces this object really has are granted. On refusal COM requires the
        // out pointer to be null, and a granted interface carries a reference that the caller must
        // release.
        if (iid != IID_IUnknown && iid != kIidActiveDesktop) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    // Only counts and does not delete at zero, because the object lives on the stack of its case.
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    HRESULT STDMETHODCALLTYPE ApplyChanges(DWORD flags) override
    {
        FLog.push_back("ApplyChanges " + std::to_string(flags));
        return FAnswer;
    }
    HRESULT STDMETHODCALLTYPE SetWallpaper(PCWSTR path, DWORD reserved) override
    {
        // Kept apart from the log, which is 8-bit, so that a case can compare the wide path unit
        // by unit, umlauts included.
        Wallpaper = path;
        FLog.push_back("SetWallpaper, reserved " + std::to_string(reserved));
        return FAnswer;
    }
    // This and the other methods the setter has no use for go through Unexpected, so calling one
    // adds a log entry and breaks the comparison with the expected log.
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

// The same kind of entry as kCreate, for the desktop wallpaper object. The two differ in both ids,
// so a log tells which object was asked for.
const std::string kCreateWallpaper =
    "create {C2CF3110-460E-4FC1-B9D0-8A1C0C9CC4BD} {B92B56A9-8B55-4E14-9A89-0199BBB6F93B}";
const GUID kIidDesktopWallpaper = GuidFromText(L"{B92B56A9-8B55-4E14-9A89-0199BBB6F93B}");

// The desktop wallpaper object of Windows 8 and later over monitors at the given places, each
// named "monitor<n>" by the shell; records each file it is given and answers SetWallpaper as
// told.
class TFakeDesktopWallpaper final : public IDesktopWallpaper
{
public:
    // The order of the places decides the names: the first becomes "monitor1". The answer applies
    // to SetWallpaper alone; listing the monitors and asking for their places succeeds whatever it
    // is.
    TFakeDesktopWallpaper(std::vector<RECT> monitors, HRESULT answer)
        : FMonitors(std::move(monitors)), FAnswer(answer)
    {
    }

    ULONG References = 1;
    std::vector<std::string> Set; // "monitor<n> <file>"

    std::function<HRESULT(REFCLSID, REFIID, void**)> Creator()
    {
        return [this](REFCLSID, REFIID iid, void** object) { return QueryInterface(iid, object); };
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != kIidDesktopWallpaper) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR id, LPCWSTR file) override
    {
        // Recorded before the answer is given, so a refused file appears in Set too. The text is
        // narrowed unit by unit, which keeps it intact only for ASCII paths like those used here.
        const std::wstring text = std::wstring(id) + L" " + file;
        Set.push_back(std::string(text.begin(), text.end()));
        return FAnswer;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT index, LPWSTR* id) override
    {
        // Valid indexes run from 0 to one below the count, while names count from 1: index 0 gives
        // "monitor1". The name is allocated with CoTaskMemAlloc because under COM's rules the
        // caller frees it with CoTaskMemFree.
        if (index >= FMonitors.size()) return E_INVALIDARG;
        const std::wstring name = L"monitor" + std::to_wstring(index + 1);
        *id = static_cast<LPWSTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
        wcscpy(*id, name.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override
    {
        *count = UINT(FMonitors.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR id, RECT* place) override
    {
        // Skips the seven letters of "monitor" and goes back to a zero-based index: "monitor2"
        // gives 1. A name without a number parses as 0 and wraps round to a huge index, which the
        // range check refuses.
        const std::size_t index = std::wcstoul(id + 7, nullptr, 10) - 1;
        if (index >= FMonitors.size()) return E_INVALIDARG;
        *place = FMonitors[index];
        return S_OK;
    }
    // The methods from here on refuse without a trace: unlike those of the active desktop, they
    // add nothing to a log.
    HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBackgroundColor(COLORREF) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBackgroundColor(COLORREF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPosition(DESKTOP_WALLPAPER_POSITION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(DESKTOP_WALLPAPER_POSITION*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetSlideshow(IShellItemArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSlideshow(IShellItemArray**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS, UINT) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdvanceSlideshow(LPCWSTR, DESKTOP_SLIDESHOW_DIRECTION) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(DESKTOP_SLIDESHOW_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Enable(WINBOOL) override { return E_NOTIMPL; }

private:
    std::vector<RECT> FMonitors;
    HRESULT FAnswer;
};

// The values as "Set Wallpaper" leaves them for the position "Tile", just before the setter runs.
void StoreSetWallpaperValues()
{
    // Needs a living TScratchUser, or the values would land in the real user's key. Each text
    // carries its own terminator, since StoreValue writes just the bytes it is given.
    // "TileWallpaper" starts as "1" so that the fallback's "0" is a visible change.
    StoreValue("Wallpaper", REG_SZ, kPath + '\0');
    StoreValue("Original-Wallpaper", REG_SZ, std::string("C:\\Pictures\\sea.bmp") + '\0');
    StoreValue("TileWallpaper", REG_SZ, std::string("1") + '\0');
    StoreValue("WallpaperStyle", REG_SZ, std::string("1") + '\0');
}

std::optional<std::wstring> StoredText(const std::string& name)
{
    const std::optional<TStoredValue> value = StoredValue(name);
    // A missing value and one of another type both give nullopt, so a comparison with a text fails
    // for either. The stored terminator is kept, which is why expected texts go through
    // Terminated.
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
        // Declared ahead of the desktop and the platform, which refer to it, so it is destroyed
        // after them. A new log for each row keeps the entries of one row out of the next.
        TLog log;
        TFakeActiveDesktop desktop(log, row.Answer);
        TAnswers answers;
        answers.Create = desktop.Creator();
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        platform.SetDesktopWallpaper(row.Path);

        // The whole log is compared, so a key opened, a system call made or a message shown after
        // a refusal would fail the row as an extra entry.
        WT_COMPARE(log, (TLog{kCreate, "SetWallpaper, reserved 0", "ApplyChanges 15"}));
        WT_COMPARE(desktop.Wallpaper, row.Wide);
        WT_COMPARE(desktop.References, 1ul);
        // The scratch user starts without this key and opening the accessor creates it, so its
        // absence shows that the setter did not touch the registry.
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
        // S_OK, rather than S_FALSE, also shows that nothing earlier on this thread left COM
        // initialised.
        if (programInitialisedCom)
            WT_COMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        TLog log;
        HRESULT created = E_UNEXPECTED;
        TAnswers answers;
        // Passes the request to the real system but keeps the result, so the case can tell that
        // the active desktop was really created and the missing fallback is not due to something
        // else.
        answers.Create = [&created](REFCLSID clsid, REFIID iid, void** object) {
            created = DefaultWinShellHooks().CreateInstance(clsid, iid, object);
            return created;
        };
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        platform.SetDesktopWallpaper(kPath);

        WT_COMPARE(created, S_OK);
        // The real object does not write to the log, so the creation is the only entry when no
        // fallback follows.
        WT_COMPARE(log, TLog{kCreate});
        WT_CHECK(!DesktopKeyExists());
        // S_OK: this thread had no COM left; S_FALSE: it still has the program's.
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WT_COMPARE(again, programInitialisedCom ? S_FALSE : S_OK);
        // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize: one for
        // the probe above, and a second for the program's in the row that made it. Otherwise later
        // cases on this thread would start with COM initialised.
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
    // Two different failures, to show that the fallback does not hang on one particular error
    // code.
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

        // The order matters here: both writes and the release of the key come before the system
        // call, so programs told of the change find the new values already stored.
        WT_COMPARE(log,
                   (TLog{kCreate, "open key", "write Wallpaper=" + kPath, "write TileWallpaper=0",
                         "close key", "system parameters 20 0 " + kPath + " 2"}));
        WT_COMPARE(StoredText("Wallpaper"), Terminated(L"C:\\Dorvane\\dorvane.bmp"));
        WT_COMPARE(StoredText("TileWallpaper"), Terminated(L"0"));
        // Still the "1" and the source picture's path from StoreSetWallpaperValues; the fallback
        // would have logged a write had it touched them.
        WT_COMPARE(StoredText("WallpaperStyle"), Terminated(L"1"));
        WT_COMPARE(StoredText("Original-Wallpaper"), Terminated(L"C:\\Pictures\\sea.bmp"));
    }
}

// Each monitor the desktop wallpaper object lists gets the picture made for its place, found
// by position (negative ones included); a monitor the program did not know gets the primary's.
// Where the object is missing or refuses a file, every monitor gets the primary's through the
// active desktop instead. The object is released.
WT_CASE(MonitorsGetTheirOwnPictures)
{
    // Object says whether the desktop wallpaper object can be created, Answer what it replies to
    // each file, Set the files it should have been given, and Fallback whether the active desktop
    // should then get the primary's picture.
    struct TRowData {
        const char* Name;
        bool Object;
        HRESULT Answer;
        std::vector<std::string> Set;
        bool Fallback;
    };
    const std::string left = "C:\\Dorvane\\dorvane-monitor2.bmp";
    const std::string above = "C:\\Dorvane\\dorvane-monitor3.bmp";
    // With a refusal, Set ends after monitor1: the first failure stops the round and the remaining
    // monitors are not tried before the fallback.
    const std::vector<TRowData> rows = {
        {"every monitor known",
         true,
         S_OK,
         {"monitor1 " + kPath, "monitor2 " + left, "monitor3 " + above, "monitor4 " + kPath},
         false},
        {"a file refused", true, E_ACCESSDENIED, {"monitor1 " + kPath}, true},
        {"no desktop wallpaper object", false, S_OK, {}, true},
    };
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        const TScratchUser user("MonitorsGetTheirOwnPictures");
        TLog log;
        // The primary, one left of it, one above it, and one the program was not told of.
        TFakeDesktopWallpaper wallpaper(
            {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}, {0, -1440, 2560, 0}, {1920, 0, 3000, 800}},
            row.Answer);
        // Shares the log with the hooks, while the wallpaper object keeps its own record in Set.
        // The log therefore shows the creations and the fallback, but not the files given to
        // single monitors.
        TFakeActiveDesktop active(log, S_OK);
        TAnswers answers;
        // Answers by interface id, so both objects can be offered side by side. It refers to the
        // row and the fakes of this round, which outlive the platform declared after them.
        answers.Create = [&](REFCLSID clsid, REFIID iid, void** object) {
            if (iid == kIidDesktopWallpaper && row.Object)
                return wallpaper.Creator()(clsid, iid, object);
            if (iid == kIidActiveDesktop) return active.Creator()(clsid, iid, object);
            *object = nullptr;
            return REGDB_E_CLASSNOTREG;
        };
        TLoggedPlatform platform(LoggingHooks(log, answers), log);

        // This question already creates the object once, which is why the expected logs begin with
        // two creations: one from here and one from SetMonitorWallpapers.
        WT_COMPARE(platform.MonitorPictures() == TMonitorPictures::PerMonitor, row.Object);
        // The display names differ from the object's "monitor<n>", so only the corner can link the
        // two: -1280, 0 finds monitor2 and 0, -1440 finds monitor3. No entry has the corner 1920,
        // 0, so monitor4 gets kPath.
        platform.SetMonitorWallpapers(kPath, {{"\\\\.\\DISPLAY1", 0, 0, kPath},
                                              {"\\\\.\\DISPLAY2", -1280, 0, left},
                                              {"\\\\.\\DISPLAY3", 0, -1440, above}});

        WT_COMPARE(wallpaper.Set, row.Set);
        // Covers both creations: each added a reference, and each must have been released, after a
        // refusal too.
        WT_COMPARE(wallpaper.References, 1ul);
        WT_COMPARE(active.Wallpaper,
                   row.Fallback ? std::wstring(L"C:\\Dorvane\\dorvane.bmp") : std::wstring());
        const TLog expected = row.Fallback ? TLog{kCreateWallpaper, kCreateWallpaper, kCreate,
                                                  "SetWallpaper, reserved 0", "ApplyChanges 15"}
                                           : TLog{kCreateWallpaper, kCreateWallpaper};
        WT_COMPARE(log, expected);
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
        // Called directly, without a try at the active desktop first, because SetDesktopWallpaper
        // itself only leads to the untiled form.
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
    // The largest number guards the formatting: as a signed value 0xFFFFFFFF would read "-1"
    // instead of "4294967295".
    const std::vector<TRowData> rows = {
        {"access denied", ERROR_ACCESS_DENIED, false, "box unowned \"Information\" 64 \"5\""},
        {"invalid window", ERROR_INVALID_WINDOW_HANDLE, false,
         "box unowned \"Information\" 64 \"1400\""},
        {"largest number", 0xFFFFFFFF, false, "box unowned \"Information\" 64 \"4294967295\""},
        {"program's notice", ERROR_ACCESS_DENIED, true, "notice \"5\""},
    };
    // Ties the 64 written out in the rows to the flags it stands for.
    WT_COMPARE(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), 64u);
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        const TScratchUser user("RefusedSystemCallShowsErrorNumber");
        TLog log;
        TAnswers answers;
        answers.SystemParameters = FALSE;
        answers.Error = row.Error;
        TLoggedPlatform platform(LoggingHooks(log, answers), log);
        // With the program's own notice set, the expected log has a "notice" entry and no "box"
        // entry, so the notice replaces the box and does not come on top of it.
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
    // RGB puts red in the lowest byte, so 0x12, 0x34, 0x56 becomes 0x00563412. Three different
    // bytes make a swapped order show.
    const COLORREF colour = RGB(0x12, 0x34, 0x56);
    WT_CHECK(SetSysColors(1, &element, &colour));
    WT_COMPARE(platform->DesktopColor(), 0x00563412u);
    // System colours belong to the whole session, not to this process, so the former one is put
    // back.
    SetSysColors(1, &element, &before);

    MONITORINFO monitor = {};
    // GetMonitorInfoA fails unless the size is filled in beforehand.
    monitor.cbSize = sizeof monitor;
    WT_CHECK(GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const TScreenSize size = platform->PrimaryScreenSize();
    // The right and bottom edges lie just outside the display, so the plain difference is the
    // size: 0 to 1920 is 1920 pixels.
    WT_COMPARE(size.Width, static_cast<int>(monitor.rcMonitor.right - monitor.rcMonitor.left));
    WT_COMPARE(size.Height, static_cast<int>(monitor.rcMonitor.bottom - monitor.rcMonitor.top));
    WT_CHECK(size.Width > 0 && size.Height > 0);
}
