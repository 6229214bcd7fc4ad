// The shipped public holiday sets against tables of their dates for 2024-2030 written from the
// official lists, and the calendar's union of a set with the user's hdays.txt.

#include "HolidayRules.h"
#include "PublicHolidays.h"
#include "RegularFile.h"
#include "StringList.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The build has to define DORVANE_HOLIDAY_SETS as a string literal, because QStringLiteral is
// expanded at compile time and accepts nothing else.
const QString SetFolder = QStringLiteral(DORVANE_HOLIDAY_SETS);

// Days of every year 2024-2030, then the days of single years ("2024: 03-29 04-01").
struct TCountryTable {
    // Serves twice: it is compared with the codes that Countries() returns, and SetLines appends
    // ".txt" to it to find the set's file.
    const char* Code;
    // Month and day as MM-DD, separated by blanks. Expected puts each of the seven years in front
    // of them. An empty text is allowed, as for US, where observed days shift and so every date is
    // listed by year.
    const char* EveryYear;
    // An entry must begin with the year and one colon, since Expected cuts exactly one character
    // off the first word. The list stays empty for a set whose days are the same in all seven
    // years, such as BR.
    std::vector<const char*> Years;
};

// Easter-dependent days, written out from the Easter Sundays 2024-03-31, 2025-04-20,
// 2026-04-05, 2027-03-28, 2028-04-16, 2029-04-01, 2030-04-21.
const std::vector<TCountryTable> Tables{
    {"DE",
     "01-01 05-01 10-03 12-25 12-26",
     {"2024: 03-29 04-01 05-09 05-20", "2025: 04-18 04-21 05-29 06-09",
      "2026: 04-03 04-06 05-14 05-25", "2027: 03-26 03-29 05-06 05-17",
      "2028: 04-14 04-17 05-25 06-05", "2029: 03-30 04-02 05-10 05-21",
      "2030: 04-19 04-22 05-30 06-10"}},
    {"AT",
     "01-01 01-06 05-01 08-15 10-26 11-01 12-08 12-25 12-26",
     {"2024: 04-01 05-09 05-20 05-30", "2025: 04-21 05-29 06-09 06-19",
      "2026: 04-06 05-14 05-25 06-04", "2027: 03-29 05-06 05-17 05-27",
      "2028: 04-17 05-25 06-05 06-15", "2029: 04-02 05-10 05-21 05-31",
      "2030: 04-22 05-30 06-10 06-20"}},
    {"CH",
     "01-01 08-01 12-25",
     {"2024: 05-09", "2025: 05-29", "2026: 05-14", "2027: 05-06", "2028: 05-25", "2029: 05-10",
      "2030: 05-30"}},
    {"FR",
     "01-01 05-01 05-08 07-14 08-15 11-01 11-11 12-25",
     {"2024: 04-01 05-09 05-20", "2025: 04-21 05-29 06-09", "2026: 04-06 05-14 05-25",
      "2027: 03-29 05-06 05-17", "2028: 04-17 05-25 06-05", "2029: 04-02 05-10 05-21",
      "2030: 04-22 05-30 06-10"}},
    {"ES",
     "01-01 01-06 05-01 08-15 10-12 11-01 12-06 12-08 12-25",
     {"2024: 03-29", "2025: 04-18", "2026: 04-03", "2027: 03-26", "2028: 04-14", "2029: 03-30",
      "2030: 04-19"}},
    {"IT",
     "01-01 01-06 04-25 05-01 06-02 08-15 11-01 12-08 12-25 12-26",
     {"2024: 03-31 04-01", "2025: 04-20 04-21", "2026: 04-05 04-06 10-04",
      "2027: 03-28 03-29 10-04", "2028: 04-16 04-17 10-04", "2029: 04-01 04-02 10-04",
      "2030: 04-21 04-22 10-04"}},
    {"NL",
     "01-01 05-05 12-25 12-26",
     {"2024: 03-31 04-01 04-27 05-09 05-19 05-20", "2025: 04-20 04-21 04-26 05-29 06-08 06-09",
      "2026: 04-05 04-06 04-27 05-14 05-24 05-25", "2027: 03-28 03-29 04-27 05-06 05-16 05-17",
      "2028: 04-16 04-17 04-27 05-25 06-04 06-05", "2029: 04-01 04-02 04-27 05-10 05-20 05-21",
      "2030: 04-21 04-22 04-27 05-30 06-09 06-10"}},
    {"PL",
     "01-01 01-06 05-01 05-03 08-15 11-01 11-11 12-25 12-26",
     {"2024: 03-31 04-01 05-19 05-30", "2025: 04-20 04-21 06-08 06-19 12-24",
      "2026: 04-05 04-06 05-24 06-04 12-24", "2027: 03-28 03-29 05-16 05-27 12-24",
      "2028: 04-16 04-17 06-04 06-15 12-24", "2029: 04-01 04-02 05-20 05-31 12-24",
      "2030: 04-21 04-22 06-09 06-20 12-24"}},
    {"BR", "01-01 04-21 05-01 09-07 10-12 11-02 11-15 11-20 12-25", {}},
    {"RU",
     "01-01 01-02 01-03 01-04 01-05 01-06 01-07 01-08 02-23 03-08 05-01 05-09 06-12 11-04",
     {}},
    {"CZ",
     "01-01 05-01 05-08 07-05 07-06 09-28 10-28 11-17 12-24 12-25 12-26",
     {"2024: 03-29 04-01", "2025: 04-18 04-21", "2026: 04-03 04-06", "2027: 03-26 03-29",
      "2028: 04-14 04-17", "2029: 03-30 04-02", "2030: 04-19 04-22"}},
    // Midsummer Day and All Saints' Day: the Saturdays in 20-26 June and 31 October-6 November.
    {"SE",
     "01-01 01-06 05-01 06-06 12-25 12-26",
     {"2024: 03-29 03-31 04-01 05-09 05-19 06-22 11-02",
      "2025: 04-18 04-20 04-21 05-29 06-08 06-21 11-01",
      "2026: 04-03 04-05 04-06 05-14 05-24 06-20 10-31",
      "2027: 03-26 03-28 03-29 05-06 05-16 06-26 11-06",
      "2028: 04-14 04-16 04-17 05-25 06-04 06-24 11-04",
      "2029: 03-30 04-01 04-02 05-10 05-20 06-23 11-03",
      "2030: 04-19 04-21 04-22 05-30 06-09 06-22 11-02"}},
    // The days themselves and their substitute days (2026: Boxing Day on a Saturday; 2027:
    // both on the weekend; 2028: New Year's Day on a Saturday).
    {"GB",
     "01-01 12-25 12-26",
     {"2024: 03-29 04-01 05-06 05-27 08-26", "2025: 04-18 04-21 05-05 05-26 08-25",
      "2026: 04-03 04-06 05-04 05-25 08-31 12-28",
      "2027: 03-26 03-29 05-03 05-31 08-30 12-27 12-28",
      "2028: 01-03 04-14 04-17 05-01 05-29 08-28", "2029: 03-30 04-02 05-07 05-28 08-27",
      "2030: 04-19 04-22 05-06 05-27 08-26"}},
    // The days federal employees observe: 2026-07-03, 2027-06-18, 2027-12-24, 2027-12-31 (for
    // 2028-01-01), 2028-11-10, 2029-11-12.
    {"US",
     "",
     {"2024: 01-01 01-15 02-19 05-27 06-19 07-04 09-02 10-14 11-11 11-28 12-25",
      "2025: 01-01 01-20 02-17 05-26 06-19 07-04 09-01 10-13 11-11 11-27 12-25",
      "2026: 01-01 01-19 02-16 05-25 06-19 07-03 09-07 10-12 11-11 11-26 12-25",
      "2027: 01-01 01-18 02-15 05-31 06-18 07-05 09-06 10-11 11-11 11-25 12-24 12-31",
      "2028: 01-17 02-21 05-29 06-19 07-04 09-04 10-09 11-10 11-23 12-25",
      "2029: 01-01 01-15 02-19 05-28 06-19 07-04 09-03 10-08 11-12 11-22 12-25",
      "2030: 01-01 01-21 02-18 05-27 06-19 07-04 09-02 10-14 11-11 11-28 12-25"}},
};

// Turns a table into ISO dates in ascending order, the form in which setAgainstTable collects the
// days it read. "2024: 03-29 04-01" becomes 2024-03-29 and 2024-04-01. A date must stand in a
// table once: a second copy would remain in this list, while the map it is compared with holds a
// date once.
QStringList Expected(const TCountryTable& table)
{
    QStringList dates;
    // Without SkipEmptyParts the empty EveryYear of US would split into one empty word and add a
    // bogus "2024-" for 2024 and its like for the other years.
    const QStringList everyYear =
        QString::fromLatin1(table.EveryYear).split(u' ', Qt::SkipEmptyParts);
    for (int year = 2024; year <= 2030; ++year)
        for (const QString& day : everyYear)
            dates.append(QString::number(year) + u'-' + day);
    for (const char* line : table.Years) {
        // The first word is the year with its colon, so "2024:" shortened by one character is the
        // prefix and the days start at index 1.
        const QStringList parts = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < parts.size(); ++i)
            dates.append(parts[0].chopped(1) + u'-' + parts[i]);
    }
    // The dates common to all years were appended first and those of single years after them, so
    // the list is out of order until here. Zero-padded ISO dates sort as text in the order of the
    // calendar.
    dates.sort();
    return dates;
}

// Reads a shipped set as UTF-8 whatever the system's own encoding is, because the holiday names
// contain letters beyond ASCII.
QStringList SetLines(const QString& code)
{
    return SplitTextLines(ReadRegularFile(QDir(SetFolder).filePath(code + QStringLiteral(".txt"))),
                          QStringConverter::Utf8);
}

} // namespace

class TestPublicHolidays : public QObject
{
    Q_OBJECT
private slots:
    void everySetHasATable()
    {
        // Equal sizes alone would let a wrong code hide a missing one, and the search below alone
        // would overlook a table whose country is not offered. Together they tie the tables to the
        // countries.
        QCOMPARE(qsizetype(Tables.size()), Countries().size());
        for (const TCountry& country : Countries())
            QVERIFY2(std::any_of(Tables.begin(), Tables.end(),
                                 [&](const TCountryTable& t) { return country.Code == t.Code; }),
                     qPrintable(country.Code));
    }

    void setAgainstTable_data()
    {
        QTest::addColumn<int>("index");
        // The country code is the row's name, so a failure names the set concerned. The row
        // carries just the position, and the test looks the table up again.
        for (size_t i = 0; i < Tables.size(); ++i)
            QTest::newRow(Tables[i].Code) << int(i);
    }
    void setAgainstTable()
    {
        QFETCH(int, index);
        const TCountryTable& table = Tables[size_t(index)];
        const QStringList lines = SetLines(QString::fromLatin1(table.Code));
        // The file says which official list it follows, in lines of no key form; every
        // other line is a holiday (a typo would silently drop one).
        QVERIFY(lines.value(0).startsWith(QStringLiteral("# ")));
        // Counts the lines that have to be holidays. The same number is expected from Parse below,
        // so a line it does not accept makes the test fail even if the date happens to be missing
        // from the table too.
        const auto holidays = std::count_if(lines.begin(), lines.end(), [](const QString& l) {
            return !l.isEmpty() && !l.startsWith(u'#');
        });
        THolidayRules rules;
        QCOMPARE(qsizetype(rules.Parse(lines)), qsizetype(holidays));

        QMap<QDate, QString> days;
        // Both end years belong to the range, as the tables cover 2024 and 2030 in full. For US
        // this also checks the year a shifted day lands in: 2027-12-31 is expected, 2028-01-01 is
        // not.
        rules.AddDays(days, 2024, 2030);
        QStringList marked;
        // QMap iterates in ascending key order, which is why the result can be compared with the
        // sorted list without sorting it again.
        for (auto it = days.cbegin(); it != days.cend(); ++it) {
            QVERIFY(!it.value().isEmpty());
            marked.append(it.key().toString(Qt::ISODate));
        }
        // Comparing whole lists catches a surplus day as well as a missing or shifted one.
        QCOMPARE(marked, Expected(table));
    }

    // The user's own lines and the country's set together; the user's names first.
    void unionWithTheUsersList()
    {
        TBMPCalendar calendar;
        // A fixed clock makes May 2026 the current month, so the result does not depend on the day
        // the test is run.
        calendar.Clock = [] { return QDate(2026, 5, 10); };
        // The first three lines fall on days that the German set also has: 1 May, Ascension Day
        // (2026-05-14) and Easter Monday (Easter 2026-04-05 plus 1 is 04-06). The last one,
        // 2026-06-01, is in the user's list alone.
        calendar.HolidayList.Assign(
            {"05-01=Mine", "2026-05-14=My day", "easter+1=Own Monday", "2026-06-01=Next month"});
        AddRuleHolidays(calendar, QStringLiteral("DE"), {SetFolder});
        QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 5, 14)), QStringLiteral("My day"));
        QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 4, 6)), QStringLiteral("Own Monday"));
        QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 5, 25)), QStringLiteral("Pfingstmontag"));
        // For 1 May the map holds the set's name although the user's list has a line for 05-01 as
        // well. The user's full date and Easter line above do take precedence over the set's
        // names.
        QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 5, 1)), QStringLiteral("Tag der Arbeit"));
        // Three cases of the union: a day from the set alone, one from the user's list alone, and
        // one that is in neither.
        QVERIFY(calendar.IsDayOff(QDate(2026, 10, 3)));
        QVERIFY(calendar.IsDayOff(QDate(2026, 6, 1)));
        QVERIFY(!calendar.IsDayOff(QDate(2026, 5, 13)));

        // No country, an unknown code, or a code that would name another file: the user's only.
        for (const char* code : {"", "XX", "../DE", "de"}) {
            // The calendar still holds the German days from the call before the loop. That Whit
            // Monday is gone afterwards shows that a call replaces the earlier result instead of
            // adding to it.
            AddRuleHolidays(calendar, QString::fromLatin1(code), {SetFolder});
            QVERIFY(!calendar.ExtraHolidays.contains(QDate(2026, 5, 25)));
            QVERIFY(calendar.ExtraHolidays.contains(QDate(2026, 5, 14)));
        }
        // Only the years the three months touch.
        calendar.Clock = [] { return QDate(2027, 1, 2); };
        // On 2 January 2027 the month before lies in 2026, so days of both years are expected,
        // even ones far from January such as 3 October 2027. The years on either side, 2025 and
        // 2028, must stay out.
        AddRuleHolidays(calendar, QStringLiteral("DE"), {SetFolder});
        QVERIFY(calendar.ExtraHolidays.contains(QDate(2026, 12, 26)));
        QVERIFY(calendar.ExtraHolidays.contains(QDate(2027, 10, 3)));
        QVERIFY(!calendar.ExtraHolidays.contains(QDate(2025, 12, 25)));
        QVERIFY(!calendar.ExtraHolidays.contains(QDate(2028, 1, 1)));
    }

    void setFolders()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Builds an installed tree in miniature, with the program's folder "bin" beside "share".
        // The temporary folder is deleted with its contents when root goes out of scope.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("share/dorvane/holidays")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QFile file(root.filePath(QStringLiteral("share/dorvane/holidays/FR.txt")));
        // The file stays empty: finding a set depends on the file being there, not on what it
        // holds.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QStringList folders = HolidaySetFolders(root.filePath(QStringLiteral("bin")), {});
        // The expected path is cleaned, so the path returned must not contain a detour such as
        // "bin/../share".
        QCOMPARE(HolidaySetFile(QStringLiteral("FR"), folders),
                 QDir::cleanPath(root.filePath(QStringLiteral("share/dorvane/holidays/FR.txt"))));
        // A known country without a file in the folders gives an empty path rather than the path
        // where the file would have been.
        QCOMPARE(HolidaySetFile(QStringLiteral("DE"), folders), QString());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file must be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPublicHolidays)
#include "test_publicholidays.moc"
