/*
 * Checks how TStringList finds name=value lines, how SplitTextLines cuts raw bytes into lines, and
 * how LoadFromFile fills a list or fails. The lookup and splitting tests are data-driven: Qt Test
 * runs the _data slot first, then the slot of the same name once per row, where QFETCH reads the
 * columns by name. The two file tests work in a temporary folder of their own and need no fixture.
 */
#include "calendar/Errors.h"
#include "calendar/StringList.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStringList : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void splitLines_data();
    void splitLines();
    void loadFromFileReplacesLines();
    void loadFromFileErrors();
};

void TestStringList::lookup_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");

    // The index counts lines of the whole list: x=0 is passed over, so the hit is at 1, and a=2
    // behind it is not reached.
    QTest::newRow("first match wins") << QStringList{"x=0", "a=1", "a=2"} << "a" << 1 << "1";
    QTest::newRow("case ignored") << QStringList{"Key=v"} << "kEY" << 0 << "v";
    // The two names differ in the case of a letter outside ASCII, so a comparison folding only A
    // to Z would give -1 here.
    QTest::newRow("case ignored beyond ASCII") << QStringList{QString::fromUtf8("\xC3\x84rger=x")}
                                               << QString::fromUtf8("\xC3\xA4RGER") << 0 << "x";
    QTest::newRow("first match ignores case")
        << QStringList{"NAME=upper", "name=lower"} << "name" << 0 << "upper";
    QTest::newRow("blank before the name") << QStringList{" 01-01=x"} << "01-01" << -1 << "";
    QTest::newRow("blank before the =") << QStringList{"01-01 =x"} << "01-01" << -1 << "";
    QTest::newRow("blanks are part of the name") << QStringList{" a =x"} << " a " << 0 << "x";
    QTest::newRow("line without =") << QStringList{"05-09"} << "05-09" << -1 << "";
    QTest::newRow("line without = before a match") << QStringList{"a", "a=2"} << "a" << 1 << "2";
    QTest::newRow("value keeps later =") << QStringList{"a=b=c"} << "a" << 0 << "b=c";
    QTest::newRow("value keeps blanks") << QStringList{"a= x "} << "a" << 0 << " x ";
    // The value is empty for a missing name too; the index tells the two apart, 0 here and -1
    // there.
    QTest::newRow("empty value") << QStringList{"a="} << "a" << 0 << "";
    QTest::newRow("name is no prefix") << QStringList{"ab=1"} << "a" << -1 << "";
    QTest::newRow("missing name") << QStringList{"a=1"} << "b" << -1 << "";
    QTest::newRow("empty list") << QStringList{} << "a" << -1 << "";
}

void TestStringList::lookup()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, value);

    TStringList list;
    list.Assign(lines);
    QCOMPARE(list.IndexOfName(name), index);
    QCOMPARE(list.Values(name), value);
}

void TestStringList::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("last line without ending") << QByteArray("a\nb") << QStringList{"a", "b"};
    // After "a", the lone LF ends one blank line and the CR LF ends a second one.
    QTest::newRow("blank lines kept")
        << QByteArray("a\n\n\r\nb\n") << QStringList{"a", "", "", "b"};
    QTest::newRow("LF CR is two endings") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // The length 6 is given because the constructor would otherwise stop at the zero byte, and "c"
    // would not be in the input at all.
    QTest::newRow("zero byte ends the text") << QByteArray("a\nb\0c\n", 6) << QStringList{"a", "b"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestStringList::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitTextLines(bytes), lines);
}

void TestStringList::loadFromFileReplacesLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("01-01=New year\r\n12-25=Christmas\r\n");
    // Closing flushes the buffered bytes, so that LoadFromFile, which opens the path itself, finds
    // them.
    file.close();

    TStringList list;
    list.Assign({QStringLiteral("old=1")});
    list.LoadFromFile(path);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(list.Lines(), (QStringList{"01-01=New year", "12-25=Christmas"}));
}

void TestStringList::loadFromFileErrors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TStringList list;
    list.Assign({QStringLiteral("kept=1")});

    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    try {
        list.LoadFromFile(missing);
        QFAIL("a missing file loaded");
    } catch (const EFOpenError& e) {
        // The user sees the full path in the message.
        QVERIFY2(e.Text().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)),
                 qPrintable(e.Text()));
    }
    // A failed load leaves the earlier lines in place.
    QCOMPARE(list.Lines(), QStringList{"kept=1"});
}

QTEST_GUILESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
