#pragma once
// The BMP file the program writes, and what it tells when read back.

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Writes a 32-bit uncompressed bottom-up BMP, fourth byte 0, atomically (temporary file in the
// same folder, then rename); in place when the folder refuses new files but the file itself may
// be written. Throws EFCreateError with the full path and the system's reason.
void WriteBmp32(const QImage& image, const QString& path);

// The largest side a screen is taken to have.
constexpr int MaxScreenSide = 16384;

// The size of the wallpaper written last, to stand in for a screen that cannot be asked: only
// from a whole, uncompressed BMP (its header's file size is the file's, its rows all there)
// whose sides are plausible for a screen (1 to MaxScreenSide). nullopt for anything else.
std::optional<QSize> RememberedScreenSize(const QString& path);
