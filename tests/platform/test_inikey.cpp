// The settings key as an INI file: where it lives, that every text comes back as written, and
// that a failed save leaves the previous file whole.

#include "Desktop.h"
#include "FileSizeLimit.h"
#include "LinuxDesktop.h"
#include "RegularFile.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestIniKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileLocation_data();
    void fileLocation();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void valuesOfOtherKinds_data();
    void valuesOfOtherKinds();
    void writeKeepsOtherValues_data();
    void writeKeepsOtherValues();
    void writeKeepsOtherLinesAsTheyAre_data();
    void writeKeepsOtherLinesAsTheyAre();
    void unreadableFileGivesDefaults();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveIntoFolderThatIsAFile();
    void unsetHomeTakesAccountsHome();
    void failureNamesFileStepAndReason_data();
    void failureNamesFileStepAndReason();
    void updateChangesAllOrNothing();
    void writesKeepChangesMadeAfterTheReads_data();
    void writesKeepChangesMadeAfterTheReads();
    void sharedParseSeesOtherWriters();
    void opensOnlyRegularFilesWithoutWaiting_data();
    void opensOnlyRegularFilesWithoutWaiting();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FIni;
};

// As the program's start does: a write past the file-size limit fails instead of ending the
// process.
void TestIniKey::initTestCase()
{
    PrepareProcess();
}

void TestIniKey::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    qputenv("XDG_CONFIG_HOME", FDir->filePath(QStringLiteral("config")).toLocal8Bit());
    FIni = FDir->filePath(QStringLiteral("config/dorvane/dorvane.ini"));
}

void TestIniKey::cleanup()
{
    qunsetenv("XDG_CONFIG_HOME");
}

void TestIniKey::fileLocation_data()
{
    QTest::addColumn<bool>("withConfigHome");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder
    QTest::newRow("XDG_CONFIG_HOME") << true << "config/dorvane/dorvane.ini";
    QTest::newRow("default under home") << false << "home/.config/dorvane/dorvane.ini";
}

void TestIniKey::fileLocation()
{
    QFETCH(bool, withConfigHome);
    QFETCH(QString, expected);
    const QByteArray oldHome = qgetenv("HOME");
    if (!withConfigHome) {
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", FDir->filePath(QStringLiteral("home")).toLocal8Bit());
    }
    TLinuxDesktop desktop;
    QVERIFY(desktop.OpenKey()->WriteString("CalendarTop", "25"));
    qputenv("HOME", oldHome);

    const QString path = FDir->filePath(expected);
    QCOMPARE(TIniKey(path).ReadString("CalendarTop", ""), std::string("25"));
    const QByteArray text = ReadAll(path);
    QVERIFY2(text.startsWith("[General]\n") && text.contains("\nCalendarTop=25\n"),
             text.constData());
}

void TestIniKey::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("comma") << "1, 2";
    QTest::newRow("path with comma") << "/home/ann/a,b/sea.png";
    QTest::newRow("leading @") << "@picture.png";
    QTest::newRow("looks like a variant") << "@Variant(\\0\\0\\0\\x7f)";
    QTest::newRow("looks like a byte array") << "@ByteArray(x)";
    QTest::newRow("leading and trailing blanks") << "  Bold  ";
    QTest::newRow("style text") << " fsBold fsItalic";
    QTest::newRow("quotes") << "it's \"here\"";
    QTest::newRow("backslashes") << "C:\\Pictures\\sea.bmp";
    QTest::newRow("line break") << "first\nsecond\r\n";
    QTest::newRow("comment and section marks") << "; #x [General] a=b";
    QTest::newRow("shell text") << "$(touch /tmp/x) `id` | ;";
    QTest::newRow("non-ASCII") << "Français Ελληνικά";
    QTest::newRow("beyond the first 65536 characters") << "/home/ann/\U0001F600/\U00020000.png";
    QTest::newRow("empty") << "";
    QTest::newRow("default language") << "< Default >";
    // U+FEFF is a character like any other, wherever it stands; not a byte-order mark.
    QTest::newRow("leading U+FEFF") << QStringLiteral("\uFEFFsea.png");
    QTest::newRow("U+FEFF alone") << QStringLiteral("\uFEFF");
    QTest::newRow("U+FEFF after an escape") << QStringLiteral("a\\\uFEFFb\t\uFEFF");
    QTest::newRow("U+FEFF after a quote") << QStringLiteral("\"\uFEFF\"");
    QTest::newRow("U+FEFF in a quoted text") << QStringLiteral("a,\uFEFF");
}

// Each read and write opens the file afresh, as the program's operations do; and the file
// is Qt's INI format both ways: QSettings reads what we write and we read what it writes.
void TestIniKey::textsRoundTrip()
{
    QFETCH(QString, text);
    const std::string value = text.toLocal8Bit().toStdString();
    QVERIFY(TIniKey(FIni).WriteString("Wallpaper", value));
    QCOMPARE(TIniKey(FIni).ReadRaw("Wallpaper"), std::optional<std::string>(value));

    const QVariant seen = QSettings(FIni, QSettings::IniFormat).value(QStringLiteral("Wallpaper"));
    QCOMPARE(seen.typeId(), QMetaType::QString);
    QCOMPARE(seen.toString(), text);

    const QString byQt = FDir->filePath(QStringLiteral("qt.ini"));
    {
        QSettings settings(byQt, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Wallpaper"), text);
    }
    QCOMPARE(TIniKey(byQt).ReadRaw("Wallpaper"), std::optional<std::string>(value));
}

void TestIniKey::valuesOfOtherKinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected"); // "<missing>" when the value reads as missing
    QTest::newRow("plain") << QByteArray("V=abc") << "abc";
    QTest::newRow("present and empty") << QByteArray("V=") << "";
    QTest::newRow("quoted with comma") << QByteArray("V=\"a, b\"") << "a, b";
    QTest::newRow("unquoted list") << QByteArray("V=a, b") << "<missing>";
    QTest::newRow("byte array") << QByteArray("V=@ByteArray(abc)") << "<missing>";
    QTest::newRow("invalid") << QByteArray("V=@Invalid()") << "<missing>";
    QTest::newRow("point") << QByteArray("V=@Point(1 2)") << "<missing>";
    QTest::newRow("text as Qt writes one with a zero character")
        << QByteArray("V=@String(a b)") << "a b";
    QTest::newRow("other section only") << QByteArray("[Other]\nV=abc") << "<missing>";
    QTest::newRow("missing") << QByteArray("W=abc") << "<missing>";
}

void TestIniKey::valuesOfOtherKinds()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    WriteAll(FIni, "[General]\n" + line + "\n");
    const std::optional<std::string> raw = TIniKey(FIni).ReadRaw("V");
    QCOMPARE(raw ? QString::fromStdString(*raw) : QStringLiteral("<missing>"), expected);
}

void TestIniKey::writeKeepsOtherValues_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("others"); // key=value pairs QSettings still sees after
    QTest::newRow("no file") << QByteArray() << QStringList();
    QTest::newRow("value replaced in place")
        << QByteArray("[General]\nHoliday=3\nCalendarTop=5\nWallpaper=\"a, b\"\n")
        << QStringList{"Holiday=3", "Wallpaper=a, b"};
    QTest::newRow("added to General before another section")
        << QByteArray("[General]\nHoliday=3\n\n[Other]\nKeep=1\n")
        << QStringList{"Holiday=3", "Other/Keep=1"};
    QTest::newRow("General opened when only other sections")
        << QByteArray("[Other]\nKeep=1\n") << QStringList{"Other/Keep=1"};
    QTest::newRow("General after another section")
        << QByteArray("[Other]\nCalendarTop=7\n[General]\nHoliday=2\n")
        << QStringList{"Other/CalendarTop=7", "Holiday=2"};
    QTest::newRow("keys before any section")
        << QByteArray("Holiday=4\r\n[Other]\nKeep=1\n") << QStringList{"Holiday=4", "Other/Keep=1"};
    QTest::newRow("repeated key") << QByteArray("[General]\nCalendarTop=1\nCalendarTop=2\n")
                                  << QStringList();
    QTest::newRow("comment kept") << QByteArray("; mine\n[General]\nHoliday=6\n")
                                  << QStringList{"Holiday=6"};
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[Other]\nKeep=1\n") << QStringList{"Other/Keep=1"};
    // The second mark is part of the first line, which is no section then: a rewrite that
    // dropped the first would make it one.
    QTest::newRow("two byte-order marks kept")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Other]\nHoliday=5\n") << QStringList{"Holiday=5"};
}

// Each operation writes only its own values; the others, also in other sections, stay.
void TestIniKey::writeKeepsOtherValues()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, others);
    if (!before.isEmpty()) WriteAll(FIni, before);
    QVERIFY(TIniKey(FIni).WriteInteger("CalendarTop", 40));

    QCOMPARE(TIniKey(FIni).ReadInteger("CalendarTop", 10), 40);
    QSettings settings(FIni, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QStringList seen;
    for (const QString& key : settings.allKeys())
        seen << key + u'=' + settings.value(key).toString();
    QStringList expected = others;
    expected << QStringLiteral("CalendarTop=40");
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void TestIniKey::writeKeepsOtherLinesAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // with CalendarTop=40 written
    QTest::newRow("comments and lines without a name")
        << QByteArray("; mine\n# other\n[General]\nHoliday=6\nstray text\n[Other]\nKeep = 1 ; c\n")
        << QByteArray("; mine\n# other\n[General]\nHoliday=6\nstray text\nCalendarTop=40\n"
                      "[Other]\nKeep = 1 ; c\n");
    QTest::newRow("blank lines before the next section stay after the new value")
        << QByteArray("[General]\nHoliday=6\n; note\n\n \t\n[Other]\nK=1")
        << QByteArray("[General]\nHoliday=6\n; note\nCalendarTop=40\n\n \t\n[Other]\nK=1\n");
    QTest::newRow("replaced where it stands, repeats dropped, another case kept")
        << QByteArray("[General]\n  CalendarTop =1\n; between\ncalendartop=2\nCalendarTop=3\nA=b\n")
        << QByteArray("[General]\nCalendarTop=40\n; between\ncalendartop=2\nA=b\n");
    QTest::newRow("a name with escapes") << QByteArray("[General]\nCalendar%54op=1\nX%U0041=2\n")
                                         << QByteArray("[General]\nCalendarTop=40\nX%U0041=2\n");
    QTest::newRow("General in another case and escaped")
        << QByteArray("[general]\nA=1\n[Other]\nB=2\n[%47eneral]\nC=3\n\n")
        << QByteArray("[general]\nA=1\n[Other]\nB=2\n[%47eneral]\nC=3\nCalendarTop=40\n\n");
    QTest::newRow("only after General's header")
        << QByteArray("A=1\n[Other]\nB=2\n[General]\n\n[Third]\n")
        << QByteArray("A=1\n[Other]\nB=2\n[General]\nCalendarTop=40\n\n[Third]\n");
    QTest::newRow("General opened at the top") << QByteArray("\n[Other]\nCalendarTop=7\n")
                                               << QByteArray("[General]\nCalendarTop=40\n\n\n"
                                                             "[Other]\nCalendarTop=7\n");
    // Each line ends in LF after a write, as Qt writes the file.
    QTest::newRow("CR LF and CR endings")
        << QByteArray("; a\r\n[General]\r\nHoliday=6\r\n\r\n[Other]\rK=1\r")
        << QByteArray("; a\n[General]\nHoliday=6\nCalendarTop=40\n\n[Other]\nK=1\n");
}

// Lines the program does not own stay as they are, byte for byte, and a new value goes after
// the last line of [General] that is not blank.
void TestIniKey::writeKeepsOtherLinesAsTheyAre()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    WriteAll(FIni, before);
    QVERIFY(TIniKey(FIni).WriteInteger("CalendarTop", 40));
    QCOMPARE(ReadAll(FIni), after);
    // A batch of one write to a file read before gives the same.
    WriteAll(FIni, before);
    const auto last = std::make_shared<TIniKey::TLastParse>();
    QCOMPARE(TIniKey(FIni, last).ReadInteger("Holiday", 6), 6);
    TIniKey key(FIni, last);
    QVERIFY(key.BeginUpdate());
    QVERIFY(key.WriteInteger("CalendarTop", 40));
    QCOMPARE(key.ReadInteger("CalendarTop", 0), 40);
    QVERIFY(key.EndUpdate());
    QCOMPARE(ReadAll(FIni), after);
}

// Binary rubbish in the file: every value reads as its default.
void TestIniKey::unreadableFileGivesDefaults()
{
    QByteArray rubbish;
    for (int i = 0; i < 4096; ++i)
        rubbish.append(char((i * 7919) & 0xFF));
    WriteAll(FIni, rubbish);
    TIniKey key(FIni);
    QCOMPARE(key.ReadInteger("Holiday", 1), 1);
    QCOMPARE(key.ReadString("Calendar-Font", "Arial"), std::string("Arial"));
}

void TestIniKey::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<int>("slack"); // bytes the file may grow by before writes fail
    QTest::newRow("early") << 0;
    QTest::newRow("in the last bytes") << 60; // where a buffered writer loses the error
}

// A save that fails part-way (here at a file size limit, as on a full disk) leaves the old
// file whole and no temporary file behind.
void TestIniKey::failedSaveKeepsOldFile()
{
    QFETCH(int, slack);
    QVERIFY(TIniKey(FIni).WriteString("Calendar-Font", "Arial"));
    const QByteArray before = ReadAll(FIni);
    {
        TFileSizeLimit limit(before.size() + slack);
        QVERIFY(!TIniKey(FIni).WriteString("Wallpaper", std::string(100, 'x')));
    }
    QCOMPARE(ReadAll(FIni), before);
    QCOMPARE(QDir(QFileInfo(FIni).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("dorvane.ini")});
}

void TestIniKey::saveIntoFolderThatIsAFile()
{
    WriteAll(FDir->filePath(QStringLiteral("config/dorvane")), "not a folder");
    TIniKey key(FIni);
    QVERIFY(!key.WriteString("Holiday", "2"));
    QCOMPARE(ReadAll(FDir->filePath(QStringLiteral("config/dorvane"))), QByteArray("not a folder"));
}

// Without HOME the settings and pictures go below the account's home folder, as the desktop's
// own libraries take it, not below "/".
void TestIniKey::unsetHomeTakesAccountsHome()
{
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    PrepareProcess();
    const passwd* account = getpwuid(getuid());
    QVERIFY(account);
    const QString expected = QFile::decodeName(account->pw_dir);
    const QString settings = TIniKey::DefaultFileName();
    qputenv("HOME", home);
    QCOMPARE(settings, expected + QStringLiteral("/.config/dorvane/dorvane.ini"));
}

void TestIniKey::failureNamesFileStepAndReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected"); // <file>: the settings file, <folder>: its folder
    QTest::newRow("read-only settings folder")
        << "lock folder"
        << "Cannot create file \"<file>\". Permission denied";
    QTest::newRow("folder still to make in a read-only one")
        << "lock parent"
        << "Cannot create folder \"<folder>\". Permission denied";
    QTest::newRow("unreadable settings file") << "unreadable file"
                                              << "Cannot open file \"<file>\". Permission denied";
    QTest::newRow("full disk") << "size limit"
                               << "Cannot create file \"<file>\". File too large";
    // The settings are the user's own file: a link put at its name is not written through.
    QTest::newRow("a link at the file's name")
        << "link"
        << "Cannot create file \"<file>\". The name is a symbolic link, which Dorvane does not "
           "write through";
    QTest::newRow("written") << "none"
                             << "";
}

// A refused save says which file, what was tried and the system's reason, as the unprivileged
// user meets it; the value's name alone would say none of that.
void TestIniKey::failureNamesFileStepAndReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    const QString folder = QFileInfo(FIni).path();
    QVERIFY(tests::OpenToTester(FDir->path()));
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QVERIFY(tests::OpenToTester(QFileInfo(folder).path()));
    if (setup != QLatin1String("lock parent")) {
        WriteAll(FIni, "[General]\nHoliday=1\n");
        QVERIFY(tests::OpenToTester(folder));
        // A folder to be locked stays root's: the tester could still write one of its own.
        if (setup != QLatin1String("lock folder")) QVERIFY(tests::GiveToTester(folder));
        QVERIFY(tests::GiveToTester(FIni));
    }
    const QString linked = FDir->filePath(QStringLiteral("notes.txt"));
    if (setup == QLatin1String("link")) {
        WriteAll(linked, "the user's notes");
        QVERIFY(tests::GiveToTester(linked)); // the tester could write it: only the link stops it
        QVERIFY(QFile::remove(FIni) && QFile::link(linked, FIni));
    }
    std::optional<tests::TLockedFolder> lock;
    if (setup == QLatin1String("lock folder")) QVERIFY(lock.emplace(folder).Ok());
    if (setup == QLatin1String("lock parent")) QVERIFY(lock.emplace(QFileInfo(folder).path()).Ok());
    if (setup == QLatin1String("unreadable file"))
        QVERIFY(QFile::setPermissions(FIni, QFileDevice::WriteOwner));
    std::optional<TFileSizeLimit> limit;
    if (setup == QLatin1String("size limit")) limit.emplace(10);

    bool written = false;
    std::string failure;
    {
        const tests::TUnprivileged tester;
        QVERIFY(tester.Ok());
        TIniKey key(FIni);
        written = key.WriteString("Wallpaper", std::string(100, 'x'));
        failure = key.FailureText();
    }
    QCOMPARE(written, expected.isEmpty());
    QCOMPARE(QString::fromStdString(failure),
             QString(expected)
                 .replace(QStringLiteral("<file>"), QDir::toNativeSeparators(FIni))
                 .replace(QStringLiteral("<folder>"), QDir::toNativeSeparators(folder)));
    if (setup == QLatin1String("link")) {
        QCOMPARE(ReadAll(linked), QByteArray("the user's notes"));
        QCOMPARE(QFileInfo(FIni).symLinkTarget(), linked);
    }
}

// The writes of one update (a whole save) reach the file together; an update that fails part-way
// or is never ended leaves every old value.
void TestIniKey::updateChangesAllOrNothing()
{
    QVERIFY(TIniKey(FIni).WriteString("FirstWeekDay", "1"));
    QVERIFY(TIniKey(FIni).WriteString("Holiday", "1"));
    const QByteArray before = ReadAll(FIni);
    {
        TIniKey key(FIni);
        QVERIFY(key.BeginUpdate());
        QVERIFY(key.WriteString("FirstWeekDay", "3"));
        QVERIFY(key.WriteString("Holiday", "4"));
        QCOMPARE(key.ReadString("Holiday", ""), std::string("4")); // its own writes
        QCOMPARE(ReadAll(FIni), before);                           // the file not yet
    }                                                              // never ended
    QCOMPARE(ReadAll(FIni), before);
    {
        TIniKey key(FIni);
        QVERIFY(key.BeginUpdate());
        QVERIFY(key.WriteString("FirstWeekDay", "3"));
        QVERIFY(key.WriteString("Wallpaper", std::string(100, 'x')));
        TFileSizeLimit limit(before.size() + 10);
        QVERIFY(!key.EndUpdate());
    }
    QCOMPARE(ReadAll(FIni), before);
    {
        TIniKey key(FIni);
        QVERIFY(key.BeginUpdate());
        QVERIFY(key.WriteString("FirstWeekDay", "3"));
        QVERIFY(key.WriteString("Holiday", "4"));
        QVERIFY(key.EndUpdate());
    }
    QCOMPARE(TIniKey(FIni).ReadString("FirstWeekDay", ""), std::string("3"));
    QCOMPARE(TIniKey(FIni).ReadString("Holiday", ""), std::string("4"));
}

void TestIniKey::writesKeepChangesMadeAfterTheReads_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("one write") << false;
    QTest::newRow("one update") << true;
}

// A refresh reads the settings, composes for a while and then writes its values through the
// same key: a value someone else changed in between is the newer one and stays, and so does a
// value only the other side added.
void TestIniKey::writesKeepChangesMadeAfterTheReads()
{
    QFETCH(bool, batch);
    WriteAll(FIni, "[General]\nHoliday=1\nCalendarTop=5\n");
    TIniKey key(FIni);
    QCOMPARE(key.ReadInteger("Holiday", 0), 1);
    QCOMPARE(key.ReadInteger("CalendarTop", 0), 5);
    {
        QSettings other(FIni, QSettings::IniFormat);
        other.setValue("Holiday", 3);
        other.setValue("Calendar-Style", 1);
    }
    if (batch) QVERIFY(key.BeginUpdate());
    QVERIFY(key.WriteInteger("CalendarTop", 40));
    if (batch) QVERIFY(key.EndUpdate());

    QSettings settings(FIni, QSettings::IniFormat);
    QCOMPARE(settings.value("Holiday").toInt(), 3);
    QCOMPARE(settings.value("Calendar-Style").toInt(), 1);
    QCOMPARE(settings.value("CalendarTop").toInt(), 40);
}

// The keys of one refresh share the last parse of the file, yet each reads the file afresh: a
// change another writer made in between (of the same size too) is seen by reads and writes.
void TestIniKey::sharedParseSeesOtherWriters()
{
    WriteAll(FIni, "[General]\nHoliday=1\n");
    const auto last = std::make_shared<TIniKey::TLastParse>();
    QCOMPARE(TIniKey(FIni, last).ReadInteger("Holiday", 0), 1);
    WriteAll(FIni, "[General]\nHoliday=2\n");
    QCOMPARE(TIniKey(FIni, last).ReadInteger("Holiday", 0), 2);
    {
        TIniKey key(FIni, last);
        QVERIFY(key.BeginUpdate());
        QVERIFY(key.WriteInteger("CalendarTop", 40));
        QVERIFY(key.EndUpdate());
    }
    QCOMPARE(TIniKey(FIni, last).ReadInteger("CalendarTop", 0), 40);
    WriteAll(FIni, "[General]\nHoliday=3\n");
    QVERIFY(TIniKey(FIni, last).WriteInteger("FirstWeekDay", 2));

    QSettings settings(FIni, QSettings::IniFormat);
    QCOMPARE(settings.value("Holiday").toInt(), 3);
    QVERIFY(!settings.contains("CalendarTop")); // gone with the other writer's file
    QCOMPARE(settings.value("FirstWeekDay").toInt(), 2);
}

void TestIniKey::opensOnlyRegularFilesWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("regular");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("link to a regular file") << "link to file" << true;
    // Opened plainly, a FIFO without a writer waits forever: the test would never end.
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("folder") << "folder" << false;
}

// The opener the program installs opens every file without waiting and keeps only regular
// ones, judging the file it opened rather than the name looked at before.
void TestIniKey::opensOnlyRegularFilesWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(bool, regular);
    const QString file = FDir->filePath(QStringLiteral("file"));
    WriteAll(file, "content");
    const QString fifo = FDir->filePath(QStringLiteral("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = FDir->filePath(QStringLiteral("link"));
    const QMap<QString, QString> paths{
        {"file", file},
        {"link to file", link},
        {"fifo", fifo},
        {"link to fifo", link},
        {"device", QStringLiteral("/dev/zero")},
        {"folder", FDir->path()},
    };
    if (kind.startsWith(QStringLiteral("link")))
        QVERIFY(QFile::link(kind.endsWith(QStringLiteral("fifo")) ? fifo : file, link));

    QFile opened(paths[kind]);
    const QString reason = OpenRegularWithoutWaiting(opened);
    QCOMPARE(opened.isOpen(), regular);
    if (regular) {
        QCOMPARE(reason, QString());
        QCOMPARE(opened.readAll(), QByteArray("content"));
    } else {
        QCOMPARE(reason, QStringLiteral("Not a regular file"));
    }
    QFile missing(FDir->filePath(QStringLiteral("missing")));
    QCOMPARE(OpenRegularWithoutWaiting(missing), QStringLiteral("No such file or directory"));
}

QTEST_GUILESS_MAIN(TestIniKey)
#include "test_inikey.moc"
