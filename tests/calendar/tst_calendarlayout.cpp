#include "ImageMemory.h"
#include "LayerInk.h"

#include <QtTest>

namespace
{

// A calendar in Arial 16 (Liberation Sans on Linux) with today pinned.
TBMPCalendar Calendar(const QDate& today, int style = 0)
{
    TBMPCalendar calendar;
    UseFont(calendar);
    calendar.Style = style;
    calendar.Clock = [today] { return today; };
    return calendar;
}

QRect Grown(const QRect& r, int by = 1)
{
    return r.adjusted(-by, -by, by, by);
}

// Whether a text cell holds a line below the baseline, where digits put no ink: an underline.
bool HasUnderline(const QImage& layer, const TFont& font, const QRect& cell)
{
    const QFontMetrics fm(font.ToQFont());
    const QRect below(cell.left(), cell.top() + fm.ascent() + 1, cell.width(),
                      fm.height() - fm.ascent() - 1);
    for (int y = below.top(); y <= below.bottom(); ++y) {
        int run = 0;
        for (int x = below.left(); x <= below.right(); ++x) {
            run = Covered(layer, x, y) ? run + 1 : 0;
            if (run >= cell.width() * 8 / 10) return true;
        }
    }
    return false;
}

} // namespace

class TestCalendarLayout : public QObject
{
    Q_OBJECT

private slots:
    void layerSizes_data();
    void layerSizes();
    void verticalTitleSpacing_data();
    void verticalTitleSpacing();
    void horizontalTitles_data();
    void horizontalTitles();
    void verticalLayers_data();
    void verticalLayers();
    void horizontalLayers_data();
    void horizontalLayers();
    void horizontalSingleDigitShift();
    void yearChange_data();
    void yearChange();
    void sundayPlace_data();
    void sundayPlace();
    void textInFontColour();
    void layersShareOneBlock();
};

void TestCalendarLayout::layerSizes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("datesSize");
    QTest::addColumn<int>("monthSize");
    QTest::addColumn<QSize>("size");

    QTest::newRow("vertical 16/16") << 0 << 16 << 16 << QSize(280, 600);
    QTest::newRow("vertical 15/10") << 0 << 15 << 10 << QSize(259, 522);
    QTest::newRow("vertical 8/20") << 0 << 8 << 20 << QSize(140, 372);
    QTest::newRow("horizontal 16/16") << 1 << 16 << 16 << QSize(960, 224);
    QTest::newRow("horizontal 15/10") << 1 << 15 << 10 << QSize(888, 196);
    QTest::newRow("style -1 is horizontal") << -1 << 16 << 16 << QSize(960, 224);
    QTest::newRow("style 2 is horizontal") << 2 << 16 << 16 << QSize(960, 224);
    QTest::newRow("dates size 0 draws nothing") << 0 << 0 << 16 << QSize(0, 0);
}

void TestCalendarLayout::layerSizes()
{
    QFETCH(int, style);
    QFETCH(int, datesSize);
    QFETCH(int, monthSize);
    QFETCH(QSize, size);

    // Rendered in the other layout first: each render sizes the layers afresh.
    TBMPCalendar calendar = Calendar(QDate(2021, 12, 18), style == 0 ? 1 : 0);
    calendar.Render();
    calendar.Style = style;
    calendar.DatesFont.Size = datesSize;
    calendar.MonthFont.Size = monthSize;
    calendar.Render();
    QCOMPARE(calendar.Image.size(), size);
    QCOMPARE(calendar.TodayLayer.size(), size);
    QCOMPARE(calendar.HolidayLayer.size(), size);
    QCOMPARE(QSize(calendar.Width(), calendar.Height()), size);
    if (!size.isEmpty()) {
        QCOMPARE(calendar.Image.format(), QImage::Format_RGB32);
        QCOMPARE(calendar.TodayLayer.format(), QImage::Format_RGB32);
        QCOMPARE(calendar.HolidayLayer.format(), QImage::Format_RGB32);
    }
}

void TestCalendarLayout::verticalTitleSpacing_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("datesSize");
    QTest::addColumn<int>("monthSize");
    QTest::addColumn<int>("secondTitle"); // y of the current month's title
    QTest::addColumn<int>("thirdTitle");  // y of the next month's title

    // With 16/16 a month takes 68 + 24 × its week lines.
    QTest::newRow("February of 28 days at position 0: 4 lines")
        << QDate(2021, 3, 10) << 1 << 16 << 16 << 164 << 164 + 188;
    QTest::newRow("31 days at position 5: 6 lines")
        << QDate(2022, 2, 10) << 1 << 16 << 16 << 212 << 212 + 188;
    QTest::newRow("31 days at position 6: 6 lines")
        << QDate(2021, 9, 10) << 1 << 16 << 16 << 212 << 212 + 188;
    QTest::newRow("30 days at position 6: 6 lines")
        << QDate(2019, 10, 10) << 1 << 16 << 16 << 212 << 212 + 188;
    QTest::newRow("Sunday first, February at position 0: 4 lines")
        << QDate(2015, 3, 10) << 0 << 16 << 16 << 164 << 164 + 188;
    QTest::newRow("leap February: 5 lines")
        << QDate(2016, 3, 10) << 1 << 16 << 16 << 188 << 188 + 188;
    // 36 + 24 + 24 × lines + 12 + 12
    QTest::newRow("titles in 24") << QDate(2021, 3, 10) << 1 << 16 << 24 << 180 << 180 + 204;
    // 24 + 15 + 15 × lines + 7 + 8
    QTest::newRow("dates in 10") << QDate(2021, 3, 10) << 1 << 10 << 16 << 114 << 114 + 129;
}

void TestCalendarLayout::verticalTitleSpacing()
{
    QFETCH(QDate, today);
    QFETCH(int, firstWeekDay);
    QFETCH(int, datesSize);
    QFETCH(int, monthSize);
    QFETCH(int, secondTitle);
    QFETCH(int, thirdTitle);

    TBMPCalendar calendar = Calendar(today);
    calendar.DatesFont.Size = datesSize;
    calendar.MonthFont.Size = monthSize;
    calendar.FirstWeekDay = firstWeekDay;
    // The first column's weekday is the day off, so its names and dates go to the holiday
    // layer and only the titles stay in the main layer's first column.
    calendar.Holiday = calendar.WeekdayAt(0);
    calendar.Render();

    const int column = 2 * datesSize + datesSize / 2;
    const auto titles = InkBands(calendar.Image, QRect(0, 0, column, calendar.Height()), true);
    QCOMPARE(titles.size(), 3);
    // The first title starts at the top: its ink begins where a capital's does on the first line.
    // Round capitals overshoot the others by a pixel at most.
    const QFontMetrics fm(calendar.MonthFont.ToQFont());
    const int capitalTop = fm.ascent() + fm.tightBoundingRect(QStringLiteral("H")).top();
    const int first = titles[0].first;
    QVERIFY2(qAbs(first - capitalTop) <= 1,
             qPrintable(QStringLiteral("%1, capitals from %2").arg(first).arg(capitalTop)));
    QVERIFY2(qAbs(titles[1].first - first - secondTitle) <= 1,
             qPrintable(QString::number(titles[1].first - first)));
    QVERIFY2(qAbs(titles[2].first - first - thirdTitle) <= 1,
             qPrintable(QString::number(titles[2].first - first)));
}

void TestCalendarLayout::horizontalTitles_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<int>>("titleX");

    // February 2021 ends at position 6 (two empty steps follow), March 2021 on a Wednesday.
    QTest::newRow("month ending at position 6") << QDate(2021, 3, 10) << QList<int>{40, 320, 600};
    // January 2022 ends on a Monday, February 2022 too: one empty step after each.
    QTest::newRow("months ending before position 6")
        << QDate(2022, 2, 10) << QList<int>{40, 360, 640};
}

void TestCalendarLayout::horizontalTitles()
{
    QFETCH(QDate, today);
    QFETCH(QList<int>, titleX);

    for (const bool showToday : {true, false}) {
        TBMPCalendar calendar = Calendar(today, 1);
        calendar.ShowToday = showToday;
        calendar.Render();
        const QImage& layer = calendar.TodayLayer;
        // Nothing but the three titles, on the title line.
        const int line = QFontMetrics(calendar.MonthFont.ToQFont()).height();
        QVERIFY(!InkOutside(layer, {QRect(0, 0, layer.width(), line)}));
        const auto titles = InkBands(layer, layer.rect(), false, 10);
        QCOMPARE(titles.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(titles[i].first >= titleX[i] && titles[i].first <= titleX[i] + 3,
                     qPrintable(QString::number(titles[i].first)));
    }
}

void TestCalendarLayout::verticalLayers_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("showToday");
    QTest::addColumn<QPoint>("todayAt");
    QTest::addColumn<bool>("dayOff");

    // December 2021 is the current month: its dates start at y = 188 + 48 on a Wednesday.
    QTest::newRow("today on a day off") << QDate(2021, 12, 18) << true << QPoint(200, 284) << true;
    QTest::newRow("today on a workday") << QDate(2021, 12, 16) << true << QPoint(120, 284) << false;
    QTest::newRow("today not shown, day off")
        << QDate(2021, 12, 18) << false << QPoint(200, 284) << true;
    QTest::newRow("today not shown, workday")
        << QDate(2021, 12, 16) << false << QPoint(120, 284) << false;
}

void TestCalendarLayout::verticalLayers()
{
    QFETCH(QDate, today);
    QFETCH(bool, showToday);
    QFETCH(QPoint, todayAt);
    QFETCH(bool, dayOff);

    TBMPCalendar calendar = Calendar(today);
    calendar.FiveDays = true; // Saturday and Sunday: positions 5 and 6, x from 200
    calendar.ShowToday = showToday;
    calendar.HolidayList.Assign({QStringLiteral("12-24=Christmas Eve")}); // a Friday
    calendar.Render();

    const QString number = QString::number(today.day());
    TFont bold = calendar.DatesFont;
    bold.Bold = true;
    const QRect todayCell = TextCell(bold, todayAt.x(), todayAt.y(), number).adjusted(0, 0, 1, 0);
    const QRect eveCell = TextCell(calendar.DatesFont, 160, 308, QStringLiteral("24"));
    const QRect weekend(200, 0, 80, calendar.Height());
    const QImage& main = calendar.Image;
    const QImage& holiday = calendar.HolidayLayer;
    const QImage& todayLayer = calendar.TodayLayer;

    QVERIFY(!InkBounds(holiday, eveCell).isNull());
    QVERIFY(InkBounds(main, eveCell).isNull());
    QVERIFY(!InkOutside(holiday, {Grown(weekend), Grown(eveCell)}));
    QVERIFY(!InkOutside(main, {QRect(0, 0, 200, main.height()), Grown(todayCell)}));

    if (showToday) {
        // Today has one layer only, whatever kind of day it is.
        QVERIFY(!InkBounds(todayLayer, todayCell).isNull());
        QVERIFY(!InkOutside(todayLayer, {Grown(todayCell)}));
        QVERIFY(InkBounds(main, todayCell).isNull());
        QVERIFY(InkBounds(holiday, todayCell).isNull());
        // Bold: more ink than the same number drawn plainly in the month above (18 November
        // is a Thursday at x = 120, 16 November a Tuesday at x = 40; both at y = 96).
        const QRect plainCell = TextCell(calendar.DatesFont, number == "18" ? 120 : 40, 96, number);
        const qint64 plain = InkMass(main, plainCell);
        const qint64 mark = InkMass(todayLayer, todayCell);
        QVERIFY(plain > 0);
        QVERIFY2(mark * 10 >= plain * 12,
                 qPrintable(QStringLiteral("%1 vs %2").arg(mark).arg(plain)));
    } else {
        QVERIFY(InkBounds(todayLayer).isNull());
        const QRect cell = TextCell(calendar.DatesFont, todayAt.x(), todayAt.y(), number);
        QCOMPARE(InkBounds(holiday, cell).isNull(), !dayOff);
        QCOMPARE(InkBounds(main, cell).isNull(), dayOff);
    }
}

void TestCalendarLayout::horizontalLayers_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("showToday");
    QTest::addColumn<QPoint>("todayAt");
    QTest::addColumn<bool>("dayOff");

    // December 2021 is the current month: its third week column is at x = 400.
    QTest::newRow("today on a day off") << QDate(2021, 12, 18) << true << QPoint(400, 144) << true;
    QTest::newRow("today on a workday") << QDate(2021, 12, 16) << true << QPoint(400, 96) << false;
    QTest::newRow("today not shown, day off")
        << QDate(2021, 12, 18) << false << QPoint(400, 144) << true;
    QTest::newRow("today not shown, workday")
        << QDate(2021, 12, 16) << false << QPoint(400, 96) << false;
}

void TestCalendarLayout::horizontalLayers()
{
    QFETCH(QDate, today);
    QFETCH(bool, showToday);
    QFETCH(QPoint, todayAt);
    QFETCH(bool, dayOff);

    TBMPCalendar calendar = Calendar(today, 1);
    calendar.FiveDays = true; // Saturday and Sunday: rows 5 and 6, y from 144
    calendar.ShowToday = showToday;
    calendar.HolidayList.Assign({QStringLiteral("12-24=Christmas Eve")}); // a Friday, row 4
    calendar.Render();

    const QImage& main = calendar.Image;
    const QImage& holiday = calendar.HolidayLayer;
    const int line = QFontMetrics(calendar.DatesFont.ToQFont()).height();
    const QRect weekend(0, 144, holiday.width(), 24 + line);
    const QRect eveCell = TextCell(calendar.DatesFont, 440, 120, QStringLiteral("24"));
    const QRect todayCell =
        TextCell(calendar.DatesFont, todayAt.x(), todayAt.y(), QString::number(today.day()));

    QVERIFY(!InkBounds(holiday, eveCell).isNull());
    QVERIFY(InkBounds(main, eveCell).isNull());
    QVERIFY(!InkOutside(holiday, {Grown(weekend), Grown(eveCell)}));
    QVERIFY(!InkOutside(main, {QRect(0, 0, main.width(), 144)}));
    // Titles only, whatever today is.
    const int titleLine = QFontMetrics(calendar.MonthFont.ToQFont()).height();
    QVERIFY(!InkOutside(calendar.TodayLayer, {QRect(0, 0, main.width(), titleLine)}));

    // Today is drawn once, on its own layer, underlined when shown.
    const QImage& own = dayOff ? holiday : main;
    const QImage& other = dayOff ? main : holiday;
    QVERIFY(!InkBounds(own, todayCell).isNull());
    QVERIFY(InkBounds(other, todayCell).isNull());
    QCOMPARE(HasUnderline(own, calendar.DatesFont, todayCell), showToday);
    // No other date is underlined: the underline style is restored after today.
    const QRect next = TextCell(calendar.DatesFont, todayAt.x() + 40, todayAt.y(),
                                QString::number(today.day() + 7));
    QVERIFY(!HasUnderline(own, calendar.DatesFont, next));
}

void TestCalendarLayout::horizontalSingleDigitShift()
{
    TBMPCalendar calendar = Calendar(QDate(2021, 12, 10), 1);
    calendar.Holiday = 0;
    // The Wednesdays of December 2021 (row 2, y = 72), in the columns x = 320, 360, 400, 440.
    calendar.HolidayList.Assign({QStringLiteral("12-1=a"), QStringLiteral("12-8=b"),
                                 QStringLiteral("12-15=c"), QStringLiteral("12-22=d")});
    calendar.Render();

    const int line = QFontMetrics(calendar.DatesFont.ToQFont()).height();
    const int one = QFontMetrics(calendar.DatesFont.ToQFont()).horizontalAdvance(QLatin1Char('1'));
    QVERIFY(one > 5);
    const auto dates =
        InkBands(calendar.HolidayLayer, QRect(0, 72, calendar.Width(), line), false, 8);
    QCOMPARE(dates.size(), 4);
    const int columns[] = {320, 360, 400, 440};
    // Single digits start after the width of "1"; two digits at their column.
    QVERIFY2(dates[0].first >= 320 + one, qPrintable(QString::number(dates[0].first)));
    QVERIFY2(dates[1].first >= 360 + one, qPrintable(QString::number(dates[1].first)));
    QVERIFY2(dates[2].first < 400 + one / 2, qPrintable(QString::number(dates[2].first)));
    // 8 ends where 15 and 22 end in their columns.
    const int end = dates[2].second - columns[2];
    QVERIFY(qAbs(dates[1].second - columns[1] - end) <= 1);
    QVERIFY(qAbs(dates[3].second - columns[3] - end) <= 1);
}

void TestCalendarLayout::yearChange_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QPoint>("at");

    // 1 December 2021 is a Wednesday (2022: a Thursday); 1 January 2022 a Saturday (2021: a
    // Friday). The horizontal layout shifts the single digit by the width of "1" from x.
    QTest::newRow("vertical: January shows December before")
        << 0 << QDate(2022, 1, 10) << "12-01=x" << QPoint(80, 48);
    QTest::newRow("vertical: December shows January after")
        << 0 << QDate(2021, 12, 10) << "01-01=x" << QPoint(200, 376 + 48);
    QTest::newRow("horizontal: January shows December before")
        << 1 << QDate(2022, 1, 10) << "12-01=x" << QPoint(40, 72);
    QTest::newRow("horizontal: December shows January after")
        << 1 << QDate(2021, 12, 10) << "01-01=x" << QPoint(600, 144);
}

void TestCalendarLayout::yearChange()
{
    QFETCH(int, style);
    QFETCH(QDate, today);
    QFETCH(QString, line);
    QFETCH(QPoint, at);

    TBMPCalendar calendar = Calendar(today, style);
    calendar.Holiday = 0;
    calendar.HolidayList.Assign({line});
    calendar.Render();

    const QFontMetrics fm(calendar.DatesFont.ToQFont());
    const int shift = style == 0 ? 0 : fm.horizontalAdvance(QLatin1Char('1'));
    const QRect cell = TextCell(calendar.DatesFont, at.x() + shift, at.y(), QStringLiteral("1"));
    QVERIFY(!InkBounds(calendar.HolidayLayer, cell).isNull());
    QVERIFY(!InkOutside(calendar.HolidayLayer, {Grown(cell)}));
}

void TestCalendarLayout::sundayPlace_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("position");

    QTest::newRow("vertical, Monday first") << 0 << 1 << 6;
    QTest::newRow("vertical, Sunday first") << 0 << 0 << 0;
    QTest::newRow("vertical, Saturday first") << 0 << 6 << 1;
    QTest::newRow("vertical, 8 acts as 1") << 0 << 8 << 6;
    QTest::newRow("vertical, -1 taken as 6") << 0 << -1 << 1;
    QTest::newRow("horizontal, Monday first") << 1 << 1 << 6;
    QTest::newRow("horizontal, Sunday first") << 1 << 0 << 0;
}

void TestCalendarLayout::sundayPlace()
{
    QFETCH(int, style);
    QFETCH(int, firstWeekDay);
    QFETCH(int, position);

    // Sunday is the day off: its names and dates in all three months are the holiday layer.
    TBMPCalendar calendar = Calendar(QDate(2021, 12, 18), style);
    calendar.FirstWeekDay = firstWeekDay;
    calendar.ShowToday = false;
    calendar.Render();
    const QImage& holiday = calendar.HolidayLayer;
    const QRect place = style == 0 ? QRect(position * 40, 0, 40, holiday.height())
                                   : QRect(0, 24 + position * 24, holiday.width(), 24);
    QVERIFY(!InkOutside(holiday, {Grown(place)}));
    // Names and dates of all three months: three bands at least.
    QVERIFY(InkBands(holiday, holiday.rect(), style == 0).size() >= 3);
}

// The three layers take one block of memory, kept while any of them lives and released once.
void TestCalendarLayout::layersShareOneBlock()
{
    const TImageMemoryProbe probe;
    {
        TBMPCalendar calendar = Calendar(QDate(2021, 12, 18));
        calendar.Render();
        QCOMPARE(probe.Taken(), 1);
        const qsizetype layerBytes = calendar.Image.sizeInBytes();
        QCOMPARE(calendar.TodayLayer.constBits(), calendar.Image.constBits() + layerBytes);
        QCOMPARE(calendar.HolidayLayer.constBits(), calendar.Image.constBits() + 2 * layerBytes);

        calendar.Render(); // the same size: drawn into the same block
        QCOMPARE(probe.Taken(), 1);

        QImage kept = calendar.TodayLayer;
        calendar.DatesFont.Size = 20;
        calendar.Render();
        QCOMPARE(probe.Taken(), 2);
        QCOMPARE(probe.Released(), 0); // the kept layer holds the first block
        kept = QImage();
        QCOMPARE(probe.Released(), 1);
    }
    QCOMPARE(probe.Released(), 2);
}

void TestCalendarLayout::textInFontColour()
{
    TBMPCalendar calendar = Calendar(QDate(2021, 12, 18));
    calendar.ShowToday = false;
    calendar.Holiday = 0;
    calendar.DatesFont.Color = 0x0000FF; // red
    calendar.MonthFont.Color = 0x00FF00; // green
    calendar.Render();
    bool red = false, green = false;
    const QImage& main = calendar.Image;
    for (int y = 0; y < main.height(); ++y)
        for (int x = 0; x < main.width(); ++x) {
            const QRgb p = main.pixel(x, y);
            QCOMPARE(qBlue(p), 0);
            QVERIFY(qRed(p) == 0 || qGreen(p) == 0);
            red = red || qRed(p) > 0;
            green = green || qGreen(p) > 0;
        }
    QVERIFY(red && green);
}

QTEST_MAIN(TestCalendarLayout)
#include "tst_calendarlayout.moc"
