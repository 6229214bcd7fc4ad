#include "RegularFile.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

const QString NotRegularReason = QStringLiteral("Not a regular file");

QString OpenRegularWithoutWaiting(QFile& file)
{
#ifdef O_NONBLOCK
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; the opened file is
    // then what is checked, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NotRegularReason;
    }
    // Reads of a regular file never wait; the flag is cleared only so that it is not inherited
    // by whatever else uses the descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
#else
    // No FIFOs to wait on here: the type is checked before opening, and the open file again in
    // case the name was pointed elsewhere in between.
    const QFileInfo info(file.fileName()); // follows links
    if (info.exists() && !info.isFile()) return NotRegularReason;
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    if (file.isSequential()) {
        file.close();
        return NotRegularReason;
    }
    return {};
#endif
}

void OpenRegularFile(QFile& file)
{
    const QString reason = OpenRegularWithoutWaiting(file);
    if (!reason.isEmpty()) throw EFOpenError(QFileInfo(file.fileName()).absoluteFilePath(), reason);
}

QByteArray ReadRegularFile(const QString& fileName, qint64 maxBytes)
{
    QFile file(fileName);
    OpenRegularFile(file);
    const auto tooLarge = [&] {
        return EFOpenError(QFileInfo(fileName).absoluteFilePath(),
                           QStringLiteral("The file is larger than %1 bytes").arg(maxBytes));
    };
    if (file.size() > maxBytes) throw tooLarge();
    // Read straight into room for the size told and one byte more, growing up to one byte past
    // the limit: a file that grows meanwhile, or one whose size the system does not tell (files
    // of /proc), is still bounded, and a large file is not copied piece by piece.
    QByteArray bytes(std::min(file.size(), maxBytes) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(done * 2, 65536)));
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0) throw EFOpenError(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        if (n == 0) break;
        done += n;
        if (done > maxBytes) throw tooLarge();
    }
    bytes.truncate(done);
    return bytes;
}
