#include "Picture.h"

#include "Wallpaper.h"

#include "calendar/Errors.h"
#include "calendar/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QImage LoadPicture(const QString& path)
{
    // Qt turns down pictures over 256 MB decoded by default, and with them the photos of
    // today's cameras (108 megapixels take 432 MB); a wallpaper is the user's own file.
    constexpr int limitMb = 1024;
    const int limit = QImageReader::allocationLimit(); // 0: no limit at all
    if (limit != 0 && limit < limitMb) QImageReader::setAllocationLimit(limitMb);
    // A FIFO or a device chosen as the picture must not hang the program.
    QFile file(path);
    OpenRegularFile(file);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // Pictures taken upright on a turned camera show as the desktop and viewers show them.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic();
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}

QImage LoadOriginalPicture(const QString& path, QSize screen, TColor desktopColor)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return BlankImage(screen, desktopColor);
    return LoadPicture(path);
}
