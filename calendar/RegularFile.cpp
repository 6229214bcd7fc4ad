#include "RegularFile.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>

namespace
{

EFOpenError NotRegular(const QString& full)
{
    return EFOpenError(full, QStringLiteral("Not a regular file"));
}

} // namespace

void OpenRegularFile(QFile& file)
{
    const QFileInfo info(file.fileName()); // follows links
    const QString full = info.absoluteFilePath();
    // Opening a FIFO waits for a writer that may never come and a device may never end, so the
    // type is known before the file is opened; the open file is checked again, in case the
    // name was pointed elsewhere in between.
    if (info.exists() && !info.isFile()) throw NotRegular(full);
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(full, file.errorString());
    if (file.isSequential()) {
        file.close();
        throw NotRegular(full);
    }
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
