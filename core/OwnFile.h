#pragma once
// Writing the files the program makes (the wallpaper, the settings, the holiday list) so that no
// one who may plant a name beside them can have another file written instead.

#include <QString>
#include <functional>

class QIODevice;

// The reason given for a name that is a symbolic link where the program writes its own file.
extern const QString LinkNotFollowedReason;

// Writes `path` whole through `fill`, which gets the open file and returns false when a write
// failed. A new file in the same folder replaces the name only once it is complete; with
// `inPlaceFallback`, a folder that takes no new files has an existing regular file the user may
// write rewritten in place. A link at the name is never followed: it is refused and the file it
// names stays as it was. Throws EFCreateError with the full path and the reason.
void WriteOwnFile(const QString& path, const std::function<bool(QIODevice&)>& fill,
                  bool inPlaceFallback);

// Makes the folder and the folders above it that are missing. Throws EFolderError naming the
// first folder that could not be made and the system's reason (a folder without write
// permission, a read-only file system), so that no later "No such file" hides the cause.
void MakeOwnFolder(const QString& path);
