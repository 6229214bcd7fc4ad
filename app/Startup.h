#pragma once
// The program's entry: the normal start with the main window, or the silent refresh.

#include <QString>

class TDesktopPlatform;

// Only the first argument counts: longer than one character with "G" or "g" second.
bool IsSilentArgument(const QString& firstArgument);

// The silent refresh, once the application object exists: the main window's start-up without
// showing it, then "Set Wallpaper" when Autorun is ticked. Never asks, never shows an error box,
// never saves settings. A step that stops the refresh (an unreadable picture with its path, a
// file that cannot be written, a refused value, a desktop that did not take the picture) leaves
// one line on standard error. Returns the process exit code: 0, or 1 when a step failed.
// sizeNote, when not empty, is printed on standard error before a wallpaper is written: the
// screen's size was a guess.
int RunSilent(TDesktopPlatform& platform, const QString& sizeNote = QString());

// The whole program: the application object, the languages, then either start.
int RunDorvane(int argc, char** argv);
