/*
 * Runs registry tests against a throwaway key by redirecting the process's HKEY_CURRENT_USER to it
 * while a TScratchUser lives. The free functions open the desktop key through that same predefined
 * handle, so they see what the code under test sees, and they reach the real user's settings once
 * the object is gone. Failures of set-up and storing throw through Require, while a missing key or
 * value is an ordinary answer.
 */
#include "ScratchUser.h"

#include <stdexcept>

namespace
{

constexpr const char* kDesktopKey = "Control Panel\\Desktop";

void Require(LSTATUS status, const char* what)
{
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
}

} // namespace

TScratchUser::TScratchUser(const std::string& name) : FPath("Software\\Dorvane-Tests\\" + name)
{
    // Clears what an aborted run may have left; the result is ignored because the key is normally
    // absent. This and the creation must precede the redirection, or FPath would resolve below the
    // scratch key itself.
    RegDeleteTreeA(HKEY_CURRENT_USER, FPath.c_str());
    Require(RegCreateKeyExA(HKEY_CURRENT_USER, FPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &FRoot, nullptr),
            "creating the scratch key");
    Require(RegOverridePredefKey(HKEY_CURRENT_USER, FRoot), "redirecting HKEY_CURRENT_USER");
}

TScratchUser::~TScratchUser()
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(FRoot);
    RegDeleteTreeA(HKEY_CURRENT_USER, FPath.c_str());
}

void TScratchUser::DeleteRoot()
{
    // FPath is relative to the real user key, so the redirection is lifted for the deletion.
    // Afterwards it points at FRoot again, a handle that is still open but whose key is gone.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    Require(RegDeleteTreeA(HKEY_CURRENT_USER, FPath.c_str()), "deleting the scratch key");
    Require(RegOverridePredefKey(HKEY_CURRENT_USER, FRoot), "redirecting HKEY_CURRENT_USER");
}

bool DesktopKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteDesktopKey()
{
    Require(RegDeleteTreeA(HKEY_CURRENT_USER, kDesktopKey), "deleting the desktop key");
}

void StoreValue(const std::string& name, DWORD type, const std::string& bytes)
{
    HKEY key = nullptr;
    Require(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            "opening the desktop key");
    const LSTATUS status =
        RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    // Closed before the status is checked, since Require may throw.
    RegCloseKey(key);
    Require(status, "storing a value");
}

std::optional<TStoredValue> StoredValue(const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // The wide query hands over the stored bytes unchanged; the 8-bit one would convert them and
    // may add a terminator.
    const std::wstring wideName(name.begin(), name.end());
    TStoredValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, wideName.c_str(), nullptr, &value.Type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        // Rounds an odd byte count up, so the buffer holds it: 5 bytes get 3 units.
        value.Units.assign((size + 1) / sizeof(wchar_t), L'\0');
        status = RegQueryValueExW(key, wideName.c_str(), nullptr, &value.Type,
                                  reinterpret_cast<BYTE*>(value.Units.data()), &size);
        value.Units.resize(size / sizeof(wchar_t));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}
