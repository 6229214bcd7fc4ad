#include "Picture.h"

#include "BmpReader.h"
#include "Wallpaper.h"

#include "calendar/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QImage LoadPicture(const QString& path)
{
    {
        // The plain BMP files that wallpapers nearly always are: our own reader.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            if (std::optional<QImage> image = ReadPlainBmp(file)) return std::move(*image);
    }
    // Qt turns down pictures over 256 MB decoded by default, and with them the photos of
    // today's cameras; a wallpaper is the user's own file.
    constexpr int limitMb = int(kMaxPictureBytes >> 20);
    const int limit = QImageReader::allocationLimit(); // 0: no limit at all
    if (limit != 0 && limit < limitMb) QImageReader::setAllocationLimit(limitMb);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Pictures taken upright on a turned camera show as the desktop and viewers show them.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic();
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}

QSize PictureSize(const QString& path)
{
    // The program's own files are plain BMP files: their header tells without Qt's readers,
    // whose plugins would all be loaded to find one that knows the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    try {
        if (const std::optional<TPlainBmp> bmp = ReadPlainBmpHeader(file))
            return {bmp->Width, bmp->Height};
    } catch (const EInvalidGraphic&) {
        return {};
    }
    file.close();
    return QImageReader(path).size();
}

bool OriginalPictureExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QImage LoadOriginalPicture(const QString& path, QSize screen, TColor desktopColor)
{
    if (!OriginalPictureExists(path)) return BlankImage(screen, desktopColor);
    return LoadPicture(path);
}
