/*
 * Drops the text, and returns a given hook without keeping it.
 */
#include "ErrorBox.h"

void ShowErrorBox(const QString&) {}

TErrorBoxHook SetErrorBoxHook(TErrorBoxHook hook)
{
    return hook;
}
