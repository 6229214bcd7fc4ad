// Recording the built-in texts of the windows and writing a language into them.

#include "MultiLang.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace
{

// Works for widgets with and without setText: the requires check drops the call at compile time
// for a type such as QScrollArea or QComboBox, so a text passed for one of those is silently
// ignored. A null text, the default, leaves the caption as the constructor made it. With a null
// parent the caller must hand the widget to a container that adopts it.
template <class T> T* Make(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if constexpr (requires { w->setText(text); })
        if (!text.isNull()) w->setText(text);
    return w;
}

// A main window and a holiday editor shaped like the program's: controls of every handled kind
// and some that are never handled, the option controls inside a scroll area, the editor a
// hidden child window of the main one.
struct TForms {
    // Main is the one member held by value; the pointers below point to widgets that hang under it
    // in Qt's parent chain, so they die with it and must not be deleted here.
    QWidget Main;
    QWidget* Holiday = nullptr;
    TPanel* pD = nullptr;
    TPanel* ShapeColor = nullptr;
    TSpeedButton* sbPickColorC = nullptr;
    QLabel* lTrans = nullptr;
    QCheckBox* ChBoxEnable = nullptr;
    TRadioGroup* rgPosition = nullptr;
    QPushButton* bSetWP = nullptr;
    QPushButton* bFont = nullptr;
    QComboBox* cbStyle = nullptr;
    QWidget* WPImage = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* bCancel = nullptr;

    TForms()
    {
        Main.setObjectName("MainForm");
        Main.setWindowTitle("Dorvane");
        auto* mainLayout = new QVBoxLayout(&Main);
        auto* scroll = Make<QScrollArea>(&Main, "ScrollBox");
        mainLayout->addWidget(scroll);
        // Made without a parent on purpose: setWidget below makes the scroll area its owner.
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        ShapeColor = Make<TPanel>(column, "ShapeColor", "Calendar");
        sbPickColorC = Make<TSpeedButton>(column, "sbPickColorC");
        lTrans = Make<QLabel>(column, "lTrans", "Transparency");
        ChBoxEnable = Make<QCheckBox>(column, "ChBoxEnable", "Autorun");
        rgPosition = Make<TRadioGroup>(column, "rgPosition", "Position");
        rgPosition->SetItems({"Center", "Tile", "Stretch"});
        bSetWP = Make<QPushButton>(column, "bSetWP", "Set Wallpaper");
        bFont = Make<QPushButton>(column, "bFont", "Font...");
        bFont->setToolTip("Choose the font");
        cbStyle = Make<QComboBox>(column, "cbStyle");
        cbStyle->addItems({"Vertical", "Horizontal"});
        // Direct children only: a recursive search would also return the radio buttons inside
        // rgPosition, and adding those to this layout would pull them out of their group.
        for (QWidget* w : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            columnLayout->addWidget(w);
        // Comes after the layout is filled, since QScrollArea expects the widget to have its
        // layout by the time it is set.
        scroll->setWidget(column);

        auto* pImage = Make<TPanel>(&Main, "pImage", "Wallpaper");
        mainLayout->addWidget(pImage);
        // No caption is given, so this panel stands for controls whose text is empty: recorded
        // with an empty value, and still empty after every switch.
        pD = Make<TPanel>(pImage, "pD");
        WPImage = Make<QWidget>(pD, "WPImage");
        WPImage->setToolTip("Click here to put calendar");

        // The Window flag makes it a window of its own although Main is its parent. A search
        // through the children of Main therefore also meets this form's controls, and the
        // recording has to keep the two forms apart.
        Holiday = new QWidget(&Main, Qt::Window);
        Holiday->setObjectName("HolidayForm");
        Holiday->setWindowTitle("Holidays");
        // The text holds an equals sign and a line break, the two characters that also structure a
        // name=value list. The part before the sign, "Type MM-DD", is a key in deutsch.lng, so a
        // text cut at the sign would show up as "Falsch".
        Label1 = Make<QLabel>(Holiday, "Label1", "Type MM-DD=Name\none per line");
        bOk = Make<QPushButton>(Holiday, "bOk", "Ok");
        bCancel = Make<QPushButton>(Holiday, "bCancel", "Cancel");
    }

    // The texts a language reaches, in a fixed order.
    QStringList Texts() const
    {
        // The order is a contract with BuiltIn, German and Plain and with the indexes 1, 9 and 11
        // in switches_data; a text added here needs an entry at the same place in each list.
        return {lTrans->text(),
                ChBoxEnable->text(),
                rgPosition->text(),
                rgPosition->Button(0)->text(),
                rgPosition->Button(1)->text(),
                rgPosition->Button(2)->text(),
                bSetWP->text(),
                ShapeColor->text(),
                bFont->text(),
                bFont->toolTip(),
                bOk->text(),
                bCancel->text()};
    }
};

// What TForms shows before any language is applied, in the order of TForms::Texts().
const QStringList BuiltIn = {
    "Transparency",  "Autorun",  "Position", "Center",          "Tile", "Stretch",
    "Set Wallpaper", "Calendar", "Font...",  "Choose the font", "Ok",   "Cancel"};
// The same twelve places with the values of deutsch.lng; index 2, for example, is "Position" above
// and "Lage" here.
const QStringList German = {
    "Transparenz", "Autostart",          "Lage",     "Mitte",      "Kacheln",
    "Strecken",    "Hintergrund setzen", "Kalender", "Schrift...", "Schrift auswählen",
    "OK",          "Abbrechen"};
// Plain lacks Autorun, Tile and Cancel.
const QStringList Plain = {
    "Transparency",  "Autorun",  "Place",   "Middle",          "Tile", "Fill",
    "Set Wallpaper", "Calendar", "Font...", "Choose the font", "Okay", "Cancel"};

// The check macros return only from this helper when they fail: the failure is recorded, but the
// caller goes on. The file is opened without the Text flag, so the \r\n in the bytes reaches the
// disk unchanged, and it is closed when the function returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each data row gets fresh files, windows and language object from init() and loses them in
// cleanup(), so no row sees the texts left by another. Registering and recording are left to
// StartUp(), or to the test itself, because some tests depend on what exists at the moment of
// recording.
class TestLanguageWalks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recording_data();
    void recording();
    void switches_data();
    void switches();
    void resetWritesBuiltInTexts();
    void neverTranslated();
    void controlsMadeAfterRecordingKeepTheirTexts();
    void otherKinds_data();
    void otherKinds();

private:
    void StartUp();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TForms> FForms;
    std::unique_ptr<TMultiLang> FLang;
};

// Qt Test runs this before every test function and every data row. It writes three language files,
// searches the folder for them and builds the windows, but registers no window yet.
void TestLanguageWalks::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Not every line is meant to be used. Those for Dorvane, Holidays, Vertical, the calendar
    // hint, "Type MM-DD" and the empty name match texts that must stay as built, so a walk that
    // goes too far becomes visible. File to Name serve otherKinds().
    WriteFile(FDir->filePath("deutsch.lng"), "\xEF\xBB\xBF" // UTF-8, as the shipped files
                                             "Wallpaper=Hintergrundbild\r\n"
                                             "Calendar=Kalender\r\n"
                                             "Transparency=Transparenz\r\n"
                                             "Autorun=Autostart\r\n"
                                             "Position=Lage\r\n"
                                             "Center=Mitte\r\n"
                                             "Tile=Kacheln\r\n"
                                             "Stretch=Strecken\r\n"
                                             "Set Wallpaper=Hintergrund setzen\r\n"
                                             "Font...=Schrift...\r\n"
                                             "Choose the font=Schrift auswählen\r\n"
                                             "Ok=OK\r\n"
                                             "Cancel=Abbrechen\r\n"
                                             "Dorvane=Kalenderprogramm\r\n"
                                             "Holidays=Feiertage\r\n"
                                             "Vertical=Senkrecht\r\n"
                                             "Click here to put calendar=Hier klicken\r\n"
                                             "Type MM-DD=Falsch\r\n"
                                             "=Leer\r\n"
                                             "File=Datei\r\n"
                                             "Open=Öffnen\r\n"
                                             "General=Allgemein\r\n"
                                             "Refresh=Aktualisieren\r\n"
                                             "Date=Datum\r\n"
                                             "Name=Bezeichnung\r\n");
    // Only four keys: after a switch to this language, the other eight texts of Texts() must be
    // the built-in ones and not those of the language before.
    WriteFile(FDir->filePath("plain.lng"), "Position=Place\r\n"
                                           "Center=Middle\r\n"
                                           "Stretch=Fill\r\n"
                                           "Ok=Okay\r\n");
    // Keys with nothing after the equals sign. Such a line counts as a translation to an empty
    // text, unlike a key that is absent, which leaves the built-in text.
    WriteFile(FDir->filePath("blank.lng"), "Autorun=\r\n"
                                           "Choose the font=\r\n"
                                           "Cancel=\r\n");
    FLang = std::make_unique<TMultiLang>();
    FLang->FindLanguages(FDir->path());
    FForms = std::make_unique<TForms>();
}

// The windows go first, while the language object they were added to still exists. The forms that
// some tests make on the stack are also gone by now.
void TestLanguageWalks::cleanup()
{
    FForms.reset();
    FLang.reset();
    FDir.reset();
}

// Both forms must be added before StoreDefaults(), because recording covers the forms known at
// that moment; a form added afterwards keeps its texts under any language.
void TestLanguageWalks::StartUp()
{
    FLang->AddForm(&FForms->Main);
    FLang->AddForm(FForms->Holiday);
    FLang->StoreDefaults();
}

// The rows fix how keys are built: form name plus control name, with "Hint" appended for a tool
// tip. A control without a name is keyed by form name plus its own text, so the first radio button
// gives "MainForm" + "" + "Center". The radio group has both parts, "MainForm" + "rgPosition" +
// "Position".
void TestLanguageWalks::recording_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // null: no line has the key

    QTest::newRow("button") << "MainFormbSetWP"
                            << "Set Wallpaper";
    // The scroll area and its column add nothing to the key; only the form's name and the
    // control's own name count.
    QTest::newRow("inside the scroll area") << "MainFormlTrans"
                                            << "Transparency";
    QTest::newRow("radio group holds its text") << "MainFormrgPositionPosition"
                                                << "Position";
    QTest::newRow("unnamed radio button 1") << "MainFormCenter"
                                            << "Center";
    QTest::newRow("unnamed radio button 2") << "MainFormTile"
                                            << "Tile";
    QTest::newRow("unnamed radio button 3") << "MainFormStretch"
                                            << "Stretch";
    // An empty literal becomes an empty but not null string, so this row demands a line with an
    // empty value. Empty hints differ: they get no line at all, as the "empty hint" row shows.
    QTest::newRow("panel without caption") << "MainFormpD"
                                           << "";
    QTest::newRow("picture-only speed button") << "MainFormsbPickColorC"
                                               << "";
    QTest::newRow("hint") << "MainFormbFontHint"
                          << "Choose the font";
    QTest::newRow("second form") << "HolidayFormbOk"
                                 << "Ok";
    // The value must come back whole: the name ends at the first equals sign, and the later one
    // belongs to the text.
    QTest::newRow("text with equals and line break") << "HolidayFormLabel1"
                                                     << "Type MM-DD=Name\none per line";
    // The editor is a child of Main, yet its button may be recorded only under its own form's
    // name.
    QTest::newRow("second form not under the first") << "MainFormbOk" << QString();
    QTest::newRow("empty hint") << "MainFormlTransHint" << QString();
    QTest::newRow("combo box") << "MainFormcbStyle" << QString();
    QTest::newRow("plain widget's hint") << "MainFormWPImageHint" << QString();
    QTest::newRow("radio button by its group's text") << "MainFormrgPosition" << QString();
}

// Runs one key against the recorded list; a null expected text asks for the key to be absent.
void TestLanguageWalks::recording()
{
    QFETCH(QString, key);
    QFETCH(QString, text);

    StartUp();
    const TStringList& defaults = FLang->Defaults();
    if (text.isNull()) {
        QVERIFY2(defaults.IndexOfName(key) < 0, qPrintable(key));
    } else {
        // Presence is checked apart from the value, because QString compares null and empty as
        // equal: a lookup that found nothing could otherwise pass for a recorded empty text.
        QVERIFY2(defaults.IndexOfName(key) >= 0, qPrintable(key));
        QCOMPARE(defaults.Values(key), text);
    }
    // The window caption is never recorded, whatever the key.
    for (const QString& line : defaults.Lines())
        QVERIFY2(TStringList::ValueOf(line) != "Dorvane", qPrintable(line));
}

// Each row is a series of choices and the texts expected after the last one.
void TestLanguageWalks::switches_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("texts");

    QStringList germanEmptied = German;
    // Blank empties Autorun, the font button's hint and Cancel.
    for (const int i : {1, 9, 11})
        germanEmptied[i] = QString();
    QStringList builtInEmptied = BuiltIn;
    for (const int i : {1, 9, 11})
        builtInEmptied[i] = QString();

    QTest::newRow("German") << QStringList{"Deutsch"} << German;
    QTest::newRow("German, then default") << QStringList{"Deutsch", "< Default >"} << BuiltIn;
    // Index 0 shows the point: German makes it "Transparenz", Plain has no line for it, and the
    // expected result is "Transparency" again.
    QTest::newRow("German, then one lacking texts") << QStringList{"Deutsch", "Plain"} << Plain;
    QTest::newRow("one lacking texts, then German") << QStringList{"Plain", "Deutsch"} << German;
    // The name is matched without regard to case, and translating a text that is already
    // translated must change nothing.
    QTest::newRow("German three times") << QStringList{"Deutsch", "deutsch", "DEUTSCH"} << German;
    QTest::newRow("German, Plain, German") << QStringList{"Deutsch", "Plain", "Deutsch"} << German;
    // The language box can be edited, so half-typed names arrive here. None of these four is a
    // whole name, and German must stay in force through all of them.
    QTest::newRow("typing a name") << QStringList{"Deutsch", "P", "Pl", "Pla", "Plai"} << German;
    // Once a text has been emptied, later languages no longer reach it: Cancel stays empty
    // although German has "Abbrechen" for it.
    QTest::newRow("emptied texts stay empty")
        << QStringList{"Blank", "Deutsch", "< Default >", "Deutsch"} << germanEmptied;
    QTest::newRow("emptied texts stay empty by default")
        << QStringList{"Blank", "< Default >"} << builtInEmptied;
}

// Selects and applies each language in turn and compares only the final state.
void TestLanguageWalks::switches()
{
    QFETCH(QStringList, languages);
    QFETCH(QStringList, texts);

    StartUp();
    for (const QString& language : languages) {
        FLang->SelectLanguage(language);
        FLang->ApplyToForms();
    }
    QCOMPARE(FForms->Texts(), texts);
    // Writing texts into the editor must not bring it on screen.
    QVERIFY(FForms->Holiday->isHidden());
}

// Choosing the default leaves out the ApplyToForms() call on purpose: SelectLanguage() alone must
// empty the translations and put the built-in texts back.
void TestLanguageWalks::resetWritesBuiltInTexts()
{
    StartUp();
    FLang->SelectLanguage("Deutsch");
    FLang->ApplyToForms();
    FLang->SelectLanguage("< Default >");
    QCOMPARE(FLang->Translations().Count(), 0);
    QCOMPARE(FForms->Texts(), BuiltIn);
}

// Ends on German, the language with a line for each of the texts that must not change, so a
// wrongly translated one would still show at the checks.
void TestLanguageWalks::neverTranslated()
{
    StartUp();
    for (const char* language : {"Deutsch", "Plain", "< Default >", "Deutsch"}) {
        FLang->SelectLanguage(language);
        FLang->ApplyToForms();
    }
    TForms& f = *FForms;
    QCOMPARE(f.Main.windowTitle(), QString("Dorvane"));
    QCOMPARE(f.Holiday->windowTitle(), QString("Holidays"));
    QCOMPARE(f.cbStyle->itemText(0), QString("Vertical"));
    QCOMPARE(f.WPImage->toolTip(), QString("Click here to put calendar"));
    QCOMPARE(f.Label1->text(), QString("Type MM-DD=Name\none per line"));
    // Items() keeps the built-in names even while the buttons themselves show "Mitte", "Kacheln"
    // and "Strecken".
    QCOMPARE(f.rgPosition->Items(), (QStringList{"Center", "Tile", "Stretch"}));
    // Empty texts and hints stay empty, though the language has a line with an empty name.
    QCOMPARE(f.pD->text(), QString());
    QCOMPARE(f.sbPickColorC->text(), QString());
    QCOMPARE(f.lTrans->toolTip(), QString());
    QCOMPARE(f.bSetWP->toolTip(), QString());
}

// Recording belongs to the control, not to its name or text: a control made later stays as built
// even if the language has a line for its text.
void TestLanguageWalks::controlsMadeAfterRecordingKeepTheirTexts()
{
    StartUp();
    TForms& f = *FForms;
    // New buttons in place of the recorded ones, maybe at the same addresses.
    f.rgPosition->SetItems({"Center", "Tile", "Custom"});
    auto* later = Make<QPushButton>(&f.Main, "bLater", "Set Wallpaper");
    QWidget laterForm;
    laterForm.setObjectName("LaterForm");
    // Same object name and text as the recorded check box of the main form, but on a form added
    // after StoreDefaults().
    auto* laterBox = Make<QCheckBox>(&laterForm, "ChBoxEnable", "Autorun");
    FLang->AddForm(&laterForm);

    FLang->SelectLanguage("Deutsch");
    FLang->ApplyToForms();
    // The group itself was recorded and is still the same object, so its caption changes while its
    // new buttons do not.
    QCOMPARE(f.rgPosition->text(), QString("Lage"));
    QCOMPARE(f.rgPosition->Button(0)->text(), QString("Center"));
    QCOMPARE(f.rgPosition->Button(2)->text(), QString("Custom"));
    QCOMPARE(f.bSetWP->text(), QString("Hintergrund setzen"));
    QCOMPARE(later->text(), QString("Set Wallpaper"));
    QCOMPARE(laterBox->text(), QString("Autorun"));
}

// "Open" is expected unchanged under German although deutsch.lng has a line for it, because it
// sits inside a menu and not on the bar.
void TestLanguageWalks::otherKinds_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("texts");

    const QStringList built = {"File", "Open", "General", "Refresh", "Date", "Name"};
    QTest::newRow("German") << QStringList{"Deutsch"}
                            << QStringList{"Datei",         "Open",  "Allgemein",
                                           "Aktualisieren", "Datum", "Bezeichnung"};
    QTest::newRow("German, then default") << QStringList{"Deutsch", "< Default >"} << built;
}

// Menu bars, tab pages, tool bar buttons and list columns; sub-items of menus stay as built.
void TestLanguageWalks::otherKinds()
{
    QFETCH(QStringList, languages);
    QFETCH(QStringList, texts);

    QWidget form;
    form.setObjectName("ExtraForm");
    auto* menuBar = Make<QMenuBar>(&form, "MainMenu");
    QMenu* fileMenu = menuBar->addMenu("File");
    // The entry on the menu bar is the menu's action, so that is what needs the object name.
    fileMenu->menuAction()->setObjectName("mFile");
    QAction* open = fileMenu->addAction("Open");
    open->setObjectName("mOpen");
    auto* tabs = Make<QTabWidget>(&form, "Tabs");
    // The page has no parent until addTab adopts it; the tool button below is adopted by the tool
    // bar in the same way.
    tabs->addTab(Make<QWidget>(nullptr, "tsGeneral"), "General");
    auto* toolBar = Make<QToolBar>(&form, "ToolBar");
    auto* refresh = Make<QToolButton>(nullptr, "tbRefresh", "Refresh");
    toolBar->addWidget(refresh);
    auto* list = Make<QTreeWidget>(&form, "lvDays");
    list->setHeaderLabels({"Date", "Name"});

    FLang->AddForm(&form);
    FLang->StoreDefaults();
    // A list column is keyed by form name, list name and column index from 0, so the second
    // column, "Name", ends in 1.
    QCOMPARE(FLang->Defaults().Values("ExtraFormlvDays1"), QString("Name"));
    for (const QString& language : languages) {
        FLang->SelectLanguage(language);
        FLang->ApplyToForms();
    }
    const QStringList shown = {fileMenu->menuAction()->text(),
                               open->text(),
                               tabs->tabText(0),
                               refresh->text(),
                               list->headerItem()->text(0),
                               list->headerItem()->text(1)};
    QCOMPARE(shown, texts);
}

// The class with Q_OBJECT is declared in this source file, so its generated meta-object code has
// to be included below, after the class.
QTEST_MAIN(TestLanguageWalks)
#include "tst_languagewalks.moc"
