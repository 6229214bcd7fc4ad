// iCalendar files as days off: all-day events by their exclusive end, recurrences with their
// exceptions over the three months shown, events with a time in the local zone, and files that
// are refused.

#include "Errors.h"
#include "ICalendar.h"

#include <QFile>
#include <QtTest>

namespace
{

QByteArray Fixture(const QString& name)
{
    QFile f(QStringLiteral(DORVANE_ICS_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The three months around today.
TEventDayOptions Months(QDate today, bool timed = false, const QByteArray& zone = "Europe/Berlin")
{
    TEventDayOptions o;
    const QDate first(today.year(), today.month(), 1);
    o.First = first.addMonths(-1);
    o.Last = first.addMonths(2).addDays(-1);
    o.TimedEvents = timed;
    o.LocalZone = QTimeZone(zone);
    return o;
}

QStringList Listed(const QMap<QDate, QString>& days)
{
    QStringList lines;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        lines.append(it.key().toString(Qt::ISODate) + QLatin1Char('=') + it.value());
    return lines;
}

} // namespace

class TestICalendar : public QObject
{
    Q_OBJECT
private slots:
    void days_data();
    void days();
    void refused_data();
    void refused();
    void namesMerge();
};

void TestICalendar::days_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QStringList>("expected");

    const QDate december(2026, 12, 15);
    QTest::newRow("one day is one day")
        << "one-day.ics" << december << false << QByteArray("Europe/Berlin")
        << QStringList{"2026-12-25=Christmas Day"};
    QTest::newRow("one day, outside the months") << "one-day.ics" << QDate(2027, 3, 1) << false
                                                 << QByteArray("Europe/Berlin") << QStringList{};
    // Three days up to the exclusive end; a span past the last month is cut there; no end is
    // one day; a cancelled event is none.
    QTest::newRow("several days") << "multi-day.ics" << december << false
                                  << QByteArray("Europe/Berlin")
                                  << QStringList{"2026-12-28=Winter break",
                                                 "2026-12-29=Winter break",
                                                 "2026-12-30=Winter break", "2027-01-06=Epiphany",
                                                 "2027-01-31=Across the last day"};
    QTest::newRow("several days, from the month before")
        << "multi-day.ics" << QDate(2027, 3, 10) << false << QByteArray("Europe/Berlin")
        << QStringList{"2027-02-01=Across the last day", "2027-02-02=Across the last day"};
    // 2027's New Year is excepted; the fourth Thursday moves from year to year.
    QTest::newRow("yearly with an exception")
        << "yearly.ics" << december << false << QByteArray("Europe/Berlin")
        << QStringList{"2026-11-26=Thanksgiving", "2026-11-27=Thanksgiving"};
    QTest::newRow("yearly, the year before")
        << "yearly.ics" << QDate(2025, 12, 1) << false << QByteArray("Europe/Berlin")
        << QStringList{"2025-11-27=Thanksgiving", "2025-11-28=Thanksgiving", "2026-01-01=New Year"};
    QTest::newRow("yearly, a leap-year February")
        << "yearly.ics" << QDate(2028, 1, 31) << false << QByteArray("Europe/Berlin")
        << QStringList{"2028-01-01=New Year"};
    QTest::newRow("events with a time, not marked")
        << "timed.ics" << december << false << QByteArray("Europe/Berlin")
        << QStringList{"2026-12-24=Christmas Eve"};
    // 21:00 in New York is the next morning in Berlin; 23:30 UTC is past midnight there.
    QTest::newRow("events with a time, in Berlin")
        << "timed.ics" << december << true << QByteArray("Europe/Berlin")
        << QStringList{"2026-12-16=Evening call", "2026-12-21=Late meeting",
                       "2026-12-24=Christmas Eve"};
    QTest::newRow("events with a time, in New York")
        << "timed.ics" << december << true << QByteArray("America/New_York")
        << QStringList{"2026-12-15=Evening call", "2026-12-20=Late meeting",
                       "2026-12-24=Christmas Eve"};
    // Added dates (RDATE), and instances a component of their own moves or cancels
    // (RECURRENCE-ID): Dec 18 moved to the 17th, Jan 1 cancelled, Dec 25 excepted; the
    // Monday-evening standup in New York is Tuesday in Berlin, but its moved instance is not.
    QTest::newRow("added, moved and cancelled instances")
        << "overrides.ics" << december << false << QByteArray("Europe/Berlin")
        << QStringList{"2026-11-06=Team day",         "2026-11-13=Team day", "2026-11-20=Team day",
                       "2026-11-27=Team day",         "2026-12-04=Team day", "2026-12-11=Team day",
                       "2026-12-17=Team day (moved)", "2026-12-30=Team day", "2027-01-08=Team day"};
    QTest::newRow("added and moved instances with a time")
        << "overrides.ics" << december << true << QByteArray("Europe/Berlin")
        << QStringList{"2026-11-06=Team day", "2026-11-13=Team day",         "2026-11-20=Team day",
                       "2026-11-27=Team day", "2026-12-04=Team day",         "2026-12-11=Team day",
                       "2026-12-15=Standup",  "2026-12-17=Team day (moved)", "2026-12-21=Standup",
                       "2026-12-28=Standup",  "2026-12-30=Team day",         "2027-01-08=Team day"};
}

void TestICalendar::days()
{
    QFETCH(QString, file);
    QFETCH(QDate, today);
    QFETCH(bool, timed);
    QFETCH(QByteArray, zone);
    QFETCH(QStringList, expected);
    const QByteArray text = Fixture(file);
    QVERIFY(!text.isEmpty());
    QCOMPARE(Listed(ICalendarDays(text, Months(today, timed, zone))), expected);
}

void TestICalendar::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut off") << Fixture("truncated.ics") << "not an iCalendar file";
    QTest::newRow("a web page") << Fixture("not-calendar.ics") << "not an iCalendar file";
    QTest::newRow("empty") << QByteArray() << "not an iCalendar file";
    QByteArray withNul = Fixture("one-day.ics");
    withNul.insert(20, '\0');
    QTest::newRow("a NUL inside") << withNul << "not an iCalendar file";
    // Valid in form, but beyond the limit: refused before the parser sees it.
    QByteArray huge = Fixture("one-day.ics");
    huge.insert(huge.indexOf("END:VCALENDAR"), QByteArray(kCalendarFileLimit, 'X'));
    QTest::newRow("too large") << huge << "larger than 5 MB";
}

void TestICalendar::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    try {
        ICalendarDays(text, Months(QDate(2026, 12, 15)));
        QFAIL("accepted");
    } catch (const EDorvaneError& e) {
        QCOMPARE(e.Text(), reason);
    }
}

void TestICalendar::namesMerge()
{
    QMap<QDate, QString> days;
    const QDate d(2026, 12, 25);
    AddNamedDay(days, d, QStringLiteral("Christmas Day"));
    AddNamedDay(days, d, QStringLiteral("Christmas Day"));
    AddNamedDay(days, d, QStringLiteral("Office closed"));
    AddNamedDay(days, d.addDays(1), QString());
    QCOMPARE(Listed(days), (QStringList{"2026-12-25=Christmas Day; Office closed", "2026-12-26="}));
}

QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
