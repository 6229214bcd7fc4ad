// The screen image: background geometry, picture loading, the generated BMP file and
// "Set Wallpaper" against a recording platform.

#include "Desktop.h"
#include "Errors.h"
#include "FileSizeLimit.h"
#include "OutsideProgram.h"
#include "OwnFile.h"
#include "Picture.h"
#include "SpecialFiles.h"
#include "Unprivileged.h"
#include "Wallpaper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>

namespace
{

constexpr TColor Desktop = 0x00336699;

// The pixel at (x, y) of a picture whose every pixel tells its own coordinates (below 4096).
QRgb CoordinatePixel(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
}

QImage CoordinatePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, CoordinatePixel(x, y));
    return image;
}

QPoint CoordinatesOf(QRgb pixel)
{
    return {qRed(pixel) | ((qBlue(pixel) >> 4) << 8), qGreen(pixel) | ((qBlue(pixel) & 0xF) << 8)};
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 Le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 Le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// A key and desktop that log every step in one list.
class TRecordingKey : public TRegIniFile
{
public:
    explicit TRecordingKey(QStringList& log, QString generated, std::string refused)
        : FLog(log), FGenerated(generated), FRefused(refused)
    {
    }
    std::optional<std::string> ReadRaw(const std::string&) override { return std::nullopt; }
    bool WriteRaw(const std::string& name, const std::string& value) override
    {
        FLog << QStringLiteral("key %1=%2 (file %3)")
                    .arg(QString::fromStdString(name), QString::fromStdString(value),
                         QFile::exists(FGenerated) ? "there" : "missing");
        return name != FRefused;
    }

private:
    QStringList& FLog;
    QString FGenerated;
    std::string FRefused;
};

class TRecordingDesktop : public TDesktopPlatform
{
public:
    QStringList Log;
    QString Generated;
    std::string Refused; // a value the key does not take

    std::unique_ptr<TRegIniFile> OpenKey() override
    {
        Log << QStringLiteral("open");
        return std::make_unique<TRecordingKey>(Log, Generated, Refused);
    }
    std::optional<std::string> CurrentWallpaper() override { return std::nullopt; }
    void SetDesktopWallpaper(const std::string& path) override
    {
        Log << QStringLiteral("set ") + QString::fromStdString(path);
    }
    void SetDesktopWallpapers(const std::string& path, const std::string& darkPath) override
    {
        Log << QStringLiteral("set %1 dark %2")
                   .arg(QString::fromStdString(path), QString::fromStdString(darkPath));
    }
    std::uint32_t DesktopColor() override { return 0; }
    TScreenSize PrimaryScreenSize() override { return {64, 48}; }
    bool BeginRefresh(std::string& failure) override
    {
        Log << QStringLiteral("lock (file %1)")
                   .arg(QFile::exists(Generated) ? QStringLiteral("there")
                                                 : QStringLiteral("missing"));
        failure = LockFailure;
        return LockFailure.empty();
    }
    void EndRefresh() override { Log << QStringLiteral("unlock"); }
    std::string LockFailure; // another refresh holds the lock
};

// A program folder "bin" in the temporary folder, with or without a "dorvane.bmp" that the
// testing user may or may not write ("none", "writable", "read-only"); the folder is the testing
// user's unless it is to be locked. The temporary folder itself is opened to the testing user.
bool MakeProgramFolder(const QTemporaryDir& dir, bool locked, const QString& file,
                       const QByteArray& content = "old")
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    if (!QDir().mkpath(bin) || !tests::OpenToTester(dir.path()) || !tests::OpenToTester(bin))
        return false;
    if (!locked && !tests::GiveToTester(bin)) return false;
    if (file == QLatin1String("none")) return true;
    const QString path = bin + QStringLiteral("/dorvane.bmp");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return false;
    f.close();
    const bool writable = file == QLatin1String("writable");
    return f.setPermissions(writable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                     : QFile::ReadOwner | QFile::ReadOther) &&
           (!writable || tests::GiveToTester(path));
}

// The line that tells a pixel that differs.
QString Mismatch(const QImage& image, int x, int y, QRgb expected)
{
    return QStringLiteral("pixel (%1, %2) is %3, expected %4")
        .arg(x)
        .arg(y)
        .arg(image.pixel(x, y), 8, 16)
        .arg(expected, 8, 16);
}

} // namespace

class TestWallpaper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void drawBackgroundGeometry_data();
    void drawBackgroundGeometry();
    void stretchTakesNearestPixels();
    void scaledToFillOrFit_data();
    void scaledToFillOrFit();
    void placementOfTheDesktop();
    void emptyPictureDoesNotStall_data();
    void emptyPictureDoesNotStall();

    void loadPictureByContent_data();
    void loadPictureByContent();
    void loadPictureOverQtsDefaultLimit();
    void loadPictureRejectsNonPictures_data();
    void loadPictureRejectsNonPictures();
    void originalPictureMissingIsBlank_data();
    void originalPictureMissingIsBlank();
    void unreadablePictureIsAnError_data();
    void unreadablePictureIsAnError();

    void positionPairs_data();
    void positionPairs();
    void alphaFromTrackBar_data();
    void alphaFromTrackBar();

    void composeDrawsCalendarOverBackground();

    void bmpHeaderAndPixels();
    void bmpReadByIndependentReader();
    void bmpWriteThatCannotStartKeepsOldFile_data();
    void bmpWriteThatCannotStartKeepsOldFile();
    void bmpWriteInterruptedKeepsOldFile_data();
    void bmpWriteInterruptedKeepsOldFile();

    void generatedPathBesideProgramWhenWritable_data();
    void generatedPathBesideProgramWhenWritable();
    void bmpWriteInLockedFolder_data();
    void bmpWriteInLockedFolder();
    void bmpWriteRefusesPlantedLink_data();
    void bmpWriteRefusesPlantedLink();

    void applyWritesFileThenKeyThenDesktop_data();
    void applyWritesFileThenKeyThenDesktop();
    void readOnlyDataFolderSaysWhy();
    void applyStopsWhenFileCannotBeWritten();
    void applyStopsWhenAnotherRefreshHoldsTheLock();
    void applyStopsWhenKeyRefusesValue_data();
    void applyStopsWhenKeyRefusesValue();
    void applyHandsTheDarkPictureBeside();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

// As the program's start does: a write past the file-size limit fails instead of ending the
// process.
void TestWallpaper::initTestCase()
{
    PrepareProcess();
}

// Each test gets a folder of its own.
void TestWallpaper::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestWallpaper::drawBackgroundGeometry_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<QPoint>>("origins"); // top-left corners of the copies drawn

    const QSize screen(1024, 768);
    QTest::newRow("centre") << screen << QSize(800, 600) << 0 << 0 << QList<QPoint>{{112, 84}};
    QTest::newRow("style 1 alone centres")
        << screen << QSize(800, 600) << 0 << 1 << QList<QPoint>{{112, 84}};
    QTest::newRow("style 3 centres")
        << screen << QSize(800, 600) << 0 << 3 << QList<QPoint>{{112, 84}};
    QTest::newRow("four tiles") << screen << QSize(800, 600) << 1 << 1
                                << QList<QPoint>{{0, 0}, {800, 0}, {0, 600}, {800, 600}};
    QTest::newRow("tile wins over stretch")
        << screen << QSize(800, 600) << 1 << 2
        << QList<QPoint>{{0, 0}, {800, 0}, {0, 600}, {800, 600}};
    QTest::newRow("one pixel wider truncates to 0")
        << screen << QSize(1025, 768) << 0 << 0 << QList<QPoint>{{0, 0}};
    QTest::newRow("three pixels wider gives -1")
        << screen << QSize(1027, 770) << 0 << 0 << QList<QPoint>{{-1, -1}};
    QTest::newRow("larger picture cropped on all sides")
        << QSize(100, 80) << QSize(300, 200) << 0 << 0 << QList<QPoint>{{-100, -60}};
    QTest::newRow("screen-sized picture") << screen << screen << 0 << 0 << QList<QPoint>{{0, 0}};
}

// Every screen pixel shows either the desktop colour or the picture pixel of the copy that
// covers it; later copies lie over earlier ones.
void TestWallpaper::drawBackgroundGeometry()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, picture);
    QFETCH(int, tile);
    QFETCH(int, style);
    QFETCH(QList<QPoint>, origins);

    QImage target(screen, QImage::Format_RGB32);
    target.fill(Qt::white);
    DrawBackground(target, CoordinatePicture(picture.width(), picture.height()), tile, style,
                   Desktop);
    QCOMPARE(target.size(), screen);

    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            QRgb expected = ColorToRgb(Desktop);
            for (const QPoint& o : origins)
                if (QRect(o, picture).contains(x, y))
                    expected = CoordinatePixel(x - o.x(), y - o.y());
            if (target.pixel(x, y) != expected) QFAIL(qPrintable(Mismatch(target, x, y, expected)));
        }
    }
}

void TestWallpaper::scaledToFillOrFit_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("style");
    QTest::addColumn<QRect>("covered"); // where the scaled picture lies on the screen

    // A picture of two halves, left red and right blue, and a band of the desktop colour where
    // the picture does not reach.
    QTest::newRow("fill, wider picture cropped at the sides")
        << QSize(100, 50) << QSize(400, 100) << 10 << QRect(-50, 0, 200, 50);
    QTest::newRow("fill, taller picture cropped top and bottom")
        << QSize(100, 50) << QSize(100, 200) << 10 << QRect(0, -75, 100, 200);
    QTest::newRow("fill, small picture enlarged")
        << QSize(120, 60) << QSize(20, 10) << 10 << QRect(0, 0, 120, 60);
    QTest::newRow("fit, wider picture letterboxed")
        << QSize(100, 100) << QSize(200, 100) << 6 << QRect(0, 25, 100, 50);
    QTest::newRow("fit, taller picture pillarboxed")
        << QSize(100, 50) << QSize(50, 100) << 6 << QRect(37, 0, 25, 50);
    QTest::newRow("fit, small picture enlarged")
        << QSize(120, 60) << QSize(10, 10) << 6 << QRect(30, 0, 60, 60);
}

// The picture keeps its proportions; the screen is covered (fill) or the picture shows whole
// with the desktop colour around it (fit).
void TestWallpaper::scaledToFillOrFit()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, picture);
    QFETCH(int, style);
    QFETCH(QRect, covered);

    QImage source(picture, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            source.setPixel(x, y, qRgb(0, 0, 255));
    QImage target(screen, QImage::Format_RGB32);
    target.fill(Qt::white);
    DrawBackground(target, source, 0, style, Desktop);

    // Samples away from the edges, where smoothing blends the halves (over one source pixel,
    // however far enlarged) or the border.
    const int midX = covered.left() + covered.width() / 2;
    const int blend = std::max(1, covered.width() / picture.width() + 1);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const bool inside = covered.adjusted(1, 1, -1, -1).contains(x, y);
            const bool outside = !covered.adjusted(-1, -1, 1, 1).contains(x, y);
            if (std::abs(x - midX) <= blend || (!inside && !outside)) continue;
            const QRgb expected = outside    ? ColorToRgb(Desktop)
                                  : x < midX ? qRgb(255, 0, 0)
                                             : qRgb(0, 0, 255);
            if (target.pixel(x, y) != expected) QFAIL(qPrintable(Mismatch(target, x, y, expected)));
        }
    }
}

// Each placement of a desktop becomes the pair that shows the same item.
void TestWallpaper::placementOfTheDesktop()
{
    const struct {
        TPicturePlacement Placement;
        int Tile, Style, Item;
    } cases[] = {
        {TPicturePlacement::Centre, 0, 0, 0},  {TPicturePlacement::Tile, 1, 1, 1},
        {TPicturePlacement::Stretch, 0, 2, 2}, {TPicturePlacement::Fill, 0, 10, 3},
        {TPicturePlacement::Fit, 0, 6, 4},
    };
    for (const auto& c : cases) {
        int tile = -7, style = -7;
        PairFromPlacement(c.Placement, tile, style);
        QCOMPARE(tile, c.Tile);
        QCOMPARE(style, c.Style);
        QCOMPARE(PositionItemFromPair(tile, style), c.Item);
    }
}

// Each screen pixel takes the picture pixel nearest to its own centre, so the picture's
// corners land in the screen's corners and no pixel is blended.
void TestWallpaper::stretchTakesNearestPixels()
{
    const QSize screen(1024, 768);
    for (const QSize picture : {QSize(800, 600), QSize(2000, 1500), QSize(1, 1), QSize(3, 700)}) {
        QImage target(screen, QImage::Format_RGB32);
        DrawBackground(target, CoordinatePicture(picture.width(), picture.height()), 0, 2, Desktop);
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const QPoint source = CoordinatesOf(target.pixel(x, y));
                const double cx = (x + 0.5) * picture.width() / screen.width();
                const double cy = (y + 0.5) * picture.height() / screen.height();
                if (std::abs(source.x() + 0.5 - cx) > 0.5 || std::abs(source.y() + 0.5 - cy) > 0.5)
                    QFAIL(qPrintable(QStringLiteral("%1x%2: pixel (%3, %4) took (%5, %6)")
                                         .arg(picture.width())
                                         .arg(picture.height())
                                         .arg(x)
                                         .arg(y)
                                         .arg(source.x())
                                         .arg(source.y())));
            }
        }
        QCOMPARE(CoordinatesOf(target.pixel(0, 0)), QPoint(0, 0));
        QCOMPARE(CoordinatesOf(target.pixel(1023, 767)),
                 QPoint(picture.width() - 1, picture.height() - 1));
    }
}

void TestWallpaper::emptyPictureDoesNotStall_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("style");
    QTest::newRow("0x0 tiled") << QSize(0, 0) << 1 << 1;
    QTest::newRow("0x5 tiled") << QSize(0, 5) << 1 << 1;
    QTest::newRow("5x0 tiled") << QSize(5, 0) << 1 << 1;
    QTest::newRow("0x0 stretched") << QSize(0, 0) << 0 << 2;
    QTest::newRow("0x0 centred") << QSize(0, 0) << 0 << 0;
}

void TestWallpaper::emptyPictureDoesNotStall()
{
    QFETCH(QSize, picture);
    QFETCH(int, tile);
    QFETCH(int, style);
    QImage target(64, 48, QImage::Format_RGB32);
    target.fill(Qt::white);
    DrawBackground(target, QImage(picture, QImage::Format_RGB32), tile, style, Desktop);
    QCOMPARE(target, BlankImage(QSize(64, 48), Desktop));
}

void TestWallpaper::loadPictureByContent_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("bmp") << QByteArray("BMP") << "plain.bmp";
    QTest::newRow("png named bmp") << QByteArray("PNG") << "photo.bmp";
    QTest::newRow("jpeg named png") << QByteArray("JPEG") << "photo.png";
    QTest::newRow("bmp without suffix") << QByteArray("BMP") << "wallpaper";
}

void TestWallpaper::loadPictureByContent()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, fileName);
    QImage picture(37, 21, QImage::Format_ARGB32);
    picture.fill(QColor(200, 100, 50, 255));
    const QString path = FDir->filePath(fileName);
    QVERIFY(picture.save(path, format.constData()));

    const QImage loaded = LoadPicture(path);
    QCOMPARE(loaded.size(), QSize(37, 21));
    QCOMPARE(loaded.format(), QImage::Format_RGB32);
    const QColor c = loaded.pixelColor(18, 10);
    QVERIFY2(std::abs(c.red() - 200) <= 3 && std::abs(c.green() - 100) <= 3 &&
                 std::abs(c.blue() - 50) <= 3,
             qPrintable(c.name()));
}

// Qt's reader turns down pictures over 256 MB decoded unless told otherwise: a photo of 108
// megapixels among them. Shown small, with Qt's limit lowered to 1 MB before the load.
void TestWallpaper::loadPictureOverQtsDefaultLimit()
{
    QImage picture(1024, 512, QImage::Format_RGB32); // 2 MB decoded
    picture.fill(QColor(10, 20, 30));
    const QString path = FDir->filePath(QStringLiteral("large.png"));
    QVERIFY(picture.save(path, "PNG"));

    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    QImage loaded;
    try {
        loaded = LoadPicture(path);
    } catch (const EInvalidGraphic&) {
    }
    QImageReader::setAllocationLimit(limit);
    QCOMPARE(loaded.size(), QSize(1024, 512));
    QCOMPARE(loaded.pixel(1023, 511), qRgb(10, 20, 30));
}

void TestWallpaper::loadPictureRejectsNonPictures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text named bmp") << QByteArray("hello, not a picture\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated bmp header") << QByteArray("BM\x36\x00\x00\x00", 6);
}

void TestWallpaper::loadPictureRejectsNonPictures()
{
    QFETCH(QByteArray, content);
    const QString path = FDir->filePath(QStringLiteral("broken.bmp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    for (const auto& load :
         {std::function<void()>([&] { LoadPicture(path); }),
          std::function<void()>([&] { LoadOriginalPicture(path, QSize(10, 10), Desktop); })}) {
        try {
            load();
            QFAIL("no error raised");
        } catch (const EInvalidGraphic& e) {
            QCOMPARE(e.Text(), QStringLiteral("Bitmap image is not valid"));
        }
    }
}

void TestWallpaper::originalPictureMissingIsBlank_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << "";
    QTest::newRow("missing file") << "missing.png";
    QTest::newRow("a folder") << ".";
}

void TestWallpaper::unreadablePictureIsAnError_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("link"); // the path is a link to this, when set
    // None may hang the start: a FIFO waits for a writer, a device may never end. Nor may any
    // of them become a plain wallpaper as if there were no picture.
    QTest::newRow("a FIFO") << "fifo"
                            << "";
    QTest::newRow("a device") << tests::EndlessDevice() << "";
    QTest::newRow("a link to a device") << "zero.png" << tests::EndlessDevice();
    QTest::newRow("a link in a loop") << "loop.png"
                                      << "loop.png";
}

void TestWallpaper::unreadablePictureIsAnError()
{
    if (!tests::HasSpecialFiles) QSKIP("no FIFOs, devices or links here");
    QFETCH(QString, path);
    QFETCH(QString, link);
    const QString full = QDir::isAbsolutePath(path) ? path : FDir->filePath(path);
    if (path == "fifo") QVERIFY(tests::MakeFifo(full));
    if (!link.isEmpty()) QVERIFY(QFile::link(link, full));
    try {
        LoadOriginalPicture(full, QSize(64, 48), Desktop);
        QFAIL("the picture loaded");
    } catch (const EFOpenError& e) {
        QVERIFY2(
            e.Text().startsWith(
                QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(full))),
            qPrintable(e.Text()));
    }
}

void TestWallpaper::originalPictureMissingIsBlank()
{
    QFETCH(QString, path);
    const QString full = path.isEmpty() ? path : FDir->filePath(path);
    if (path == "fifo") QVERIFY(tests::MakeFifo(full));
    const QImage image = LoadOriginalPicture(full, QSize(64, 48), Desktop);
    QCOMPARE(image, BlankImage(QSize(64, 48), Desktop));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.pixel(5, 5), qRgb(0x99, 0x66, 0x33)); // red is the colour's low byte
}

void TestWallpaper::positionPairs_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("newTile");
    QTest::addColumn<int>("newStyle");
    QTest::newRow("tile 1 style 0 is Tile") << 1 << 0 << 1 << 1 << 1;
    QTest::newRow("style 1 is Tile") << 0 << 1 << 1 << 1 << 1;
    QTest::newRow("centre") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("stretch") << 0 << 2 << 2 << 0 << 2;
    // The registry's own values of the styles that scale keeping the proportions.
    QTest::newRow("style 6 is Fit") << 0 << 6 << 4 << 0 << 6;
    QTest::newRow("style 10 is Fill") << 0 << 10 << 3 << 0 << 10;
    QTest::newRow("tiled style 10 is Tile") << 1 << 10 << 1 << 1 << 1;
    QTest::newRow("other style 3 shows Stretch") << 0 << 3 << 2 << 0 << 2;
    QTest::newRow("other style 22 shows Stretch") << 0 << 22 << 2 << 0 << 2;
    QTest::newRow("negative selects nothing, keeps values") << 0 << -1 << -1 << 0 << -1;
    QTest::newRow("tile 2 is no tiling") << 2 << -3 << -1 << 2 << -3;
}

void TestWallpaper::positionPairs()
{
    QFETCH(int, tile);
    QFETCH(int, style);
    QFETCH(int, item);
    QFETCH(int, newTile);
    QFETCH(int, newStyle);
    QCOMPARE(PositionItemFromPair(tile, style), item);
    PairFromPositionItem(item, tile, style);
    QCOMPARE(tile, newTile);
    QCOMPARE(style, newStyle);
}

void TestWallpaper::alphaFromTrackBar_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("alpha");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 3;
    QTest::newRow("48") << 48 << 191;
    QTest::newRow("64") << 64 << 255;
}

void TestWallpaper::alphaFromTrackBar()
{
    QFETCH(int, position);
    QFETCH(int, alpha);
    QCOMPARE(int(AlphaFromTrackBar(position)), alpha);
}

// The calendar goes over the background, with its corner at column left and row top.
void TestWallpaper::composeDrawsCalendarOverBackground()
{
    TBMPCalendar calendar;
    for (QImage* layer : {&calendar.Image, &calendar.TodayLayer, &calendar.HolidayLayer}) {
        *layer = QImage(4, 3, QImage::Format_RGB32);
        layer->fill(Qt::black);
    }
    calendar.Image.setPixel(0, 0, qRgb(255, 255, 255));
    calendar.HolidayLayer.setPixel(3, 2, qRgb(255, 255, 255));
    calendar.CalendarColor = 0x000000FF; // red
    calendar.HolidayColor = 0x00FF0000;  // blue

    QImage screen(40, 30, QImage::Format_RGB32);
    const QImage picture = BlankImage(QSize(40, 30), 0x00808080);
    ComposeScreen(screen, picture, calendar, 0, 0, Desktop, 5, 20, 255);

    QCOMPARE(screen.pixel(20, 5), qRgb(255, 0, 0));
    QCOMPARE(screen.pixel(23, 7), qRgb(0, 0, 255));
    QCOMPARE(screen.pixel(21, 5), qRgb(0x80, 0x80, 0x80));
    QCOMPARE(screen.pixel(5, 20), qRgb(0x80, 0x80, 0x80));
    QCOMPARE(screen.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
}

void TestWallpaper::bmpHeaderAndPixels()
{
    QImage image = CoordinatePicture(5, 3); // 5 wide: rows need no padding at 32 bits
    // A fourth byte other than 0xFF, as the blend leaves it, must still be written as 0.
    reinterpret_cast<quint32*>(image.scanLine(0))[0] = 0x12ABCDEF;
    const QString path = FDir->filePath(QStringLiteral("dorvane.bmp"));
    WriteBmp32(image, path);

    const QByteArray bmp = ReadAll(path);
    QCOMPARE(bmp.size(), 14 + 40 + 5 * 3 * 4);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(Le32(bmp, 2), quint32(bmp.size())); // file size
    QCOMPARE(Le32(bmp, 10), 54u);                // pixels right after the headers
    QCOMPARE(Le32(bmp, 14), 40u);                // BITMAPINFOHEADER
    QCOMPARE(Le32(bmp, 18), 5u);
    QCOMPARE(Le32(bmp, 22), 3u); // positive height: bottom-up
    QCOMPARE(Le16(bmp, 26), quint16(1));
    QCOMPARE(Le16(bmp, 28), quint16(32));
    QCOMPARE(Le32(bmp, 30), 0u); // BI_RGB
    QCOMPARE(Le32(bmp, 46), 0u); // no colour table

    // The first row in the file is the picture's bottom row; blue, green, red, then 0.
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        const int y = 2 - fileRow;
        for (int x = 0; x < 5; ++x) {
            const QRgb p = image.pixel(x, y);
            const char* at = bmp.constData() + 54 + (fileRow * 5 + x) * 4;
            const char expected[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), 0};
            QCOMPARE(QByteArray(at, 4), QByteArray(expected, 4));
        }
    }
}

void TestWallpaper::bmpReadByIndependentReader()
{
    QString missing;
    const QString identify =
        tests::UsableProgram(QStringLiteral("identify"), {"-version"}, missing);
    if (identify.isEmpty()) DORVANE_NEEDS("ImageMagick's " + missing);
    const QImage image = CoordinatePicture(1023, 17); // odd width
    const QString path = FDir->filePath(QStringLiteral("dorvane.bmp"));
    WriteBmp32(image, path);

    QProcess process;
    process.start(identify,
                  {QStringLiteral("-format"), QStringLiteral("%m %w %h %[bit-depth]"), path});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
    QCOMPARE(fields.value(0).left(3), QStringLiteral("BMP"));
    QCOMPARE(fields.value(1), QStringLiteral("1023"));
    QCOMPARE(fields.value(2), QStringLiteral("17"));
    QCOMPARE(fields.value(3), QStringLiteral("8")); // 8 bits per channel
    QCOMPARE(Le16(ReadAll(path), 28), quint16(32));

    // Qt's own reader sees the same pixels, none of them transparent.
    const QImage back(path);
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
}

void TestWallpaper::bmpWriteThatCannotStartKeepsOldFile_data()
{
    QTest::addColumn<QString>("relative"); // the target, relative to the temporary folder
    // Root writes into read-only folders, so these paths fail for every user.
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("folder is a file") << "file/dorvane.bmp";
    QTest::newRow("folder missing") << "missing/dorvane.bmp";
}

void TestWallpaper::bmpWriteThatCannotStartKeepsOldFile()
{
    QFETCH(QString, relative);
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("folder/inside")));
    QFile file(FDir->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();

    const QString path = FDir->filePath(relative);
    try {
        WriteBmp32(CoordinatePicture(8, 8), path);
        QFAIL("no error raised");
    } catch (const EFCreateError& e) {
        QVERIFY2(
            e.Text().startsWith(
                QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(path))),
            qPrintable(e.Text()));
        const QString reason = e.Text().mid(QStringLiteral("Cannot create file \"%1\". ")
                                                .arg(QDir::toNativeSeparators(path))
                                                .size());
        QVERIFY2(!reason.trimmed().isEmpty(), "no system reason");
    }
    QCOMPARE(ReadAll(FDir->filePath(QStringLiteral("file"))), QByteArray("old"));
    QVERIFY(QFileInfo(FDir->filePath(QStringLiteral("folder/inside"))).isDir());
}

void TestWallpaper::bmpWriteInterruptedKeepsOldFile_data()
{
    QTest::addColumn<qint64>("limit"); // bytes a file may have
    const qint64 size = 14 + 40 + 512 * 512 * 4;
    QTest::newRow("early") << qint64(64 * 1024);
    QTest::newRow("in the last bytes") << size - 100; // where a buffered writer loses the error
}

// A write that fails part-way (here at a file size limit, as on a full disk) leaves the old
// file whole and no temporary file behind.
void TestWallpaper::bmpWriteInterruptedKeepsOldFile()
{
    if (!TFileSizeLimit::Available) QSKIP("no file size limit to stop the write part-way");
    QFETCH(qint64, limit);
    const QString path = FDir->filePath(QStringLiteral("dorvane.bmp"));
    WriteBmp32(CoordinatePicture(16, 16), path);
    const QByteArray before = ReadAll(path);

    QString error;
    {
        const TFileSizeLimit sizeLimit(limit);
        try {
            WriteBmp32(CoordinatePicture(512, 512), path);
        } catch (const EFCreateError& e) {
            error = e.Text();
        }
    }
    QVERIFY2(error.startsWith(
                 QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QCOMPARE(ReadAll(path), before);
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("dorvane.bmp")});
}

void TestWallpaper::generatedPathBesideProgramWhenWritable_data()
{
    // The program folder: the tester's own, root's (locked), or root's and writable by anyone.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file"); // a "dorvane.bmp" there: none, writable, read-only
    QTest::addColumn<bool>("beside");  // else in the data folder
    QTest::newRow("writable folder") << "own"
                                     << "none" << true;
    QTest::newRow("writable folder, read-only file") << "own"
                                                     << "read-only" << true;
    QTest::newRow("locked folder") << "locked"
                                   << "none" << false;
    QTest::newRow("locked folder, writable file") << "locked"
                                                  << "writable" << true;
    QTest::newRow("locked folder, read-only file") << "locked"
                                                   << "read-only" << false;
    // A neighbour could plant a link there as "dorvane.bmp" at any time.
    QTest::newRow("shared folder") << "shared"
                                   << "none" << false;
    QTest::newRow("shared folder, writable file") << "shared"
                                                  << "writable" << false;
}

void TestWallpaper::generatedPathBesideProgramWhenWritable()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, beside);
    const bool locked = folder == QLatin1String("locked");
    if (folder != QLatin1String("own") && !tests::LockingAvailable) QSKIP("no folder modes here");
    QVERIFY(MakeProgramFolder(*FDir, folder != QLatin1String("own"), file));
    const QString bin = FDir->filePath(QStringLiteral("bin"));
    std::optional<tests::TLockedFolder> lock;
    if (locked) QVERIFY(lock.emplace(bin).Ok());
    if (folder == QLatin1String("shared"))
        QVERIFY(QFile::setPermissions(bin, QFileDevice::Permissions(0x7777)));
    const QString data = FDir->filePath(QStringLiteral("data"));

    QString path;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        path = GeneratedWallpaperPath(bin, data);
    }
    QCOMPARE(path,
             QDir::toNativeSeparators(beside ? bin + QStringLiteral("/dorvane.bmp")
                                             : data + QStringLiteral("/dorvane/dorvane.bmp")));
}

void TestWallpaper::bmpWriteInLockedFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("written");
    // The file is rewritten in place, the one way left.
    QTest::newRow("writable file") << "writable" << true;
    QTest::newRow("no file") << "none" << false;
    QTest::newRow("read-only file") << "read-only" << false;
}

void TestWallpaper::bmpWriteInLockedFolder()
{
    QFETCH(QString, file);
    QFETCH(bool, written);
    // Longer than the new picture, so that a rewrite in place must also cut the file short.
    const QByteArray old(14 + 40 + 8 * 8 * 4 + 100, 'x');
    if (!tests::LockingAvailable) QSKIP("no folder can be locked here");
    QVERIFY(MakeProgramFolder(*FDir, true, file, old));
    const tests::TLockedFolder lock(FDir->filePath(QStringLiteral("bin")));
    QVERIFY(lock.Ok());
    const QString path = FDir->filePath(QStringLiteral("bin/dorvane.bmp"));
    const QImage picture = CoordinatePicture(8, 8);

    QString error;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        try {
            WriteBmp32(picture, path);
        } catch (const EFCreateError& e) {
            error = e.Text();
        }
    }
    QCOMPARE(error.isEmpty(), written);
    if (written) {
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
        QCOMPARE(QFileInfo(path).size(), qint64(14 + 40 + 8 * 8 * 4));
    } else {
        QVERIFY2(
            error.startsWith(
                QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(path))),
            qPrintable(error));
        QCOMPARE(QFile::exists(path), file != QLatin1String("none"));
        if (QFile::exists(path)) QCOMPARE(ReadAll(path), old);
    }
    QCOMPARE(QDir(FDir->filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden),
             file == QLatin1String("none") ? QStringList() : QStringList{"dorvane.bmp"});
}

void TestWallpaper::bmpWriteRefusesPlantedLink_data()
{
    QTest::addColumn<bool>("locked");   // the folder takes no new files: the in-place route
    QTest::addColumn<bool>("dangling"); // the link names a file that is not there yet
    QTest::newRow("writable folder") << false << false;
    QTest::newRow("writable folder, dangling link") << false << true;
    QTest::newRow("locked folder, in place") << true << false;
    QTest::newRow("locked folder, dangling link") << true << true;
}

// A link planted as "dorvane.bmp" is refused with its reason; the file it names is neither
// written nor made, and the link stays.
void TestWallpaper::bmpWriteRefusesPlantedLink()
{
    if (!tests::HasSymbolicLinks || !tests::LockingAvailable) QSKIP("no symbolic links here");
    QFETCH(bool, locked);
    QFETCH(bool, dangling);
    QVERIFY(MakeProgramFolder(*FDir, locked, QStringLiteral("none")));
    const QString notes = FDir->filePath(QStringLiteral("notes.txt"));
    if (!dangling) {
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("the user's notes") == 16);
        f.close();
        QVERIFY(tests::GiveToTester(notes)); // the tester could write it: only the link stops it
    }
    const QString path = FDir->filePath(QStringLiteral("bin/dorvane.bmp"));
    QVERIFY(QFile::link(notes, path));
    std::optional<tests::TLockedFolder> lock;
    if (locked) QVERIFY(lock.emplace(FDir->filePath(QStringLiteral("bin"))).Ok());

    QString error;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        try {
            WriteBmp32(CoordinatePicture(8, 8), path);
        } catch (const EFCreateError& e) {
            error = e.Text();
        }
    }
    QCOMPARE(error, EFCreateError(path, LinkNotFollowedReason).Text());
    QCOMPARE(QFileInfo(path).symLinkTarget(), notes);
    if (dangling)
        QVERIFY(!QFileInfo::exists(notes));
    else
        QCOMPARE(ReadAll(notes), QByteArray("the user's notes"));
    QCOMPARE(QDir(FDir->filePath(QStringLiteral("bin")))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("dorvane.bmp")});
}

// The program's folder in the data folder cannot be made: the message names that folder and the
// permission, not the missing file that writing into it would then meet.
void TestWallpaper::readOnlyDataFolderSaysWhy()
{
    if (!tests::LockingAvailable) QSKIP("no folder can be locked here");
    const QString data = FDir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(tests::OpenToTester(FDir->path()));
    const tests::TLockedFolder lock(data);
    QVERIFY(lock.Ok());
    TRecordingDesktop desktop;
    desktop.Generated = data + QStringLiteral("/dorvane/dorvane.bmp");
    QString error;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        try {
            ApplyWallpaper(CoordinatePicture(8, 8), desktop.Generated, QString(), 0, 0, desktop);
        } catch (const EDorvaneError& e) {
            error = e.Text();
        }
    }
    QCOMPARE(error, QStringLiteral("Cannot create folder \"%1\". Permission denied")
                        .arg(QDir::toNativeSeparators(data + QStringLiteral("/dorvane"))));
    QVERIFY(!desktop.Log.join(u'|').contains(QStringLiteral("set ")));
}

void TestWallpaper::applyWritesFileThenKeyThenDesktop_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("beside the program") << "dorvane.bmp";
    QTest::newRow("data folder not made yet") << "data/dorvane/dorvane.bmp";
}

void TestWallpaper::applyWritesFileThenKeyThenDesktop()
{
    QFETCH(QString, relative);
    TRecordingDesktop desktop;
    desktop.Generated = FDir->filePath(relative);
    const QImage screen = CoordinatePicture(64, 48);
    ApplyWallpaper(screen, desktop.Generated, QStringLiteral("/home/ann/sea.png"), 1, 1, desktop);

    const QString g = desktop.Generated;
    // The file and the values under the refresh lock, so that no refresh beside this one puts
    // back what it read before; the desktop takes the lock itself.
    const QStringList expected = {
        QStringLiteral("lock (file missing)"),
        QStringLiteral("open"),
        QStringLiteral("key Wallpaper=%1 (file there)").arg(g),
        QStringLiteral("key Original-Wallpaper=/home/ann/sea.png (file there)"),
        QStringLiteral("key TileWallpaper=1 (file there)"),
        QStringLiteral("key WallpaperStyle=1 (file there)"),
        QStringLiteral("unlock"),
        QStringLiteral("set ") + g,
    };
    QCOMPARE(desktop.Log, expected);
    QCOMPARE(QImage(g).convertToFormat(QImage::Format_RGB32), screen);
}

void TestWallpaper::applyStopsWhenFileCannotBeWritten()
{
    TRecordingDesktop desktop;
    desktop.Generated = FDir->path(); // a folder: the file cannot be created
    QVERIFY_THROWS_EXCEPTION(EFCreateError,
                             ApplyWallpaper(CoordinatePicture(8, 8), desktop.Generated,
                                            QStringLiteral("/home/ann/sea.png"), 0, 2, desktop));
    QCOMPARE(desktop.Log, (QStringList{"lock (file there)", "unlock"}));
}

// Another refresh that keeps the lock past the wait: nothing is written, nothing is set.
void TestWallpaper::applyStopsWhenAnotherRefreshHoldsTheLock()
{
    TRecordingDesktop desktop;
    desktop.Generated = FDir->filePath(QStringLiteral("dorvane.bmp"));
    desktop.LockFailure = "another refresh still holds /run/user/1/dorvane.lock after 60 s";
    try {
        ApplyWallpaper(CoordinatePicture(8, 8), desktop.Generated,
                       QStringLiteral("/home/ann/sea.png"), 0, 2, desktop);
        QFAIL("no error raised");
    } catch (const EDorvaneError& e) {
        QCOMPARE(e.Text(), QStringLiteral("The wallpaper was not set: another refresh still holds "
                                          "/run/user/1/dorvane.lock after 60 s"));
    }
    QCOMPARE(desktop.Log, QStringList{"lock (file missing)"});
    QVERIFY(!QFile::exists(desktop.Generated));
}

void TestWallpaper::applyStopsWhenKeyRefusesValue_data()
{
    QTest::addColumn<QString>("refused");
    QTest::newRow("first value") << "Wallpaper";
    QTest::newRow("last value") << "WallpaperStyle";
}

// The desktop is left alone when the key did not take the values that the next start needs.
void TestWallpaper::applyStopsWhenKeyRefusesValue()
{
    QFETCH(QString, refused);
    TRecordingDesktop desktop;
    desktop.Generated = FDir->filePath(QStringLiteral("dorvane.bmp"));
    desktop.Refused = refused.toStdString();
    try {
        ApplyWallpaper(CoordinatePicture(8, 8), desktop.Generated,
                       QStringLiteral("/home/ann/sea.png"), 0, 2, desktop);
        QFAIL("no error raised");
    } catch (const ESetDataError& e) {
        QCOMPARE(e.Text(), QStringLiteral("Failed to set data for '%1'").arg(refused));
    }
    QCOMPARE(desktop.Log.last(), QStringLiteral("unlock"));
    QVERIFY(desktop.Log[desktop.Log.size() - 2].startsWith(QStringLiteral("key %1=").arg(refused)));
    QVERIFY(desktop.Log.filter(QStringLiteral("set ")).isEmpty());
}

// A dark picture is written beside the light one, its original kept with the four values, and
// both reach the desktop in one hand-over.
void TestWallpaper::applyHandsTheDarkPictureBeside()
{
    TRecordingDesktop desktop;
    // As the program names it: in the system's own separators.
    desktop.Generated = QDir::toNativeSeparators(FDir->filePath(QStringLiteral("dorvane.bmp")));
    const QString darkFile = FDir->filePath(QStringLiteral("dorvane-dark.bmp"));
    QCOMPARE(DarkWallpaperPath(desktop.Generated), QDir::toNativeSeparators(darkFile));
    const QImage light = CoordinatePicture(8, 8);
    QImage darkScreen(8, 8, QImage::Format_RGB32);
    darkScreen.fill(qRgb(10, 20, 30));
    ApplyWallpaper(light, desktop.Generated, QStringLiteral("/home/ann/day.png"), 0, 10, desktop,
                   TDarkWallpaper{darkScreen, QStringLiteral("/home/ann/night.png")});
    QCOMPARE(QImage(desktop.Generated).convertToFormat(QImage::Format_RGB32), light);
    QCOMPARE(QImage(darkFile).convertToFormat(QImage::Format_RGB32), darkScreen);
    const QStringList keys = desktop.Log.filter(QStringLiteral("key "));
    QCOMPARE(keys.size(), 5);
    QCOMPARE(keys[3], QStringLiteral("key WallpaperStyle=10 (file there)"));
    QCOMPARE(keys[4],
             QStringLiteral("key Original-Wallpaper-Dark=/home/ann/night.png (file there)"));
    QCOMPARE(desktop.Log.filter(QStringLiteral("set ")),
             QStringList{QStringLiteral("set %1 dark %2")
                             .arg(QDir::toNativeSeparators(desktop.Generated),
                                  QDir::toNativeSeparators(darkFile))});
}

QTEST_GUILESS_MAIN(TestWallpaper)
#include "test_wallpaper.moc"
