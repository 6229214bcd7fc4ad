/*
 * Turns the raw strings of ReadRaw and WriteRaw into text, whole numbers and booleans, falling
 * back to the caller's default when a value is absent or, for numbers, malformed.
 */
#include "Desktop.h"

#include <climits>

std::optional<int> StrToIntStrict(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text or a lone sign has no digits to read.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Past the 32-bit range the text is no whole number of the kind stored.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    // The loop lets 2147483648 through so that "-2147483648" can be read; without the minus sign
    // the next check refuses it.
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

std::string TRegIniFile::ReadString(const std::string& name, const std::string& def)
{
    const std::optional<std::string> raw = ReadRaw(name);
    return raw ? *raw : def;
}

int TRegIniFile::ReadInteger(const std::string& name, int def)
{
    const std::optional<std::string> raw = ReadRaw(name);
    if (!raw) return def;
    return StrToIntStrict(*raw).value_or(def);
}

bool TRegIniFile::ReadBool(const std::string& name, bool def)
{
    // Any number but 0 is true; text such as "true" is no number and gives def.
    return ReadInteger(name, def ? 1 : 0) != 0;
}

bool TRegIniFile::WriteInteger(const std::string& name, int value)
{
    return WriteRaw(name, std::to_string(value));
}
