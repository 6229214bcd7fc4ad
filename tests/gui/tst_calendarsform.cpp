// The calendar sources' editor: files and https/webcal addresses join the list once, other
// addresses are refused with a word why, and every button has a letter of its own.

#include "ErrorBox.h"
#include "uCalendars.h"

#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QtTest>

class TestCalendarsForm : public QObject
{
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void filesAndRemove();
    void everyButtonHasItsLetter();
};

namespace
{
// The second entry is the one the "listed already" row types again.
const QStringList Start{"/home/u/a.ics", "https://example.org/h.ics"};
}

void TestCalendarsForm::addresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("refused");
    // The row gives the list expected afterwards and whether an error is shown. An address already
    // listed and an empty one both leave the list as it was without a word, while an address of
    // another kind leaves it unchanged and shows an error.
    QTest::newRow("webcal") << "webcal://example.org/w.ics"
                            << Start + QStringList{"webcal://example.org/w.ics"} << false;
    QTest::newRow("https, spaces around")
        << "  https://example.org/x.ics " << Start + QStringList{"https://example.org/x.ics"}
        << false;
    QTest::newRow("listed already") << "https://example.org/h.ics" << Start << false;
    QTest::newRow("nothing typed") << "" << Start << false;
    QTest::newRow("plain http") << "http://example.org/h.ics" << Start << true;
    QTest::newRow("a file address") << "file:///etc/hostname" << Start << true;
    QTest::newRow("a path is no address") << "/home/u/b.ics" << Start << true;
}

void TestCalendarsForm::addresses()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(bool, refused);
    TCalendarsForm form(Start, {});
    // The answer comes from the row, so no input dialog opens to wait for a user.
    form.AskAddress = [&](QWidget*) { return typed; };
    QString shown;
    const TErrorBoxHook previous = SetErrorBoxHook([&](const QString& text) { shown = text; });
    form.AddAddress();
    // The hook refers to the local variable shown, so it is taken out before the comparisons,
    // which leave the function at once when they fail.
    SetErrorBoxHook(previous);
    QCOMPARE(form.Sources(), listed);
    QCOMPARE(!shown.isEmpty(), refused);
}

void TestCalendarsForm::filesAndRemove()
{
    TCalendarsForm form(Start, {});
    form.AskFile = [](QWidget*) { return QStringLiteral("/home/u/b.ics"); };
    form.AddFile();
    // The same path is chosen twice; the second time must not add a second entry, so three sources
    // are listed and not four.
    form.AddFile();
    QCOMPARE(form.Sources(), Start + QStringList{"/home/u/b.ics"});
    // Remove() takes out the selected row, so a row is selected first. Row 0 is a.ics, and the two
    // others keep their order.
    form.List->setCurrentRow(0);
    form.Remove();
    QCOMPARE(form.Sources(), (QStringList{"https://example.org/h.ics", "/home/u/b.ics"}));
    // An empty path stands for a cancelled dialog and must leave the two remaining sources alone.
    form.AskFile = [](QWidget*) { return QString(); }; // cancelled
    form.AddFile();
    QCOMPARE(form.Sources().size(), 2);
}

void TestCalendarsForm::everyButtonHasItsLetter()
{
    const TCalendarsForm form(Start, {});
    QSet<QChar> letters;
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 5); // three of the list's, Ok and Cancel
    for (const QPushButton* b : buttons) {
        // Qt underlines the letter after "&" and makes it the button's Alt shortcut. The mark must
        // exist and have a character behind it, and letters are compared in lower case because the
        // shortcut ignores case: "&Add" and "C&ancel" would clash.
        const qsizetype at = b->text().indexOf(u'&');
        QVERIFY2(at >= 0 && at + 1 < b->text().size(), qPrintable(b->text()));
        QVERIFY2(!letters.contains(b->text()[at + 1].toLower()), qPrintable(b->text()));
        letters.insert(b->text()[at + 1].toLower());
    }
}

QTEST_MAIN(TestCalendarsForm)
#include "tst_calendarsform.moc"
