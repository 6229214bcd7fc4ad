#include "OwnFile.h"

#include "Errors.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

const QString LinkNotFollowedReason =
    QStringLiteral("The name is a symbolic link, which Dorvane does not write through");

void MakeOwnFolder(const QString& path)
{
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(full).isDir()) return;
    // From the deepest folder that exists down to the one asked for.
    QStringList missing;
    for (QString folder = full; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) break;
        folder = parent;
    }
    for (const QString& folder : missing) {
#ifdef O_NOFOLLOW
        // The system's own call: Qt's may look at the name again after a failure, which leaves
        // another error behind.
        const int error = ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 ? 0 : errno;
        if (error == 0 || QFileInfo(folder).isDir()) continue;
#else
        errno = 0;
        if (QDir().mkdir(folder) || QFileInfo(folder).isDir()) continue;
        const int error = errno;
#endif
        throw EFolderError(folder, error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                              : QStringLiteral("The folder cannot be made"));
    }
    // A name that is already taken by a file, say.
    if (!QFileInfo(full).isDir())
        throw EFolderError(full, QString::fromLocal8Bit(std::strerror(EEXIST)));
}

#ifdef O_NOFOLLOW

namespace
{

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor and, unless released, removes the temporary file it was made as.
class TTemporary
{
public:
    TTemporary(int fd, QByteArray name) : FFd(fd), FName(std::move(name)) {}
    ~TTemporary()
    {
        if (FFd >= 0) ::close(FFd);
        if (!FName.isEmpty()) ::unlink(FName.constData());
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;
    int Fd() const { return FFd; }
    int Close()
    {
        const int result = ::close(FFd);
        FFd = -1;
        return result;
    }
    void Release() { FName.clear(); }

private:
    int FFd;
    QByteArray FName;
};

// Runs `fill` over the open descriptor; the reason of a failed write, else empty.
QString Fill(int fd, const std::function<bool(QIODevice&)>& fill)
{
    QFile file;
    // Unbuffered, so that a failing write is seen in `fill` and not lost in a final flush.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return file.errorString();
    if (!fill(file)) return file.errorString();
    return {};
}

} // namespace

void WriteOwnFile(const QString& path, const std::function<bool(QIODevice&)>& fill,
                  bool inPlaceFallback)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QByteArray name = QFile::encodeName(fullPath);
    // Only for a clear refusal: the rename below replaces a link itself, never what it names.
    struct stat old {
    };
    const bool exists = ::lstat(name.constData(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) throw EFCreateError(fullPath, LinkNotFollowedReason);

    // O_EXCL makes a new file or fails, also on a link planted under the temporary name.
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary =
            name + '.' +
            QByteArray::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFF, 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        if (!inPlaceFallback || (error != EACCES && error != EPERM))
            throw EFCreateError(fullPath, SystemReason(error));
        // The folder takes no new files: the existing one is rewritten where it is. O_NOFOLLOW
        // refuses a link put there since the check above; O_NONBLOCK keeps a FIFO from waiting.
        const int inPlace =
            ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // No file to rewrite: the folder's refusal is the reason, not the missing file.
        if (inPlace < 0)
            throw EFCreateError(fullPath, errno == ELOOP    ? LinkNotFollowedReason
                                          : errno == ENOENT ? SystemReason(error)
                                                            : SystemReason(errno));
        TTemporary file(inPlace, {});
        struct stat st {
        };
        if (::fstat(inPlace, &st) != 0 || !S_ISREG(st.st_mode))
            throw EFCreateError(fullPath, NotRegularReason);
        ::fcntl(inPlace, F_SETFL, ::fcntl(inPlace, F_GETFL) & ~O_NONBLOCK);
        if (::ftruncate(inPlace, 0) != 0) throw EFCreateError(fullPath, SystemReason(errno));
        const QString reason = Fill(inPlace, fill);
        if (!reason.isEmpty()) throw EFCreateError(fullPath, reason);
        if (file.Close() != 0) throw EFCreateError(fullPath, SystemReason(errno));
        return;
    }

    TTemporary file(fd, temporary);
    // The new file keeps the old one's permissions; a first one gets the umask's.
    if (exists && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    const QString reason = Fill(fd, fill);
    if (!reason.isEmpty()) throw EFCreateError(fullPath, reason);
    // On disk before it takes the name, so that a crash leaves the old file or the new one.
    if (::fsync(fd) != 0 || file.Close() != 0) throw EFCreateError(fullPath, SystemReason(errno));
    if (::rename(temporary.constData(), name.constData()) != 0)
        throw EFCreateError(fullPath, SystemReason(errno));
    file.Release();
}

#else

// No links that a program writes through here (Windows' are shell shortcuts), and a file's
// permissions are the folder's: the safe file of Qt with its in-place fallback does it all.
void WriteOwnFile(const QString& path, const std::function<bool(QIODevice&)>& fill,
                  bool inPlaceFallback)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(path).isSymLink()) throw EFCreateError(fullPath, LinkNotFollowedReason);
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceFallback);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(fullPath, file.errorString());
    if (!fill(file)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EFCreateError(fullPath, reason);
    }
    if (!file.commit()) throw EFCreateError(fullPath, file.errorString());
}

#endif
