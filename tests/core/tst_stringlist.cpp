/*
 * Checks a list of "name=value" lines: finding a line by its name, splitting bytes into lines, and
 * loading a file or refusing it. Qt Test runs the private slots; one with a "_data" twin runs once
 * per row of that twin, fetching the columns by the same names and types. Lists are filled either
 * from ready strings with Assign or from raw bytes with SetText and LoadFromFile, and name lookup
 * is checked after both. Each test builds its own list, and the file tests their own temporary
 * folder, so no test depends on another's order or leftovers.
 */
#include "Errors.h"
#include "LocaleText.h"
#include "RegularFile.h"
#include "SpecialFiles.h"
#include "StringList.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStringList : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void lookupFollowsChanges();
    void lookupInLoadedText_data();
    void lookupInLoadedText();
    void changesOfLoadedText();
    void splitLines_data();
    void splitLines();
    void loadFromFileReplacesLines();
    void loadFromFileErrors_data();
    void loadFromFileErrors();
    void loadFromFileUpToLimit();
};

void TestStringList::lookup_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");

    // The index counts every line of the list: "x=0" is 0, "a=1" is 1. "a=2" stays in the list but
    // a lookup by name never reaches it.
    QTest::newRow("first match wins") << QStringList{"x=0", "a=1", "a=2"} << "a" << 1 << "1";
    QTest::newRow("case ignored") << QStringList{"Key=v"} << "kEY" << 0 << "v";
    // The escapes are Ä and ä in UTF-8, so folding A to Z alone would not find this line.
    QTest::newRow("case ignored beyond ASCII") << QStringList{QString::fromUtf8("\xC3\x84rger=x")}
                                               << QString::fromUtf8("\xC3\xA4RGER") << 0 << "x";
    QTest::newRow("first match ignores case")
        << QStringList{"NAME=upper", "name=lower"} << "name" << 0 << "upper";
    // Nothing is trimmed on either side: a name is exactly what stands before the "=", blanks
    // included.
    QTest::newRow("blank before the name") << QStringList{" 01-01=x"} << "01-01" << -1 << "";
    QTest::newRow("blank before the =") << QStringList{"01-01 =x"} << "01-01" << -1 << "";
    QTest::newRow("blanks are part of the name") << QStringList{" a =x"} << " a " << 0 << "x";
    QTest::newRow("line without =") << QStringList{"05-09"} << "05-09" << -1 << "";
    // A line without "=" has no name but keeps its place, so "a=2" is found at 1, not 0.
    QTest::newRow("line without = before a match") << QStringList{"a", "a=2"} << "a" << 1 << "2";
    QTest::newRow("value keeps later =") << QStringList{"a=b=c"} << "a" << 0 << "b=c";
    QTest::newRow("value keeps blanks") << QStringList{"a= x "} << "a" << 0 << " x ";
    // The value alone cannot tell an empty value from a missing name, as both give ""; only the
    // index differs, 0 here and -1 for the missing one.
    QTest::newRow("empty value") << QStringList{"a="} << "a" << 0 << "";
    QTest::newRow("name is no prefix") << QStringList{"ab=1"} << "a" << -1 << "";
    QTest::newRow("missing name") << QStringList{"a=1"} << "b" << -1 << "";
    QTest::newRow("empty list") << QStringList{} << "a" << -1 << "";
    // "a" has no "=" and so no name at all, which is not the same as an empty name; the first line
    // with an empty name is "=x" at 1.
    QTest::newRow("empty name") << QStringList{"a", "=x", "=y"} << "" << 1 << "x";
    // The result has to be a line number, not a count of distinct names: "1-2" is the second name
    // but stands at 1000.
    QTest::newRow("one name many times, then another")
        << (QStringList(1000, QStringLiteral("1-1=a")) << QStringLiteral("1-2=b")) << "1-2" << 1000
        << "b";
}

// The names are indexed at the first lookup: every change of the list after it is seen by the
// next lookup, in the list's order.
void TestStringList::lookupFollowsChanges()
{
    TStringList list;
    list.Assign({QStringLiteral("a=1")});
    QCOMPARE(list.IndexOfName(QStringLiteral("a")), 0);
    // The miss is asked for before "b" is added, so a remembered "not found" would show up in the
    // lookup after Add.
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), -1);
    list.Add(QStringLiteral("b=2"));
    list.Add(QStringLiteral("A=3"));
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 1);
    QCOMPARE(list.Values(QStringLiteral("a")), QStringLiteral("1"));
    list.Assign({QStringLiteral("x=1"), QStringLiteral("a=9")});
    QCOMPARE(list.IndexOfName(QStringLiteral("a")), 1);
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), -1);
    list.Clear();
    QCOMPARE(list.IndexOfName(QStringLiteral("x")), -1);

    // A sorted list puts new lines anywhere and moves the others.
    list.Assign({QStringLiteral("c=3"), QStringLiteral("b=2")});
    // Looked up before sorting on purpose, so that positions of the old order are already known:
    // "b" is at 1 here and must be at 0 once SetSorted has reordered the lines.
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 1);
    list.SetSorted(true);
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 0);
    // "a=1" goes in front, which pushes "b=2" from 0 to 1 although that line itself did not
    // change.
    list.Add(QStringLiteral("a=1"));
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 1);
    QCOMPARE(list.IndexOfName(QStringLiteral("a")), 0);
}

void TestStringList::lookup()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, value);

    TStringList list;
    list.Assign(lines);
    // Both ways of asking have to agree on the line. A null string passes where "" is expected,
    // since QString compares the two as equal.
    QCOMPARE(list.IndexOfName(name), index);
    QCOMPARE(list.Values(name), value);
}

void TestStringList::lookupInLoadedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");

    // CR LF counts as one ending, so three empty lines come first and "a=1" is at 3.
    QTest::newRow("after empty lines") << QByteArray("\n\n\r\na=1\n") << "a" << 3 << "1";
    QTest::newRow("empty line is no empty name") << QByteArray("\n\n=x") << "" << 2 << "x";
    QTest::newRow("last line without ending") << QByteArray("a=1\nb=2") << "b" << 1 << "2";
    QTest::newRow("last line an empty value") << QByteArray("a=1\nb=") << "b" << 1 << "";
    QTest::newRow("CR LF not in the value") << QByteArray("a=1\r\nb=2\r\n") << "a" << 0 << "1";
    QTest::newRow("CR alone ends a line") << QByteArray("a=1\rb=2\r") << "b" << 1 << "2";
    QTest::newRow("= at the start") << QByteArray("=\n=y\na=1") << "" << 0 << "";
    // The first "=" splits the line, so "=a=1" has an empty name and the value "a=1"; the name "a"
    // is first found at 1.
    QTest::newRow("= at the start, not the name a") << QByteArray("=a=1\na=2") << "a" << 1 << "2";
    QTest::newRow("name folded, first wins") << QByteArray("X=0\n\xC3\x84rger=1\n\xC3\xA4RGER=2")
                                             << QString::fromUtf8("\xC3\xA4rger") << 1 << "1";
    // These letters, U+10400 and U+10428, each take two UTF-16 units in a QString, so folding one
    // unit at a time would not match them.
    QTest::newRow("name beyond the first 65536 folded")
        << QByteArray("\xF0\x90\x90\x80=up\n") << QString::fromUtf8("\xF0\x90\x90\xA8") << 0
        << "up";
    // The length is given because a QByteArray made from a bare literal would stop at the zero
    // byte and leave out "b=2" altogether.
    QTest::newRow("zero byte ends the names") << QByteArray("a=1\0\nb=2", 8) << "b" << -1 << "";
}

// The lines of a loaded text are places in that text: each lookup sees exactly its line, also
// at the text's ends and beside each kind of line ending.
void TestStringList::lookupInLoadedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, value);

    // The system's collation decides which names are alike; not every one folds the letters
    // beyond the first 65536 (Windows under Wine does not).
    if (QByteArray(QTest::currentDataTag()).contains("beyond the first 65536") &&
        CompareText(QString::fromUtf8("\xF0\x90\x90\x80"), name) != 0)
        QSKIP("this system's collation tells these letters' cases apart");
    TStringList list;
    // The encoding is named so that the rows with bytes beyond ASCII do not depend on the locale.
    list.SetText(bytes, QStringConverter::Utf8);
    QCOMPARE(list.IndexOfName(name), index);
    QCOMPARE(list.Values(name), value);
    // The line taken by its index must yield the same value as the lookup by name. A miss gives
    // -1, which is no line to read.
    if (index >= 0) QCOMPARE(TStringList::ValueOf(list[index]), value);
}

// Lines added to a loaded text, at its end or in order, keep the loaded ones as they were.
void TestStringList::changesOfLoadedText()
{
    TStringList list;
    list.SetText("b=1\r\nd=2\r\n");
    QCOMPARE(list.IndexOfName(QStringLiteral("d")), 1);
    // An unsorted list appends and returns the new index, even when the name differs from an
    // earlier one only in case.
    QCOMPARE(list.Add(QStringLiteral("D=3")), 2);
    QCOMPARE(list.Add(list.Line(0)), 3); // a line of the list itself
    QCOMPARE(list.Lines(), (QStringList{"b=1", "d=2", "D=3", "b=1"}));
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 0);

    list.SetText("d=2\nb=1\n");
    list.SetSorted(true);
    // Sorting has turned "d=2", "b=1" into "b=1", "d=2", so "c=5" belongs between them, at 1.
    QCOMPARE(list.Add(QStringLiteral("c=5")), 1);
    QCOMPARE(list.Add(QStringLiteral("B=1")), 0); // equal to a line there: ignored
    QCOMPARE(list.Lines(), (QStringList{"b=1", "c=5", "d=2"}));
    // Find compares the whole line, ignoring case, where IndexOfName looks only at the part before
    // the "=".
    QCOMPARE(list.Find(QStringLiteral("C=5")), 1);
    QCOMPARE(list.Values(QStringLiteral("d")), QStringLiteral("2"));
}

void TestStringList::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The encoding travels as an int and is cast back in splitLines.
    QTest::addColumn<int>("encoding");
    const int local = QStringConverter::System;
    const int utf8 = QStringConverter::Utf8;

    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"} << local;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << local;
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"} << local;
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"}
                           << local;
    QTest::newRow("last line without ending")
        << QByteArray("a\nb") << QStringList{"a", "b"} << local;
    // An ending closes a line and does not open another: the last "\n" adds no empty line after
    // "b".
    QTest::newRow("blank lines kept")
        << QByteArray("a\n\n\r\nb\n") << QStringList{"a", "", "", "b"} << local;
    QTest::newRow("LF CR is two endings")
        << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << local;
    QTest::newRow("lines repeated in turn")
        << QByteArray("a=1\nb\na=1\nb\n\n\na=1")
        << QStringList{"a=1", "b", "a=1", "b", "", "", "a=1"} << local;
    QTest::newRow("zero byte ends the text")
        << QByteArray("a\nb\0c\n", 6) << QStringList{"a", "b"} << local;
    QTest::newRow("empty") << QByteArray() << QStringList{} << local;
    // These rows need a locale in which 0xC3 starts a longer character; in another encoding it
    // could be a letter of its own.
    if (tests::LocaleIsUtf8()) {
        // Found by fuzzing: a character cut off at the file's end was dropped silently.
        QTest::newRow("character cut off at the end")
            << QByteArray("a=emp\xC3") << QStringList{QStringLiteral("a=emp\uFFFD")} << local;
        // The broken character must not swallow the line ending after it: "b" stays a line of its
        // own.
        QTest::newRow("character cut off at a line's end")
            << QByteArray("a=\xC3\nb") << QStringList{QStringLiteral("a=\uFFFD"), "b"} << local;
        // The literal is in two parts because "a" is a hex digit and would otherwise be read as
        // part of the escape "\xBF".
        QTest::newRow("U+FEFF first stays") << QByteArray("\xEF\xBB\xBF"
                                                          "a")
                                            << QStringList{QStringLiteral("\uFEFFa")} << local;
    }
    QTest::newRow("UTF-8: byte-order mark dropped")
        << QByteArray("\xEF\xBB\xBF"
                      "\xC3\x9C\nb")
        << QStringList{QStringLiteral("\u00DC"), "b"} << utf8;
    QTest::newRow("UTF-8: character cut off at a line's end")
        << QByteArray("a=\xC3\nb") << QStringList{QStringLiteral("a=\uFFFD"), "b"} << utf8;
}

void TestStringList::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(int, encoding);
    QCOMPARE(SplitTextLines(bytes, QStringConverter::Encoding(encoding)), lines);
}

void TestStringList::loadFromFileReplacesLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("01-01=New year\r\n12-25=Christmas\r\n");
    // Closing writes out what QFile still buffers; the list then reads the file by its path.
    file.close();

    TStringList list;
    list.Assign({QStringLiteral("old=1")});
    list.LoadFromFile(path);
    QCOMPARE(list.Lines(), (QStringList{"01-01=New year", "12-25=Christmas"}));
}

void TestStringList::loadFromFileErrors_data()
{
    // Made inside the test's folder: a file name, and how to make it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << ""; // the system's own reason
    QTest::newRow("folder") << "folder"
                            << "Not a regular file";
    if (tests::HasSpecialFiles) {
        // Opening a FIFO for reading would wait for a writer forever.
        QTest::newRow("FIFO") << "fifo"
                              << "Not a regular file";
        // A device that never ends would fill the memory.
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "Not a regular file";
    }
    // The number is TextFileLimit written out, so a change of the limit needs this text changed
    // too.
    QTest::newRow("one byte over the limit") << "large"
                                             << "The file is larger than 16777216 bytes";
}

void TestStringList::loadFromFileErrors()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // "missing" matches no branch, so nothing is made at the path.
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("list.txt")));
    } else if (kind == "fifo") {
        QVERIFY(tests::MakeFifo(path));
    } else if (kind == "zero") {
        QVERIFY(QFile::link(tests::EndlessDevice(), path));
    } else if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(TextFileLimit + 1)); // sparse: no time or disk spent
    }

    // Opening the same path here gives the system's wording for the failure, which varies by
    // platform and language and so cannot stand in the row.
    if (reason.isEmpty()) {
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        reason = probe.errorString();
    }

    TStringList list;
    // A line is put in first to show that a failed load leaves the list as it was.
    list.Assign({QStringLiteral("kept=1")});
    try {
        list.LoadFromFile(path);
        QFAIL("the file loaded");
    } catch (const EFOpenError& e) {
        // The user sees the full path and the reason.
        QCOMPARE(e.Text(), QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(path), reason));
    }
    QCOMPARE(list.Lines(), QStringList{"kept=1"});
}

void TestStringList::loadFromFileUpToLimit()
{
    // A file of exactly the limit is read, through a link as well.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12-25=Christmas\n");
    // Grows the file from 16 bytes to exactly the limit, the largest size accepted; one byte more
    // is the "large" case of loadFromFileErrors.
    QVERIFY(file.resize(TextFileLimit)); // the rest zeros, which end the content
    file.close();
    // Where there are no symbolic links, the file is read by its own path instead.
    QString link = path;
    if (tests::HasSymbolicLinks) {
        link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(path, link));
    }

    TStringList list;
    list.LoadFromFile(link);
    QCOMPARE(list.Lines(), QStringList{"12-25=Christmas"});
}

// Runs without a GUI application object, so the tests need no display. The moc file is included
// below because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
