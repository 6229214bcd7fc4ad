#include "ICalendar.h"

#include "Errors.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMultiMap>

#include <algorithm>
#include <memory>

namespace
{

// A recurrence rule that never ends in the shown months (FREQ=SECONDLY from 1970) is cut off
// after this many instances so that a hostile file cannot hold the refresh.
constexpr int kMaxInstances = 100000;

struct TComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct TIteratorFree {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

QDate DateOf(const icaltimetype& t)
{
    return QDate(t.year, t.month, t.day);
}

// The local day an instance with a time starts on: a floating time is local time already.
QDate LocalStartDay(const icaltimetype& t, const QTimeZone& zone)
{
    if (t.zone == nullptr) return DateOf(t);
    const time_t utc = icaltime_as_timet_with_zone(t, t.zone);
    return QDateTime::fromSecsSinceEpoch(qint64(utc), zone).date();
}

// The zone database's zone of that name. Where the program brings libical's zone files of its
// own (the Windows build: Windows has none that libical reads), they are the "zoneinfo" folder
// beside the program.
icaltimezone* DatabaseZone(const char* name)
{
    static bool folderSet = false;
    if (!folderSet && QCoreApplication::instance()) {
        folderSet = true;
        const QString own = QCoreApplication::applicationDirPath() + QStringLiteral("/zoneinfo");
        if (QFileInfo(own).isDir()) set_zone_directory(QFile::encodeName(own).constData());
    }
    return icaltimezone_get_builtin_timezone(name);
}

// A time of a property with its TZID resolved: from the file's own VTIMEZONE, else the zone
// database's of that name; UTC and floating times stay as they are.
icaltimetype WithZone(icaltimetype t, icalproperty* property, icalcomponent* event)
{
    if (t.zone != nullptr || t.is_date || icaltime_is_utc(t)) return t;
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    if (name == nullptr) return t;
    icaltimezone* zone = nullptr;
    if (icalcomponent* calendar = icalcomponent_get_parent(event))
        zone = icalcomponent_get_timezone(calendar, name);
    if (zone == nullptr) zone = DatabaseZone(name);
    t.zone = zone;
    return t;
}

// Whether two starts name the same instance: the same day for dates, the same moment otherwise.
bool SameInstance(const icaltimetype& a, const icaltimetype& b)
{
    if (a.is_date || b.is_date) return DateOf(a) == DateOf(b);
    const auto moment = [](const icaltimetype& t) {
        return t.zone ? icaltime_as_timet_with_zone(t, t.zone) : icaltime_as_timet(t);
    };
    return moment(a) == moment(b);
}

// The instances that a component of their own replaces (moved or cancelled): the events with
// a RECURRENCE-ID, by UID.
using TOverrides = QMultiMap<QByteArray, icaltimetype>;

class TEventReader
{
public:
    TEventReader(const TEventDayOptions& options, QMap<QDate, QString>& days,
                 const TOverrides& overrides)
        : FOptions(options), FDays(days), FOverrides(overrides)
    {
    }

    void Read(icalcomponent* event)
    {
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return;
        icaltimetype start = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) return;
        const bool allDay = icaltime_is_date(start);
        if (!allDay && !FOptions.TimedEvents) return;
        const char* summary = icalcomponent_get_summary(event);
        FName = summary ? QString::fromUtf8(summary).simplified() : QString();

        // DTEND is exclusive: an event from the 1st to the 3rd covers the 1st and 2nd. One
        // without DTEND or DURATION covers its start day.
        FLength = 1;
        if (allDay) {
            const icaltimetype end = icalcomponent_get_dtend(event);
            if (!icaltime_is_null_time(end) && icaltime_is_date(end))
                FLength = std::max<qint64>(1, DateOf(start).daysTo(DateOf(end)));
        }

        // A component that replaces one instance of a series is that instance alone.
        const bool replacing =
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        const char* uid = icalcomponent_get_uid(event);
        FReplaced = replacing || uid == nullptr ? QList<icaltimetype>()
                                                : FOverrides.values(QByteArray(uid));
        icalproperty* rrule =
            replacing ? nullptr : icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        if (!replacing) MarkExtraDates(event, start, allDay);
        if (!rrule) {
            if (replacing || !Replaced(start)) Mark(start, allDay);
            return;
        }
        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(rule, start));
        if (!it) return;
        // A rule without COUNT may start at the shown months (less the event's length and a
        // day for the zones) instead of running through every year before them.
        if (rule.count == 0) {
            icaltimetype from = icaltime_null_time();
            const QDate begin = FOptions.First.addDays(-FLength - 1);
            from.year = begin.year();
            from.month = begin.month();
            from.day = begin.day();
            from.is_date = start.is_date;
            from.zone = start.zone;
            if (icaltime_compare(from, start) > 0) icalrecur_iterator_set_start(it.get(), from);
        }
        for (int n = 0; n < kMaxInstances; ++n) {
            icaltimetype next = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(next)) break;
            next.zone = start.zone;
            if (DateOf(next) > FOptions.Last.addDays(1)) break;
            if (icalproperty_recurrence_is_excluded(event, &start, &next) || Replaced(next))
                continue;
            Mark(next, allDay);
        }
    }

private:
    // RDATE: instances beyond the rule's, each a date, a time or a period's start.
    void MarkExtraDates(icalcomponent* event, icaltimetype start, bool allDay)
    {
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            icaltimetype at = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (icaltime_is_null_time(at) || !icaltime_is_valid_time(at)) continue;
            at = WithZone(at, p, event);
            if (icalproperty_recurrence_is_excluded(event, &start, &at) || Replaced(at)) continue;
            Mark(at, allDay);
        }
    }

    bool Replaced(const icaltimetype& instance) const
    {
        return std::any_of(FReplaced.cbegin(), FReplaced.cend(),
                           [&](const icaltimetype& id) { return SameInstance(id, instance); });
    }

    void Mark(const icaltimetype& at, bool allDay)
    {
        const QDate first = allDay ? DateOf(at) : LocalStartDay(at, FOptions.LocalZone);
        for (qint64 i = 0; i < FLength; ++i) {
            const QDate day = first.addDays(i);
            if (day > FOptions.Last) break;
            if (day >= FOptions.First) AddNamedDay(FDays, day, FName);
        }
    }

    const TEventDayOptions& FOptions;
    QMap<QDate, QString>& FDays;
    const TOverrides& FOverrides;
    QList<icaltimetype> FReplaced; // of the event being read
    QString FName;
    qint64 FLength = 1;
};

} // namespace

void AddNamedDay(QMap<QDate, QString>& days, const QDate& date, const QString& name)
{
    QString& named = days[date];
    if (name.isEmpty() || named.split(QStringLiteral("; ")).contains(name)) return;
    named = named.isEmpty() ? name : named + QStringLiteral("; ") + name;
}

QMap<QDate, QString> ICalendarDays(const QByteArray& text, const TEventDayOptions& options)
{
    if (text.size() > kCalendarFileLimit)
        throw EDorvaneError(QStringLiteral("larger than %1 MB").arg(kCalendarFileLimit >> 20));
    // libical's parser takes the text up to its first NUL; one inside is no iCalendar text.
    // A text cut short (a download that broke off) lacks its end and is refused whole.
    const QByteArray trimmed = text.trimmed();
    if (!trimmed.startsWith("BEGIN:VCALENDAR") || !trimmed.endsWith("END:VCALENDAR") ||
        text.contains('\0'))
        throw EDorvaneError(QStringLiteral("not an iCalendar file"));
    // A library built to abort on errors would end the program at the first bad line.
    icalerror_set_errors_are_fatal(0);
    std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(text.constData()));
    if (!root) throw EDorvaneError(QStringLiteral("not an iCalendar file"));

    QList<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.append(root.get());
    } else {
        // Several calendars in one file come as children of one root.
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.append(c);
        if (calendars.isEmpty()) throw EDorvaneError(QStringLiteral("not an iCalendar file"));
    }
    const auto forEachEvent = [&](const auto& read) {
        for (icalcomponent* calendar : calendars)
            for (icalcomponent* e =
                     icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
                 e; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
                read(e);
    };

    TOverrides overrides;
    forEachEvent([&](icalcomponent* e) {
        icalproperty* id = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        const char* uid = icalcomponent_get_uid(e);
        if (id == nullptr || uid == nullptr) return;
        const icaltimetype at = WithZone(icalproperty_get_recurrenceid(id), id, e);
        if (!icaltime_is_null_time(at) && icaltime_is_valid_time(at))
            overrides.insert(QByteArray(uid), at);
    });
    QMap<QDate, QString> days;
    TEventReader reader(options, days, overrides);
    forEachEvent([&](icalcomponent* e) { reader.Read(e); });
    return days;
}
