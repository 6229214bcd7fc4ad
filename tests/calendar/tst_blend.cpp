/*
 * Checks the arithmetic that lays calendar layers over a picture, from a single pixel up to three
 * stacked layers. BlendTinted is tested first with exact results, then the placing and clipping of
 * one layer, then the order in which DrawOnto stacks the main, today and holiday layers. A layer
 * is a mask with one coverage value per colour channel; the colour itself comes from the call or
 * the calendar. Images are filled and read as raw 32-bit words because the fourth byte serves as a
 * marker: blending clears it, while a skipped pixel keeps it.
 */
#include "uBMPCal.h"

#include <QtTest>
#include <climits>
#include <cstdint>

namespace
{

// An image whose pixels hold exactly the given raw 32-bit value, fourth byte included.
QImage Filled(int width, int height, std::uint32_t raw)
{
    // The words are written directly because QImage's own pixel functions treat the fourth byte of
    // an RGB32 image as opaque and would lose the marker. Raw and SetRaw go through the scan line
    // for the same reason.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        std::fill(row, row + width, raw);
    }
    return image;
}

std::uint32_t Raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

void SetRaw(QImage& image, int x, int y, std::uint32_t raw)
{
    reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = raw;
}

} // namespace

class TestBlend : public QObject
{
    Q_OBJECT

private slots:
    void blendTinted_data();
    void blendTinted();
    void blendLayerClips_data();
    void blendLayerClips();
    void drawOntoOrder_data();
    void drawOntoOrder();
};

void TestBlend::blendTinted_data()
{
    QTest::addColumn<uint>("pixel");
    QTest::addColumn<uint>("layer");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<uint>("color");
    QTest::addColumn<uint>("result");

    // Pixels: 0xXXRRGGBB (blue in the low byte); colours: 0x00BBGGRR (red in the low byte).
    QTest::newRow("alpha 0 keeps the colour, clears the fourth byte")
        << 0xAB112233u << 0xFFFFFFFFu << 0 << 0x00FF00u << 0x00112233u;
    QTest::newRow("full white at 255 gives the colour: red")
        << 0xFF123456u << 0x00FFFFFFu << 255 << 0x0000FFu << 0x00FF0000u;
    QTest::newRow("full white at 255 gives the colour: blue")
        << 0x00000000u << 0x00FFFFFFu << 255 << 0xFF0000u << 0x000000FFu;
    QTest::newRow("black target, white, 191, green")
        << 0x00000000u << 0x00FFFFFFu << 191 << 0x00FF00u << 0x0000BF00u;
    QTest::newRow("coverage 128 in blue only changes blue")
        << 0x00404040u << 0x00000080u << 255 << 0xFFFFFFu << 0x0040409Fu;
    QTest::newRow("coverage 128 in red only changes red")
        << 0x00404040u << 0x00800000u << 255 << 0xFFFFFFu << 0x009F4040u;
    // The pixel's 200 weighs 155/255 and the colour's 100 weighs 100/255, which makes 160.78; the
    // expected 0xA0 is 160, so the fraction is cut off and not rounded.
    QTest::newRow("divisions drop the remainder")
        << 0x00C8C8C8u << 0x00646464u << 255 << 0x646464u << 0x00A0A0A0u;
    // Coverage and alpha multiply first: 1 * 254 / 255 is below 1 and drops to 0, while in the
    // next row 1 * 255 / 255 stays 1 and lets one step of white through.
    QTest::newRow("coverage 1 at 254 is no coverage")
        << 0x00000000u << 0x00010101u << 254 << 0xFFFFFFu << 0x00000000u;
    QTest::newRow("coverage 1 at 255")
        << 0x00000000u << 0x00010101u << 255 << 0xFFFFFFu << 0x00010101u;
    QTest::newRow("colour's top byte ignored")
        << 0x00000000u << 0x00FFFFFFu << 255 << 0xFF00FF00u << 0x0000FF00u;
    QTest::newRow("layer's fourth byte ignored")
        << 0x00102030u << 0xFF000000u << 255 << 0xFFFFFFu << 0x00102030u;
}

void TestBlend::blendTinted()
{
    QFETCH(uint, pixel);
    QFETCH(uint, layer);
    QFETCH(int, alpha);
    QFETCH(uint, color);
    QFETCH(uint, result);
    QCOMPARE(BlendTinted(pixel, layer, std::uint8_t(alpha), color), std::uint32_t(result));
}

void TestBlend::blendLayerClips_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<QRect>("changed"); // in target coordinates

    // An 8 × 6 target and a 4 × 3 layer.
    QTest::newRow("inside") << 1 << 2 << QRect(2, 1, 4, 3);
    QTest::newRow("at the origin") << 0 << 0 << QRect(0, 0, 4, 3);
    QTest::newRow("past the right") << 1 << 6 << QRect(6, 1, 2, 3);
    QTest::newRow("past the bottom") << 4 << 1 << QRect(1, 4, 4, 2);
    QTest::newRow("bottom right corner") << 5 << 7 << QRect(7, 5, 1, 1);
    QTest::newRow("before the left") << 1 << -2 << QRect(0, 1, 2, 3);
    QTest::newRow("above the top") << -2 << 1 << QRect(1, 0, 4, 1);
    QTest::newRow("top left corner") << -2 << -3 << QRect(0, 0, 1, 1);
    QTest::newRow("left at the width") << 0 << 8 << QRect();
    QTest::newRow("top at the height") << 6 << 0 << QRect();
    QTest::newRow("wholly left") << 0 << -4 << QRect();
    QTest::newRow("wholly above") << -3 << 0 << QRect();
    // Adding the layer's size to INT_MAX would overflow an int, so clipping must cope with such
    // offsets without computing that sum in int.
    QTest::newRow("extreme positive") << INT_MAX << INT_MAX << QRect();
    QTest::newRow("extreme negative") << INT_MIN << INT_MIN << QRect();
}

void TestBlend::blendLayerClips()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(QRect, changed);

    const std::uint32_t background = 0x7F203040; // fourth byte set, so a touch shows
    QImage target = Filled(8, 6, background);
    TBMPCalendar calendar;
    // White coverage, except one uncovered pixel as the painter leaves it (fourth byte set).
    QImage layer = Filled(4, 3, 0xFFFFFFFF);
    // This pixel must leave the target untouched, fourth byte included. That shows BlendLayer
    // skips uncovered pixels instead of blending them with weight 0.
    SetRaw(layer, 1, 1, 0xFF000000);
    calendar.BlendLayer(target, layer, top, left, 255, 0x0000FF);

    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            // Maps the target pixel back to layer coordinates. The 64-bit type is needed for the
            // extreme rows, since 0 - INT_MIN does not fit an int.
            const bool uncovered = qint64(x) - left == 1 && qint64(y) - top == 1;
            const std::uint32_t expected =
                changed.contains(x, y) && !uncovered ? 0x00FF0000 : background;
            QVERIFY2(Raw(target, x, y) == expected,
                     qPrintable(QStringLiteral("pixel (%1, %2) is %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(Raw(target, x, y), 8, 16, QLatin1Char('0'))));
        }
}

void TestBlend::drawOntoOrder_data()
{
    QTest::addColumn<uint>("main");
    QTest::addColumn<uint>("today");
    QTest::addColumn<uint>("holiday");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<uint>("result");

    // Colours: main red, today green, holiday blue; the target starts black with a fourth byte.
    QTest::newRow("only main") << 0xFFFFFFu << 0u << 0u << 255 << 0x00FF0000u;
    QTest::newRow("today over main") << 0xFFFFFFu << 0xFFFFFFu << 0u << 255 << 0x0000FF00u;
    QTest::newRow("holiday over today")
        << 0xFFFFFFu << 0xFFFFFFu << 0xFFFFFFu << 255 << 0x000000FFu;
    // Coverage 0x80 is 128, so blue becomes 128 = 0x80 and the green underneath keeps 255 * 127 /
    // 255 = 127 = 0x7F.
    QTest::newRow("half holiday over today")
        << 0xFFFFFFu << 0xFFFFFFu << 0x808080u << 255 << 0x00007F80u;
    QTest::newRow("main at alpha 191") << 0xFFFFFFu << 0u << 0u << 191 << 0x00BF0000u;
    // Compare with the next row: without coverage the pixel is skipped and keeps 0x99, but a
    // covered pixel at alpha 0 is still written, which clears that byte. Skipping depends on
    // coverage, not on alpha.
    QTest::newRow("nothing covered") << 0u << 0u << 0u << 255 << 0x99000000u;
    QTest::newRow("alpha 0 clears only the fourth byte")
        << 0xFFFFFFu << 0u << 0u << 0 << 0x00000000u;
}

void TestBlend::drawOntoOrder()
{
    QFETCH(uint, main);
    QFETCH(uint, today);
    QFETCH(uint, holiday);
    QFETCH(int, alpha);
    QFETCH(uint, result);

    TBMPCalendar calendar;
    calendar.CalendarColor = 0x0000FF;
    calendar.TodayColor = 0x00FF00;
    calendar.HolidayColor = 0xFF0000;
    // The layers are set directly in place of a render, with the fourth byte filled as the painter
    // leaves it.
    calendar.Image = Filled(1, 1, 0xFF000000 | main);
    calendar.TodayLayer = Filled(1, 1, 0xFF000000 | today);
    calendar.HolidayLayer = Filled(1, 1, 0xFF000000 | holiday);
    QImage target = Filled(3, 2, 0x99000000);
    // The target is 3 wide and 2 high, so top 1 and left 2 hit its last pixel. With the two
    // swapped, row 2 would lie outside and the pixel checked next would stay unchanged.
    calendar.DrawOnto(target, 1, 2, std::uint8_t(alpha));
    QCOMPARE(Raw(target, 2, 1), std::uint32_t(result));
    // Top before left: nothing else moved.
    QCOMPARE(Raw(target, 1, 1), 0x99000000u);
    QCOMPARE(Raw(target, 2, 0), 0x99000000u);
}

// No text is rendered here, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestBlend)
#include "tst_blend.moc"
