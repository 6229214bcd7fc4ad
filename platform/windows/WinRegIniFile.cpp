#include "PlatformWindows.h"

#include <algorithm>

namespace
{

constexpr const char* kKeyPath = "Control Panel\\Desktop";

// The kinds that hold text; an expandable one reads as stored, its variables not expanded.
bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

} // namespace

TWinRegIniFile::TWinRegIniFile()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
        FKey = key;
}

TWinRegIniFile::~TWinRegIniFile()
{
    if (FKey) RegCloseKey(FKey);
}

std::optional<std::string> TWinRegIniFile::ReadRaw(const std::string& name)
{
    if (!FKey) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(FKey, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string text;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between two calls; each refusal tells the size it needs now.
    while (status == ERROR_MORE_DATA && IsText(type)) {
        text.assign(size, '\0');
        status = RegQueryValueExA(FKey, name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(text.data()), &size);
    }
    if (status != ERROR_SUCCESS || !IsText(type)) return std::nullopt;
    // The text ends at its terminator, which a value stored by another program may lack.
    text.resize(size);
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    return text;
}

bool TWinRegIniFile::WriteRaw(const std::string& name, const std::string& value)
{
    if (!FKey) return false;
    return RegSetValueExA(FKey, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool TWinRegIniFile::WritePath(const std::string& name, const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return WriteRaw(name, native);
}
