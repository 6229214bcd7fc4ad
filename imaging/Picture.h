#pragma once
// The picture readers: every kind of picture a desktop may show, read into one 32-bit image.
// Qt's readers and plugins (BMP, PNG, JPEG, GIF, WebP, TIFF and more; SVG rendered at the screen
// size), JPEG XL through libjxl where it was built in, GNOME's background slideshows (the
// picture they show now) and KDE's wallpaper packages (the image that fits the screen best).

#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reads a picture, told by content and not by the name, in its own size (an SVG picture at a
// size that covers the screen, when the screen is given). Throws EInvalidGraphic when the file
// is no picture we can read, EFOpenError when it cannot be opened or is no regular file.
QImage LoadPicture(const QString& path, QSize screen = QSize());

// The size of the picture in the file, read from its headers only; an invalid size when the
// file is no picture.
QSize PictureSize(const QString& path);

// Whether the original picture's path names anything but a folder (a file, or anything else that
// is there, which then fails to load with its reason), or a wallpaper package with a picture for
// the screen; an empty path names none.
bool OriginalPictureExists(const QString& path, QSize screen);

// The file a GNOME background slideshow (<background> XML) shows at the time: the entry its
// <starttime> and the <static> and <transition> durations lead to (a transition counts as its
// <from> picture for its first half, then its <to>), and of an entry's <size> variants the one
// closest to the screen. Relative names are taken from the XML's folder. nullopt when the text
// is no such slideshow or is malformed.
std::optional<QString> SlideshowPicture(const QByteArray& xml, const QString& folder,
                                        const QDateTime& now, QSize screen);

// The image of a KDE wallpaper package (a folder with contents/images/, files named by their
// size such as 1920x1080.png) that fits the screen best: the same aspect first, then the
// nearest size. nullopt for a folder that is no such package.
std::optional<QString> PackagePicture(const QString& folder, QSize screen);

// Of pictures of the given sizes, the index of the one closest to the screen: the same aspect
// ratio first, then the nearest size; -1 for none.
int ClosestSize(const QList<QSize>& sizes, QSize screen);

// A JPEG XL picture (either form: the bare code stream or the ISO container); nullopt when the
// bytes are no JPEG XL, it cannot be decoded, or the program was built without libjxl.
std::optional<QImage> ReadJpegXl(const QByteArray& bytes);
// Whether JPEG XL pictures are read: the program was built with libjxl and it is installed.
bool JpegXlReadable();

// Why LoadPicture turned the file down, as the user should read it: the picture's kind where its
// first bytes tell one that this build has no reader for ("WebP is not supported by this
// build"), else that the file is damaged (or no picture at all).
QString UnreadablePictureReason(const QString& path);
// The same from the file's first bytes, the formats Qt reads (QImageReader's names) and whether
// JPEG XL is read.
QString UnreadablePictureReason(QByteArrayView head, const QList<QByteArray>& readable,
                                bool jpegXl);
