#include "SilentLog.h"

#include "Errors.h"
#include "OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString SilentLogPath(const QString& generatedPath)
{
    return QDir::toNativeSeparators(
        QFileInfo(generatedPath).dir().filePath(QStringLiteral("dorvane.log")));
}

void AppendSilentLog(const QString& logPath, const QString& text, const QDateTime& now,
                     qint64 maxBytes)
{
    QString lineText = now.toString(Qt::ISODate) + u' ' + text;
    lineText.replace(u'\n', u' ');
    const QByteArray line = lineText.toUtf8() + '\n';
    try {
        MakeOwnFolder(QFileInfo(logPath).absolutePath());
        QFile log(logPath);
        if (log.size() + line.size() <= maxBytes) {
            if (log.open(QIODevice::WriteOnly | QIODevice::Append)) log.write(line);
            return;
        }
        // The newest lines of about half the limit, from the start of a line.
        QByteArray kept;
        if (log.open(QIODevice::ReadOnly) &&
            log.seek(std::max<qint64>(0, log.size() - maxBytes / 2))) {
            kept = log.read(maxBytes / 2);
            kept = kept.mid(kept.indexOf('\n') + 1);
            log.close();
        }
        if (kept.indexOf('\n') < 0) kept.clear(); // no whole line
        kept += line;
        WriteOwnFile(
            logPath, [&](QIODevice& file) { return file.write(kept) == kept.size(); }, false);
    } catch (const EDorvaneError&) {
        // Nowhere left to tell.
    }
}
