// The program's own main window and holiday editor under a language: every text a language file
// can name reaches its control, through the start-up steps and the language box, and nothing
// else in the two windows changes.

#include "Mnemonics.h"
#include "MultiLang.h"
#include "Widgets.h"
#include "test_mainform_fixture.h"
#include "uEditHDays.h"
#include "uMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Each text a language file can name, and where the windows show it.
struct TShown {
    // Text does double duty: it is the built-in text the control must show and also the key that
    // init() writes to the language file.
    const char* Form;
    const char* Control; // object name; a radio item by its index after "#"
    const char* Text;
};

// Serves as input and as expectation: init() makes the language from it, everyTextReached() runs
// one row per entry, and nothingElseChanges() accepts no changed text outside it. A new
// translatable control in either window needs an entry here.
const TShown Texts[] = {
    {"MainForm", "pImage", "Wallpaper"},
    {"MainForm", "lTrans", "Transparency"},
    {"MainForm", "lStyle", "Style"},
    {"MainForm", "lLang", "Language"},
    {"MainForm", "lHoliday", "Holiday"},
    {"MainForm", "lFirstDay", "First day of week"},
    {"MainForm", "ShapeColor", "Calendar"},
    {"MainForm", "pHollyColor", "Holidays"},
    {"MainForm", "pTodayColor", "Today"},
    {"MainForm", "rgPosition", "Position"},
    {"MainForm", "rgPosition#0", "Center"},
    {"MainForm", "rgPosition#1", "Tile"},
    {"MainForm", "rgPosition#2", "Stretch"},
    {"MainForm", "rgPosition#3", "Fill"},
    {"MainForm", "rgPosition#4", "Fit"},
    {"MainForm", "ChBoxToday", "Show today"},
    {"MainForm", "ChBoxEnable", "Autorun"},
    {"MainForm", "ch5days", "5 work days"},
    {"MainForm", "bWpOriginal", "Original..."},
    {"MainForm", "bSetWP", "Set Wallpaper"},
    {"MainForm", "bHolidays", "Edit holidays"},
    {"MainForm", "bFont", "Font..."},
    {"MainForm", "bAbout", "About..."},
    {"MainForm", "lPublicHolidays", "Public holidays"},
    {"MainForm", "bMoreOptions", "More options"},
    {"MainForm", "lHolidaysEvents", "Holidays and events"},
    {"MainForm", "chNames", "Show holiday names"},
    {"MainForm", "chEvents", "Mark days with events"},
    {"MainForm", "bCalendars", "Calendars..."},
    {"MainForm", "lReadability", "Readability"},
    {"MainForm", "ChBoxScale", "Follow screen scale"},
    {"MainForm", "ChBoxWeekNumbers", "Week numbers"},
    {"MainForm", "lEdge", "Text edge"},
    {"MainForm", "pEdgeColor", "Edge color"},
    {"MainForm", "ChBoxBackdrop", "Backdrop"},
    {"MainForm", "pBackdropColor", "Backdrop color"},
    {"MainForm", "lBackdropOpacity", "Backdrop opacity"},
    {"MainForm", "ChBoxDarkColors", "Dark style colors"},
    {"MainForm", "pDarkCalendarColor", "Calendar (dark)"},
    {"MainForm", "pDarkHolidayColor", "Holidays (dark)"},
    {"MainForm", "pDarkTodayColor", "Today (dark)"},
    {"MainForm", "lMonitors", "Monitors"},
    {"MainForm", "lMonitor", "Calendar on"},
    {"HolidayForm", "bOk", "Ok"},
    {"HolidayForm", "bCancel", "Cancel"},
};

// The brackets make each translation differ from its built-in text and a little longer, for
// example "[Fit]" for "Fit", which the label width check relies on.
QString Marked(const QString& text)
{
    return QStringLiteral("[") + text + QStringLiteral("]");
}

// The text a control shows: caption, label text or button text.
QString ShownText(const QWidget* w)
{
    if (auto* panel = qobject_cast<const TPanel*>(w)) return WithoutMnemonic(panel->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    // Shown without the mark of the Alt letter.
    if (auto* label = qobject_cast<const QLabel*>(w)) return WithoutMnemonic(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return WithoutMnemonic(button->text());
    return QString();
}

} // namespace

// Works on the program's global Lang, which outlives every row. init() points it at a fresh folder
// and cleanup() has to undo that, while the platform and the main window are made anew each time.
class TestRealWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyTextReached_data();
    void everyTextReached();
    void nothingElseChanges();
    void editorMadeAfterSwitch_data();
    void editorMadeAfterSwitch();

private:
    void StartUp(const QString& storedLanguage);
    // Gives the widget that shows an entry's text, or null if the form has no control of that
    // name.
    QWidget* Control(const TShown& shown) const;

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFakePlatform> FPlatform;
    std::unique_ptr<TMainForm> FMain;
};

void TestRealWindows::init()
{
    // A language that marks every text of the windows, and the question.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QFile file(FDir->filePath(QStringLiteral("marked.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes lines such as "Fit=[Fit]", so that a control's text alone tells whether the language
    // reached it.
    for (const TShown& shown : Texts)
        file.write(QByteArray(shown.Text) + '=' + Marked(shown.Text).toUtf8() + "\r\n");
    // The question belongs to no control; nothingElseChanges() meets it when it closes the main
    // window.
    file.write("Save settings?=[Save settings?]\r\n");
    // Closed explicitly so that the buffered lines are on disk before the folder is searched.
    file.close();
    Lang.FindLanguages(FDir->path());
    FPlatform = std::make_unique<TFakePlatform>();
}

// The order matters: the main window was built on a reference to the platform, so it goes first.
// Lang is then set back to the default and pointed at a subfolder that init() never makes, before
// the real folder is deleted.
void TestRealWindows::cleanup()
{
    FMain.reset();
    Lang.SelectLanguage(QStringLiteral("< Default >"));
    Lang.FindLanguages(FDir->path() + QStringLiteral("/none"));
    FPlatform.reset();
    FDir.reset();
}

// As the program's normal start does it.
void TestRealWindows::StartUp(const QString& storedLanguage)
{
    // The stored setting must be in place before the window is made and its start-up steps run, as
    // it is what decides the first language.
    FPlatform->Store.Values["Calendar-Language"] = storedLanguage.toStdString();
    FMain = std::make_unique<TMainForm>(*FPlatform);
    // Only the main window is added here; the editor is not made until HolidayEditor() is called.
    Lang.AddForm(FMain.get());
    FMain->StartupLanguageSteps();
}

// An entry for the editor makes the editor if it does not exist yet. "rgPosition#2" splits into
// the group's name and 2, giving the third button; a plain name has one part and returns the
// control itself. The "#" form may only be used with a radio group.
QWidget* TestRealWindows::Control(const TShown& shown) const
{
    QWidget* form = QLatin1String(shown.Form) == QLatin1String("MainForm")
                        ? static_cast<QWidget*>(FMain.get())
                        : static_cast<QWidget*>(FMain->HolidayEditor());
    const QStringList parts = QString::fromLatin1(shown.Control).split(u'#');
    auto* w = form->findChild<QWidget*>(parts[0]);
    if (w && parts.size() > 1) return qobject_cast<TRadioGroup*>(w)->Button(parts[1].toInt());
    return w;
}

void TestRealWindows::everyTextReached_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(Texts)); ++i)
        QTest::newRow(Texts[i].Text) << i;
}

// Checks one entry three times: in the stored language after the start, after a change to the
// default, and after a change back.
void TestRealWindows::everyTextReached()
{
    QFETCH(int, index);
    const TShown& shown = Texts[index];

    StartUp(QStringLiteral("marked"));
    QWidget* w = Control(shown);
    QVERIFY2(w, shown.Control);
    QCOMPARE(ShownText(w), Marked(shown.Text));
    // Controls in this pane have no useful width until it is opened, and the label check below
    // needs one.
    if (FMain->MorePane->isAncestorOf(w)) FMain->bMoreOptions->click(); // shown, laid out
    // A label shows its whole translation, which is longer than the built-in text.
    if (auto* label = qobject_cast<QLabel*>(w))
        QVERIFY2(label->width() >= label->sizeHint().width(), shown.Control);

    // Goes through the language box as a user's typing would, without calling Lang here, so the
    // link from the box to the windows is tested too.
    FMain->cbLanguage->setEditText(QStringLiteral("< Default >"));
    QCOMPARE(ShownText(w), QString::fromLatin1(shown.Text));
    FMain->cbLanguage->setEditText(QStringLiteral("Marked"));
    QCOMPARE(ShownText(w), Marked(shown.Text));
}

// Captions of the windows, the items of the boxes, the preview's hint and the editor's help stay
// as built; every other text either is one of the list above or was empty.
void TestRealWindows::nothingElseChanges()
{
    StartUp(QStringLiteral("< Default >"));
    QHash<QWidget*, QString> before;
    QHash<QWidget*, QString> hints;
    // Fetched before the snapshot so that the editor's controls are part of it.
    THolidayForm* editor = FMain->HolidayEditor();
    const QList<QWidget*> forms = {FMain.get(), editor};
    // findChildren does not return the form itself, so the list starts with the two windows.
    QList<QWidget*> all = forms;
    for (QWidget* form : forms)
        all += form->findChildren<QWidget*>();
    for (QWidget* w : all) {
        before.insert(w, ShownText(w));
        hints.insert(w, w->toolTip());
    }
    QStringList items;
    for (QComboBox* box : FMain->findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
    const QString help = editor->Label1->text();

    FMain->cbLanguage->setEditText(QStringLiteral("Marked"));
    QStringList marked;
    for (const TShown& shown : Texts)
        marked << Marked(shown.Text);
    for (QWidget* w : all) {
        const QString now = ShownText(w);
        const QString name = w->objectName();
        // Works in both directions. A changed text must be one of the marked ones; an unchanged
        // one must be empty or the editor's help. A control that keeps a real caption therefore
        // fails by name, which also exposes captions that Texts does not list.
        if (now != before.value(w))
            QVERIFY2(marked.contains(now), qPrintable(name + QStringLiteral(": ") + now));
        else
            QVERIFY2(now.isEmpty() || w == editor->Label1,
                     qPrintable(name + QStringLiteral(" kept ") + now));
        QCOMPARE(w->toolTip(), hints.value(w));
    }
    QCOMPARE(FMain->windowTitle(), QStringLiteral("Dorvane"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit your holidays..."));
    QCOMPARE(editor->Label1->text(), help);
    QStringList itemsAfter;
    for (QComboBox* box : FMain->findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            itemsAfter << box->itemText(i);
    QCOMPARE(itemsAfter, items);
    QCOMPARE(FMain->WPImage->toolTip(), QStringLiteral("Click here to put calendar"));

    QStringList asked;
    // Takes the place of the real question box, which would wait for a user: it notes the text and
    // answers no.
    FMain->AskYesNo = [&asked](QWidget*, const QString&, const QString& text) {
        asked << text;
        return false;
    };
    FMain->show();
    FMain->close();
    // One entry in the list means the question came exactly once, and already translated.
    QCOMPARE(asked, QStringList{QStringLiteral("[Save settings?]")});
}

// The editor is made when first opened: the language chosen by then is the one it shows, and
// its texts follow later switches as if it had been there from the start.
void TestRealWindows::editorMadeAfterSwitch_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("to the language") << "< Default >"
                                     << "Marked"
                                     << "[Ok]";
    QTest::newRow("back to the built-in texts") << "marked"
                                                << "< Default >"
                                                << "Ok";
}

void TestRealWindows::editorMadeAfterSwitch()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    StartUp(stored);
    // Switched before the first call of HolidayEditor() in this test, so the editor is made under
    // the chosen language.
    FMain->cbLanguage->setEditText(chosen);
    THolidayForm* editor = FMain->HolidayEditor();
    QCOMPARE(WithoutMnemonic(editor->bOk->text()), shown);
    QCOMPARE(FMain->HolidayEditor(), editor); // made once
    // In the first row the editor was made while "Marked" was in force, so its return to "Ok"
    // shows that the built-in text was kept and not the translated one.
    for (const QString& language : {QStringLiteral("< Default >"), QStringLiteral("Marked")}) {
        FMain->cbLanguage->setEditText(language);
        QCOMPARE(WithoutMnemonic(editor->bOk->text()),
                 language == QLatin1String("Marked") ? "[Ok]" : "Ok");
    }
}

QTEST_MAIN(TestRealWindows)
#include "tst_realwindows.moc"
