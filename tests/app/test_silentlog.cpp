// The silent refresh's log file: one line per notice with its time, the folder made when
// missing, and a size that stays bounded with the newest lines kept.

#include "SilentLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

QByteArrayList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArrayList lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 5, 9));

} // namespace

class TestSilentLog : public QObject
{
    Q_OBJECT

private slots:
    void besideThePicture();
    void linesWithTheirTime();
    void boundedKeepingTheNewest();
};

void TestSilentLog::besideThePicture()
{
    QCOMPARE(SilentLogPath(QStringLiteral("/home/u/.local/share/dorvane/dorvane.bmp")),
             QDir::toNativeSeparators(QStringLiteral("/home/u/.local/share/dorvane/dorvane.log")));
}

// The first failure may come before any picture was written: the folder is made then.
void TestSilentLog::linesWithTheirTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("new/dorvane.log"));
    AppendSilentLog(log,
                    QStringLiteral("Bitmap image is not valid: /p/a.webp (WebP is not "
                                   "supported by this build)"),
                    kMorning);
    AppendSilentLog(log, QStringLiteral("two\nlines"), kMorning.addDays(1));
    QCOMPARE(Lines(log), (QByteArrayList{"2026-03-02T07:05:09 Bitmap image is not valid: /p/a.webp "
                                         "(WebP is not supported by this build)",
                                         "2026-03-03T07:05:09 two lines"}));
}

// A refresh failing at every log-on for years keeps a small file of its latest lines.
void TestSilentLog::boundedKeepingTheNewest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("dorvane.log"));
    constexpr qint64 limit = 400;
    for (int i = 0; i < 100; ++i) {
        AppendSilentLog(log, QStringLiteral("failure %1").arg(i, 3, 10, QLatin1Char('0')), kMorning,
                        limit);
        QVERIFY2(QFileInfo(log).size() <= limit, qPrintable(QString::number(i)));
    }
    const QByteArrayList lines = Lines(log);
    QVERIFY(lines.size() > 5);
    // Whole lines only, the newest last and in their order.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], QByteArray("2026-03-02T07:05:09 failure ") +
                               QByteArray::number(100 - lines.size() + i).rightJustified(3, '0'));
}

QTEST_MAIN(TestSilentLog)
#include "test_silentlog.moc"
