/*
 * Turns a list of calendar sources into named days on the calendar object, reading local files
 * directly and subscriptions over the network. A subscription passes through a disk cache: a copy
 * dated today is returned at once, otherwise a recent failure is checked, then the address is
 * downloaded and the result is stored. Downloads follow redirects by hand, with one time limit
 * shared by the whole chain. Errors travel as EDorvaneError: the fetch step answers them with an
 * older copy if there is one, and the loop over sources turns the rest into notices, so one bad
 * source does not stop the next.
 */
#include "CalendarSources.h"

#include "Errors.h"
#include "ICalendar.h"
#include "OwnFile.h"
#include "RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace
{

// The name is the first 32 hex digits of the SHA-256 of the encoded address, so any address gives
// a short name free of separators. The same address always finds its copy again; a change in its
// query string starts a new one.
QString CopyPath(const QString& folder, const QUrl& address)
{
    const QByteArray hash =
        QCryptographicHash::hash(address.toEncoded(), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QString::fromLatin1(hash.left(32)) + QStringLiteral(".ics"));
}

// The folder for the copies, made for the user alone.
void MakeCacheFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir()) return;
    // Only the last folder gets the owner-only permissions; missing parents are made with the
    // default ones. A folder that already exists keeps the permissions it has.
    QDir().mkpath(info.absolutePath());
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw EFCreateError(folder, QStringLiteral("The folder cannot be made."));
}

// One answer of the server: its body, or where it sends us.
struct TAnswer {
    QByteArray Body;
    // Empty unless the server redirects; Download takes an empty one as the end of the chain.
    QUrl Redirect;
};

// Makes one request and waits for it in a local event loop. The handlers cannot throw through Qt's
// signals, so they set failure and abort the reply; the abort finishes it, the loop quits, and the
// reason is thrown afterwards.
TAnswer Get(QNetworkAccessManager& manager, const QUrl& address, const TFetchOptions& options,
            int remainingMs)
{
    QNetworkRequest request(address);
    // Redirects are followed here, one by one, so that each target's scheme is checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!options.TrustedCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(options.TrustedCertificates);
        request.setSslConfiguration(ssl);
    }
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QString failure;
    TAnswer answer;
    const auto tooLarge = [&] {
        failure = QStringLiteral("larger than %1 MB").arg(options.MaxBytes >> 20);
        reply->abort();
    };
    // A declared length over the limit ends the transfer before the body arrives. The header may
    // be absent or wrong, so the bytes received are counted as well.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > options.MaxBytes) tooLarge();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        // Asks for at most one byte beyond the limit: with a limit of 100 and 90 bytes held it
        // reads up to 11, and a total of 101 proves the body too large without buffering more.
        answer.Body += reply->read(options.MaxBytes + 1 - answer.Body.size());
        if (answer.Body.size() > options.MaxBytes) tooLarge();
    });
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        failure = QStringLiteral("no answer within %1 seconds").arg(options.TimeoutMs / 1000.0);
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Earlier hops may have used up the time, which makes remainingMs negative; 0 then fires the
    // timer as soon as the loop runs.
    timer.start(std::max(0, remainingMs));
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit. User input is held back so that the window cannot start other work during the wait.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure.isEmpty()) answer.Body += reply->readAll();
    if (answer.Body.size() > options.MaxBytes && failure.isEmpty())
        failure = QStringLiteral("larger than %1 MB").arg(options.MaxBytes >> 20);
    if (!failure.isEmpty()) throw EDorvaneError(failure);

    // The status is 0 when no HTTP answer came, as with a failed connection; such cases fall
    // through to the reply's own error below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!target.isEmpty()) return {QByteArray(), address.resolved(target)};
    }
    if (status >= 400)
        throw EDorvaneError(
            QStringLiteral("the server answered %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (reply->error() != QNetworkReply::NoError) throw EDorvaneError(reply->errorString());
    return answer;
}

QByteArray Download(const QUrl& address, const TFetchOptions& options)
{
    QNetworkAccessManager manager;
    // A subscription's server may be slow or silent: one deadline bounds every hop.
    QElapsedTimer clock;
    clock.start();
    QUrl at = address;
    // With MaxRedirects at 5, up to six requests are made: hops is 5 at the sixth, and a redirect
    // from that one throws.
    for (int hops = 0;; ++hops) {
        if (at.scheme() != QLatin1String("https"))
            throw EDorvaneError(QStringLiteral("refused to follow a redirect to %1, not https://")
                                    .arg(at.toDisplayString()));
        // Each hop gets what is left of the total: after 3000 ms of 20000, the next has 17000.
        TAnswer answer = Get(manager, at, options, options.TimeoutMs - int(clock.elapsed()));
        if (answer.Redirect.isEmpty()) return answer.Body;
        if (hops >= options.MaxRedirects)
            throw EDorvaneError(QStringLiteral("more than %1 redirects").arg(options.MaxRedirects));
        at = answer.Redirect;
    }
}

QString Quoted(const QString& source)
{
    return QLatin1Char('"') + source + QLatin1Char('"');
}

} // namespace

QString DefaultCalendarCache()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("dorvane"));
}

QUrl SubscriptionAddress(const QString& source)
{
    const qsizetype colon = source.indexOf(QStringLiteral("://"));
    if (colon < 0) return QUrl();
    const QString scheme = source.left(colon).toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("webcal"))
        throw EDorvaneError(QStringLiteral("only https:// and webcal:// addresses are fetched"));
    QUrl address(QStringLiteral("https") + source.mid(colon), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        throw EDorvaneError(QStringLiteral("not a valid address"));
    return address;
}

// A download that failed is not tried again for an hour: a server that is down would otherwise
// hold every refresh, and every change in the window, for the whole deadline. The last attempt's
// time (UTC) and reason are kept beside the copy, hidden.
constexpr qint64 kRetryAfterSecs = 3600;

QString FailurePath(const QString& copy)
{
    const QFileInfo info(copy);
    // For example, ab.ics has its record in .ab.ics.failed in the same folder.
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".failed"));
}

// Throws the last failure's reason when it is less than an hour old.
void WaitAfterFailure(const QString& failure, const QDateTime& now)
{
    QFile file(failure);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    const QDateTime at =
        QDateTime::fromString(QString::fromUtf8(lines.value(0)), Qt::ISODate).toUTC();
    // A time in the future, left by a clock since set back, is ignored; it would otherwise block
    // for longer than the hour. At 3599 seconds the wait still holds, at 3600 it is over.
    if (!at.isValid() || at > now.toUTC() || at.secsTo(now.toUTC()) >= kRetryAfterSecs) return;
    throw EDorvaneError(
        QStringLiteral("%1; not tried again before %2")
            .arg(QString::fromUtf8(lines.value(1)),
                 at.addSecs(kRetryAfterSecs).toLocalTime().toString(QStringLiteral("HH:mm"))));
}

void RecordFailure(const QString& failure, const QDateTime& now, const QString& reason)
{
    const QByteArray text = now.toUTC().toString(Qt::ISODate).toUtf8() + '\n' + reason.toUtf8();
    try {
        WriteOwnFile(
            failure, [&](QIODevice& file) { return file.write(text) == text.size(); }, false);
    } catch (const EDorvaneError&) {
        // Without the record the next refresh tries again: no worse than before.
    }
}

QByteArray FetchSubscription(const QUrl& address, const TFetchOptions& options, QString& notice)
{
    const QString copy = CopyPath(options.CacheFolder, address);
    const QFileInfo copyInfo(copy);
    // Compares calendar days, not ages: a copy written at 23:59 is stale one minute later.
    if (copyInfo.isFile() && copyInfo.lastModified().date() == options.Now.date())
        return ReadRegularFile(copy, options.MaxBytes);
    const QString failure = FailurePath(copy);
    try {
        // Stands outside the inner try on purpose: if its exception were recorded as a new
        // failure, each refresh would restart the hour and the download might never be tried
        // again. The outer catch still sees it, so an older copy serves during the wait.
        WaitAfterFailure(failure, options.Now);
        QByteArray text;
        try {
            text = Download(address, options);
            // Only a calendar is kept: a captive portal's page must not replace the last good
            // copy.
            const QByteArray trimmed = text.trimmed();
            if (!trimmed.startsWith("BEGIN:VCALENDAR") || !trimmed.endsWith("END:VCALENDAR"))
                throw EDorvaneError(QStringLiteral("not an iCalendar file"));
        } catch (const EDorvaneError& e) {
            // The record goes into this folder, which may not exist yet when the very first fetch
            // fails.
            MakeCacheFolder(options.CacheFolder);
            RecordFailure(failure, options.Now, e.Text());
            throw;
        }
        MakeCacheFolder(options.CacheFolder);
        WriteOwnFile(
            copy, [&](QIODevice& file) { return file.write(text) == text.size(); }, false);
        QFile::remove(failure);
        return text;
    } catch (const EDorvaneError& e) {
        // Without an older copy the original exception goes on to the caller with its reason
        // unchanged.
        if (!copyInfo.isFile()) throw;
        notice = QStringLiteral("Calendar %1 could not be fetched (%2); using the copy of %3")
                     .arg(Quoted(address.toDisplayString()), e.Text(),
                          copyInfo.lastModified().date().toString(Qt::ISODate));
        return ReadRegularFile(copy, options.MaxBytes);
    }
}

void AddCalendarSources(TBMPCalendar& calendar, const QStringList& sources, bool timedEvents,
                        const TFetchOptions& options, QStringList& notices)
{
    TEventDayOptions days;
    // The range comes from the calendar's own three months, so events outside it are not asked
    // for.
    days.First = calendar.FirstShownDay();
    days.Last = calendar.LastShownDay();
    days.TimedEvents = timedEvents;
    for (const QString& source : sources) {
        if (source.trimmed().isEmpty()) continue;
        try {
            QString notice;
            const QUrl address = SubscriptionAddress(source);
            const QByteArray text = address.isEmpty() ? ReadRegularFile(source, options.MaxBytes)
                                                      : FetchSubscription(address, options, notice);
            if (!notice.isEmpty()) notices.append(notice);
            // The whole text is parsed before the first day is added, so a source that fails up to
            // this point leaves ExtraHolidays as it was.
            const QMap<QDate, QString> found = ICalendarDays(text, days);
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                AddNamedDay(calendar.ExtraHolidays, it.key(), it.value());
        } catch (const EDorvaneError& e) {
            notices.append(
                QStringLiteral("Calendar %1 was not read: %2").arg(Quoted(source), e.Text()));
        }
    }
}
