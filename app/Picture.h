#pragma once
// The picture readers: every kind of picture a desktop may show, read into one 32-bit image.

#include "calendar/uBMPCal.h"

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture, told by content and not by the name, in its own size.
// Throws EInvalidGraphic when the file is no picture we can read, EFOpenError when it cannot be
// opened or is no regular file.
QImage LoadPicture(const QString& path);

// The original picture at start: the file's picture, or the blank screen-sized picture in the
// desktop colour when the path is empty or names no file. Throws EInvalidGraphic for a file
// that is no picture.
QImage LoadOriginalPicture(const QString& path, QSize screen, TColor desktopColor);
