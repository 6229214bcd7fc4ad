// The silent refresh's notices as the taskbar's balloon notifications (toasts on Windows 10 and
// later): a GUI program has no standard error, and a box would keep a log-on or scheduled refresh
// from ending until someone closes it.

#include "PlatformWindows.h"

#include <shellapi.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr UINT kBalloonMessage = WM_APP + 1;
// The longest the refresh stays for its balloon: the taskbar takes it down after some seconds
// and says so, but not every shell does.
constexpr DWORD kLongestShown = 10000;

struct TBalloonState {
    bool Ended = false;
};

LRESULT CALLBACK BalloonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kBalloonMessage) {
        const UINT event = LOWORD(lParam);
        if (event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONHIDE ||
            event == NIN_BALLOONUSERCLICK) {
            auto* state =
                reinterpret_cast<TBalloonState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (state) state->Ended = true;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* BalloonWindowClass()
{
    static const wchar_t* const name = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = BalloonWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DorvaneNotice";
        RegisterClassW(&windowClass);
        return L"DorvaneNotice";
    }();
    return name;
}

template <std::size_t N> void CopyText(wchar_t (&field)[N], const std::wstring& text)
{
    const std::size_t size = text.copy(field, N - 1);
    field[size] = L'\0';
}

} // namespace

std::wstring NoticeText(const std::string& text, std::size_t room)
{
    const std::vector<wchar_t> wide = WidePath(text);
    std::wstring shown(wide.data());
    if (shown.size() > room) shown = shown.substr(0, room - 3) + L"...";
    return shown;
}

bool ShowBalloon(const std::string& text, DWORD longestShown)
{
    // An icon of the notification area belongs to a window, here one that is never shown.
    HWND window = CreateWindowExW(0, BalloonWindowClass(), L"Dorvane", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    TBalloonState state;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_INFO | NIF_MESSAGE;
    icon.uCallbackMessage = kBalloonMessage;
    // The program's own icon, where it carries one.
    icon.hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // Else the system's warning sign (IDI_WARNING, whose macro is the narrow form here).
    if (!icon.hIcon) icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32515));
    CopyText(icon.szTip, L"Dorvane");
    CopyText(icon.szInfoTitle, L"Dorvane");
    CopyText(icon.szInfo, NoticeText(text, std::size(icon.szInfo) - 1));
    icon.dwInfoFlags = NIIF_WARNING;
    // Fails where no taskbar runs (a session without a shell, or one not yet started).
    const bool shown = Shell_NotifyIconW(NIM_ADD, &icon);
    if (shown) {
        // The balloon goes with its icon: the icon stays until the balloon is gone.
        const DWORD start = GetTickCount();
        while (!state.Ended && GetTickCount() - start < longestShown) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        Shell_NotifyIconW(NIM_DELETE, &icon);
    }
    DestroyWindow(window);
    return shown;
}

bool NotifyWithoutWaiting(const std::string& text)
{
    return ShowBalloon(text, kLongestShown);
}
