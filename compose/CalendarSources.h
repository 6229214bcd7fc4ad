#pragma once
// Calendar sources: local iCalendar files and https:// (or webcal://) subscriptions, whose
// events become days off of the calendar. Subscriptions are fetched at most once a day and kept
// in the user's cache folder.

#include "ICalendar.h"
#include "uBMPCal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

struct TFetchOptions {
    // Where the copies of subscriptions are kept ($XDG_CACHE_HOME/dorvane).
    QString CacheFolder;
    // Whose day a copy must be of to count as fresh.
    QDateTime Now = QDateTime::currentDateTime();
    // The whole download, redirects included, ends after this time.
    int TimeoutMs = 20000;
    int MaxRedirects = 5;
    qint64 MaxBytes = kCalendarFileLimit;
    // Authorities trusted beside the system's, for a server of one's own.
    QList<QSslCertificate> TrustedCertificates;
};

// $XDG_CACHE_HOME/dorvane (~/.cache/dorvane without the variable).
QString DefaultCalendarCache();

// The https:// address a source names (webcal:// is https:// by another name); an empty one for
// a local file. Throws EDorvaneError for any other kind of address (http://, file://, ...).
QUrl SubscriptionAddress(const QString& source);

// The iCalendar text of a subscription: today's copy when there is one, else a fresh download,
// which replaces the copy. When the download fails, an older copy is used and `notice` says so.
// Throws EDorvaneError with a one-line reason when neither gives a text.
QByteArray FetchSubscription(const QUrl& address, const TFetchOptions& options, QString& notice);

// Adds the days of every source to the calendar's ExtraHolidays for its three months: all-day
// events always, events with a time when timedEvents is set. A source that cannot be read, or is
// read from an older copy, leaves one line in notices and the others still count.
void AddCalendarSources(TBMPCalendar& calendar, const QStringList& sources, bool timedEvents,
                        const TFetchOptions& options, QStringList& notices);
