#pragma once
// Registry fixtures for the Windows platform layer's tests.

#include <windows.h>

#include <optional>
#include <string>

// Points HKEY_CURRENT_USER of this process at a fresh, empty key while it lives, so a case starts
// as a user without settings and the Wine prefix's own desktop settings stay untouched.
class TScratchUser
{
public:
    explicit TScratchUser(const std::string& name);
    ~TScratchUser();
    TScratchUser(const TScratchUser&) = delete;
    TScratchUser& operator=(const TScratchUser&) = delete;

    // Deletes the scratch key itself while the process still points at it: nothing can be
    // opened or created below it any more.
    void DeleteRoot();

private:
    std::string FPath;
    HKEY FRoot = nullptr;
};

// A value as the registry holds it: its type and its data as UTF-16 units, exactly as stored (a
// string value's terminator included when it was stored).
struct TStoredValue {
    DWORD Type = REG_NONE;
    std::wstring Units;
};

// Direct access to the current user's "Control Panel\Desktop", past the accessor under test.
bool DesktopKeyExists();
void DeleteDesktopKey();
void StoreValue(const std::string& name, DWORD type, const std::string& bytes);
std::optional<TStoredValue> StoredValue(const std::string& name);
