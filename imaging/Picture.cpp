#include "Picture.h"

#include "BmpReader.h"

#include "Errors.h"
#include "ImageMemory.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#ifdef DORVANE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// A slideshow naming another slideshow is followed this deep, no deeper.
constexpr int MaxSlideshowDepth = 4;
// The largest slideshow text read; GNOME's own are a few kilobytes.
constexpr qint64 MaxSlideshowBytes = 4 << 20;

bool IsSlideshowText(const QByteArray& head)
{
    // A slideshow is XML whose root is <background>; an SVG picture is XML too.
    return head.contains("<background") && !head.contains("<svg");
}

bool IsJpegXl(const QByteArray& head)
{
    static const QByteArray container("\0\0\0\x0CJXL \r\n\x87\n", 12);
    return head.startsWith("\xFF\x0A") || head.startsWith(container);
}

// The formats pictures nearly always come in, known by their first bytes. Named to the reader,
// only that format's plugin is loaded; a reader left to decide loads every installed plugin to
// ask each, which costs a start-up more than the decoding.
QByteArray FormatByContent(QByteArrayView head)
{
    struct TMagic {
        QByteArrayView Bytes;
        qsizetype At;
        const char* Format;
    };
    static constexpr TMagic magic[] = {
        {"\xFF\xD8\xFF", 0, "jpeg"}, {"\x89PNG\r\n\x1A\n", 0, "png"},
        {"GIF8", 0, "gif"},          {"WEBP", 8, "webp"}, // after "RIFF" and the size
        {{"II*\0", 4}, 0, "tiff"},   {{"MM\0*", 4}, 0, "tiff"},
    };
    for (const TMagic& m : magic)
        if (head.sliced(std::min(m.At, head.size())).startsWith(m.Bytes) &&
            (m.At == 0 || head.startsWith("RIFF")))
            return m.Format;
    return {};
}

// Qt's decoders that write every pixel of an image handed to them when it has the size and
// format they would make (a GIF one would keep such an image's pixels where its first frame is
// transparent).
bool FillsGivenImage(const QByteArray& format)
{
    return format == "jpeg" || format == "png";
}

// The largest drawing read, before and after unpacking: drawings of this size are far beyond
// any wallpaper's, and the whole text is held in memory.
constexpr qint64 MaxDrawingBytes = qint64(64) << 20;

// The text of a drawing packed with gzip (".svgz"); nullopt for a broken or oversized one.
std::optional<QByteArray> Gunzipped(const QByteArray& packed)
{
#ifdef DORVANE_HAVE_ZLIB
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    QByteArray text;
    int status = Z_OK;
    char piece[65536];
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        text.append(piece, qsizetype(sizeof piece - z.avail_out));
        if (text.size() > MaxDrawingBytes) status = Z_MEM_ERROR;
        if (status == Z_BUF_ERROR && z.avail_in == 0) break; // cut off
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return text;
#else
    Q_UNUSED(packed);
    return std::nullopt; // without zlib a packed drawing is one the program cannot read
#endif
}

// Whether a reference names something inside the drawing itself: embedded data or an element.
bool IsInternalReference(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.startsWith(u'#') || v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The drawing with every reference to anything outside it taken out: the SVG reader opens any
// file an <image> names (a FIFO hangs it for good, /etc/passwd is read). Written back through
// Qt's own XML writer, so that what the SVG reader parses is what was checked here.
std::optional<QByteArray> WithoutExternalReferences(const QByteArray& drawing)
{
    QXmlStreamReader xml(drawing);
    QByteArray clean;
    QXmlStreamWriter out(&clean);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            out.writeStartElement(xml.namespaceUri().toString(), xml.name().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations())
                out.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            // "href" of any namespace: xlink:href and SVG 2's plain href.
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                if (attribute.name() != u"href" || IsInternalReference(attribute.value()))
                    out.writeAttribute(attribute);
        } else if (!xml.hasError()) {
            out.writeCurrentToken(xml);
        }
    }
    if (xml.hasError()) return std::nullopt;
    return clean;
}

// A drawing read by the SVG plugin from its checked text, never from the file.
QImage ReadDrawing(QFile& file, bool packed, QSize screen)
{
    if (file.size() > MaxDrawingBytes || !file.seek(0)) throw EInvalidGraphic();
    QByteArray text = file.read(MaxDrawingBytes + 1);
    if (text.size() > MaxDrawingBytes) throw EInvalidGraphic();
    if (packed) {
        std::optional<QByteArray> unpacked = Gunzipped(text);
        if (!unpacked) throw EInvalidGraphic();
        text = std::move(*unpacked);
    }
    std::optional<QByteArray> clean = WithoutExternalReferences(text);
    if (!clean) throw EInvalidGraphic();
    QBuffer buffer(&*clean);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    // A drawing has no size of its own worth keeping: it is rendered to cover the screen.
    if (screen.isValid() && reader.size().isValid())
        reader.setScaledSize(reader.size().scaled(screen, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The picture of a file opened as a regular file, read from its start. The file is the one the
// checks were made on: opened again by name, it could be something else by then.
QImage ReadPicture(QFile& file, QSize screen)
{
    // The plain BMP files that wallpapers nearly always are: our own reader.
    if (std::optional<QImage> image = ReadPlainBmp(file)) return std::move(*image);
    if (!file.seek(0)) throw EInvalidGraphic();
    // Qt turns down pictures over 256 MB decoded by default, and with them the photos of
    // today's cameras; a wallpaper is the user's own file.
    constexpr int limitMb = int(kMaxPictureBytes >> 20);
    const int limit = QImageReader::allocationLimit(); // 0: no limit at all
    if (limit != 0 && limit < limitMb) QImageReader::setAllocationLimit(limitMb);
    QImageReader reader(&file);
    if (const QByteArray format = FormatByContent(file.peek(16)); !format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    // Pictures taken upright on a turned camera show as the desktop and viewers show them.
    reader.setAutoTransform(true);
    if (reader.format() == "svg" || reader.format() == "svgz")
        return ReadDrawing(file, reader.format() == "svgz", screen);
    // Photos are read into the program's image memory: an image the decoder made itself would
    // fault once per small page at its first write, which costs a fresh process more than the
    // decoding where page faults are dear.
    if (FillsGivenImage(reader.format()) && reader.imageFormat() == QImage::Format_RGB32) {
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() * 4 <= kMaxPictureBytes) {
            QImage image = UninitializedImage(size.width(), size.height());
            if (!reader.read(&image)) return {};
            return image;
        }
    }
    return reader.read();
}

QImage Load(const QString& path, QSize screen, int depth)
{
    if (QFileInfo(path).isDir()) {
        const std::optional<QString> image = PackagePicture(path, screen);
        if (!image) throw EInvalidGraphic();
        return Load(*image, screen, depth);
    }
    // A FIFO or a device chosen as the picture must not hang the program.
    QFile file(path);
    OpenRegularFile(file);
    const QByteArray head = file.peek(4096);
    if (IsSlideshowText(head)) {
        if (depth >= MaxSlideshowDepth || file.size() > MaxSlideshowBytes) throw EInvalidGraphic();
        const std::optional<QString> shown = SlideshowPicture(
            file.readAll(), QFileInfo(path).absolutePath(), QDateTime::currentDateTime(), screen);
        if (!shown) throw EInvalidGraphic();
        return Load(*shown, screen, depth + 1);
    }
    if (IsJpegXl(head)) {
        // Read whole, so bounded: no picture of the decoded limit comes in a larger file.
        const qint64 size = file.size();
        if (size > kMaxPictureBytes) throw EInvalidGraphic();
        // Room for the size told, not for the limit, which would be set aside for every file.
        const QByteArray bytes = file.read(size + 1);
        if (bytes.size() > kMaxPictureBytes) throw EInvalidGraphic();
        const std::optional<QImage> image = ReadJpegXl(bytes);
        if (!image) throw EInvalidGraphic();
        return AsRgb32(*image);
    }
    const QImage image = ReadPicture(file, screen);
    if (image.isNull()) throw EInvalidGraphic();
    return AsRgb32(image);
}

struct TSlide {
    double Duration = 0;
    QList<QSize> Sizes; // of the files; an invalid size for a plain <file>
    QStringList Files;
    QString To; // a transition's second picture
};

// The text of the current element; its child elements are an error.
std::optional<QString> Text(QXmlStreamReader& xml)
{
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
    if (xml.hasError()) return std::nullopt;
    return text;
}

// A <file> of a static: a name, or <size width= height=> variants.
bool ReadFile(QXmlStreamReader& xml, TSlide& slide)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            if (xml.name() != u"size") return false;
            bool okW = false, okH = false;
            const int w = xml.attributes().value(QLatin1String("width")).toInt(&okW);
            const int h = xml.attributes().value(QLatin1String("height")).toInt(&okH);
            const std::optional<QString> name = Text(xml);
            if (!okW || !okH || !name || name->isEmpty()) return false;
            slide.Sizes << QSize(w, h);
            slide.Files << *name;
        } else if (xml.isEndElement()) {
            break;
        }
    }
    if (slide.Files.isEmpty() && !text.trimmed().isEmpty()) {
        slide.Sizes << QSize();
        slide.Files << text.trimmed();
    }
    return !xml.hasError() && !slide.Files.isEmpty();
}

std::optional<QDateTime> ReadStartTime(QXmlStreamReader& xml)
{
    int parts[6] = {-1, -1, -1, 0, 0, 0};
    static const char16_t* const names[] = {u"year", u"month",  u"day",
                                            u"hour", u"minute", u"second"};
    while (xml.readNextStartElement()) {
        const std::optional<QString> text = Text(xml);
        if (!text) return std::nullopt;
        for (int i = 0; i < 6; ++i)
            if (xml.name() == QStringView(names[i])) {
                bool ok = false;
                parts[i] = text->toInt(&ok);
                if (!ok) return std::nullopt;
            }
    }
    const QDateTime start(QDate(parts[0], parts[1], parts[2]),
                          QTime(parts[3], parts[4], int(parts[5])));
    if (xml.hasError() || !start.isValid()) return std::nullopt;
    return start;
}

std::optional<double> ReadDuration(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

QString Resolved(const QString& name, const QString& folder)
{
    return QDir::isAbsolutePath(name) ? name : QDir(folder).absoluteFilePath(name);
}

} // namespace

QImage LoadPicture(const QString& path, QSize screen)
{
    return Load(path, screen, 0);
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

bool OriginalPictureExists(const QString& path, QSize screen)
{
    const QFileInfo info(path);
    // Anything else that is there (a FIFO, a device, a link that leads nowhere or in a loop) is
    // a picture that cannot be read: loading it gives the error, never a plain wallpaper.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) return false;
    return !info.isDir() || PackagePicture(path, screen);
}

std::optional<QString> SlideshowPicture(const QByteArray& text, const QString& folder,
                                        const QDateTime& now, QSize screen)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"background") return std::nullopt;
    std::optional<QDateTime> start;
    std::vector<TSlide> slides;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"starttime") {
            start = ReadStartTime(xml);
            if (!start) return std::nullopt;
        } else if (xml.name() == u"static" || xml.name() == u"transition") {
            const bool isStatic = xml.name() == u"static";
            TSlide slide;
            bool timed = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"duration") {
                    const std::optional<QString> t = Text(xml);
                    const std::optional<double> d = t ? ReadDuration(*t) : std::nullopt;
                    if (!d) return std::nullopt;
                    slide.Duration = *d;
                    timed = true;
                } else if (isStatic && xml.name() == u"file") {
                    if (!ReadFile(xml, slide)) return std::nullopt;
                } else if (!isStatic && (xml.name() == u"from" || xml.name() == u"to")) {
                    const bool from = xml.name() == u"from";
                    const std::optional<QString> name = Text(xml);
                    if (!name || name->isEmpty()) return std::nullopt;
                    if (from) {
                        slide.Sizes = {QSize()};
                        slide.Files = {*name};
                    } else {
                        slide.To = *name;
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (!timed || slide.Files.isEmpty() || (!isStatic && slide.To.isEmpty()))
                return std::nullopt;
            slides.push_back(slide);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError() || slides.empty()) return std::nullopt;

    // Where in the cycle the time falls; before the start, and in a cycle of no length, the
    // first entry shows.
    double total = 0;
    for (const TSlide& slide : slides)
        total += slide.Duration;
    double at = start && total > 0 ? std::fmod(double(start->msecsTo(now)) / 1000.0, total) : 0;
    if (at < 0) at = 0;
    const TSlide* shown = &slides.front();
    bool second = false;
    for (const TSlide& slide : slides) {
        if (at < slide.Duration) {
            shown = &slide;
            second = !slide.To.isEmpty() && at >= slide.Duration / 2;
            break;
        }
        at -= slide.Duration;
    }
    if (second) return Resolved(shown->To, folder);
    const int best = ClosestSize(shown->Sizes, screen);
    return Resolved(shown->Files.value(std::max(best, 0)), folder);
}

std::optional<QString> PackagePicture(const QString& folder, QSize screen)
{
    const QDir images(folder + QStringLiteral("/contents/images"));
    if (!images.exists()) return std::nullopt;
    // FIFOs, devices and links that lead nowhere too: chosen, they are a picture that cannot be
    // read, which the opener refuses with its reason, not a package with no picture.
    const QStringList names = images.entryList(QDir::Files | QDir::System, QDir::Name);
    if (names.isEmpty()) return std::nullopt;
    static const QRegularExpression sized(QStringLiteral("^(\\d{1,5})x(\\d{1,5})\\."));
    QList<QSize> sizes;
    QStringList files;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = sized.match(name);
        if (!m.hasMatch()) continue;
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
        files << images.filePath(name);
    }
    const int best = ClosestSize(sizes, screen);
    return best >= 0 ? files[best] : images.filePath(names.first());
}

int ClosestSize(const QList<QSize>& sizes, QSize screen)
{
    int best = -1;
    qint64 bestScore = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const QSize s = sizes[i];
        qint64 score = 0;
        if (s.isValid() && screen.isValid()) {
            // Unequal aspect ratios rank after every equal one.
            const bool sameAspect =
                qint64(s.width()) * screen.height() == qint64(s.height()) * screen.width();
            score = std::llabs(qint64(s.width()) - screen.width()) +
                    std::llabs(qint64(s.height()) - screen.height()) +
                    (sameAspect ? 0 : qint64(1) << 40);
        }
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

namespace
{

// Qt's name of the picture kinds that FormatByContent leaves to the readers' own guessing ("jxl":
// read through libjxl); empty for none of them.
QByteArray OtherFormatByContent(QByteArrayView head)
{
    if (IsJpegXl(head.toByteArray())) return "jxl";
    if (head.startsWith("\x1F\x8B")) return "svg"; // gzip: of pictures, only a packed drawing
    if (head.size() >= 12 && head.sliced(4).startsWith("ftyp")) {
        // The ISO media family, told apart by the brand after "ftyp".
        const QByteArrayView brand = head.sliced(8, 4);
        return brand == "avif" || brand == "avis" ? "avif" : "heif";
    }
    if (head.startsWith("BM")) return "bmp";
    if (head.toByteArray().contains("<svg")) return "svg";
    return {};
}

} // namespace

QString UnreadablePictureReason(QByteArrayView head, const QList<QByteArray>& readable, bool jpegXl)
{
    QByteArray format = FormatByContent(head);
    if (format.isEmpty()) format = OtherFormatByContent(head);
    static const QHash<QByteArray, QString> names = {
        {"jpeg", QStringLiteral("JPEG")}, {"png", QStringLiteral("PNG")},
        {"gif", QStringLiteral("GIF")},   {"webp", QStringLiteral("WebP")},
        {"tiff", QStringLiteral("TIFF")}, {"svg", QStringLiteral("SVG")},
        {"bmp", QStringLiteral("BMP")},   {"avif", QStringLiteral("AVIF")},
        {"heif", QStringLiteral("HEIF")}, {"jxl", QStringLiteral("JPEG XL")}};
    if (format.isEmpty()) return QStringLiteral("the file is damaged or is no picture");
    if (format == "jxl" ? !jpegXl : !readable.contains(format))
        return QStringLiteral("%1 is not supported by this build").arg(names.value(format));
    return QStringLiteral("the %1 picture is damaged").arg(names.value(format));
}

QString UnreadablePictureReason(const QString& path)
{
    if (QFileInfo(path).isDir()) return QStringLiteral("no picture of the folder fits the screen");
    QFile file(path);
    try {
        OpenRegularFile(file);
    } catch (const EDorvaneError& e) {
        return e.Text();
    }
    const QByteArray head = file.peek(4096);
    if (IsSlideshowText(head))
        return QStringLiteral("the slideshow is damaged or shows no picture that can be read");
    return UnreadablePictureReason(head, QImageReader::supportedImageFormats(), JpegXlReadable());
}
