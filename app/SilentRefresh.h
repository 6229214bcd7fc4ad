#pragma once
// The silent refresh: the main window's start-up as far as the wallpaper needs it, without the
// window. Every effect stays that of the window's start-up (the settings read with their
// bookkeeping write, the composition, the file, the four key values, the desktop), but no widget
// is made.

#include <QString>

class TDesktopPlatform;

// The silent refresh, once the application object exists: the composition, then "Set
// Wallpaper" when Autorun is ticked. Never asks, never shows an error, never saves settings.
// Returns the process exit code: 0, or 1 when a step failed. sizeNote, when not empty, is
// printed on standard error before a wallpaper is written: the screen's size was a guess. Every
// line told is also appended to the log file logPath when one is given (AppendSilentLog).
int RunSilent(TDesktopPlatform& platform, const QString& sizeNote = QString(),
              const QString& logPath = QString());
