#pragma once
// The BMP file the program writes, and what it tells when read back.

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Writes a 32-bit uncompressed bottom-up BMP, fourth byte 0, atomically (temporary file in the
// same folder, then rename); in place when the folder refuses new files but the file itself may
// be written. Throws EFCreateError with the full path and the system's reason.
// The screen's scale the image was composed for, in its text kScaleText, goes into the header's
// pixels per metre (96 pixels per inch times the scale); at scale 1 they stay unspecified (0).
void WriteBmp32(const QImage& image, const QString& path);

// The image text that carries the screen's scale an image was composed for.
inline const QString kScaleText = QStringLiteral("Dorvane-Scale");

// The largest side a screen is taken to have.
constexpr int MaxScreenSide = 16384;

// The size of the wallpaper written last, to stand in for a screen that cannot be asked: only
// from a whole, uncompressed BMP (its header's file size is the file's, its rows all there)
// whose sides are plausible for a screen (1 to MaxScreenSide). nullopt for anything else.
std::optional<QSize> RememberedScreenSize(const QString& path);

// The screen's scale the wallpaper at path was written for, from its pixels per metre; nullopt
// for a file that tells none (one written at scale 1) or an implausible one (outside 0.5..4).
std::optional<double> RememberedScreenScale(const QString& path);
