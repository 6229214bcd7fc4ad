#pragma once
// The system's 8-bit encoding is UTF-8 on Linux and an ANSI code page on Windows: rows about
// UTF-8 sequences read in that encoding run only where it is UTF-8.

#include <QString>

namespace tests
{

inline bool LocaleIsUtf8()
{
    return QString::fromLocal8Bit("\xC3\x9C") == QStringLiteral("\u00DC");
}

// Whether the text survives the way through the system's 8-bit encoding.
inline bool HeldByLocalEncoding(const QString& text)
{
    return QString::fromLocal8Bit(text.toLocal8Bit()) == text;
}

} // namespace tests
