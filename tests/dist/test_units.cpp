// The daily refresh's systemd units as the user manager would run them (no user manager runs
// here): the timer catches up missed midnights, a run before the session waits for it within
// the start timeout, and failures are retried a bounded number of times. The waiting step is
// run for real, against a stand-in systemctl.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A unit file's keys by "Section/Key"; a key given twice keeps its last value.
QMap<QString, QString> ReadUnit(const QString& name)
{
    QFile file(QStringLiteral(DORVANE_DIST_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QString> keys;
    QString section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2);
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u'#')) {
            keys.insert(section + u'/' + line.left(eq), line.mid(eq + 1));
        }
    }
    return keys;
}

// A systemd time span such as "5min", "1min 30s" or "90", in seconds; -1 for anything else.
int Seconds(const QString& span)
{
    static const QRegularExpression part(QStringLiteral("(\\d+)\\s*(min|s|h)?"));
    int total = 0;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = part.globalMatch(span); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!span.mid(at, m.capturedStart() - at).trimmed().isEmpty()) return -1;
        const QString unit = m.captured(2);
        total += m.captured(1).toInt() * (unit == u"min" ? 60 : unit == u"h" ? 3600 : 1);
        at = m.capturedEnd();
    }
    return at == span.size() && at > 0 ? total : -1;
}

} // namespace

class TestUnits : public QObject
{
    Q_OBJECT

private slots:
    void timerCatchesUp();
    void serviceRunsWithTheSession();
    void retriesAreBounded();
    void waitForTheSession_data();
    void waitForTheSession();
};

void TestUnits::timerCatchesUp()
{
    const QMap<QString, QString> timer = ReadUnit(QStringLiteral("dorvane-refresh.timer"));
    QCOMPARE(timer.value("Timer/OnCalendar"), QStringLiteral("*-*-* 00:00:05"));
    // A midnight missed while off or logged out runs at the next start of the user manager.
    QCOMPARE(timer.value("Timer/Persistent"), QStringLiteral("true"));
    QCOMPARE(timer.value("Timer/Unit"), QStringLiteral("dorvane-refresh.service"));
    QCOMPARE(timer.value("Install/WantedBy"), QStringLiteral("timers.target"));
}

void TestUnits::serviceRunsWithTheSession()
{
    const QMap<QString, QString> service = ReadUnit(QStringLiteral("dorvane-refresh.service.in"));
    QCOMPARE(service.value("Service/ExecStart"),
             QStringLiteral("@DORVANE_FULL_BINDIR@/dorvane /g"));
    QCOMPARE(service.value("Service/WorkingDirectory"), QStringLiteral("%h")); // its hdays.txt
    // Started by the session's target once the desktop has imported its environment.
    QCOMPARE(service.value("Install/WantedBy"), QStringLiteral("graphical-session.target"));
    QCOMPARE(service.value("Unit/After"), QStringLiteral("graphical-session.target"));
    // A oneshot service has no start timeout of its own.
    QCOMPARE(service.value("Service/Type"), QStringLiteral("oneshot"));
    QVERIFY(Seconds(service.value("Service/TimeoutStartSec")) > 0);
}

// Each failed start is tried again, until the start limit ends it: every attempt (the wait, the
// refresh, the pause before the next) has to fit the limit's interval, or the limit never
// counts enough starts and the retries go on for ever.
void TestUnits::retriesAreBounded()
{
    const QMap<QString, QString> service = ReadUnit(QStringLiteral("dorvane-refresh.service.in"));
    QCOMPARE(service.value("Service/Restart"), QStringLiteral("on-failure"));
    const int timeout = Seconds(service.value("Service/TimeoutStartSec"));
    const int pause = Seconds(service.value("Service/RestartSec"));
    const int interval = Seconds(service.value("Unit/StartLimitIntervalSec"));
    const int burst = service.value("Unit/StartLimitBurst").toInt();
    QVERIFY(timeout > 0 && pause > 0 && interval > 0);
    QVERIFY2(burst >= 2 && burst <= 5, "a few tries");
    QVERIFY2(burst * (timeout + pause) <= interval, "the start limit is never reached");
}

void TestUnits::waitForTheSession_data()
{
    QTest::addColumn<int>("importedAt"); // the ask at which the session's variables appear; 0 never
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("asks");
    QTest::newRow("session there") << 1 << "DISPLAY" << 0 << 1;
    QTest::newRow("X11 session comes later") << 5 << "DISPLAY" << 0 << 5;
    QTest::newRow("Wayland session comes later") << 3 << "WAYLAND_DISPLAY" << 0 << 3;
    QTest::newRow("a variable that is no display") << 2 << "XDISPLAY" << 1 << 61;
    QTest::newRow("no session") << 0 << "DISPLAY" << 1 << 61;
}

// The service's waiting step, as systemd hands it to the shell, against a user manager whose
// environment gains the session's variables at some ask; its pauses cost nothing here.
void TestUnits::waitForTheSession()
{
    QFETCH(int, importedAt);
    QFETCH(QString, variable);
    QFETCH(int, exitCode);
    QFETCH(int, asks);
    const QMap<QString, QString> service = ReadUnit(QStringLiteral("dorvane-refresh.service.in"));
    QString command = service.value("Service/ExecStartPre");
    const QString shell = QStringLiteral("/bin/sh -c '");
    QVERIFY2(command.startsWith(shell) && command.endsWith(u'\''), qPrintable(command));
    command =
        command.mid(shell.size()).chopped(1).replace(QStringLiteral("$$"), QStringLiteral("$"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("asks"));
    const auto standIn = [&](const QString& name, const QByteArray& body) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    standIn(QStringLiteral("systemctl"),
            "[ \"$*\" = '--user show-environment' ] || exit 2\necho >> '" + log.toUtf8() +
                "'\nn=$(wc -l < '" + log.toUtf8() + "')\necho HOME=/home/ann\n" +
                (importedAt > 0 ? "[ $n -ge " + QByteArray::number(importedAt) + " ] && echo " +
                                      variable.toUtf8() + "=:0\n"
                                : QByteArray()) +
                "echo LANG=C.UTF-8\n");
    standIn(QStringLiteral("sleep"), "exit 0\n");
    QProcess p;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    QFile asked(log);
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(asked.readAll().count('\n'), asks);
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(err.contains("no graphical session"), exitCode != 0);
}

QTEST_MAIN(TestUnits)
#include "test_units.moc"
