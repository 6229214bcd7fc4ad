/*
 * Turns lines of the form key=name into rules and turns the rules into named dates. ParseLine
 * refuses what cannot be a key, has ParseKey fill a rule by moving one position through the text,
 * and appends the rule to FRules. AddDays then walks those rules in line order, asks DateIn for
 * the date in each year of a widened range, moves it by the rule's weekday shift and inserts it if
 * the date is still free. Parsing must therefore come before AddDays, and an earlier line wins
 * over a later one for the same date.
 */
#include "HolidayRules.h"

#include <QCalendar>

#include <algorithm>

namespace
{

// A run of ASCII digits at pos: its value and length (0 when none); at most 4 digits are read.
struct TNumber {
    int Value = 0;
    int Length = 0;
    // Also set for a lone "0", as only the first digit is looked at.
    bool LeadingZero = false;
};

// Stops after most digits even when more follow; the surplus stays at pos, where the caller's next
// check meets it.
TNumber Digits(QStringView s, qsizetype& pos, int most)
{
    TNumber n;
    while (pos < s.size() && n.Length < most && s[pos] >= u'0' && s[pos] <= u'9') {
        if (n.Length == 0) n.LeadingZero = s[pos] == u'0';
        n.Value = n.Value * 10 + (s[pos].unicode() - u'0');
        ++n.Length;
        ++pos;
    }
    return n;
}

// Folds A to Z alone, so other characters are compared as they are; words to match must be given
// in lower case.
char16_t Lower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

// The ASCII word at pos, letters compared ignoring case.
bool Word(QStringView s, qsizetype& pos, QLatin1String word)
{
    if (s.size() - pos < word.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (Lower(s[pos + i]) != char16_t(word[i].unicode())) return false;
    // pos moves only on a full match, so callers can try one word after another from the same
    // place.
    pos += word.size();
    return true;
}

// mon..sun as 1..7 (QDate::dayOfWeek), or 0.
int Weekday(QStringView s, qsizetype& pos)
{
    static const QLatin1String names[] = {
        QLatin1String("mon"), QLatin1String("tue"), QLatin1String("wed"), QLatin1String("thu"),
        QLatin1String("fri"), QLatin1String("sat"), QLatin1String("sun")};
    for (int i = 0; i < 7; ++i)
        if (Word(s, pos, names[i])) return i + 1;
    return 0;
}

// "+N" or "-N" with 1..most digits; false without a sign or digits.
bool Offset(QStringView s, qsizetype& pos, int most, int& offset)
{
    // Without a sign pos stays put; after a sign it has moved even when no digit follows and the
    // result is false.
    if (pos >= s.size() || (s[pos] != u'+' && s[pos] != u'-')) return false;
    const int sign = s[pos] == u'-' ? -1 : 1;
    ++pos;
    const TNumber n = Digits(s, pos, most);
    offset = sign * n.Value;
    return n.Length > 0;
}

// Month and day as the recurring keys write them: two digits each, or both without a leading
// zero; a mixed pair is no date key.
bool MonthDay(QStringView s, qsizetype& pos, int& month, int& day)
{
    const TNumber m = Digits(s, pos, 2);
    if (m.Length == 0 || pos >= s.size() || s[pos] != u'-') return false;
    ++pos;
    const TNumber d = Digits(s, pos, 2);
    if (d.Length == 0) return false;
    // "12-05" passes as two digits each and "12-5" as having no leading zero, while "01-5" and
    // "1-05" fail both tests.
    const bool twoDigits = m.Length == 2 && d.Length == 2;
    const bool noZeros = !m.LeadingZero && !d.LeadingZero;
    month = m.Value;
    day = d.Value;
    return (twoDigits || noZeros) && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QDate WesternEaster(int year)
{
    if (year < 1583 || year > 9999) return {};
    // The anonymous Gregorian computus (Meeus, Jones, Butcher).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    // h is at most 29 and k at most 3, so the sum before % 7 cannot be negative.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    // n packs month and day in base 31: for 2026 it is 128, so month 128 / 31 = 4 and day 128 % 31
    // + 1 = 5, the 5th of April.
    return QDate(year, n / 31, n % 31 + 1);
}

QDate OrthodoxEaster(int year)
{
    if (year < 1583 || year > 9999) return {};
    // Meeus's Julian computus gives a Julian calendar date; QCalendar turns it into the day.
    const int a = year % 4, b = year % 7, c = year % 19;
    const int d = (19 * c + 15) % 30;
    // The 34 keeps the sum positive, since d can be as large as 29.
    const int e = (2 * a + 4 * b - d + 34) % 7;
    const int n = d + e + 114;
    // For 2026 n is 122, the Julian 30 March, which comes back as the Gregorian 12 April.
    return QCalendar(QCalendar::System::Julian).dateFromParts(year, n / 31, n % 31 + 1);
}

TYearSpan ShownYears(const QDate& today)
{
    // The two years differ only in January and December: 15 January 2026 gives 2025 and 2026.
    return {today.addMonths(-1).year(), today.addMonths(1).year()};
}

// On false the rule may be partly filled, so the caller has to drop it.
bool THolidayRules::ParseKey(QStringView key, TRule& rule)
{
    qsizetype pos = 0;
    if (key.isEmpty()) return false;
    if (Word(key, pos, QLatin1String("easter")) || Word(key, pos, QLatin1String("orthodox"))) {
        // pos is the length of the word just matched: 6 for easter, 8 for orthodox.
        rule.Kind = pos == 6 ? TKind::Easter : TKind::Orthodox;
        // A bare word leaves Day at 0, the Sunday itself. A fourth digit is left unread and then
        // refused by the modifier loop, which wants a slash.
        if (pos < key.size() && key[pos] != u'/' && !Offset(key, pos, 3, rule.Day)) return false;
    } else if (key.size() >= 5 && IsDigit(key[0]) && IsDigit(key[1]) && IsDigit(key[2]) &&
               IsDigit(key[3]) && key[4] == u'-') {
        rule.Kind = TKind::Dated;
        rule.Year = Digits(key, pos, 4).Value;
        ++pos;
        if (!MonthDay(key, pos, rule.Month, rule.Day)) return false;
    } else {
        const qsizetype start = pos;
        // "11-4thu" also reads as a month and day here, so the character after it decides: a
        // letter sends the key to the branch below, which starts again from the month.
        const bool monthDay = MonthDay(key, pos, rule.Month, rule.Day);
        if (monthDay &&
            (pos == key.size() || key[pos] == u'/' || key[pos] == u'+' || key[pos] == u'-')) {
            rule.Kind = TKind::Recurring;
            if (pos < key.size() && (key[pos] == u'+' || key[pos] == u'-')) {
                rule.Kind = key[pos] == u'+' ? TKind::OnOrAfter : TKind::OnOrBefore;
                ++pos;
                if (!(rule.Weekday = Weekday(key, pos))) return false;
            }
        } else {
            // MM-Nwww or MM-lastwww: the month alone, then the weekday's place in it.
            pos = start;
            rule.Day = 0;
            const TNumber m = Digits(key, pos, 2);
            rule.Month = m.Value;
            if (m.Length == 0 || rule.Month < 1 || rule.Month > 12 || pos >= key.size() ||
                key[pos] != u'-')
                return false;
            ++pos;
            if (Word(key, pos, QLatin1String("last"))) {
                rule.Kind = TKind::LastWeekday;
            } else {
                rule.Kind = TKind::NthWeekday;
                rule.Day = Digits(key, pos, 1).Value;
                // A missing digit reads as 0 and is refused here too.
                if (rule.Day < 1 || rule.Day > 5) return false;
            }
            if (!(rule.Weekday = Weekday(key, pos))) return false;
        }
    }
    // Modifiers: /www+N or /www-N moves the day off that weekday, /fromYYYY starts it.
    while (pos < key.size()) {
        if (key[pos] != u'/') return false;
        ++pos;
        if (Word(key, pos, QLatin1String("from"))) {
            const TNumber y = Digits(key, pos, 4);
            // Exactly four digits: fewer fail here, and a fifth fails on the next round because it
            // is no slash.
            if (y.Length != 4) return false;
            rule.From = y.Value;
            continue;
        }
        const int weekday = Weekday(key, pos);
        int shift = 0;
        if (!weekday || !Offset(key, pos, 2, shift)) return false;
        // Indexed 1 to 7, leaving slot 0 unused; when a weekday is given twice, the later shift
        // replaces the earlier.
        rule.Shift[weekday] = shift;
    }
    return true;
}

// Adds to the rules already held, so several calls build up one list in call order.
int THolidayRules::Parse(const QStringList& lines)
{
    int kept = 0;
    for (const QString& line : lines)
        kept += ParseLine(line);
    return kept;
}

int THolidayRules::Parse(const TStringList& lines)
{
    int kept = 0;
    for (int i = 0; i < lines.Count(); ++i)
        kept += ParseLine(lines.Line(i));
    return kept;
}

bool THolidayRules::ParseLine(QStringView line)
{
    // Cheap refusal first: every key starts with a digit or the e of easter, o of orthodox.
    if (line.isEmpty()) return false;
    const char16_t first = Lower(line[0]);
    if (!IsDigit(line[0]) && first != u'e' && first != u'o') return false;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return false;
    TRule rule;
    if (!ParseKey(line.left(equals), rule)) return false;
    // Without recurring keys a plain "12-25" is dropped, but "12-25/sat-1" or "12-25/from2025" is
    // kept, because its modifier makes it a form of this class.
    if (rule.Kind == TKind::Recurring && !FWithRecurring && rule.From == 0 &&
        !std::any_of(std::begin(rule.Shift), std::end(rule.Shift), [](int s) { return s; }))
        return false;
    // Only the first equals sign separates, so later ones stay in the name.
    rule.Name = line.mid(equals + 1).toString();
    FRules.push_back(std::move(rule));
    return true;
}

// Gives the date before any shift, or an invalid one when the rule has none that year, which
// AddDays skips.
QDate THolidayRules::DateIn(const TRule& rule, int year)
{
    switch (rule.Kind) {
    case TKind::Recurring:
        // 02-29 gives a date in leap years only, and 02-30 in none.
        return QDate(year, rule.Month, rule.Day);
    case TKind::Dated:
        return year == rule.Year ? QDate(year, rule.Month, rule.Day) : QDate();
    case TKind::Easter:
        // Outside the computus years the date is invalid, and addDays leaves it so.
        return WesternEaster(year).addDays(rule.Day);
    case TKind::Orthodox:
        return OrthodoxEaster(year).addDays(rule.Day);
    case TKind::NthWeekday: {
        const QDate first(year, rule.Month, 1);
        // For 11-4thu in 2026 the 1st is a Sunday: (4 - 7 + 7) % 7 = 4 days to the first Thursday,
        // plus 21, gives 26 November.
        const QDate day =
            first.addDays((rule.Weekday - first.dayOfWeek() + 7) % 7 + 7 * (rule.Day - 1));
        // A fifth weekday the month lacks lands in the next month and counts as no date.
        return day.month() == rule.Month ? day : QDate();
    }
    case TKind::LastWeekday: {
        const QDate first(year, rule.Month, 1);
        const QDate last = first.addDays(first.daysInMonth() - 1);
        // For 05-lastmon in 2026 the 31st is a Sunday, so it steps back (7 - 1 + 7) % 7 = 6 days
        // to 25 May.
        return last.addDays(-((last.dayOfWeek() - rule.Weekday + 7) % 7));
    }
    case TKind::OnOrAfter: {
        const QDate day(year, rule.Month, rule.Day);
        // A date already on the weekday stays, as the remainder is 0; 06-19+fri in 2025 starts on
        // a Thursday and moves one day to the 20th.
        return day.isValid() ? day.addDays((rule.Weekday - day.dayOfWeek() + 7) % 7) : QDate();
    }
    case TKind::OnOrBefore: {
        const QDate day(year, rule.Month, rule.Day);
        return day.isValid() ? day.addDays(-((day.dayOfWeek() - rule.Weekday + 7) % 7)) : QDate();
    }
    }
    return {};
}

void THolidayRules::AddDays(QMap<QDate, QString>& days, int firstYear, int lastYear) const
{
    const QDate from(firstYear, 1, 1);
    const QDate to(lastYear, 12, 31);
    // A day moved off a weekend, or far from Easter, may come from a neighbouring year.
    for (const TRule& rule : FRules) {
        // Offsets from Easter reach up to 999 days, weekday moves up to 99.
        const int reach = rule.Kind == TKind::Easter || rule.Kind == TKind::Orthodox ? 3 : 1;
        const int first = rule.Kind == TKind::Dated ? rule.Year : firstYear - reach;
        const int last = rule.Kind == TKind::Dated ? rule.Year : lastYear + reach;
        // A dated rule more than a year outside the span cannot be shifted into it, as shifts end
        // at 99 days.
        if (last < firstYear - 1 || first > lastYear + 1) continue;
        // From is compared with the year the rule is worked out for, not the shifted date:
        // 1-1/wed-1/from2025 still marks 31 December 2024.
        for (int year = std::max(first, rule.From); year <= last; ++year) {
            QDate day = DateIn(rule, year);
            if (!day.isValid()) continue;
            // Shifted once, by the weekday of the unmoved date; the day it lands on is not looked
            // up again.
            day = day.addDays(rule.Shift[day.dayOfWeek()]);
            if (day < from || day > to || days.contains(day)) continue;
            days.insert(day, rule.Name);
        }
    }
}
