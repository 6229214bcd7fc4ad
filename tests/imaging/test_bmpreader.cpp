// Our own BMP reader: every layout it takes gives the pixels Qt's decoder gives for the same
// file; headers that lie end in "Bitmap image is not valid" without a read past the data; the
// layouts it leaves alone still load through Qt.

#include "BmpReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "Picture.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <climits>
#include <cstring>
#include <vector>

namespace
{

void Put16(QByteArray& bytes, int at, quint16 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

void Put32(QByteArray& bytes, int at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

// Bytes blue, green, red (and a fourth) of a pixel; every byte differs from its neighbours', so a
// shifted row or a swapped channel shows.
void PatternPixel(int x, int y, uchar out[4])
{
    out[0] = uchar(x * 113 ^ y * 7);
    out[1] = uchar(x * 5 + y * 71);
    out[2] = uchar(x * 37 + y * 11);
    out[3] = uchar(x * y * 29 + 3);
}

struct TLayout {
    quint32 InfoBytes = 40; // 40, 108 or 124
    quint16 Bits = 24;
    bool BitFields = false; // BI_BITFIELDS with the usual masks instead of BI_RGB
    bool TopDown = false;
};

// A BMP file of the layout filled with the pattern; padding bytes are 0xEE so that a reader
// taking them for pixels shows.
QByteArray MakeBmp(int width, int height, const TLayout& layout)
{
    const int pixelBytes = layout.Bits / 8;
    const int stride = (width * layout.Bits + 31) / 32 * 4;
    const int masksAfter = layout.InfoBytes == 40 && layout.BitFields ? 12 : 0;
    const int offset = 14 + int(layout.InfoBytes) + masksAfter;
    QByteArray bytes(offset + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, quint32(bytes.size()));
    Put32(bytes, 10, quint32(offset));
    Put32(bytes, 14, layout.InfoBytes);
    Put32(bytes, 18, quint32(width));
    Put32(bytes, 22, quint32(layout.TopDown ? -height : height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, layout.Bits);
    Put32(bytes, 30, layout.BitFields ? 3 : 0);
    Put32(bytes, 34, quint32(stride * height));
    Put32(bytes, 38, 2835);
    Put32(bytes, 42, 2835);
    if (layout.BitFields || layout.InfoBytes > 40) {
        Put32(bytes, 54, 0x00FF0000u);
        Put32(bytes, 58, 0x0000FF00u);
        Put32(bytes, 62, 0x000000FFu);
    }
    // Writers of the longer headers give 32-bit pixels an alpha mask as well.
    if (layout.Bits == 32 && layout.InfoBytes >= 108) Put32(bytes, 66, 0xFF000000u);
    if (layout.InfoBytes >= 108) Put32(bytes, 70, 0x73524742u); // colour space "sRGB"
    for (int y = 0; y < height; ++y) {
        const int row = layout.TopDown ? y : height - 1 - y;
        char* to = bytes.data() + offset + row * stride;
        for (int x = 0; x < width; ++x) {
            uchar p[4];
            PatternPixel(x, y, p);
            std::memcpy(to + x * pixelBytes, p, std::size_t(pixelBytes));
        }
        std::memset(to + width * pixelBytes, 0xEE, std::size_t(stride - width * pixelBytes));
    }
    return bytes;
}

// What the program made of a picture before it had its own reader: Qt's decoding, as 32-bit
// pixels of an opaque picture.
QImage QtDecoding(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

// The bytes in a heap block of exactly their size, so that the address sanitizer sees a read
// one byte past them.
std::optional<QImage> ReadExact(const QByteArray& bytes)
{
    const std::vector<uchar> exact(bytes.begin(), bytes.end());
    return ReadPlainBmp(exact.data(), exact.size());
}

} // namespace

Q_DECLARE_METATYPE(TLayout)

class TestBmpReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void samePixelsAsQt_data();
    void samePixelsAsQt();
    void lyingHeadersAreInvalid_data();
    void lyingHeadersAreInvalid();
    void otherLayoutsGoToQt_data();
    void otherLayoutsGoToQt();
    void pictureSize_data();
    void pictureSize();

private:
    QString WriteFile(const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestBmpReader::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

QString TestBmpReader::WriteFile(const QByteArray& bytes)
{
    const QString path = FDir->filePath(QStringLiteral("picture.bmp"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

void TestBmpReader::samePixelsAsQt_data()
{
    QTest::addColumn<TLayout>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    struct Form {
        const char* Name;
        quint32 InfoBytes;
        bool BitFields;
    };
    const Form forms[] = {{"40", 40, false},  {"40 with masks", 40, true},
                          {"V4", 108, false}, {"V4 masks", 108, true},
                          {"V5", 124, false}, {"V5 masks", 124, true}};
    for (const Form& form : forms)
        for (const quint16 bits : {quint16(24), quint16(32)}) {
            // Masks describe 32-bit pixels only.
            if (form.BitFields && bits != 32) continue;
            for (const bool topDown : {false, true})
                // 1 to 5 and 7 pixels: every row padding of 24 bits, and both the four-pixel
                // steps and the single pixels after them.
                for (const int width : {1, 2, 3, 4, 5, 7}) {
                    const TLayout layout{form.InfoBytes, bits, form.BitFields, topDown};
                    QTest::addRow("%s, %d bits, %s, width %d", form.Name, bits,
                                  topDown ? "top-down" : "bottom-up", width)
                        << layout << width << 3;
                }
        }
    // Wider rows go sixteen pixels at a time where the processor can: whole steps, and steps
    // followed by the four-pixel and single-pixel rests.
    for (const int width : {16, 21, 35})
        QTest::addRow("40, 24 bits, bottom-up, width %d", width) << TLayout{} << width << 3;
    // Files are read in chunks of rows: pictures of several chunks, the last one partly full.
    for (const bool topDown : {false, true})
        QTest::addRow("40, 24 bits, %s, several chunks", topDown ? "top-down" : "bottom-up")
            << TLayout{40, 24, false, topDown} << 1001 << 200;
    QTest::newRow("V5, 32 bits, several chunks") << TLayout{124, 32, false, false} << 999 << 150;
    // Pictures of screen size, many chunks each.
    QTest::newRow("40, 24 bits, bottom-up, large") << TLayout{} << 1100 << 1001;
    QTest::newRow("V5, 32 bits, top-down, large") << TLayout{124, 32, false, true} << 1030 << 1030;
}

void TestBmpReader::samePixelsAsQt()
{
    QFETCH(TLayout, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray bytes = MakeBmp(width, height, layout);
    const QImage expected = QtDecoding(bytes);
    QCOMPARE(expected.size(), QSize(width, height));

    const std::optional<QImage> read = ReadExact(bytes);
    QVERIFY2(read, "left to Qt");
    QCOMPARE(read->format(), QImage::Format_RGB32);
    QCOMPARE(*read, expected);
    const QString path = WriteFile(bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(LoadPicture(path), expected);
}

void TestBmpReader::lyingHeadersAreInvalid_data()
{
    // A correct 4 x 3 picture of 24 bits (rows of 12 bytes, no padding) changed in one place.
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = MakeBmp(4, 3, TLayout{});
    const auto with32 = [&good](int at, quint32 value) {
        QByteArray bytes = good;
        Put32(bytes, at, value);
        return bytes;
    };
    QTest::newRow("last pixel cut off") << good.left(good.size() - 1);
    QTest::newRow("information header cut off") << good.left(30);
    QTest::newRow("width 0") << with32(18, 0);
    QTest::newRow("negative width") << with32(18, quint32(-4));
    QTest::newRow("height 0") << with32(22, 0);
    QTest::newRow("more rows than the file holds") << with32(22, 4);
    QTest::newRow("more top-down rows than the file holds") << with32(22, quint32(-4));
    QTest::newRow("widest width") << with32(18, quint32(INT_MAX));
    QTest::newRow("lowest height") << with32(22, quint32(INT_MIN));
    QTest::newRow("pixels past the end") << with32(10, 0xFFFFFFF0u);
    QTest::newRow("file header only") << good.left(14);
    {
        const QByteArray masks = MakeBmp(4, 3, TLayout{40, 32, true, false});
        QTest::newRow("masks after the header cut off") << masks.left(14 + 40 + 6);
    }
    {
        QByteArray bytes = with32(18, 20000);
        Put32(bytes, 22, 20000); // 1.6 GB in 32-bit pixels, and over any file we have
        QTest::newRow("height and width over the limit") << bytes;
    }
    // Layouts this reader leaves to Qt, whose decoder would make the whole claimed picture and
    // fill it with garbage: refused before it sees them.
    {
        // Kept by the picture fuzzer: 162 bytes claiming 8192 x 8192 pixels with odd masks.
        QFile kept(QStringLiteral(DORVANE_PICTURE_CORPUS "/v5-masks-claiming-67m-pixels.bmp"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QTest::newRow("other masks, pixels beyond the file (fuzzer)") << kept.readAll();
    }
    {
        QByteArray bytes = MakeBmp(4, 3, TLayout{40, 16, false, false});
        Put32(bytes, 22, 4);
        QTest::newRow("16 bits, more rows than the file holds") << bytes;
    }
    {
        QByteArray bytes = MakeBmp(4, 3, TLayout{40, 8, false, false});
        Put32(bytes, 18, 400000);
        QTest::newRow("8 bits, wider than the file holds") << bytes;
    }
    {
        QByteArray bytes = MakeBmp(4, 3, TLayout{40, 24, false, false});
        Put32(bytes, 14, 12); // the 12-byte header's 16-bit sizes
        Put16(bytes, 18, 4);
        Put16(bytes, 20, 60000);
        Put16(bytes, 22, 1);
        Put16(bytes, 24, 24);
        QTest::newRow("12-byte header, more rows than the file holds") << bytes;
    }
}

void TestBmpReader::lyingHeadersAreInvalid()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, ReadExact(bytes));
    const QString path = WriteFile(bytes);
    QVERIFY(!path.isEmpty());
    try {
        LoadPicture(path);
        QFAIL("the picture loaded");
    } catch (const EInvalidGraphic& e) {
        QCOMPARE(e.Text(), QStringLiteral("Bitmap image is not valid"));
    }
}

void TestBmpReader::otherLayoutsGoToQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    {
        QImage indexed(5, 3, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 150, 100), qRgb(0, 255, 0)});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                indexed.setPixel(x, y, uint((x + y) % 3));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        indexed.save(&buffer, "BMP");
        QTest::newRow("8-bit palette") << bytes;
    }
    {
        // 2 x 2, run-length encoded 8 bits: a run of index 1, end of line, a run of index 0,
        // end of picture.
        QByteArray bytes(14 + 40 + 8, '\0');
        bytes[0] = 'B';
        bytes[1] = 'M';
        const QByteArray runs("\x02\x01\x00\x00\x02\x00\x00\x01", 8);
        bytes += runs;
        Put32(bytes, 2, quint32(bytes.size()));
        Put32(bytes, 10, 14 + 40 + 8);
        Put32(bytes, 14, 40);
        Put32(bytes, 18, 2);
        Put32(bytes, 22, 2);
        Put16(bytes, 26, 1);
        Put16(bytes, 28, 8);
        Put32(bytes, 30, 1); // BI_RLE8
        Put32(bytes, 34, quint32(runs.size()));
        Put32(bytes, 46, 2); // colours used
        Put32(bytes, 54, 0x00FF8000u);
        Put32(bytes, 58, 0x000080FFu);
        QTest::newRow("run-length 8 bits") << bytes;
    }
    {
        // 16 bits, 5-5-5: four pixels of pure red, green, blue and white.
        QByteArray bytes = MakeBmp(4, 1, TLayout{40, 16, false, false});
        const quint16 pixels[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
        for (int x = 0; x < 4; ++x)
            Put16(bytes, 54 + 2 * x, pixels[x]);
        QTest::newRow("16 bits") << bytes;
    }
    {
        // The 12-byte header of the oldest files, 24 bits, 2 x 2.
        QByteArray bytes(14 + 12 + 8 * 2, '\0');
        bytes[0] = 'B';
        bytes[1] = 'M';
        Put32(bytes, 2, quint32(bytes.size()));
        Put32(bytes, 10, 14 + 12);
        Put32(bytes, 14, 12);
        Put16(bytes, 18, 2);
        Put16(bytes, 20, 2);
        Put16(bytes, 22, 1);
        Put16(bytes, 24, 24);
        for (int i = 26; i < bytes.size(); ++i)
            bytes[i] = char(i * 41);
        QTest::newRow("12-byte header") << bytes;
    }
    {
        // Red, green and blue in the top three bytes of each pixel instead of the low ones.
        QByteArray bytes = MakeBmp(3, 2, TLayout{108, 32, true, false});
        Put32(bytes, 54, 0xFF000000u);
        Put32(bytes, 58, 0x00FF0000u);
        Put32(bytes, 62, 0x0000FF00u);
        Put32(bytes, 66, 0);
        QTest::newRow("other masks") << bytes;
    }
}

void TestBmpReader::otherLayoutsGoToQt()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!ReadExact(bytes));
    const QImage expected = QtDecoding(bytes);
    QVERIFY(!expected.isNull());
    const QString path = WriteFile(bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(LoadPicture(path), expected);
}

void TestBmpReader::pictureSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain BMP") << MakeBmp(7, 3, TLayout{40, 32, false, true}) << QSize(7, 3);
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(5, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        QTest::newRow("PNG") << png << QSize(5, 4);
    }
    QTest::newRow("BMP cut short") << MakeBmp(4, 3, TLayout{}).left(60) << QSize();
    QTest::newRow("no picture") << QByteArray("text") << QSize();
}

// The size of the last generated wallpaper stands in for a screen that cannot be asked.
void TestBmpReader::pictureSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QString path = WriteFile(bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(PictureSize(path), size);
}

QTEST_GUILESS_MAIN(TestBmpReader)
#include "test_bmpreader.moc"
