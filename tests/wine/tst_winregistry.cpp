// The settings key on Windows, against the registry of a Wine prefix.

#include "ScratchUser.h"
#include "WineTest.h"

#include "PlatformWindows.h"

#include <climits>
#include <functional>
#include <vector>

namespace
{

struct TStored {
    DWORD Type;
    std::string Bytes;
};

std::string Text(const std::string& text)
{
    return text + std::string(1, '\0');
}

std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

// Every kind of read, for each way a value can be stored: the text as it is, integers only from
// whole 32-bit decimal numbers, booleans as integers, and anything else than text as missing.
WT_CASE(ReadsConvertStoredValues)
{
    struct TRowData {
        const char* Name;
        std::optional<TStored> Stored;
        std::string String; // ReadString with the default "Def"
        int Integer;        // ReadInteger with the default 42
        bool BoolDefTrue;   // ReadBool with the default true
        bool BoolDefFalse;  // ReadBool with the default false
    };
    const std::string longText(5000, 'x');
    const std::vector<TRowData> rows = {
        {"missing", std::nullopt, "Def", 42, true, false},
        {"empty text", TStored{REG_SZ, Text("")}, "", 42, true, false},
        {"zero", TStored{REG_SZ, Text("0")}, "0", 0, false, false},
        {"one", TStored{REG_SZ, Text("1")}, "1", 1, true, true},
        {"two", TStored{REG_SZ, Text("2")}, "2", 2, true, true},
        {"negative", TStored{REG_SZ, Text("-5")}, "-5", -5, true, true},
        {"plus sign", TStored{REG_SZ, Text("+7")}, "+7", 7, true, true},
        {"largest", TStored{REG_SZ, Text("2147483647")}, "2147483647", INT_MAX, true, true},
        {"smallest", TStored{REG_SZ, Text("-2147483648")}, "-2147483648", INT_MIN, true, true},
        {"past 32 bits", TStored{REG_SZ, Text("2147483648")}, "2147483648", 42, true, false},
        {"letters", TStored{REG_SZ, Text("abc")}, "abc", 42, true, false},
        {"leading blank", TStored{REG_SZ, Text(" 5")}, " 5", 42, true, false},
        {"trailing blank", TStored{REG_SZ, Text("5 ")}, "5 ", 42, true, false},
        {"font name", TStored{REG_SZ, Text("Times New Roman")}, "Times New Roman", 42, true, false},
        {"8-bit text", TStored{REG_SZ, Text("C:\\Bilder\\Gr\xFC\xDF.bmp")},
         "C:\\Bilder\\Gr\xFC\xDF.bmp", 42, true, false},
        {"long text", TStored{REG_SZ, Text(longText)}, longText, 42, true, false},
        {"no terminator", TStored{REG_SZ, "12"}, "12", 12, true, true},
        {"expandable text", TStored{REG_EXPAND_SZ, Text("%WINDIR%\\a.bmp")}, "%WINDIR%\\a.bmp", 42,
         true, false},
        {"expandable number", TStored{REG_EXPAND_SZ, Text("12")}, "12", 12, true, true},
        {"DWORD", TStored{REG_DWORD, Dword(7)}, "Def", 42, true, false},
        {"DWORD zero", TStored{REG_DWORD, Dword(0)}, "Def", 42, true, false},
        {"binary", TStored{REG_BINARY, "12"}, "Def", 42, true, false},
        {"multi-string", TStored{REG_MULTI_SZ, std::string("12\0\0", 4)}, "Def", 42, true, false},
    };

    const TScratchUser user("ReadsConvertStoredValues");
    TWinDesktopPlatform platform;
    WT_COMPARE(GetACP(), 1252u); // the 8-bit row is in Western European
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        if (row.Stored) StoreValue("Value", row.Stored->Type, row.Stored->Bytes);
        const std::unique_ptr<TRegIniFile> key = platform.OpenKey();
        WT_COMPARE(key->ReadString("Value", "Def"), row.String);
        WT_COMPARE(key->ReadInteger("Value", 42), row.Integer);
        WT_COMPARE(key->ReadBool("Value", true), row.BoolDefTrue);
        WT_COMPARE(key->ReadBool("Value", false), row.BoolDefFalse);
        if (row.Stored) RegDeleteKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Value");
    }
}

// Every write stores a terminated string value directly in the key, replacing a value of
// another type.
WT_CASE(WritesStoreStringValues)
{
    struct TRowData {
        const char* Name;
        std::function<bool(TRegIniFile&)> Write;
        std::wstring Stored;
    };
    const std::vector<TRowData> rows = {
        {"path", [](TRegIniFile& k) { return k.WriteString("V", "C:\\Pictures\\sea.bmp"); },
         L"C:\\Pictures\\sea.bmp"},
        {"empty text", [](TRegIniFile& k) { return k.WriteString("V", ""); }, L""},
        {"8-bit text", [](TRegIniFile& k) { return k.WriteString("V", "Gr\xFC\xDF"); },
         L"Gr\u00FC\u00DF"},
        {"zero", [](TRegIniFile& k) { return k.WriteInteger("V", 0); }, L"0"},
        {"negative", [](TRegIniFile& k) { return k.WriteInteger("V", -5); }, L"-5"},
        {"colour", [](TRegIniFile& k) { return k.WriteInteger("V", 16711680); }, L"16711680"},
        {"smallest", [](TRegIniFile& k) { return k.WriteInteger("V", INT_MIN); }, L"-2147483648"},
        {"true", [](TRegIniFile& k) { return k.WriteBool("V", true); }, L"1"},
        {"false", [](TRegIniFile& k) { return k.WriteBool("V", false); }, L"0"},
        // A path from a file dialog gets Windows' separators; other text keeps its slashes.
        {"path with slashes",
         [](TRegIniFile& k) { return k.WritePath("V", "C:/users/me/Pictures/sea.jpg"); },
         L"C:\\users\\me\\Pictures\\sea.jpg"},
        {"mixed path", [](TRegIniFile& k) { return k.WritePath("V", "C:\\Bilder/Gr\xFC\xDF.bmp"); },
         L"C:\\Bilder\\Gr\u00FC\u00DF.bmp"},
        {"network path", [](TRegIniFile& k) { return k.WritePath("V", "//server/share/a.png"); },
         L"\\\\server\\share\\a.png"},
        {"text with a slash", [](TRegIniFile& k) { return k.WriteString("V", "a/b"); }, L"a/b"},
    };

    const TScratchUser user("WritesStoreStringValues");
    TWinDesktopPlatform platform;
    for (const TRowData& row : rows) {
        const wt::Row name(row.Name);
        // A value of another type is there before.
        StoreValue("V", REG_DWORD, Dword(3));
        WT_CHECK(row.Write(*platform.OpenKey()));
        const std::optional<TStoredValue> stored = StoredValue("V");
        WT_CHECK(stored.has_value());
        if (stored) {
            WT_COMPARE(stored->Type, static_cast<DWORD>(REG_SZ));
            WT_COMPARE(stored->Units, row.Stored + L'\0');
        }
    }
}

// A user without the key gets it created at the first operation, reads and all; each
// operation opens it afresh, so a key deleted between two operations comes back.
WT_CASE(EachOperationOpensOrCreatesTheKey)
{
    const TScratchUser user("EachOperationOpensOrCreatesTheKey");
    TWinDesktopPlatform platform;
    WT_CHECK(!DesktopKeyExists());
    WT_COMPARE(platform.OpenKey()->ReadString("Wallpaper", "none"), std::string("none"));
    WT_CHECK(DesktopKeyExists());

    const std::unique_ptr<TRegIniFile> first = platform.OpenKey();
    WT_CHECK(first->WriteString("Wallpaper", "C:\\a.bmp"));
    DeleteDesktopKey();
    WT_CHECK(platform.OpenKey()->WriteString("Wallpaper", "C:\\b.bmp"));
    const std::optional<TStoredValue> stored = StoredValue("Wallpaper");
    WT_CHECK(stored.has_value());
    if (stored) WT_COMPARE(stored->Units, std::wstring(L"C:\\b.bmp") + L'\0');
}

// When the key can be neither opened nor created, reads give their defaults and writes report
// the refusal.
WT_CASE(UnavailableKeyGivesDefaultsAndRefusesWrites)
{
    TScratchUser user("UnavailableKeyGivesDefaultsAndRefusesWrites");
    user.DeleteRoot();
    TWinDesktopPlatform platform;
    const std::unique_ptr<TRegIniFile> key = platform.OpenKey();
    WT_COMPARE(key->ReadString("Calendar-Font", "Arial"), std::string("Arial"));
    WT_COMPARE(key->ReadInteger("CalendarColor", 65280), 65280);
    WT_COMPARE(key->ReadBool("Calendar-Autorun", true), true);
    WT_CHECK(!key->WriteString("Wallpaper", "C:\\a.bmp"));
    WT_CHECK(!key->WriteInteger("CalendarTop", 10));
}
