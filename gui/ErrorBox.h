#pragma once
// The application's standard error box: the error's text, the application title as caption.
// Tests replace the box by a hook to see what would be shown.

#include <QString>
#include <functional>

void ShowErrorBox(const QString& text);

// Replaces the box (nullptr restores it). Returns the previous hook.
using TErrorBoxHook = std::function<void(const QString& text)>;
TErrorBoxHook SetErrorBoxHook(TErrorBoxHook hook);
