#pragma once
// Files that are not regular, for the readers that must refuse them without waiting. Windows'
// file system names neither FIFOs nor devices, so there the rows that need them are left out;
// its links made by QFile::link are shell shortcuts, which programs do not read through.

#include <QFile>
#include <QString>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tests
{

#ifdef _WIN32
constexpr bool HasSpecialFiles = false;
constexpr bool HasSymbolicLinks = false;
inline bool MakeFifo(const QString&)
{
    return false;
}
#else
constexpr bool HasSpecialFiles = true;
constexpr bool HasSymbolicLinks = true;
inline bool MakeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
#endif

// A device that never ends.
inline QString EndlessDevice()
{
    return QStringLiteral("/dev/zero");
}

} // namespace tests
