// Calendar sources: local files and https subscriptions from a TLS server of the test's own on
// 127.0.0.1, whose self-signed certificate the fetch is given as a trusted authority. The copy of
// the day, a server that is down, answers 404, sends in a circle or elsewhere, is silent or
// sends too much.

#include "CalendarSources.h"
#include "Errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A file that cannot be opened reads as empty and raises nothing here, so a wrong fixture folder
// shows up later, in the tests that use the bytes.
QByteArray ReadFixture(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Read once, at the first call. The server sends these same bytes and the tests compare against
// them, so a fetched calendar must come through byte for byte.
const QByteArray& Calendar()
{
    static const QByteArray text = ReadFixture(QStringLiteral(DORVANE_ICS_DIR "/one-day.ics"));
    return text;
}

// An https server answering by path; it counts the requests for the calendar.
class THttpsServer : public QObject
{
public:
    // Without a port given, listen() takes a free one, so several runs can go on side by side;
    // Address() reads it back. The loop empties the queue of pending connections, as more than one
    // may be waiting when the signal arrives.
    THttpsServer()
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(Certificate());
        QFile keyFile(QStringLiteral(DORVANE_TLS_DIR "/localhost.key"));
        keyFile.open(QIODevice::ReadOnly);
        ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        FServer.setSslConfiguration(ssl);
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection())
                Serve(socket);
        });
    }

    static QSslCertificate Certificate()
    {
        return QSslCertificate(ReadFixture(QStringLiteral(DORVANE_TLS_DIR "/localhost.crt")));
    }

    QString Address(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }

    // CalendarRequests counts /cal.ics alone, AllRequests counts whatever path was asked. A fetch
    // of /moved adds 1 to the first and 2 to the second.
    int CalendarRequests = 0;
    int AllRequests = 0;

private:
    void Serve(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so the bytes are gathered per socket until the blank
        // line that ends the headers. The socket is also the context object, which ends the
        // connection when the socket is destroyed.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            FRequests[socket] += socket->readAll();
            const QByteArray& request = FRequests[socket];
            if (!request.contains("\r\n\r\n")) return;
            // The request line reads like "GET /cal.ics HTTP/1.1", so the second part between
            // blanks is the path.
            const QByteArray path = request.split(' ').value(1);
            Answer(socket, path);
        });
    }

    void Answer(QTcpSocket* socket, const QByteArray& path)
    {
        // The head is the status and may carry further header lines, joined by CR LF without a
        // last one, as this adds it. disconnectFromHost() closes after the written bytes have gone
        // out, so the body is not cut short.
        const auto reply = [socket](const QByteArray& head, const QByteArray& body) {
            socket->write("HTTP/1.1 " + head + "\r\nConnection: close\r\n");
            socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        };
        const QByteArray here =
            QStringLiteral("https://127.0.0.1:%1").arg(FServer.serverPort()).toLatin1();
        ++AllRequests;
        if (path == "/cal.ics") {
            ++CalendarRequests;
            reply("200 OK\r\nContent-Type: text/calendar", Calendar());
        } else if (path == "/missing") {
            reply("404 Not Found", "no such calendar");
        } else if (path == "/loop") {
            // A relative Location, resolved against the address just asked, leads back to this
            // same path.
            reply("302 Found\r\nLocation: /loop", QByteArray());
        } else if (path == "/moved") {
            reply("301 Moved Permanently\r\nLocation: " + here + "/cal.ics", QByteArray());
        } else if (path == "/to-http") {
            reply("302 Found\r\nLocation: http://127.0.0.1:1/cal.ics", QByteArray());
        } else if (path == "/to-file") {
            reply("302 Found\r\nLocation: file:///etc/hostname", QByteArray());
        } else if (path == "/portal") {
            reply("200 OK\r\nContent-Type: text/html", "<html>Log in first</html>");
        } else if (path == "/announced-huge") {
            // Promises 60000000 bytes, sends one line and leaves the connection open. A client
            // that counted the received bytes instead of reading the header would run into its
            // timeout and report the wrong reason.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 60000000\r\n\r\nBEGIN:VCALENDAR\r\n");
        } else if (path == "/unannounced-huge") {
            // No length: the body, larger than the limit, goes on until the connection ends.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nBEGIN:VCALENDAR\r\n");
            // 24 blocks of 262144 bytes make 6291456, which is above the 5 MB limit.
            for (int i = 0; i < 24; ++i)
                socket->write(QByteArray(1 << 18, 'X'));
            socket->disconnectFromHost();
        }
        // "/slow": never answered.
    }

    QSslServer FServer;
    QHash<QTcpSocket*, QByteArray> FRequests;
};

// A port on which nothing listens.
quint16 ClosedPort()
{
    // The system picks a free port, and the probe gives it up when it is destroyed on return. A
    // connection made right after that is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Whether a client of this process gets through a TLS handshake with the test's own server: not
// with every system's TLS (Wine's Schannel refuses to serve the test's key), and then nothing of
// the fetches beyond the handshake can be tried.
const char kNoTls[] = "no TLS handshake with the test's own server on this system";
// Client and server share this thread, so the loop has to process events: a blocking wait on the
// client would keep the server from doing its half of the handshake. It ends when the connection
// is encrypted, when it has failed, or after 10 seconds.
bool TlsToOwnServerWorks()
{
    THttpsServer server;
    QSslSocket client;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities, so the handshake rests on the test's certificate and not
    // on what the system trusts.
    ssl.setCaCertificates({THttpsServer::Certificate()});
    client.setSslConfiguration(ssl);
    const QUrl address(server.Address(QString()));
    client.connectToHostEncrypted(address.host(), quint16(address.port()));
    QElapsedTimer clock;
    clock.start();
    while (!client.isEncrypted() && client.state() != QAbstractSocket::UnconnectedState &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return client.isEncrypted();
}

} // namespace

// Servers and fetches run in one thread, so a server here can answer only while the fetch lets
// events be processed.
class TestCalendarSources : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests; those that need a handshake skip themselves when it fails.
    void initTestCase() { FTlsHere = TlsToOwnServerWorks(); }
    void init();
    void addresses_data();
    void addresses();
    void fetch_data();
    void fetch();
    void copyOfTheDay();
    void failureWaitsAnHour();
    void localFiles();

private:
    // The cache folder lies two levels below the temporary one and is not made here: creating it,
    // with the right permissions, is left to the fetch. The 2000 ms belong to the text "within 2
    // seconds" expected in fetch_data(), so change both together.
    TFetchOptions Options() const
    {
        TFetchOptions o;
        o.CacheFolder = FCache->filePath(QStringLiteral("cache/dorvane"));
        o.TrustedCertificates = {THttpsServer::Certificate()};
        o.TimeoutMs = 2000;
        return o;
    }
    std::unique_ptr<QTemporaryDir> FCache;
    bool FTlsHere = false;
};

void TestCalendarSources::init()
{
    // Qt Test calls init() before each data row as well, and the old folder is deleted with its
    // contents. A copy kept by one row therefore cannot answer the fetch of the next.
    FCache = std::make_unique<QTemporaryDir>();
}

// There are three outcomes: an https address to fetch, an empty one for a local path, and "!"
// where SubscriptionAddress() throws.
void TestCalendarSources::addresses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("address"); // "!" for a refused one
    QTest::newRow("https") << "https://example.org/h.ics"
                           << "https://example.org/h.ics";
    QTest::newRow("webcal is https") << "webcal://example.org/h.ics"
                                     << "https://example.org/h.ics";
    QTest::newRow("upper-case scheme") << "WEBCAL://example.org/h.ics"
                                       << "https://example.org/h.ics";
    QTest::newRow("local file") << "/home/u/holidays.ics"
                                << "";
    QTest::newRow("plain http") << "http://example.org/h.ics"
                                << "!";
    QTest::newRow("file address") << "file:///etc/hostname"
                                  << "!";
    QTest::newRow("no host") << "https:///h.ics"
                             << "!";
}

void TestCalendarSources::addresses()
{
    QFETCH(QString, source);
    QFETCH(QString, address);
    try {
        // A refused source that is let through fails here too, since the address returned for it
        // does not read "!".
        QCOMPARE(SubscriptionAddress(source).toString(), address);
    } catch (const EDorvaneError&) {
        QCOMPARE(address, QStringLiteral("!"));
    }
}

// The error column holds a part of the expected message, not the whole of it.
void TestCalendarSources::fetch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // empty: the calendar comes
    QTest::newRow("first fetch") << "/cal.ics"
                                 << "";
    // The server's redirect gives a full address here, while /loop gives a relative one.
    QTest::newRow("one redirect") << "/moved"
                                  << "";
    QTest::newRow("404") << "/missing"
                         << "the server answered 404 Not Found";
    QTest::newRow("redirect loop") << "/loop"
                                   << "more than 5 redirects";
    QTest::newRow("redirect to http") << "/to-http"
                                      << "refused to follow a redirect to http://";
    QTest::newRow("redirect to a file") << "/to-file"
                                        << "refused to follow a redirect to file://";
    QTest::newRow("a web page") << "/portal"
                                << "not an iCalendar file";
    QTest::newRow("announced too large") << "/announced-huge"
                                         << "larger than 5 MB";
    QTest::newRow("unannounced too large") << "/unannounced-huge"
                                           << "larger than 5 MB";
    QTest::newRow("slow server") << "/slow"
                                 << "no answer within 2 seconds";
    // Not a path: fetch() turns this word into an address on a closed port. It gets no further
    // than the connection, so this row also runs where the TLS handshake does not work.
    QTest::newRow("server down") << "down"
                                 << "Connection refused";
}

void TestCalendarSources::fetch()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    if (path != QLatin1String("down") && !FTlsHere) QSKIP(kNoTls);
    THttpsServer server;
    const QUrl address(path == QLatin1String("down")
                           ? QStringLiteral("https://127.0.0.1:%1/cal.ics").arg(ClosedPort())
                           : server.Address(path));
    const TFetchOptions options = Options();
    QString notice;
    QElapsedTimer clock;
    clock.start();
    try {
        const QByteArray text = FetchSubscription(address, options, notice);
        // Reached only when the fetch did not throw, so a row that expects an error fails here and
        // names the error it missed.
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("fetched, expected: ") + error));
        QCOMPARE(text, Calendar());
        // Holds for the redirected row too: the calendar itself is asked for once.
        QCOMPARE(server.CalendarRequests, 1);
        // Kept for the rest of the day in a folder of the user's alone.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The mask picks the six bits of group and others; with one of them set the comparison
        // fails.
        QCOMPARE(QFileInfo(options.CacheFolder).permissions() & others, QFile::Permissions());
        // One address leaves one file, also when a redirect lay in between.
        QCOMPARE(QDir(options.CacheFolder).entryList(QDir::Files).size(), 1);
    } catch (const EDorvaneError& e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.Text()));
        QVERIFY2(e.Text().contains(error), qPrintable(e.Text()));
        // The message has to fit the single line in which a notice quotes it.
        QVERIFY2(!e.Text().contains(QLatin1Char('\n')), qPrintable(e.Text()));
        // Nothing is kept of a failed fetch.
        QVERIFY(!QFileInfo::exists(options.CacheFolder) ||
                QDir(options.CacheFolder).entryList(QDir::Files).isEmpty());
    }
    // The notice stays empty on success and on an error alike; it is for the case where an older
    // copy stands in, which copyOfTheDay() covers.
    QVERIFY(notice.isEmpty());
    // Bounded by the deadline, whatever the server does (a generous margin for a busy machine).
    QVERIFY(clock.elapsed() < options.TimeoutMs + 8000);
}

// Plays three days by moving options.Now, with the same cache folder throughout. The order
// matters: each step relies on the copy left by the one before.
void TestCalendarSources::copyOfTheDay()
{
    if (!FTlsHere) QSKIP(kNoTls);
    // Held by pointer so that it can be shut down in the middle of the test.
    auto server = std::make_unique<THttpsServer>();
    const QUrl address(server->Address(QStringLiteral("/cal.ics")));
    TFetchOptions options = Options();
    QString notice;
    QCOMPARE(FetchSubscription(address, options, notice), Calendar());
    // Same address and same options.Now, so the copy answers and the count below stays at 1.
    QCOMPARE(FetchSubscription(address, options, notice), Calendar());
    QCOMPARE(server->CalendarRequests, 1); // once a day
    QVERIFY(notice.isEmpty());

    // The next day fetches again.
    options.Now = options.Now.addDays(1);
    QCOMPARE(FetchSubscription(address, options, notice), Calendar());
    QCOMPARE(server->CalendarRequests, 2);
    QVERIFY(notice.isEmpty());

    // The day after, without the server, the copy stands in and one line says so.
    server.reset();
    options.Now = options.Now.addDays(1);
    // With a copy at hand, the unreachable server leads to a notice and not to an exception.
    QCOMPARE(FetchSubscription(address, options, notice), Calendar());
    QVERIFY2(notice.startsWith(QStringLiteral("Calendar \"%1\" could not be fetched (")
                                   .arg(address.toDisplayString())),
             qPrintable(notice));
    // The date expected is the real one although options.Now has been moved on by two days, so the
    // date in the notice does not follow options.Now.
    QVERIFY2(notice.endsWith(QStringLiteral("using the copy of ") +
                             QDate::currentDate().toString(Qt::ISODate)),
             qPrintable(notice));
    QVERIFY(!notice.contains(QLatin1Char('\n')));
}

// A failed fetch is not repeated within the hour (a window change or a second refresh would
// wait out the deadline again); the reason stays the same, and after the hour it is tried again.
void TestCalendarSources::failureWaitsAnHour()
{
    if (!FTlsHere) QSKIP(kNoTls);
    THttpsServer server;
    const QUrl address(server.Address(QStringLiteral("/missing")));
    TFetchOptions options = Options();
    QString notice;
    // Gives the error text, or an empty string if the fetch went through, which then fails the
    // comparison. It captures by reference, so each call sees the current options.Now.
    const auto attempt = [&] {
        try {
            FetchSubscription(address, options, notice);
            return QString();
        } catch (const EDorvaneError& e) {
            return e.Text();
        }
    };
    QCOMPARE(attempt(), QStringLiteral("the server answered 404 Not Found"));
    // AllRequests is the count to look at: /missing leaves CalendarRequests at 0.
    QCOMPARE(server.AllRequests, 1);
    QVERIFY(QDir(options.CacheFolder).entryList(QDir::Files).isEmpty()); // no copy of a failure

    // 59 minutes after the failure is still within the hour. The message gets a time added at its
    // end, so only its beginning is compared, and the request count must stay at 1.
    options.Now = options.Now.addSecs(59 * 60);
    const QString again = attempt();
    QVERIFY2(again.startsWith(QStringLiteral("the server answered 404 Not Found; not tried again "
                                             "before ")),
             qPrintable(again));
    QCOMPARE(server.AllRequests, 1);

    // Now 61 minutes after the first failure but 2 after the second call. That the server is asked
    // again shows that a call answered from memory does not start the hour anew.
    options.Now = options.Now.addSecs(2 * 60);
    QCOMPARE(attempt(), QStringLiteral("the server answered 404 Not Found"));
    QCOMPARE(server.AllRequests, 2);
    QVERIFY(notice.isEmpty());
}

// Mixes good and bad sources in one call: a bad one adds a notice and does not stop those after
// it.
void TestCalendarSources::localFiles()
{
    TBMPCalendar calendar;
    // A fixed date keeps the result the same whenever the test runs.
    calendar.Clock = [] { return QDate(2026, 12, 15); };
    // A file over the limit, made here, is refused without being read.
    const QString huge = FCache->filePath(QStringLiteral("huge.ics"));
    {
        // The inner block closes the file before the sources are read.
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCALENDAR\r\n");
        // 50 << 20 is 52428800 bytes, about ten times the limit. Growing the file by resize()
        // avoids writing that much out.
        QVERIFY(f.resize(50 << 20));
    }
    const QStringList sources{QStringLiteral(DORVANE_ICS_DIR "/one-day.ics"), huge,
                              QStringLiteral(DORVANE_ICS_DIR "/truncated.ics"),
                              QStringLiteral("http://example.org/h.ics"),
                              QStringLiteral(DORVANE_ICS_DIR "/multi-day.ics")};
    QStringList notices;
    // The notices come in the order of the sources: the huge file, the truncated one, then the
    // http address. The two good files add none, hence 3.
    AddCalendarSources(calendar, sources, false, Options(), notices);
    QCOMPARE(notices.size(), 3);
    QVERIFY2(notices[0].startsWith(QStringLiteral("Calendar \"%1\" was not read: ").arg(huge)),
             qPrintable(notices[0]));
    QVERIFY2(notices[1].endsWith(QStringLiteral("was not read: not an iCalendar file")),
             qPrintable(notices[1]));
    QVERIFY2(notices[2].endsWith(
                 QStringLiteral("was not read: only https:// and webcal:// addresses are fetched")),
             qPrintable(notices[2]));
    // The good files still count.
    QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 12, 25)), QStringLiteral("Christmas Day"));
    QCOMPARE(calendar.ExtraHolidays.value(QDate(2026, 12, 29)), QStringLiteral("Winter break"));
    // 30 December 2026 is a Wednesday, so it is free because of the calendar and not as a weekend.
    // The 31st, a Thursday, lies past the end of the break and shows that the last day is not
    // counted one too far.
    QVERIFY(calendar.IsDayOff(QDate(2026, 12, 30)));
    QVERIFY(!calendar.IsDayOff(QDate(2026, 12, 31)));
}

// No GUI is needed, but the sockets of server and client do need the core application this macro
// creates.
QTEST_GUILESS_MAIN(TestCalendarSources)
#include "test_calendarsources.moc"
