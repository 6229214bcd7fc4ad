#pragma once
// Reading the files the program is given (holiday list, language files, settings) without
// trusting what the name points at.

#include <QByteArray>
#include <QString>

class QFile;

// The most a text file of ours may hold: far beyond any real holiday list, language file or
// settings file, small enough that a wrong file cannot exhaust memory.
constexpr qint64 TextFileLimit = qint64(16) << 20;

// The whole content of a regular file (links followed) of at most maxBytes. Throws EFOpenError
// with the full path and the reason for anything else: a missing or unreadable file, a folder,
// a FIFO or device (which could block or never end), or a file over the limit.
QByteArray ReadRegularFile(const QString& fileName, qint64 maxBytes = TextFileLimit);

// Opens the file for reading with the same checks but without a size limit, for files read in
// part. Throws EFOpenError as ReadRegularFile does.
void OpenRegularFile(QFile& file);

// How the files above are opened: opens `file` (by its name) for reading if it is a regular file
// and returns an empty text, else the reason ("Not a regular file" for any other kind). The
// plain form checks the type before and after opening; a platform whose open can wait (a FIFO
// waits for a writer) installs one that opens without waiting and checks the opened file.
using TRegularOpener = QString (*)(QFile& file);
void InstallRegularOpener(TRegularOpener opener);
extern const QString NotRegularReason;

// Reads up to `size` bytes at `offset` of a file opened as above, for threads that read one file
// at once: returns the bytes read, fewer only at the file's end, or -1 on an error. The file's own
// position is left anywhere. The plain form takes turns through that position; a platform that
// reads at a position without it (pread) installs a read of the file's handle that does, whose
// one call may read less than asked.
qint64 ReadRegularFileAt(QFile& file, qint64 offset, char* data, qint64 size);
using TPositionalRead = qint64 (*)(int handle, qint64 offset, char* data, qint64 size);
void InstallPositionalRead(TPositionalRead read);
