#include "RegularFile.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

const QString NotRegularReason = QStringLiteral("Not a regular file");

namespace
{

QString OpenChecked(QFile& file)
{
    const QFileInfo info(file.fileName()); // follows links
    // Opening a FIFO waits for a writer that may never come and a device may never end, so the
    // type is known before the file is opened; the open file is checked again, in case the
    // name was pointed elsewhere in between.
    if (info.exists() && !info.isFile()) return NotRegularReason;
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    if (file.isSequential()) {
        file.close();
        return NotRegularReason;
    }
    return {};
}

TRegularOpener RegularOpener = OpenChecked;

TPositionalRead PositionalRead = nullptr;

// Without a positional read the threads take turns: the seek and the read belong together.
qint64 SeekAndRead(QFile& file, qint64 offset, char* data, qint64 size)
{
    static std::mutex turn;
    const std::lock_guard lock(turn);
    return file.seek(offset) ? file.read(data, size) : -1;
}

} // namespace

void InstallRegularOpener(TRegularOpener opener)
{
    RegularOpener = opener ? opener : OpenChecked;
}

void InstallPositionalRead(TPositionalRead read)
{
    PositionalRead = read;
}

qint64 ReadRegularFileAt(QFile& file, qint64 offset, char* data, qint64 size)
{
    const int handle = file.handle();
    qint64 got = 0;
    while (got < size) {
        const qint64 n = PositionalRead
                             ? PositionalRead(handle, offset + got, data + got, size - got)
                             : SeekAndRead(file, offset + got, data + got, size - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
    }
    return got;
}

void OpenRegularFile(QFile& file)
{
    const QString reason = RegularOpener(file);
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
    // Read in pieces up to one byte past the limit: a file that grows meanwhile, or one whose
    // size the system does not tell (files of /proc), is still bounded.
    QByteArray bytes;
    char piece[65536];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n < 0) throw EFOpenError(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        if (n == 0) break;
        bytes.append(piece, n);
        if (bytes.size() > maxBytes) throw tooLarge();
    }
    return bytes;
}
