// The silent refresh's notices on Windows: balloons of the taskbar, under Wine.

#include "WineTest.h"

#include "PlatformWindows.h"

#include <string>
#include <vector>

// The notice as the balloon's fixed field takes it: in the system code page, never past its room.
WT_CASE(NoticeTextFitsTheBalloon)
{
    WT_COMPARE(GetACP(), 1252u); // the 8-bit rows are in Western European
    struct TRowData {
        const char* Name;
        std::string Text;
        std::size_t Room;
        std::wstring Shown;
    };
    const std::string path = "\"C:\\users\\ren\\Pictures\\sea.webp\"";
    const std::vector<TRowData> rows = {
        {"short", path + " could not be read.", 255,
         L"\"C:\\users\\ren\\Pictures\\sea.webp\" could not be read."},
        {"code page",
         "Gr\xfc\xdf"
         "e \x80",
         255, L"Gr\u00fc\u00dfe \u20ac"},
        {"exactly the room", std::string(255, 'x'), 255, std::wstring(255, L'x')},
        {"one past the room", std::string(256, 'x'), 255, std::wstring(252, L'x') + L"..."},
        {"empty", "", 255, L""},
    };
    for (const TRowData& row : rows) {
        wt::Row named(row.Name);
        WT_COMPARE(NoticeText(row.Text, row.Room), row.Shown);
    }
}

// Without a taskbar (a session with no shell, or one not yet started at log-on) no balloon can
// show: the caller is told at once, so that the notice comes another way, and no window is
// left behind.
WT_CASE(NoTaskbarNoBalloon)
{
    WT_CHECK(FindWindowW(L"Shell_TrayWnd", nullptr) == nullptr);
    WT_COMPARE(ShowBalloon("\"C:\\sea.webp\" could not be read.", 60000), false);
    WT_CHECK(FindWindowExW(HWND_MESSAGE, nullptr, L"DorvaneNotice", nullptr) == nullptr);
}
