#pragma once
// The program's entry: the normal start with the main window, or the silent refresh.

#include "SilentRefresh.h"

#include <QString>

class TDesktopPlatform;

// Only the first argument counts: longer than one character with "G" or "g" second.
bool IsSilentArgument(const QString& firstArgument);

// The whole program: the application object, the languages, then either start.
int RunDorvane(int argc, char** argv);
