// "Show holiday names": the named days off of the three months listed in the holiday layer,
// beside the vertical layout and below the horizontal one, kept on the target; off, the picture
// is the same as without the option.

#include "LayerInk.h"
#include "uBMPCal.h"

#include <QtTest>

namespace
{

// A calendar of December 2026 with holidays from both places: hdays.txt's two key forms and a
// dated day off.
void Prepare(TBMPCalendar& c, int style, bool names)
{
    c.Clock = [] { return QDate(2026, 12, 15); };
    c.DatesFont.Name = c.MonthFont.Name = QStringLiteral("DejaVu Sans");
    c.DatesFont.Size = c.MonthFont.Size = 16;
    c.DatesFont.Color = c.MonthFont.Color = 0xFFFFFF;
    c.Style = style;
    c.HolidayList.Assign({QStringLiteral("12-25=Christmas Day"), QStringLiteral("1-1=New Year"),
                          QStringLiteral("12-26="), QStringLiteral("06-01=Not shown")});
    c.ExtraHolidays.insert(QDate(2026, 11, 26), QStringLiteral("Thanksgiving"));
    c.ExtraHolidays.insert(QDate(2026, 12, 25), QStringLiteral("Office closed"));
    c.ShowNames = names;
    c.Render();
}

bool SameLayers(const TBMPCalendar& a, const TBMPCalendar& b)
{
    return a.Image == b.Image && a.TodayLayer == b.TodayLayer && a.HolidayLayer == b.HolidayLayer;
}

} // namespace

class TestHolidayNames : public QObject
{
    Q_OBJECT
private slots:
    void listed();
    void offLeavesThePicture_data();
    void offLeavesThePicture();
    void onWithinBounds_data();
    void onWithinBounds();
};

void TestHolidayNames::listed()
{
    TBMPCalendar c;
    Prepare(c, 0, false);
    const QList<std::pair<QDate, QString>> shown = c.ShownHolidays();
    const QList<std::pair<QDate, QString>> expected{
        {QDate(2026, 11, 26), QStringLiteral("Thanksgiving")},
        {QDate(2026, 12, 25), QStringLiteral("Christmas Day; Office closed")},
        {QDate(2026, 12, 26), QString()},
        {QDate(2027, 1, 1), QStringLiteral("New Year")}};
    QCOMPARE(shown, expected);
}

void TestHolidayNames::offLeavesThePicture_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("vertical") << 0;
    QTest::newRow("horizontal") << 1;
}

void TestHolidayNames::offLeavesThePicture()
{
    QFETCH(int, style);
    TBMPCalendar plain, off, onWithoutHolidays;
    Prepare(plain, style, false);
    Prepare(off, style, true);
    off.ShowNames = false;
    off.Render();
    QVERIFY(SameLayers(plain, off));
    // Nothing to list draws nothing either.
    onWithoutHolidays.Clock = plain.Clock;
    onWithoutHolidays.DatesFont = plain.DatesFont;
    onWithoutHolidays.MonthFont = plain.MonthFont;
    onWithoutHolidays.Style = style;
    onWithoutHolidays.ShowNames = true;
    onWithoutHolidays.Render();
    TBMPCalendar bare;
    bare.Clock = plain.Clock;
    bare.DatesFont = plain.DatesFont;
    bare.MonthFont = plain.MonthFont;
    bare.Style = style;
    bare.Render();
    QVERIFY(SameLayers(bare, onWithoutHolidays));
    // The same screen image where the calendar stands half off it.
    QImage a(1920, 1080, QImage::Format_RGB32), b(1920, 1080, QImage::Format_RGB32);
    a.fill(Qt::darkBlue);
    b.fill(Qt::darkBlue);
    plain.DrawOnto(a, 900, 1800, 255);
    off.DrawOnto(b, 900, 1800, 255);
    QCOMPARE(a, b);
}

void TestHolidayNames::onWithinBounds_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("beside");
    QTest::newRow("vertical: beside") << 0 << true;
    QTest::newRow("horizontal: below") << 1 << false;
}

void TestHolidayNames::onWithinBounds()
{
    QFETCH(int, style);
    QFETCH(bool, beside);
    TBMPCalendar plain, named;
    Prepare(plain, style, false);
    Prepare(named, style, true);
    const QRect months(0, 0, plain.Width(), plain.Height());
    // The months are drawn as before; the names take room on one side only.
    QCOMPARE(named.Image.copy(months), plain.Image);
    QCOMPARE(named.HolidayLayer.copy(months), plain.HolidayLayer);
    if (beside) {
        QVERIFY(named.Width() > plain.Width());
        QCOMPARE(named.Height(), plain.Height());
    } else {
        QCOMPARE(named.Width(), plain.Width());
        QVERIFY(named.Height() > plain.Height());
    }
    // The names are in the holiday layer alone, four lines of them, inside the layer.
    const QRect names =
        beside ? QRect(plain.Width(), 0, named.Width() - plain.Width(), named.Height())
               : QRect(0, plain.Height(), named.Width(), named.Height() - plain.Height());
    QVERIFY(InkBounds(named.Image, names).isNull());
    QVERIFY(InkBounds(named.TodayLayer, names).isNull());
    const QRect ink = InkBounds(named.HolidayLayer, names);
    QVERIFY(!ink.isNull());
    QVERIFY(named.HolidayLayer.rect().contains(ink));
    QVERIFY(InkBands(named.HolidayLayer, names, true, 2).size() >= (beside ? 4 : 2));

    // Placed where it would leave the screen, the whole block is moved back onto it.
    QImage screen(1280, 720, QImage::Format_RGB32), expected(1280, 720, QImage::Format_RGB32);
    screen.fill(Qt::black);
    expected.fill(Qt::black);
    named.HolidayColor = 0x0000FF;
    named.DrawOnto(screen, 700, 1270, 255);
    named.DrawOnto(expected, 720 - named.Height(), 1280 - named.Width(), 255);
    QCOMPARE(screen, expected);
}

QTEST_MAIN(TestHolidayNames)
#include "tst_holidaynames.moc"
