// The calendar's own options: the screen's scale, week numbers, and outline, shadow and backdrop.

#include "LayerInk.h"

#include <QPainter>
#include <QtTest>
#include <cstdint>

namespace
{

TBMPCalendar Calendar(const QDate& today, int style)
{
    TBMPCalendar calendar;
    UseFont(calendar);
    calendar.Style = style;
    calendar.Clock = [today] { return today; };
    return calendar;
}

// The ink of all three layers together.
QRect AllInk(const TBMPCalendar& calendar)
{
    return InkBounds(calendar.Image) | InkBounds(calendar.TodayLayer) |
           InkBounds(calendar.HolidayLayer);
}

// A target with a different colour in every pixel, so that any change shows.
QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t v = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            v = v * 1103515245u + 12345u;
            row[x] = (v >> 8) & 0x00FFFFFF;
        }
    }
    return image;
}

// Tops of the vertical layout's month titles with 16-point fonts: 24 rows for the title, 24 for
// the weekday names, 24 for each week line, then 12 + 8.
QList<int> TitleTops(const TBMPCalendar& calendar, const QDate& today)
{
    QList<int> tops;
    int y = 0;
    const QDate first(today.year(), today.month(), 1);
    for (const QDate& month : {first.addMonths(-1), first, first.addMonths(1)}) {
        tops.append(y);
        int lines = 0, p = 0;
        for (int d = 1; d <= month.daysInMonth(); ++d) {
            p = calendar.WeekPosition(QDate(month.year(), month.month(), d).dayOfWeek() % 7 + 1);
            if (p == 6) ++lines;
        }
        if (p != 6) ++lines;
        y += 48 + 24 * lines + 20;
    }
    return tops;
}

std::uint32_t Raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

} // namespace

class TestCalendarOptions : public QObject
{
    Q_OBJECT

private slots:
    void scaleDoubles_data();
    void scaleDoubles();
    void weekNumber_data();
    void weekNumber();
    void weekNumbersBesideTheDays_data();
    void weekNumbersBesideTheDays();
    void legibilityStaysInside_data();
    void legibilityStaysInside();
    void transparencyAppliesToBackdrop();
};

void TestCalendarOptions::scaleDoubles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("weekNumbers");
    QTest::newRow("vertical 16") << 0 << 16 << false;
    QTest::newRow("vertical 12, week numbers") << 0 << 12 << true;
    QTest::newRow("horizontal 16") << 1 << 16 << false;
    QTest::newRow("horizontal 20, week numbers") << 1 << 20 << true;
}

void TestCalendarOptions::scaleDoubles()
{
    QFETCH(int, style);
    QFETCH(int, size);
    QFETCH(bool, weekNumbers);

    TBMPCalendar one = Calendar(QDate(2021, 3, 10), style);
    UseFont(one, QStringLiteral("Arial"), size);
    one.WeekNumbers = weekNumbers;
    TBMPCalendar two = Calendar(QDate(2021, 3, 10), style);
    UseFont(two, QStringLiteral("Arial"), size);
    two.WeekNumbers = weekNumbers;
    two.Scale = 2.0;
    one.Render();
    two.Render();

    const QRect a = AllInk(one), b = AllInk(two);
    const QString sizes = QStringLiteral("%1x%2 at (%3,%4), %5x%6 at (%7,%8)")
                              .arg(a.width())
                              .arg(a.height())
                              .arg(a.x())
                              .arg(a.y())
                              .arg(b.width())
                              .arg(b.height())
                              .arg(b.x())
                              .arg(b.y());
    QVERIFY2(qAbs(b.width() - 2 * a.width()) <= 2, qPrintable(sizes));
    QVERIFY2(qAbs(b.height() - 2 * a.height()) <= 2, qPrintable(sizes));
    QVERIFY2(qAbs(b.x() - 2 * a.x()) <= 2 && qAbs(b.y() - 2 * a.y()) <= 2, qPrintable(sizes));
    // The same face, twice the size.
    const TFont scaled = two.ScaledFont(two.DatesFont);
    QCOMPARE(scaled.Name, one.DatesFont.Name);
    QCOMPARE(scaled.Size, 2 * size);
    QCOMPARE(two.Width(), 2 * one.Width());
}

void TestCalendarOptions::weekNumber_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("week");

    // Monday first: ISO 8601.
    QTest::newRow("ISO: 2020-12-28 in week 53") << QDate(2020, 12, 28) << 1 << 53;
    QTest::newRow("ISO: 2021-01-03 still in week 53") << QDate(2021, 1, 3) << 1 << 53;
    QTest::newRow("ISO: 2021-01-04 starts week 1") << QDate(2021, 1, 4) << 1 << 1;
    QTest::newRow("ISO: 2019-12-30 in week 1 of 2020") << QDate(2019, 12, 30) << 1 << 1;
    QTest::newRow("ISO, first day 8 is Monday too") << QDate(2020, 12, 28) << 8 << 53;
    // Sunday first: week 1 holds 1 January.
    QTest::newRow("Sunday: 2020-12-26 in week 52") << QDate(2020, 12, 26) << 0 << 52;
    QTest::newRow("Sunday: 2020-12-27 in week 1 of 2021") << QDate(2020, 12, 27) << 0 << 1;
    QTest::newRow("Sunday: 2021-01-02 in week 1") << QDate(2021, 1, 2) << 0 << 1;
    QTest::newRow("Sunday: 2021-01-03 starts week 2") << QDate(2021, 1, 3) << 0 << 2;
    QTest::newRow("Sunday: 2017-01-01 on a Sunday is week 1") << QDate(2017, 1, 1) << 0 << 1;
    QTest::newRow("Sunday: 2016-12-31 in week 53") << QDate(2016, 12, 31) << 0 << 53;
    // Saturday first.
    QTest::newRow("Saturday: 2021-01-01 in week 1") << QDate(2021, 1, 1) << 6 << 1;
    QTest::newRow("Saturday: 2021-01-02 starts week 2") << QDate(2021, 1, 2) << 6 << 2;
}

void TestCalendarOptions::weekNumber()
{
    QFETCH(QDate, date);
    QFETCH(int, firstWeekDay);
    QFETCH(int, week);
    TBMPCalendar calendar;
    calendar.FirstWeekDay = firstWeekDay;
    QCOMPARE(calendar.WeekNumber(date), week);
}

void TestCalendarOptions::weekNumbersBesideTheDays_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("weeks"); // week lines or columns of the three months
    // December 2020 (5 lines), January 2021 (5, Monday first), February 2021 (4).
    QTest::newRow("vertical, Monday first") << 0 << 1 << 5 + 5 + 4;
    // Sunday first: December 2020 (5), January 2021 (6), February 2021 (5).
    QTest::newRow("vertical, Sunday first") << 0 << 0 << 5 + 6 + 5;
    QTest::newRow("horizontal, Monday first") << 1 << 1 << 5 + 5 + 4;
    QTest::newRow("horizontal, Sunday first") << 1 << 0 << 5 + 6 + 5;
}

void TestCalendarOptions::weekNumbersBesideTheDays()
{
    QFETCH(int, style);
    QFETCH(int, firstWeekDay);
    QFETCH(int, weeks);

    const QDate today(2021, 1, 15);
    TBMPCalendar plain = Calendar(today, style);
    plain.FirstWeekDay = firstWeekDay;
    plain.Render();
    TBMPCalendar numbered = Calendar(today, style);
    numbered.FirstWeekDay = firstWeekDay;
    numbered.WeekNumbers = true;
    numbered.Render();

    const int step = style == 0 ? 40 : 24; // a weekday column, a weekday row
    QCOMPARE(numbered.Width(), plain.Width() + (style == 0 ? step : 0));
    QCOMPARE(numbered.Height(), plain.Height() + (style == 0 ? 0 : step));
    // The days stand exactly where they stood, one column further right or with a row below.
    // The horizontal layout's numbers take the row below the last weekday (y = 24 + 7 x 24),
    // the layout growing by one row.
    const int daysHeight = style == 0 ? plain.Height() : 24 + 7 * step;
    const QRect days(style == 0 ? step : 0, 0, plain.Width(), daysHeight);
    const QRect weekArea = style == 0 ? QRect(0, 0, step, numbered.Height())
                                      : QRect(0, daysHeight, numbered.Width(), numbered.Height());
    QImage main = numbered.Image, plainMain = plain.Image;
    if (style == 0) {
        // The vertical layout's titles start at the left edge in both: left out here.
        for (const int top : TitleTops(plain, today)) {
            for (QImage* image : {&main, &plainMain}) {
                QPainter p(image);
                p.fillRect(0, top, image->width(), 24, Qt::black);
            }
        }
    }
    const QRect plainDays(0, 0, plain.Width(), daysHeight);
    QCOMPARE(main.copy(days), plainMain.copy(plainDays));
    QCOMPARE(numbered.TodayLayer.copy(days), plain.TodayLayer.copy(plainDays));
    QCOMPARE(numbered.HolidayLayer.copy(days), plain.HolidayLayer.copy(plainDays));
    // The numbers are in the calendar colour's layer, one for each week line or column.
    QVERIFY(InkBounds(numbered.HolidayLayer, weekArea).isNull());
    QVERIFY(InkBounds(numbered.TodayLayer, weekArea).isNull());
    QCOMPARE(InkBands(main, weekArea, style == 0, style == 0 ? 2 : 8).size(), weeks);
}

void TestCalendarOptions::legibilityStaysInside_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("edge");
    QTest::addColumn<bool>("backdrop");
    QTest::newRow("vertical outline") << 0 << int(TBMPCalendar::EdgeOutline) << false;
    QTest::newRow("vertical shadow") << 0 << int(TBMPCalendar::EdgeShadow) << false;
    QTest::newRow("vertical backdrop") << 0 << int(TBMPCalendar::EdgeNone) << true;
    QTest::newRow("horizontal outline and backdrop") << 1 << int(TBMPCalendar::EdgeOutline) << true;
    QTest::newRow("horizontal shadow") << 1 << int(TBMPCalendar::EdgeShadow) << false;
}

void TestCalendarOptions::legibilityStaysInside()
{
    QFETCH(int, style);
    QFETCH(int, edge);
    QFETCH(bool, backdrop);

    TBMPCalendar plain = Calendar(QDate(2021, 3, 10), style);
    plain.Render();
    TBMPCalendar legible = Calendar(QDate(2021, 3, 10), style);
    legible.Edge = edge;
    legible.EdgeColor = 0x000000;
    legible.Backdrop = backdrop;
    legible.BackdropColor = 0x204080;
    legible.BackdropOpacity = 60;
    legible.Render();

    const int margin = legible.Margin();
    QVERIFY(margin > 0);
    QCOMPARE(legible.Width(), plain.Width() + 2 * margin);
    QCOMPARE(legible.Height(), plain.Height() + 2 * margin);
    // The text itself stands where it stood, moved by the margin.
    const QRect inner(margin, margin, plain.Width(), plain.Height());
    QCOMPARE(legible.Image.copy(inner), plain.Image);
    QCOMPARE(legible.HolidayLayer.copy(inner), plain.HolidayLayer);

    const QImage background = Noise(1200, 1400);
    const QPoint at(70, 50);
    QImage withPlain = background;
    plain.DrawOnto(withPlain, at.y() + margin, at.x() + margin, 200);
    QImage withLegible = background;
    legible.DrawOnto(withLegible, at.y(), at.x(), 200);

    const QRect bounds(at, QSize(legible.Width(), legible.Height()));
    int changedByEdge = 0, unchangedInside = 0;
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) {
            const bool changed = Raw(withLegible, x, y) != Raw(withPlain, x, y);
            if (!bounds.contains(x, y)) {
                // Outside the calendar's rectangle nothing changes at all.
                if (Raw(withLegible, x, y) != Raw(background, x, y))
                    QFAIL(qPrintable(QStringLiteral("changed outside at %1,%2").arg(x).arg(y)));
                continue;
            }
            const int lx = x - at.x(), ly = y - at.y();
            const bool edgeInk = !legible.EdgeLayer.isNull() && Covered(legible.EdgeLayer, lx, ly);
            if (backdrop) {
                // The backdrop reaches the pixels of the rectangle.
                if (Raw(withLegible, x, y) == Raw(background, x, y)) ++unchangedInside;
            } else if (changed) {
                // Without a backdrop only the outline's or the shadow's own pixels change.
                if (!edgeInk)
                    QFAIL(qPrintable(
                        QStringLiteral("changed off the edge at %1,%2").arg(lx).arg(ly)));
            }
            if (changed && edgeInk) ++changedByEdge;
        }
    if (backdrop)
        QVERIFY2(unchangedInside < bounds.width() * bounds.height() / 50,
                 qPrintable(QString::number(unchangedInside)));
    if (edge != TBMPCalendar::EdgeNone) {
        QVERIFY(changedByEdge > 1000);
        // The outline hugs the text; the shadow lies below and right of it.
        const QRect text = AllInk(legible);
        const QRect ring = InkBounds(legible.EdgeLayer);
        if (edge == TBMPCalendar::EdgeOutline)
            QVERIFY2(ring == text.adjusted(-1, -1, 1, 1), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(ring.x())
                                                                         .arg(ring.y())
                                                                         .arg(ring.width())
                                                                         .arg(ring.height())));
        else
            QVERIFY(ring.right() > text.right() && ring.bottom() > text.bottom());
    } else {
        QVERIFY(legible.EdgeLayer.isNull());
    }
}

void TestCalendarOptions::transparencyAppliesToBackdrop()
{
    // Alpha 0 (a fully transparent calendar) shows nothing of the backdrop or the outline
    // either; the fourth byte alone is cleared where they lie, as the blend always does.
    TBMPCalendar calendar = Calendar(QDate(2021, 3, 10), 0);
    calendar.Edge = TBMPCalendar::EdgeOutline;
    calendar.Backdrop = true;
    calendar.BackdropOpacity = 100;
    calendar.Render();
    const QImage background = Noise(400, 700);
    QImage target = background;
    calendar.DrawOnto(target, 5, 5, 0);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            QCOMPARE(Raw(target, x, y) & 0x00FFFFFF, Raw(background, x, y) & 0x00FFFFFF);
    // Full opacity at full alpha: the backdrop's colour exactly, wherever no text lies.
    calendar.BackdropColor = 0x123456;
    calendar.Edge = TBMPCalendar::EdgeNone;
    calendar.Render();
    QImage opaque = background;
    calendar.DrawOnto(opaque, 0, 0, 255);
    QCOMPARE(Raw(opaque, 1, 1) & 0x00FFFFFF, 0x563412u);
}

QTEST_MAIN(TestCalendarOptions)
#include "tst_calendaroptions.moc"
