/*
 * Checks the parts of the calendar that need no drawing: default settings, font sizes, locale
 * names, the order of the week and which days count as off. The day-off rule has two sources, a
 * weekly day with an optional Saturday and a list of month-day lines. Holiday 0 switches the
 * weekly source off where the list alone should decide. The list is either assigned directly or
 * loaded from a file. The loading tests check the remembered path and the list separately, because
 * a load that fails changes the first and keeps the second.
 */
#include "Errors.h"
#include "uBMPCal.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestBMPCalendar : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void fontPixelSize_data();
    void fontPixelSize();
    void fontToQFont();
    void localeNamesStartOnSunday();
    void weekdayNameSize_data();
    void weekdayNameSize();
    void weekOrder_data();
    void weekOrder();
    void isDayOff_data();
    void isDayOff();
    void loadHolidays();
    void loadHolidaysMissingFileKeepsList();
    void loadHolidaysUnreadableFileThrows_data();
    void loadHolidaysUnreadableFileThrows();

private:
    static void WriteFile(const QString& path, const QByteArray& bytes);
};

// QVERIFY returns only from this helper, so after a failed open the test is marked as failed but
// its caller runs on. The file is closed on return, so the caller can load it at once.
void TestBMPCalendar::WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestBMPCalendar::defaults()
{
    const TBMPCalendar calendar;
    QCOMPARE(calendar.Style, 0);
    // The two 1s use different numberings. FirstWeekDay counts from Sunday as 0, so 1 is Monday;
    // Holiday counts from Sunday as 1, so 1 is Sunday.
    QCOMPARE(calendar.FirstWeekDay, 1);
    QCOMPARE(calendar.Holiday, 1);
    QCOMPARE(calendar.ShowToday, true);
    QCOMPARE(calendar.FiveDays, false);
    QCOMPARE(calendar.CalendarColor, TColor(0xFFFFFF));
    QCOMPARE(calendar.TodayColor, TColor(0xFFFFFF));
    QCOMPARE(calendar.HolidayColor, TColor(0x0000FF));
    QCOMPARE(calendar.HolidayList.Count(), 0);
    QVERIFY(calendar.HollyDays().isEmpty());
    // Nothing is rendered before the first Render.
    QVERIFY(calendar.Image.isNull());
    QVERIFY(calendar.TodayLayer.isNull());
    QVERIFY(calendar.HolidayLayer.isNull());
    // The system's local date (read twice in case midnight passes in between).
    const QDate before = QDate::currentDate();
    const QDate today = calendar.Clock();
    QVERIFY(today == before || today == QDate::currentDate());
}

void TestBMPCalendar::fontPixelSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pixels");
    // The expected pixels are the point size times 96 / 72, rounded to the nearest integer: 8
    // gives 10.67 and so 11, 10 gives 13.33 and so 13, 11 gives 14.67 and so 15.
    QTest::newRow("8 pt") << 8 << 11;
    QTest::newRow("9 pt rounds .0") << 9 << 12;
    QTest::newRow("10 pt rounds up") << 10 << 13;
    QTest::newRow("11 pt rounds down") << 11 << 15;
    QTest::newRow("16 pt") << 16 << 21;
    QTest::newRow("72 pt") << 72 << 96;
}

void TestBMPCalendar::fontPixelSize()
{
    QFETCH(int, size);
    QFETCH(int, pixels);
    TFont font;
    font.Size = size;
    QCOMPARE(font.PixelSize(), pixels);
    QCOMPARE(font.ToQFont().pixelSize(), pixels);
}

void TestBMPCalendar::fontToQFont()
{
    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 16;
    font.Bold = true;
    font.Italic = true;
    font.Underline = true;
    font.StrikeOut = true;
    const QFont f = font.ToQFont();
    QCOMPARE(f.pixelSize(), 21);
    QVERIFY(f.bold());
    QVERIFY(f.italic());
    QVERIFY(f.underline());
    QVERIFY(f.strikeOut());
    QCOMPARE(f.families(), QStringList{"Arial"});

    // The face is asked for by its name alone, so it is the one the platform maps "Arial" to
    // (with fontconfig's aliases the face with Arial's metrics), not a wider stand-in.
    font.Bold = font.Italic = false;
    // QFontInfo reports the face actually chosen, while the QFont holds only the request. Bold and
    // italic are cleared first so that the plain face is compared with the plain reference font.
    const QFontInfo info(font.ToQFont());
    QCOMPARE(info.family(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
    QCOMPARE(info.pixelSize(), 21);
}

void TestBMPCalendar::localeNamesStartOnSunday()
{
    // The tests run in the C locale.
    const TLocaleNames& names = LocaleNames();
    // Index 0 is Sunday, while the calendar's weekday numbers give Sunday as 1, so a day's name
    // stands at its number minus one.
    QCOMPARE(names.LongMonthNames.size(), 12);
    QCOMPARE(names.LongMonthNames.first(), QStringLiteral("January"));
    QCOMPARE(names.LongMonthNames.last(), QStringLiteral("December"));
    QCOMPARE(names.ShortDayNames, (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    QCOMPARE(names.LongDayNames.first(), QStringLiteral("Sunday"));
    QCOMPARE(names.LongDayNames.last(), QStringLiteral("Saturday"));
}

void TestBMPCalendar::weekdayNameSize_data()
{
    QTest::addColumn<int>("datesSize");
    QTest::addColumn<int>("size");
    QTest::newRow("16 -> 11.2") << 16 << 11;
    // The size is 0.7 times the dates' size, with halves going to the even neighbour. Rounding
    // halves up would give 11 here and 25 for size 35; rounding them down would give 17 for size
    // 25, where 18 is expected.
    QTest::newRow("15 -> 10.5 to even 10") << 15 << 10;
    QTest::newRow("5 -> 3.5 to even 4") << 5 << 4;
    QTest::newRow("25 -> 17.5 to even 18") << 25 << 18;
    QTest::newRow("35 -> 24.5 to even 24") << 35 << 24;
    QTest::newRow("8 -> 5.6") << 8 << 6;
    QTest::newRow("1 -> 0.7") << 1 << 1;
}

void TestBMPCalendar::weekdayNameSize()
{
    QFETCH(int, datesSize);
    QFETCH(int, size);
    QCOMPARE(TBMPCalendar::WeekdayNameSize(datesSize), size);
}

void TestBMPCalendar::weekOrder_data()
{
    QTest::addColumn<int>("firstWeekDay");
    QTest::addColumn<int>("sundayPosition");
    QTest::addColumn<int>("firstDay"); // weekday number at position 0
    // FirstWeekDay is taken modulo 7 with Sunday as 0, and weekday numbers run from 1 for Sunday
    // to 7 for Saturday. With Monday first, position 0 holds day 2 and Sunday moves to the last
    // position, 6.
    QTest::newRow("Monday first") << 1 << 6 << 2;
    QTest::newRow("Sunday first") << 0 << 0 << 1;
    QTest::newRow("Saturday first") << 6 << 1 << 7;
    QTest::newRow("7 acts as 0") << 7 << 0 << 1;
    QTest::newRow("8 acts as 1") << 8 << 6 << 2;
    // The remainder of a negative number is negative in C++ (-1 % 7 is -1), so these values need a
    // correction to land in 0 to 6: -1 becomes 6, which is Saturday.
    QTest::newRow("-1 taken as 6") << -1 << 1 << 7;
    QTest::newRow("-6 taken as 1") << -6 << 6 << 2;
    QTest::newRow("-7 taken as 0") << -7 << 0 << 1;
}

void TestBMPCalendar::weekOrder()
{
    QFETCH(int, firstWeekDay);
    QFETCH(int, sundayPosition);
    QFETCH(int, firstDay);
    TBMPCalendar calendar;
    calendar.FirstWeekDay = firstWeekDay;
    QCOMPARE(calendar.WeekPosition(1), sundayPosition);
    QCOMPARE(calendar.WeekdayAt(0), firstDay);
    // The two directions agree everywhere; position 6 is the day before the first.
    for (int p = 0; p < 7; ++p)
        QCOMPARE(calendar.WeekPosition(calendar.WeekdayAt(p)), p);
    QCOMPARE(calendar.WeekdayAt(6), firstDay == 1 ? 7 : firstDay - 1);
}

void TestBMPCalendar::isDayOff_data()
{
    QTest::addColumn<int>("holiday");
    QTest::addColumn<bool>("fiveDays");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("dayOff");

    // One weekend and its neighbours: Holiday uses the weekday numbers 1 for Sunday to 7 for
    // Saturday, so 6 is Friday.
    const QDate sun(2021, 5, 9), sat(2021, 5, 8), fri(2021, 5, 7), mon(2021, 5, 10);
    QTest::newRow("Sunday off by default") << 1 << false << QStringList{} << sun << true;
    QTest::newRow("Saturday works by default") << 1 << false << QStringList{} << sat << false;
    QTest::newRow("5 days adds Saturday") << 1 << true << QStringList{} << sat << true;
    QTest::newRow("5 days keeps Sunday") << 1 << true << QStringList{} << sun << true;
    QTest::newRow("5 days, Monday works") << 1 << true << QStringList{} << mon << false;
    QTest::newRow("Friday off") << 6 << false << QStringList{} << fri << true;
    // FiveDays adds Saturday only when the weekly day off is Sunday. With Friday or Saturday as
    // the day off, or with a number outside 1 to 7, it changes nothing.
    QTest::newRow("Friday off, 5 days adds nothing") << 6 << true << QStringList{} << sat << false;
    QTest::newRow("Saturday off, 5 days adds nothing")
        << 7 << true << QStringList{} << sun << false;
    QTest::newRow("holiday 0: no weekly day off") << 0 << true << QStringList{} << sun << false;
    QTest::newRow("holiday 8: no weekly day off") << 8 << false << QStringList{} << sat << false;
    QTest::newRow("holiday -1: no weekly day off") << -1 << false << QStringList{} << sun << false;

    const QDate newYear(2021, 1, 1);
    // From here on Holiday is 0, so only the list can make a day off. A key is month-day with
    // either both parts padded to two digits or neither; a mixed form such as 01-1 does not match.
    QTest::newRow("key 1-1") << 0 << false << QStringList{"1-1=New year"} << newYear << true;
    QTest::newRow("key 01-01") << 0 << false << QStringList{"01-01=New year"} << newYear << true;
    QTest::newRow("key 01-1 mixed") << 0 << false << QStringList{"01-1=x"} << newYear << false;
    QTest::newRow("key 1-01 mixed") << 0 << false << QStringList{"1-01=x"} << newYear << false;
    // The equals sign is what makes a line an entry: without it the date is ignored, while an
    // empty value after it still counts.
    QTest::newRow("key without =") << 0 << false << QStringList{"05-09"} << sun << false;
    QTest::newRow("key without value") << 0 << false << QStringList{"05-09="} << sun << true;
    QTest::newRow("blank before key") << 0 << false << QStringList{" 01-01=x"} << newYear << false;
    QTest::newRow("blank after key") << 0 << false << QStringList{"01-01 =x"} << newYear << false;
    // The whole key must match. A comparison by prefix would take 1-1 for 1-11, and one by suffix
    // would take it for 11-1.
    QTest::newRow("1-1 is not 1-11")
        << 0 << false << QStringList{"1-1=x"} << QDate(2021, 1, 11) << false;
    QTest::newRow("1-1 is not 11-1")
        << 0 << false << QStringList{"1-1=x"} << QDate(2021, 11, 1) << false;
    // Lines that are no entries are passed over and do not end the search.
    QTest::newRow("later line matches")
        << 0 << false << QStringList{"junk", "# 12-25", "12-25=Christmas"} << QDate(2021, 12, 25)
        << true;
    QTest::newRow("every year") << 0 << false << QStringList{"12-25=Christmas"}
                                << QDate(1999, 12, 25) << true;
    QTest::newRow("leap day") << 0 << false << QStringList{"02-29=Leap"} << QDate(2024, 2, 29)
                              << true;
}

void TestBMPCalendar::isDayOff()
{
    QFETCH(int, holiday);
    QFETCH(bool, fiveDays);
    QFETCH(QStringList, lines);
    QFETCH(QDate, date);
    QFETCH(bool, dayOff);

    TBMPCalendar calendar;
    calendar.Holiday = holiday;
    calendar.FiveDays = fiveDays;
    calendar.HolidayList.Assign(lines);
    QCOMPARE(calendar.IsDayOff(date), dayOff);
}

void TestBMPCalendar::loadHolidays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hdays.txt"));
    // All three line endings in one file.
    WriteFile(path, "01-01=New year\r\n5-1=May day\r12-25=Christmas\n");

    TBMPCalendar calendar;
    // The weekly day off must be out of the way: 1 May and 25 December 2022 are both Sundays and
    // would be days off without any list.
    calendar.Holiday = 0;
    calendar.SetHollyDays(path);
    QCOMPARE(calendar.HollyDays(), path);
    QCOMPARE(calendar.HolidayList.Lines(),
             (QStringList{"01-01=New year", "5-1=May day", "12-25=Christmas"}));
    QVERIFY(calendar.IsDayOff(QDate(2022, 1, 1)));
    QVERIFY(calendar.IsDayOff(QDate(2022, 5, 1)));
    QVERIFY(calendar.IsDayOff(QDate(2022, 12, 25)));
    QVERIFY(!calendar.IsDayOff(QDate(2022, 12, 24)));
}

void TestBMPCalendar::loadHolidaysMissingFileKeepsList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hdays.txt"));
    WriteFile(path, "12-25=Christmas\n");

    TBMPCalendar calendar;
    calendar.LoadHolidays(path);
    // A missing file and a directory are treated alike: no exception, the list of the earlier load
    // stays, and the new path is remembered all the same.
    for (const QString& other : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        calendar.LoadHolidays(other);
        QCOMPARE(calendar.HollyDays(), other);
        QCOMPARE(calendar.HolidayList.Lines(), QStringList{"12-25=Christmas"});
    }
}

void TestBMPCalendar::loadHolidaysUnreadableFileThrows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("denyReading");
    QTest::newRow("no permission") << QString() << true;
    // Opens, but every read fails: works for every user.
    QTest::newRow("read fails") << QStringLiteral("/proc/self/mem") << false;
}

void TestBMPCalendar::loadHolidaysUnreadableFileThrows()
{
    QFETCH(QString, path);
    QFETCH(bool, denyReading);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (denyReading) {
        path = dir.filePath(QStringLiteral("hdays.txt"));
        WriteFile(path, "12-25=Christmas\n");
        // Leaves the owner write permission only. Some users, such as root, can read the file
        // regardless, so the probe tries it and skips the row when there is no failure to provoke.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly)) QSKIP("this user reads files without read permission");
    } else if (!QFileInfo::exists(path)) {
        QSKIP("no such file on this system");
    }

    TBMPCalendar calendar;
    // The list gets an entry that is not in the file, so the last check can tell a kept list from
    // a cleared or reloaded one.
    calendar.HolidayList.Assign({QStringLiteral("01-01=New year")});
    QVERIFY_THROWS_EXCEPTION(EFOpenError, calendar.LoadHolidays(path));
    // The path is remembered even though the load threw, so it names the file that was asked for
    // and not the source of the current list.
    QCOMPARE(calendar.HollyDays(), path);
    QCOMPARE(calendar.HolidayList.Lines(), QStringList{"01-01=New year"});
}

// QFontInfo needs a GUI application to resolve fonts, so the guiless variant would not do here.
QTEST_MAIN(TestBMPCalendar)
#include "tst_bmpcalendar.moc"
