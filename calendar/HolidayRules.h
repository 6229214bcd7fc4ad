#pragma once
// Holiday keys beyond the recurring MM-DD and M-D: one dated day, days relative to Easter, the
// n-th or last weekday of a month, a weekday on or after (or before) a date, each optionally
// moved off a weekend and valid from a year on. Written by hand in a holiday file, so every key
// is plain ASCII, letters compared ignoring case:
//
//   12-25   or 1-5          every year (the calendar's own two forms)
//   2026-05-14              that day only (or 2026-5-14)
//   easter+1  easter-2      Western Easter Sunday plus or minus days (easter alone: the Sunday)
//   orthodox+1              the same from Orthodox Easter (Julian computus), a Gregorian date
//   11-4thu   05-lastmon    the fourth Thursday of November, the last Monday of May (1st..5th)
//   06-19+fri  05-24-mon    the Friday on or after 19 June, the Monday on or before 24 May
//   .../sat-1/sun+1         moved by that many days when it falls on that weekday
//   .../from2025            only from that year on
//
// Month and day are two digits each or both without a leading zero, as in the recurring keys;
// no key of these forms can equal one of those keys, and a line of no form is ignored.

#include "StringList.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// Easter Sunday of the Gregorian computus; of the Julian computus given as a Gregorian date.
// Both for years 1583..9999; an invalid date outside.
QDate WesternEaster(int year);
QDate OrthodoxEaster(int year);

class THolidayRules
{
public:
    // withRecurring: whether the calendar's own MM-DD and M-D keys are kept as well (a holiday
    // set's are; hdays.txt's are left to the calendar's lookup of its lines).
    explicit THolidayRules(bool withRecurring = true) : FWithRecurring(withRecurring) {}

    // Reads every line with a key of the forms above, in one pass; returns how many were kept.
    int Parse(const QStringList& lines);
    int Parse(const TStringList& lines);
    bool IsEmpty() const { return FRules.empty(); }

    // The days of the years first..last that the rules mark, each with the name of the first
    // line that marks it; a date already in days keeps its name.
    void AddDays(QMap<QDate, QString>& days, int firstYear, int lastYear) const;

private:
    enum class TKind {
        Recurring,
        Dated,
        Easter,
        Orthodox,
        NthWeekday,
        LastWeekday,
        OnOrAfter,
        OnOrBefore
    };
    struct TRule {
        TKind Kind = TKind::Recurring;
        int Year = 0; // Dated: its year
        int From = 0; // the first year it holds (0: every year)
        int Month = 0;
        int Day = 0;       // the day, the offset from Easter, or the n of the n-th weekday
        int Weekday = 0;   // 1 = Monday .. 7 = Sunday, as QDate::dayOfWeek
        int Shift[8] = {}; // days to move when the date falls on weekday i
        QString Name;
    };
    bool ParseLine(QStringView line); // true when kept
    static bool ParseKey(QStringView key, TRule& rule);
    static QDate DateIn(const TRule& rule, int year);

    bool FWithRecurring = true;
    std::vector<TRule> FRules;
};

// The years the calendar's three months around today touch: [first, last].
struct TYearSpan {
    int First = 0;
    int Last = 0;
};
TYearSpan ShownYears(const QDate& today);
