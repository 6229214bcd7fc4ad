#pragma once
// Reading the files the program is given (holiday list, language files, settings, pictures)
// without trusting what the name points at.

#include <QByteArray>
#include <QString>

class QFile;

// The most a text file of ours may hold: far beyond any real holiday list, language file or
// settings file, small enough that a wrong file cannot exhaust memory.
constexpr qint64 TextFileLimit = qint64(16) << 20;

// The reason given for a name that points at anything but a regular file.
extern const QString NotRegularReason;

// The whole content of a regular file (links followed) of at most maxBytes. Throws EFOpenError
// with the full path and the reason for anything else: a missing or unreadable file, a folder,
// a FIFO or device (which could block or never end), or a file over the limit.
QByteArray ReadRegularFile(const QString& fileName, qint64 maxBytes = TextFileLimit);

// Opens the file for reading with the same checks but without a size limit, for files read in
// part. Throws EFOpenError as ReadRegularFile does.
void OpenRegularFile(QFile& file);

// Opens `file` (by its name) for reading if it is a regular file and returns an empty text, else
// the reason (NotRegularReason for any other kind). It never waits: a FIFO is not opened for a
// writer that may never come.
QString OpenRegularWithoutWaiting(QFile& file);
