#pragma once
// Folders the testing user may not write to. Root passes every file mode, so when the tests run
// as root the checks run as the user "nobody" instead: folders locked here stay root's, files
// handed over become nobody's, and a TUnprivileged switches the process to nobody while it lives.
// Any other user tests as itself: a locked folder loses its write permission. Windows has neither
// modes nor "nobody": there folders cannot be locked (LockingAvailable), and tests that need it
// skip.

#include <QFile>
#include <QString>

#ifdef _WIN32

namespace tests
{

constexpr bool LockingAvailable = false;
inline bool OpenToTester(const QString&)
{
    return true;
}
inline bool GiveToTester(const QString&)
{
    return true;
}
class TLockedFolder
{
public:
    explicit TLockedFolder(const QString&) {}
    bool Ok() const { return false; }
};
class TUnprivileged
{
public:
    bool Ok() const { return true; }
};

} // namespace tests

#else

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tests
{

constexpr bool LockingAvailable = true;

inline bool IsRoot()
{
    return geteuid() == 0;
}

// The user and group that root tests as; nullptr where there is no "nobody".
inline const passwd* Nobody()
{
    return getpwnam("nobody");
}

// Lets the testing user reach a folder root made (QTemporaryDir makes them 0700).
inline bool OpenToTester(const QString& folder)
{
    return chmod(QFile::encodeName(folder).constData(), 0755) == 0;
}

// The testing user may write the file (or into the folder).
inline bool GiveToTester(const QString& path)
{
    if (!IsRoot()) return true;
    const passwd* nobody = Nobody();
    return nobody &&
           chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// The testing user may read and enter the folder but make no entry in it; undone at the end of
// the scope, so that the temporary folder can be removed.
class TLockedFolder
{
public:
    explicit TLockedFolder(const QString& folder) : FFolder(QFile::encodeName(folder))
    {
        FOk = chmod(FFolder.constData(), IsRoot() ? 0755 : 0555) == 0;
    }
    ~TLockedFolder() { chmod(FFolder.constData(), 0700); }
    TLockedFolder(const TLockedFolder&) = delete;
    TLockedFolder& operator=(const TLockedFolder&) = delete;
    bool Ok() const { return FOk; }

private:
    QByteArray FFolder;
    bool FOk = false;
};

// As root: the process acts as "nobody" while this lives, real and effective ids alike, so that
// access() answers for that user too; the saved id lets it return to root at the end.
class TUnprivileged
{
public:
    TUnprivileged()
    {
        if (!IsRoot()) {
            FOk = true;
            return;
        }
        const passwd* nobody = Nobody();
        if (!nobody || setresgid(nobody->pw_gid, nobody->pw_gid, 0) != 0) return;
        FSwitched = true;
        FOk = setresuid(nobody->pw_uid, nobody->pw_uid, 0) == 0;
    }
    ~TUnprivileged()
    {
        if (!FSwitched) return;
        // Back to root; a failure here would leave every later test running as nobody.
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0) std::abort();
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    bool Ok() const { return FOk; }

private:
    bool FSwitched = false;
    bool FOk = false;
};

} // namespace tests

#endif
