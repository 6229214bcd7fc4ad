// The holiday key forms: which days each marks over year edges and leap years, what is refused,
// and the Easter dates against an independently computed table.

#include "HolidayRules.h"

#include <QFile>
#include <QTest>

using TDays = QMap<QDate, QString>;

namespace
{

// Parses the lines and expands the rules over the years first to last, both included, into a map
// that starts empty. Only the dates come back, so a refused line and a rule with no day in those
// years both give an empty list.
QStringList Marked(const QStringList& lines, int first, int last, bool withRecurring = true)
{
    THolidayRules rules(withRecurring);
    rules.Parse(lines);
    TDays days;
    rules.AddDays(days, first, last);
    QStringList dates;
    // QMap iterates in key order, so the expected lists must be in ascending date order, whatever
    // the order of the rules.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        dates.append(it.key().toString(Qt::ISODate));
    return dates;
}

} // namespace

class TestHolidayRules : public QObject
{
    Q_OBJECT
private slots:
    void keyForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("expected");
        // Keeps each row in the column order declared above. The key is given without a name,
        // since keyForms() appends "=Day" itself.
        const auto row = [](const char* name, const char* key, int first, int last,
                            QStringList expected) {
            QTest::newRow(name) << QString::fromUtf8(key) << first << last << expected;
        };
        // One dated day, in its year only; 29 February only where it exists.
        row("dated", "2026-05-14", 2025, 2027, {"2026-05-14"});
        row("dated outside the years", "2026-05-14", 2027, 2028, {});
        row("dated without zeros", "2026-5-14", 2026, 2026, {"2026-05-14"});
        // Month and day must be both padded or both unpadded: 2026-05-14 and 2026-5-14 pass, but a
        // padded month with a bare single-digit day does not.
        row("dated mixed zeros", "2026-05-4", 2026, 2026, {});
        row("dated mixed zeros 2", "2026-5-04", 2026, 2026, {});
        row("dated leap day", "2024-02-29", 2024, 2024, {"2024-02-29"});
        row("dated no leap day", "2025-02-29", 2025, 2025, {});
        // The span is year 226 itself, so the empty result comes from the three-digit year being
        // refused and not from the range.
        row("dated short year", "226-05-14", 226, 226, {});
        // The recurring forms, for holiday sets.
        row("recurring leap day", "02-29", 2023, 2025, {"2024-02-29"});
        row("recurring no zeros", "1-5", 2024, 2024, {"2024-01-05"});
        row("recurring mixed", "01-5", 2024, 2024, {});
        row("recurring mixed 2", "1-05", 2024, 2024, {});
        row("recurring month 13", "13-01", 2024, 2024, {});
        row("recurring day 0", "1-0", 2024, 2024, {});
        // Easter, Western and Orthodox, with signed offsets.
        row("easter", "easter", 2024, 2025, {"2024-03-31", "2025-04-20"});
        row("easter monday", "easter+1", 2024, 2024, {"2024-04-01"});
        row("good friday", "easter-2", 2025, 2025, {"2025-04-18"});
        row("ascension", "Easter+39", 2025, 2025, {"2025-05-29"});
        row("upper case", "EASTER+50", 2025, 2025, {"2025-06-09"});
        row("orthodox", "orthodox", 2024, 2024, {"2024-05-05"});
        row("orthodox monday", "orthodox+1", 2024, 2024, {"2024-05-06"});
        // The offset can carry a day out of its Easter's year, so neighbouring years count too:
        // 2025-04-20 less 100 days is 2025-01-10, and 2026-04-05 less 100 days is 2025-12-26.
        row("easter back over new year", "easter-100", 2025, 2025, {"2025-01-10", "2025-12-26"});
        // The same forwards: Easter 2023 (April 9) gives 2024-02-03 and Easter 2024 (March 31)
        // gives 2025-01-25, while the day from Easter 2025 falls in 2026 and is left out.
        row("easter into next year", "easter+300", 2024, 2025, {"2024-02-03", "2025-01-25"});
        row("easter no digits", "easter+", 2024, 2024, {});
        row("easter four digits", "easter+1000", 2024, 2024, {});
        row("easter blank before", " easter+1", 2024, 2024, {});
        row("easter blank inside", "easter +1", 2024, 2024, {});
        row("easter blank after", "easter+1 ", 2024, 2024, {});
        row("eastern", "eastern", 2024, 2024, {});
        // The n-th and last weekday of a month.
        row("fourth thursday", "11-4thu", 2024, 2025, {"2024-11-28", "2025-11-27"});
        row("first monday", "1-1MON", 2024, 2024, {"2024-01-01"});
        // February has a fifth Thursday only when a leap year starts it on one, as in 2024; 2023
        // gets no day instead of one spilling into March.
        row("fifth thursday leap", "02-5thu", 2023, 2024, {"2024-02-29"});
        row("last monday", "05-lastmon", 2024, 2024, {"2024-05-27"});
        row("last sunday year end", "12-lastsun", 2024, 2024, {"2024-12-29"});
        row("last of leap february", "2-lastthu", 2024, 2024, {"2024-02-29"});
        row("sixth", "11-6thu", 2024, 2024, {});
        row("zeroth", "11-0thu", 2024, 2024, {});
        row("no weekday", "11-4", 2024, 2024, {"2024-11-04"}); // a plain M-D
        row("bad weekday", "11-4thx", 2024, 2024, {});
        // On or after, on or before.
        row("friday on or after", "06-19+fri", 2024, 2024, {"2024-06-21"});
        row("on or after is the day", "06-19+fri", 2026, 2026, {"2026-06-19"});
        row("monday on or before", "05-24-mon", 2024, 2024, {"2024-05-20"});
        // The day comes from the year before: 2024-12-31 is a Tuesday, so its next Monday is
        // 2025-01-06. The one counted from 2025-12-31 lands in 2026, outside the span.
        row("on or after into next year", "12-31+mon", 2025, 2025, {"2025-01-06"});
        // 2024-02-29 is a Thursday, so the Saturday after it is March 2. 2025 has no February 29
        // to count from and gets nothing.
        row("on or after of a leap day", "02-29+sat", 2024, 2025, {"2024-03-02"});
        // Moved off weekdays, and from a year on.
        row("observed", "01-01/sat-1/sun+1", 2027, 2027, {"2027-01-01", "2027-12-31"});
        // 2028-01-01 is a Saturday and moves back to 2027-12-31, which is why the row above lists
        // two days for 2027 and this one none.
        row("observed gone to last year", "01-01/sat-1/sun+1", 2028, 2028, {});
        row("observed sunday", "07-04/sat-1/sun+1", 2027, 2027, {"2027-07-05"});
        // 2027-12-25 is a Saturday, so two days are added. Only the shift for the weekday the date
        // falls on applies; the result is not shifted again.
        row("substitute", "12-25/sat+2/sun+2", 2027, 2027, {"2027-12-27"});
        row("from", "12-24/from2025", 2024, 2025, {"2025-12-24"});
        row("from on easter", "easter/from2025", 2024, 2025, {"2025-04-20"});
        row("from short year", "12-24/from225", 2024, 2025, {});
        row("shift without days", "12-25/sat", 2027, 2027, {});
        row("trailing slash", "12-25/", 2027, 2027, {});
        // No form.
        row("weekday first", "thu-11-4", 2024, 2024, {});
        row("empty", "", 2024, 2024, {});
        row("text", "Christmas", 2024, 2024, {});
    }
    void keyForms()
    {
        QFETCH(QString, key);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, expected);
        QCOMPARE(Marked({key + QStringLiteral("=Day")}, first, last), expected);
        // Without "=" a line is no holiday, whatever it starts with.
        QCOMPARE(Marked({key}, first, last), QStringList());
    }

    // hdays.txt's own MM-DD and M-D lines stay with the calendar's lookup; their variants with
    // a modifier are rules.
    void recurringLeftToTheCalendar()
    {
        // With withRecurring false the two plain recurring keys are skipped, while the dated key
        // and the one with a modifier still give days. The expected list needs its own
        // parentheses, because the macro would otherwise split it at the comma inside the braces.
        QCOMPARE(
            Marked({"12-25=A", "1-5=B", "2026-12-26=C", "12-24/from2020=D"}, 2026, 2026, false),
            (QStringList{"2026-12-24", "2026-12-26"}));
    }

    // A name already in the map stays, whether an earlier rule or the caller put it there.
    void firstNameWins()
    {
        THolidayRules rules;
        // Parse() returns the number of rules it took: the comment line and the key of no known
        // form are not counted.
        QCOMPARE(rules.Parse(
                     {"easter+1=Easter Monday", "# note", "04-01=April", "04-02=x=y", "No form=z"}),
                 3);
        TDays days{{QDate(2024, 4, 2), QStringLiteral("Earlier")}};
        // Easter Monday 2024 is April 1, so the first and second rules meet on that day and the
        // earlier line gives the name.
        rules.AddDays(days, 2024, 2024);
        QCOMPARE(days.value(QDate(2024, 4, 1)), QStringLiteral("Easter Monday"));
        QCOMPARE(days.value(QDate(2024, 4, 2)), QStringLiteral("Earlier"));
        QCOMPARE(days.value(QDate(2025, 4, 1)), QString());
        QCOMPARE(days.size(), 2);
        // A second call adds to the same map. Easter Monday 2025 is April 21, so April 1 is now
        // free for the fixed rule. The name "x=y" shows that a line is split at its first equals
        // sign only.
        rules.AddDays(days, 2025, 2025);
        QCOMPARE(days.value(QDate(2025, 4, 1)), QStringLiteral("April"));
        QCOMPARE(days.value(QDate(2025, 4, 2)), QStringLiteral("x=y"));
    }

    // Each table line holds a year, the Western date and the Orthodox date, separated by single
    // spaces; a doubled space would add an empty part and fail the size check.
    void easterAgainstTable()
    {
        QFile file(QStringLiteral(DORVANE_EASTER_TABLE));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int years = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'#') || line.isEmpty()) continue;
            const QStringList parts = line.split(u' ');
            QCOMPARE(parts.size(), 3);
            const int year = parts[0].toInt();
            QCOMPARE(WesternEaster(year), QDate::fromString(parts[1], Qt::ISODate));
            QCOMPARE(OrthodoxEaster(year), QDate::fromString(parts[2], Qt::ISODate));
            ++years;
        }
        // Guards against a shortened table, which would otherwise pass with fewer years compared.
        QCOMPARE(years, 201);
        // 1583 is the first year with a Gregorian Easter, so 1582 must give an invalid date; 10000
        // is the first year with five digits.
        QVERIFY(!WesternEaster(1582).isValid());
        QVERIFY(!OrthodoxEaster(10000).isValid());
    }

    // The years follow from the months beside today's: January reaches back to December of the
    // year before, December forward to the next January, and June stays within one year.
    void shownYears_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("january") << QDate(2027, 1, 31) << 2026 << 2027;
        QTest::newRow("june") << QDate(2027, 6, 1) << 2027 << 2027;
        QTest::newRow("december") << QDate(2026, 12, 18) << 2026 << 2027;
    }
    void shownYears()
    {
        QFETCH(QDate, today);
        QFETCH(int, first);
        QFETCH(int, last);
        const TYearSpan span = ShownYears(today);
        QCOMPARE(span.First, first);
        QCOMPARE(span.Last, last);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestHolidayRules)
#include "tst_holidayrules.moc"
