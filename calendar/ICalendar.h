#pragma once
// The days an iCalendar text (RFC 5545) marks within the months shown: all-day events always,
// events with a time only when asked, their recurrences expanded. Parsed by libical.

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QTimeZone>

// The most an iCalendar text may hold. Real holiday calendars are some hundred kilobytes; a
// larger file is refused before it is parsed, as is a larger download before it is complete.
constexpr qint64 kCalendarFileLimit = qint64(5) << 20;

struct TEventDayOptions {
    QDate First; // the first and last day shown
    QDate Last;
    // Events with a time mark the local day they start on ("mark days with events").
    bool TimedEvents = false;
    // The zone whose days the calendar shows; events with a time are moved into it.
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
};

// Each day in [First, Last] an event of the text covers, with the event's summary. Throws
// EDorvaneError with a one-line reason for a text that is too large or no iCalendar data.
QMap<QDate, QString> ICalendarDays(const QByteArray& text, const TEventDayOptions& options);

// Adds a named day off; a day that already has a name gets the new one after it, once.
void AddNamedDay(QMap<QDate, QString>& days, const QDate& date, const QString& name);
