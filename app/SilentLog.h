#pragma once
// The silent refresh's own log: a refresh at log-on or from a timer has no one watching, and a
// Windows GUI program not even a standard error, so what stopped it is also kept in a file.

#include <QDateTime>
#include <QString>

// The log beside the generated picture: "dorvane.log" in its folder.
QString SilentLogPath(const QString& generatedPath);

// The largest the log grows: a refresh failing at every log-on for years stays small.
constexpr qint64 kSilentLogBytes = 64 * 1024;

// Appends the text as one line headed by the time (the folder made when missing). A log that
// would grow past maxBytes keeps its newest lines, about half of that. A log that cannot be
// written is left as it is: there is no one left to tell.
void AppendSilentLog(const QString& logPath, const QString& text,
                     const QDateTime& now = QDateTime::currentDateTime(),
                     qint64 maxBytes = kSilentLogBytes);
