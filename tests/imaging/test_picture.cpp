// The picture readers: formats told by content, photos read into the program's own image
// memory, SVG drawn to cover the screen, GNOME's background slideshows at a pinned time, KDE's
// wallpaper packages, JPEG XL where built in.

#include "BmpReader.h"
#include "Picture.h"
#include "Wallpaper.h"

#include "Errors.h"
#include "ImageMemory.h"
#include "OpenWatch.h"
#include "OutsideProgram.h"
#include "SpecialFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

#ifdef DORVANE_HAVE_JXL
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#endif

namespace
{

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A slideshow of two statics with a transition between them, from 1 March 2024 at 10:00
// local time: "a" for an hour, a minute's change to "b", "b" for an hour; two hours and a
// minute in all.
const QByteArray Slideshow = R"(<?xml version="1.0"?>
<background>
  <starttime><year>2024</year><month>03</month><day>01</day>
    <hour>10</hour><minute>00</minute><second>00</second></starttime>
  <static><duration>3600.0</duration><file>a.png</file></static>
  <transition type="overlay"><duration>60.0</duration><from>a.png</from><to>/pics/b.png</to>
  </transition>
  <static><duration>3600</duration><file>/pics/b.png</file></static>
</background>
)";

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void formatsByContent_data();
    void formatsByContent();
    void photosIntoOwnMemory_data();
    void photosIntoOwnMemory();
    void svgCoversTheScreen();
    void svgOpensNoOtherFile_data();
    void svgOpensNoOtherFile();
    void slideshowEntryAtTime_data();
    void slideshowEntryAtTime();
    void slideshowSizeVariant();
    void malformedSlideshow_data();
    void malformedSlideshow();
    void slideshowFileLoadsItsPicture();
    void closestSize_data();
    void closestSize();
    void kdePackage();
    void slideshowsAndPackagesOpenOnlyRegularFiles_data();
    void slideshowsAndPackagesOpenOnlyRegularFiles();
    void uncompressedPicturesBeyondTheFile_data();
    void uncompressedPicturesBeyondTheFile();
    void jpegXl();
    void unreadableReason_data();
    void unreadableReason();
    void unreadableFileReason_data();
    void unreadableFileReason();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestPicture::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestPicture::formatsByContent_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("fileName");
    // GNOME's default wallpaper is WebP; photos come as TIFF.
    QTest::newRow("webp") << QByteArray("WEBP") << "adwaita-l.webp";
    QTest::newRow("webp named jpg") << QByteArray("WEBP") << "photo.jpg";
    QTest::newRow("tiff") << QByteArray("TIFF") << "scan.tif";
}

void TestPicture::formatsByContent()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, fileName);
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    const QString path = FDir->filePath(fileName);
    if (!picture.save(path, format.constData(), 100)) {
        // The Windows build links a Qt base of its own, without the extra image plugins.
        if (QString::fromLatin1(QLibraryInfo::build()).contains(QLatin1String(" static ")))
            QSKIP("this static Qt build has no plugin for it");
        QFAIL("Qt's image plugins are not installed (qt6-image-formats-plugins)");
    }
    const QImage loaded = LoadPicture(path);
    QCOMPARE(loaded.size(), QSize(30, 20));
    QCOMPARE(loaded.format(), QImage::Format_RGB32);
    const QColor c = loaded.pixelColor(15, 10);
    QVERIFY2(std::abs(c.red() - 200) <= 4 && std::abs(c.green() - 100) <= 4 &&
                 std::abs(c.blue() - 50) <= 4,
             qPrintable(c.name()));
}

namespace
{

// A small picture of odd size with a different colour in every pixel, in a file of the format.
QByteArray Encoded(const char* format, QImage::Format pixels, bool progressive = false,
                   QImageIOHandler::Transformations turned = QImageIOHandler::TransformationNone)
{
    QImage picture(61, 37, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 4, y * 6, (x * y) % 256, 60 + x * 3));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turned);
    if (!writer.write(picture.convertToFormat(pixels))) return {};
    return buffer.data();
}

} // namespace

// JPEG and PNG photos of 32-bit colour are decoded straight into memory of the program's own,
// which must come out as Qt's own decoding does, every pixel written; the others are left to
// the decoder's own images.
void TestPicture::photosIntoOwnMemory_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("ownImages");
    const QByteArray jpeg = Encoded("jpeg", QImage::Format_RGB32);
    QTest::newRow("jpeg") << jpeg << 1;
    QTest::newRow("progressive jpeg") << Encoded("jpeg", QImage::Format_RGB32, true) << 1;
    QTest::newRow("jpeg cut short") << jpeg.left(jpeg.size() * 2 / 3) << 1;
    QTest::newRow("jpeg turned by its camera")
        << Encoded("jpeg", QImage::Format_RGB32, false, QImageIOHandler::TransformationRotate90)
        << 1;
    QTest::newRow("grey jpeg") << Encoded("jpeg", QImage::Format_Grayscale8) << 0;
    QTest::newRow("png") << Encoded("png", QImage::Format_RGB32) << 1;
    QTest::newRow("png with alpha") << Encoded("png", QImage::Format_ARGB32) << 0;
}

void TestPicture::photosIntoOwnMemory()
{
    QFETCH(QByteArray, file);
    QFETCH(int, ownImages);
    QVERIFY(!file.isEmpty());
    const QString path = FDir->filePath(QStringLiteral("photo"));
    WriteFile(path, file);
    QImageReader qt(path);
    qt.setAutoTransform(true);
    const QImage expected = qt.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!expected.isNull());

    // The program's memory comes filled with a pattern, which any pixel left unwritten shows.
    const TImageMemoryProbe probe(0xA5);
    const QImage loaded = LoadPicture(path);
    QCOMPARE(loaded.format(), QImage::Format_RGB32);
    QCOMPARE(loaded.size(), expected.size());
    QVERIFY(loaded == expected);
    QCOMPARE(probe.Taken(), ownImages);
}

// XFCE's default wallpaper is a drawing: it is rendered to cover the screen, keeping its shape.
void TestPicture::svgCoversTheScreen()
{
    const QString path = FDir->filePath(QStringLiteral("xfce-shapes.svg"));
    WriteFile(path, R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
  <rect width="20" height="20" fill="#ff0000"/><rect x="20" width="20" height="20" fill="#0000ff"/>
</svg>)");
    if (!QImageReader::supportedImageFormats().contains("svg")) {
        // A Qt without its SVG module (the Windows build's): the drawing is a picture it cannot
        // read, an error the program reports like any other.
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path, QSize(120, 40)));
        QSKIP("this Qt build reads no SVG");
    }
    const QImage image = LoadPicture(path, QSize(120, 40));
    QCOMPARE(image.size(), QSize(120, 60));
    QCOMPARE(image.pixel(10, 30), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(110, 30), qRgb(0, 0, 255));
    QCOMPARE(LoadPicture(path).size(), QSize(40, 20)); // no screen: its own size
}

void TestPicture::svgOpensNoOtherFile_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("target"); // what the <image> names
    QTest::addColumn<bool>("packed");    // the drawing packed with gzip (.svgz)
    QTest::newRow("FIFO") << "xlink:href"
                          << "fifo" << false;
    QTest::newRow("FIFO by a relative name") << "xlink:href"
                                             << "relative fifo" << false;
    QTest::newRow("FIFO, SVG 2 href") << "href"
                                      << "fifo" << false;
    QTest::newRow("FIFO in a packed drawing") << "xlink:href"
                                              << "fifo" << true;
    QTest::newRow("a picture file") << "xlink:href"
                                    << "picture" << false;
    QTest::newRow("a picture by file URL") << "xlink:href"
                                           << "picture URL" << false;
    QTest::newRow("/etc/passwd") << "xlink:href"
                                 << "passwd" << false;
    // Embedded data is part of the drawing and still shows.
    QTest::newRow("data URL") << "xlink:href"
                              << "data" << false;
}

// An SVG drawing's <image> may name any file: a FIFO would hang the refresh for good, a local
// file would be read. Only embedded data is drawn; no named file is opened.
void TestPicture::svgOpensNoOtherFile()
{
    QFETCH(QString, attribute);
    QFETCH(QString, target);
    QFETCH(bool, packed);
    if (!QImageReader::supportedImageFormats().contains("svg")) QSKIP("this Qt build reads no SVG");
    if (!tests::TOpenWatch::Available || !tests::HasSpecialFiles)
        QSKIP("no log of opened files or no FIFOs here");
    const QString fifo = FDir->filePath(QStringLiteral("fifo"));
    QVERIFY(tests::MakeFifo(fifo));
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString picture = FDir->filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(picture));
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
    }
    const QMap<QString, QString> names{
        {QStringLiteral("fifo"), fifo},
        {QStringLiteral("relative fifo"), QStringLiteral("fifo")},
        {QStringLiteral("picture"), picture},
        {QStringLiteral("picture URL"), QUrl::fromLocalFile(picture).toString()},
        {QStringLiteral("passwd"), QStringLiteral("/etc/passwd")},
        {QStringLiteral("data"), QStringLiteral("data:image/png;base64,") + png.toBase64()},
    };
    const QByteArray drawing =
        QStringLiteral(
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
            R"( width="20" height="20"><rect width="20" height="20" fill="#0000ff"/>)"
            R"(<image x="0" y="0" width="20" height="20" %1="%2"/></svg>)")
            .arg(attribute, names.value(target))
            .toUtf8();
    const QString path =
        FDir->filePath(packed ? QStringLiteral("drawing.svgz") : QStringLiteral("drawing.svg"));
    WriteFile(path, drawing);
    if (packed) {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), path});
        QVERIFY(gzip.waitForFinished() && gzip.exitCode() == 0);
        WriteFile(path, gzip.readAllStandardOutput());
    }

    tests::TOpenWatch watch;
    QVERIFY(watch.Watch(fifo) && watch.Watch(picture));
    const QImage image = LoadPicture(path, QSize(20, 20)); // would wait here for the FIFO
    QCOMPARE(watch.Opens(), 0);
    QCOMPARE(image.pixel(10, 10),
             target == QLatin1String("data") ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
}

void TestPicture::slideshowEntryAtTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0));
    const QString a = QStringLiteral("a.png"); // named relative to the XML
    QTest::newRow("at the start") << start << a;
    QTest::newRow("first static") << start.addSecs(3599) << a;
    QTest::newRow("transition, first half") << start.addSecs(3600 + 29) << a;
    QTest::newRow("transition, second half") << start.addSecs(3600 + 30) << "/pics/b.png";
    QTest::newRow("second static") << start.addSecs(3660 + 100) << "/pics/b.png";
    QTest::newRow("next cycle") << start.addSecs(7260 * 3 + 5) << a;
    QTest::newRow("days later, in the second static")
        << start.addSecs(7260 * 100 + 5000) << "/pics/b.png";
    QTest::newRow("before the start") << start.addSecs(-5000) << a;
}

void TestPicture::slideshowEntryAtTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    // The absolute name as the system writes one: "/pics" on Linux, "C:/pics" on Windows.
    const QString pics = QDir::rootPath() + QStringLiteral("pics/");
    const QByteArray xml = QByteArray(Slideshow).replace("/pics/", pics.toUtf8());
    QCOMPARE(SlideshowPicture(xml, FDir->path(), now, QSize(1920, 1080)),
             std::optional(
                 QDir(FDir->path())
                     .absoluteFilePath(QString(expected).replace(QStringLiteral("/pics/"), pics))));
}

void TestPicture::slideshowSizeVariant()
{
    const QByteArray xml = R"(<background>
  <static><duration>1e9</duration><file>
    <size width="1024" height="768">/w/1024x768.jpg</size>
    <size width="1920" height="1080">/w/1920x1080.jpg</size>
    <size width="3840" height="2160">/w/3840x2160.jpg</size>
  </file></static>
</background>)";
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(SlideshowPicture(xml, "/", now, QSize(2560, 1440)),
             std::optional(QStringLiteral("/w/1920x1080.jpg")));
    QCOMPARE(SlideshowPicture(xml, "/", now, QSize(1280, 1024)),
             std::optional(QStringLiteral("/w/1024x768.jpg")));
}

void TestPicture::malformedSlideshow_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("unclosed") << QByteArray("<background><static><duration>5</duration>"
                                            "<file>/a.png</file></static>");
    QTest::newRow("no entries") << QByteArray("<background></background>");
    QTest::newRow("static without a file")
        << QByteArray("<background><static><duration>5</duration></static></background>");
    QTest::newRow("duration not a number")
        << QByteArray("<background><static><duration>x</duration><file>/a</file></static>"
                      "</background>");
    QTest::newRow("transition without its end")
        << QByteArray("<background><transition><duration>5</duration><from>/a</from>"
                      "</transition></background>");
    QTest::newRow("impossible start day")
        << QByteArray("<background><starttime><year>2024</year><month>2</month><day>31</day>"
                      "</starttime><static><duration>5</duration><file>/a</file></static>"
                      "</background>");
}

void TestPicture::malformedSlideshow()
{
    QFETCH(QByteArray, xml);
    QCOMPARE(SlideshowPicture(xml, "/", QDateTime::currentDateTime(), QSize(100, 100)),
             std::nullopt);
    const QString path = FDir->filePath(QStringLiteral("broken.xml"));
    WriteFile(path, xml);
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadOriginalPicture(path, QSize(8, 8), 0));
}

// The desktop names the XML; the original picture is the file it shows.
void TestPicture::slideshowFileLoadsItsPicture()
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    QVERIFY(picture.save(FDir->filePath(QStringLiteral("shown.png"))));
    const QString path = FDir->filePath(QStringLiteral("timed.xml"));
    WriteFile(path, "<background><static><duration>10</duration><file>shown.png</file>"
                    "</static></background>");
    QCOMPARE(LoadOriginalPicture(path, QSize(8, 8), 0).pixel(5, 5), qRgb(1, 2, 3));

    // A slideshow that names itself ends as an unreadable picture.
    WriteFile(path, "<background><static><duration>10</duration><file>timed.xml</file>"
                    "</static></background>");
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path));
}

void TestPicture::closestSize_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("expected");
    const QList<QSize> kde = {{1024, 768}, {1280, 1024}, {1920, 1080}, {3840, 2160}};
    QTest::newRow("exact") << kde << QSize(1920, 1080) << 2;
    QTest::newRow("same aspect before a nearer size") << kde << QSize(1366, 1025) << 1;
    QTest::newRow("4:3 screen takes the 4:3 picture") << kde << QSize(1280, 960) << 0;
    QTest::newRow("16:9 takes the nearest 16:9") << kde << QSize(2560, 1440) << 2;
    QTest::newRow("no equal aspect: nearest") << kde << QSize(1000, 1000) << 0;
    QTest::newRow("no sizes") << QList<QSize>{} << QSize(100, 100) << -1;
}

void TestPicture::closestSize()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QSize, screen);
    QFETCH(int, expected);
    QCOMPARE(ClosestSize(sizes, screen), expected);
}

// Plasma names a package folder; its image for the screen is the picture.
void TestPicture::kdePackage()
{
    const QString package = FDir->filePath(QStringLiteral("wallpapers/Next"));
    WriteFile(package + QStringLiteral("/metadata.json"), "{}");
    for (const auto& [name, colour] :
         {std::pair{"1920x1080.png", qRgb(10, 0, 0)}, std::pair{"1280x1024.png", qRgb(20, 0, 0)},
          std::pair{"1024x768.png", qRgb(30, 0, 0)}}) {
        QImage picture(QSize(4, 4), QImage::Format_RGB32);
        picture.fill(colour);
        QDir().mkpath(package + QStringLiteral("/contents/images"));
        QVERIFY(picture.save(package + QStringLiteral("/contents/images/") + name));
    }
    QCOMPARE(PackagePicture(package, QSize(1280, 960)),
             std::optional(package + QStringLiteral("/contents/images/1024x768.png")));
    QCOMPARE(LoadOriginalPicture(package, QSize(1920, 1080), 0).pixel(1, 1), qRgb(10, 0, 0));
    // A folder that is no package stays a missing picture: the desktop colour.
    QCOMPARE(LoadOriginalPicture(FDir->path(), QSize(4, 4), 0x00FF00).pixel(1, 1), qRgb(0, 255, 0));
}

void TestPicture::slideshowsAndPackagesOpenOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");   // "slideshow" or "package"
    QTest::addColumn<QString>("target"); // what it names
    for (const char* kind : {"slideshow", "package"})
        for (const char* target : {"a FIFO", "a device", "a link to nowhere", "a link in a loop"})
            QTest::addRow("%s naming %s", kind, target) << kind << target;
}

// A slideshow's or a package's picture goes through the same opener as the picture itself: a
// FIFO, a device or a link that leads nowhere is refused with its reason, never waited on,
// never a plain wallpaper.
void TestPicture::slideshowsAndPackagesOpenOnlyRegularFiles()
{
    if (!tests::HasSpecialFiles) QSKIP("no FIFOs, devices or links here");
    QFETCH(QString, kind);
    QFETCH(QString, target);
    const bool package = kind == QLatin1String("package");
    const QString folder =
        package ? FDir->filePath(QStringLiteral("Next/contents/images")) : FDir->path();
    QVERIFY(QDir().mkpath(folder));
    const QString named = folder + QStringLiteral("/1920x1080.png");
    if (target == QLatin1String("a FIFO")) QVERIFY(tests::MakeFifo(named));
    if (target == QLatin1String("a device")) QVERIFY(QFile::link(tests::EndlessDevice(), named));
    if (target == QLatin1String("a link to nowhere"))
        QVERIFY(QFile::link(FDir->filePath(QStringLiteral("gone.png")), named));
    if (target == QLatin1String("a link in a loop")) QVERIFY(QFile::link(named, named));
    QString path = FDir->filePath(QStringLiteral("Next"));
    if (!package) {
        path = FDir->filePath(QStringLiteral("timed.xml"));
        WriteFile(path, "<background><static><duration>10</duration><file>1920x1080.png</file>"
                        "</static></background>");
    }
    QVERIFY(OriginalPictureExists(path, QSize(1920, 1080)));
    try {
        LoadOriginalPicture(path, QSize(1920, 1080), 0);
        QFAIL("the picture loaded");
    } catch (const EFOpenError& e) {
        QVERIFY2(
            e.Text().startsWith(
                QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(named))),
            qPrintable(e.Text()));
    }
}

void TestPicture::uncompressedPicturesBeyondTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray some(64, '\x55');
    QTest::newRow("PPM, 16000 x 16000") << QByteArray("P6\n16000 16000\n255\n") + some;
    QTest::newRow("PPM as text") << QByteArray("P3\n10000 10000\n255\n") + "1 2 3 4 5 6\n";
    QTest::newRow("PGM, 30000 x 30000") << QByteArray("P5\n30000 30000\n255\n") + some;
    QTest::newRow("PBM, 60000 x 60000") << QByteArray("P4\n60000 60000\n") + some;
    QTest::newRow("PPM, 400 x 400 cut short")
        << QByteArray("P6\n400 400\n255\n") + some.repeated(10);
    {
        // A 16 x 16 icon whose picture claims 8000 x 8000 pixels (its height counts the mask),
        // listed as of the largest size, which leaves the size to the picture.
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(qRgb(1, 2, 3));
        QByteArray icon;
        QBuffer buffer(&icon);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "ICO"));
        const qsizetype at = qFromLittleEndian<quint32>(icon.constData() + 18);
        qToLittleEndian<qint32>(8000, icon.data() + at + 4);
        qToLittleEndian<qint32>(16000, icon.data() + at + 8);
        icon[6] = icon[7] = 0;
        QTest::newRow("icon of 8000 x 8000") << icon;
    }
}

// A picture of a format without compression that claims more pixels than its file holds is
// refused, never a wallpaper of garbage where the file ends.
void TestPicture::uncompressedPicturesBeyondTheFile()
{
    QFETCH(QByteArray, bytes);
    const QString path = FDir->filePath(QStringLiteral("claim"));
    WriteFile(path, bytes);
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path, QSize(1920, 1080)));
}

void TestPicture::jpegXl()
{
#ifdef DORVANE_HAVE_JXL
    // A lossless 6 x 4 picture, encoded here.
    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = 6;
    info.ysize = 4;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    QCOMPARE(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    QCOMPARE(JxlEncoderSetColorEncoding(encoder.get(), &colour), JXL_ENC_SUCCESS);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    QCOMPARE(JxlEncoderSetFrameLossless(settings, JXL_TRUE), JXL_ENC_SUCCESS);
    QByteArray pixels;
    for (int i = 0; i < 6 * 4; ++i)
        pixels += QByteArray("\x20\x80\xF0", 3);
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QCOMPARE(JxlEncoderAddImageFrame(settings, &format, pixels.constData(), size_t(pixels.size())),
             JXL_ENC_SUCCESS);
    JxlEncoderCloseInput(encoder.get());
    QByteArray encoded(4096, '\0');
    uint8_t* next = reinterpret_cast<uint8_t*>(encoded.data());
    size_t avail = size_t(encoded.size());
    QCOMPARE(JxlEncoderProcessOutput(encoder.get(), &next, &avail), JXL_ENC_SUCCESS);
    encoded.truncate(encoded.size() - qsizetype(avail));

    const QString path = FDir->filePath(QStringLiteral("gnome-44.jxl"));
    WriteFile(path, encoded);
    const QImage image = LoadPicture(path);
    QCOMPARE(image.size(), QSize(6, 4));
    QCOMPARE(image.pixel(5, 3), qRgb(0x20, 0x80, 0xF0));
    WriteFile(path, encoded.left(encoded.size() / 2)); // cut short
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path));
    // Read whole, a file larger than any picture's limit is refused unread, even one whose
    // picture is good (the rest a hole that costs no disk).
    WriteFile(path, encoded);
    QVERIFY(QFile::resize(path, kMaxPictureBytes + 1));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path));
#else
    // On Linux libjxl-dev is installed with the rest; the Windows build has no libjxl.
    DORVANE_NEEDS("built without libjxl (libjxl-dev): JPEG XL pictures count as unreadable");
#endif
}

void TestPicture::unreadableReason_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArrayList>("readable"); // Qt's readers
    QTest::addColumn<bool>("jpegXl");
    QTest::addColumn<QString>("reason");
    const QByteArrayList base{"bmp", "gif", "jpeg", "png"};
    const QByteArrayList all = base + QByteArrayList{"svg", "tiff", "webp"};
    const QByteArray webp("RIFF\x10\0\0\0WEBPVP8 ", 16);
    const QByteArray heic("\0\0\0\x18"
                          "ftypheic\0\0\0\0",
                          16);
    const QByteArray avif("\0\0\0\x1C"
                          "ftypavif\0\0\0\0",
                          16);
    const QByteArray jxl("\0\0\0\x0CJXL \r\n\x87\n", 12);
    const QByteArray svg(R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg">)");
    const QString unsupported = QStringLiteral("%1 is not supported by this build");
    const QString damaged = QStringLiteral("the %1 picture is damaged");
    // A Qt base without the extra plugins, as a bare Windows build has it.
    QTest::newRow("WebP, no reader") << webp << base << false << unsupported.arg("WebP");
    QTest::newRow("WebP, reader") << webp << all << false << damaged.arg("WebP");
    QTest::newRow("TIFF, no reader")
        << QByteArray("II*\0\x08\0\0\0", 8) << base << false << unsupported.arg("TIFF");
    QTest::newRow("SVG, no reader") << svg << base << false << unsupported.arg("SVG");
    QTest::newRow("SVG, reader") << svg << all << false << damaged.arg("SVG");
    QTest::newRow("packed SVG, no reader")
        << QByteArray("\x1F\x8B\x08\0", 4) << base << false << unsupported.arg("SVG");
    QTest::newRow("JPEG XL, no libjxl") << jxl << all << false << unsupported.arg("JPEG XL");
    QTest::newRow("JPEG XL, libjxl") << jxl << base << true << damaged.arg("JPEG XL");
    QTest::newRow("bare JPEG XL stream")
        << QByteArray("\xFF\x0A\0\0", 4) << all << false << unsupported.arg("JPEG XL");
    QTest::newRow("HEIC photo") << heic << all << true << unsupported.arg("HEIF");
    QTest::newRow("AVIF") << avif << all << true << unsupported.arg("AVIF");
    QTest::newRow("cut-off JPEG") << QByteArray("\xFF\xD8\xFF\xE0") << base << false
                                  << damaged.arg("JPEG");
    QTest::newRow("damaged BMP") << QByteArray("BM\x10\0") << base << false << damaged.arg("BMP");
    QTest::newRow("text") << QByteArray("not a picture") << all << true
                          << "the file is damaged or is no picture";
    QTest::newRow("empty") << QByteArray() << all << true << "the file is damaged or is no picture";
}

// An unreadable picture's reason tells a kind the build has no reader for from a damaged file.
void TestPicture::unreadableReason()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArrayList, readable);
    QFETCH(bool, jpegXl);
    QFETCH(QString, reason);
    QCOMPARE(UnreadablePictureReason(head, readable, jpegXl), reason);
}

void TestPicture::unreadableFileReason_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut-off PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10)
                                 << "the PNG picture is damaged";
    QTest::newRow("no picture") << QByteArray("hello") << "the file is damaged or is no picture";
    QTest::newRow("broken slideshow")
        << QByteArray("<background><static><file>gone.png</file></static></background>")
        << "the slideshow is damaged or shows no picture that can be read";
}

// The reason of a real file, as LoadPicture turned it down, with this build's readers.
void TestPicture::unreadableFileReason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = FDir->filePath(QStringLiteral("wallpaper"));
    WriteFile(path, content);
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPicture(path));
    QCOMPARE(UnreadablePictureReason(path), reason);
}

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
