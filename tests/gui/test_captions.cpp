// How the windows read: every caption fits its control in every shipped language, the option
// column's scroll bar covers no control, and the colour panels' captions stay readable.

#include "test_mainform_fixture.h"

#include "CaptionFit.h"
#include "ErrorBox.h"
#include "LocaleText.h"
#include "Mnemonics.h"
#include "MultiLang.h"
#include "Widgets.h"
#include "uAbout.h"
#include "uEditHDays.h"
#include "uMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Resolved before the tests change the working folder: on Windows a path from the root belongs to
// the drive of the working folder.
const QString LanguageDir = QFileInfo(QStringLiteral(DORVANE_LANG_DIR)).canonicalFilePath();

// The language list's names of the shipped files, and the built-in language.
QStringList ShippedLanguages()
{
    TMultiLang lang;
    lang.FindLanguages(LanguageDir);
    return lang.Languages.Lines();
}

// Each control below the window that shows a caption: the caption's text fits the rectangle
// the style gives it, and the control lies within its parent.
void CheckCaptionsFit(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || CaptionText(w).isEmpty()) continue;
        const QString where = window->objectName() + u'.' + w->objectName() +
                              QStringLiteral(" \"") + CaptionText(w) + QStringLiteral("\" in ") +
                              w->parentWidget()->objectName();
        const QRect caption = CaptionRect(w, w->width());
        QVERIFY2(CaptionTextWidth(w) <= caption.width(),
                 qPrintable(where + QStringLiteral(": text %1, room %2")
                                        .arg(CaptionTextWidth(w))
                                        .arg(caption.width())));
        QVERIFY2(caption.left() >= 0 && caption.right() < w->width(), qPrintable(where));
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()),
                 qPrintable(where + QStringLiteral(": outside its parent")));
    }
}

// The option column's content lies wholly in the scroll box's viewport, beside the scroll bar.
void CheckColumnUncovered(const TMainForm& form)
{
    QVERIFY(!form.ScrollBox->horizontalScrollBar()->isVisible());
    QVERIFY2(form.ColumnPane->width() <= form.ScrollBox->viewport()->width(),
             qPrintable(QStringLiteral("content %1, viewport %2")
                            .arg(form.ColumnPane->width())
                            .arg(form.ScrollBox->viewport()->width())));
    for (QWidget* w : form.ColumnPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(form.ColumnPane)) // shut sections cover nothing
            QVERIFY2(form.ColumnPane->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captionsFitInEveryLanguage_data();
    void captionsFitInEveryLanguage();
    void scrollBarCoversNothing_data();
    void scrollBarCoversNothing();
    void widerColumnGivesControlsRoom();
    void languageInOtherLettersSurvivesRestart();

    void panelCaptionContrast_data();
    void panelCaptionContrast();
    void groupFrameAsFusionDrawsIt_data();
    void groupFrameAsFusionDrawsIt();

private:
    void StartUp(const QString& storedLanguage, const QString& languageDir = LanguageDir);

    TFakePlatform FPlatform;
    std::unique_ptr<TMainForm> FMain;
    TErrorBoxHook FPreviousHook;
    QTemporaryDir FCwd;
    QString FOldCwd;
};

void TestCaptions::init()
{
    FPreviousHook = SetErrorBoxHook([](const QString&) {});
    FOldCwd = QDir::currentPath();
    QVERIFY(FCwd.isValid());
    QDir::setCurrent(FCwd.path());
    FPlatform.Store = TFakeStore();
}

void TestCaptions::cleanup()
{
    FMain.reset();
    Lang.SelectLanguage(QStringLiteral("< Default >"));
    Lang.FindLanguages(FCwd.path());
    SetErrorBoxHook(FPreviousHook);
    QDir::setCurrent(FOldCwd);
}

// As the program's normal start does it, with the language files of the given folder.
void TestCaptions::StartUp(const QString& storedLanguage, const QString& languageDir)
{
    Lang.FindLanguages(languageDir);
    FPlatform.Store.Values["Calendar-Language"] = storedLanguage.toLocal8Bit().toStdString();
    FMain.reset();
    FMain = std::make_unique<TMainForm>(FPlatform);
    Lang.AddForm(FMain.get());
    FMain->StartupLanguageSteps();
}

void TestCaptions::captionsFitInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    const QStringList languages = ShippedLanguages();
    QVERIFY(languages.size() > 1);
    for (const QString& language : languages)
        QTest::newRow(language.toUtf8()) << language;
}

void TestCaptions::captionsFitInEveryLanguage()
{
    QFETCH(QString, language);
    // A name that the system's 8-bit encoding cannot hold (Cyrillic in a Windows ANSI code page)
    // is not kept in the settings; the user picks it in the list.
    const bool storable = tests::HeldByLocalEncoding(language);
    StartUp(storable ? language : QStringLiteral("< Default >"));
    if (!storable) FMain->cbLanguage->setCurrentText(language);
    QCOMPARE(FMain->cbLanguage->currentText(), language);
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
    CheckCaptionsFit(FMain.get());
    CheckColumnUncovered(*FMain);
    // Open, "More options" widens the column to its sections' captions, and shut again the
    // column is as before.
    const int shutWidth = FMain->pConfig->width();
    FMain->bMoreOptions->click();
    QVERIFY(FMain->MorePane->isVisible());
    CheckCaptionsFit(FMain.get());
    CheckColumnUncovered(*FMain);
    FMain->bMoreOptions->click();
    QVERIFY(!FMain->MorePane->isVisible());
    QCOMPARE(FMain->pConfig->width(), shutWidth);
    // The style items and the close question speak the language too.
    if (language != QStringLiteral("< Default >"))
        for (const char* text : {"Vertical", "Horizontal", "Confirm"})
            QVERIFY2(Lang.Translations().IndexOfName(QString::fromLatin1(text)) >= 0, text);
    QCOMPARE(FMain->cbStyle->itemText(1), Lang.Translate(QStringLiteral("Horizontal")));
    QString asked;
    FMain->AskYesNo = [&](QWidget*, const QString& caption, const QString&) {
        asked = caption;
        return false;
    };
    FMain->close();
    QCOMPARE(asked, Lang.Translate(QStringLiteral("Confirm")));
    QCOMPARE(FMain->HolidayEditor()->windowTitle(),
             Lang.Translate(QStringLiteral("Edit your holidays...")));
    QCOMPARE(TAboutForm().windowTitle(), Lang.Translate(QStringLiteral("About...")));
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));

    // The editor as it opens (its window is sizeable, its controls stay as placed).
    THolidayForm* editor = FMain->HolidayEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    CheckCaptionsFit(editor);
    editor->hide();

    TAboutForm about(FMain.get());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    CheckCaptionsFit(&about);

    // A change in the language box fits the new captions at once, there and back.
    FMain->cbLanguage->setEditText(QStringLiteral("< Default >"));
    CheckCaptionsFit(FMain.get());
    QCOMPARE(FMain->cbStyle->itemText(0), QStringLiteral("Vertical"));
    FMain->cbLanguage->setEditText(language);
    CheckCaptionsFit(FMain.get());
    CheckCaptionsFit(editor);
}

void TestCaptions::scrollBarCoversNothing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("shorter"); // than the designed window
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("designed size") << "< Default >" << 0 << false;
    QTest::newRow("200 shorter") << "< Default >" << 200 << true;
    QTest::newRow("a few pixels shorter") << "< Default >" << 20 << true;
    QTest::newRow("designed size, German") << "Deutsch" << 0 << false;
    QTest::newRow("200 shorter, German") << "Deutsch" << 200 << true;
    QTest::newRow("200 shorter, Portuguese") << "Português (Brasil)" << 200 << true;
}

// The window's designed height: 635, and the "Public holidays" and "More options" rows below
// "About...".
constexpr int DesignedHeight = 635 + 77;

void TestCaptions::scrollBarCoversNothing()
{
    QFETCH(QString, language);
    QFETCH(int, shorter);
    QFETCH(bool, scrolls);
    StartUp(language);
    FMain->resize(640, DesignedHeight - shorter);
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
    QCOMPARE(FMain->ScrollBox->verticalScrollBar()->isVisible(), scrolls);
    CheckColumnUncovered(*FMain);
    CheckCaptionsFit(FMain.get());

    // Taller again: the bar goes, and the column is as narrow as before.
    const int narrow = FMain->pConfig->width();
    FMain->resize(640, DesignedHeight);
    QVERIFY(!FMain->ScrollBox->verticalScrollBar()->isVisible());
    CheckColumnUncovered(*FMain);
    QVERIFY(FMain->pConfig->width() <= narrow);

    // "More options" opened at the designed size: the column scrolls, still uncovered.
    FMain->bMoreOptions->click();
    QTRY_VERIFY(FMain->ScrollBox->verticalScrollBar()->isVisible());
    CheckColumnUncovered(*FMain);
    CheckCaptionsFit(FMain.get());
}

void TestCaptions::widerColumnGivesControlsRoom()
{
    // The built-in texts alone: the column keeps its designed width but for the positions'
    // second column, as it grows only when a caption needs it (the shipped language names
    // widen the language box).
    StartUp(QStringLiteral("< Default >"), FCwd.path());
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
    const int designed = FMain->pConfig->width(); // 155 with Linux's faces, 148 with Windows'
    QVERIFY2(designed >= 148, qPrintable(QString::number(designed)));
    CheckCaptionsFit(FMain.get());
    // A caption longer than any translation, as a later language file might bring.
    const QString longCaption = QStringLiteral("A set of words far too long for the column");
    FMain->bHolidays->setText(longCaption);
    FMain->FitColumn();
    QVERIFY(FMain->pConfig->width() > 137);
    CheckCaptionsFit(FMain.get());
    CheckColumnUncovered(*FMain);
    const int needed = FMain->pConfig->width();

    // Dragged wider, the content follows the column: the controls designed to span it take its
    // usable width, the narrower check box keeps its designed width.
    QSplitterHandle* handle = FMain->Splitter1->handle(1);
    const QPoint start(1, 100);
    const QPoint end = start + QPoint(needed + 60 - handle->x(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
    QCOMPARE(FMain->pConfig->width(), needed + 60);
    CheckColumnUncovered(*FMain);
    QCOMPARE(FMain->ColumnPane->width(), FMain->ScrollBox->viewport()->width());
    QCOMPARE(FMain->bHolidays->geometry().right(), FMain->ColumnPane->width() - 9);
    QCOMPARE(FMain->bFont->geometry().right(), FMain->ColumnPane->width() - 9);
    QCOMPARE(FMain->ChBoxEnable->width(), 65);

    // Dragged back to the designed width, the column stays as wide as the caption needs.
    const QPoint back = start + QPoint(137 - handle->x(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, back);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, back);
    QCOMPARE(FMain->pConfig->width(), needed);
    CheckCaptionsFit(FMain.get());
}

// The language list's name of a file comes from its file name, in any letters: chosen, saved at
// close, and chosen again at the next start.
void TestCaptions::languageInOtherLettersSurvivesRestart()
{
    if (!tests::HeldByLocalEncoding(QStringLiteral("Русский")))
        QSKIP("the settings hold text in the system's 8-bit encoding, which has no Cyrillic here");
    QTemporaryDir languages;
    QVERIFY(languages.isValid());
    const QString file = languages.filePath(QStringLiteral("Русский.lng"));
    QVERIFY(QFile::copy(LanguageDir + QStringLiteral("/Русский.lng"), file));
    QVERIFY(QFile::copy(LanguageDir + QStringLiteral("/Français.lng"),
                        languages.filePath(QStringLiteral("français.lng"))));
    StartUp(QStringLiteral("< Default >"), languages.path());
    QCOMPARE(Lang.Languages.Lines(), (QStringList{"< Default >", "Français", "Русский"}));

    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
    FMain->cbLanguage->setCurrentText(QStringLiteral("Русский"));
    QCOMPARE(WithoutMnemonic(FMain->bSetWP->text()), QStringLiteral("Установить обои"));
    FMain->AskYesNo = [](QWidget*, const QString&, const QString& text) {
        return text == QStringLiteral("Сохранить настройки?");
    };
    FMain->close();
    QCOMPARE(FPlatform.Store.Values["Calendar-Language"],
             QStringLiteral("Русский").toUtf8().toStdString());

    const TFakeStore saved = FPlatform.Store;
    FPlatform.Store = saved;
    StartUp(QString::fromStdString(saved.Values.at("Calendar-Language")), languages.path());
    QCOMPARE(FMain->cbLanguage->currentText(), QStringLiteral("Русский"));
    QCOMPARE(Lang.LanguageFile(), file);
    QCOMPARE(WithoutMnemonic(FMain->bSetWP->text()), QStringLiteral("Установить обои"));
    QCOMPARE(WithoutMnemonic(FMain->HolidayEditor()->bCancel->text()), QStringLiteral("Отмена"));
}

void TestCaptions::panelCaptionContrast_data()
{
    QTest::addColumn<QColor>("panel");
    QTest::addColumn<QColor>("caption");
    QTest::newRow("calendar's lime") << QColor(0, 255, 0) << QColor(Qt::black);
    QTest::newRow("holidays' red") << QColor(255, 0, 0) << QColor(Qt::black);
    QTest::newRow("today's blue") << QColor(0, 0, 255) << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("mid grey") << QColor(128, 128, 128) << QColor(Qt::black);
    QTest::newRow("dark grey") << QColor(85, 85, 85) << QColor(Qt::white);
    QTest::newRow("dark red") << QColor(128, 0, 0) << QColor(Qt::white);
}

void TestCaptions::panelCaptionContrast()
{
    QFETCH(QColor, panel);
    QFETCH(QColor, caption);
    QCOMPARE(CaptionColorOn(panel), caption);
    QVERIFY2(ContrastRatio(panel, caption) >= 4.5, qPrintable(panel.name()));

    // The panel draws its caption in that colour and in no other.
    TPanel p;
    p.SetSingleBorder();
    p.setColor(panel);
    p.setText(QStringLiteral("Today"));
    p.resize(84, 25);
    const QImage shown = p.grab().toImage().copy(2, 2, 80, 21);
    const QColor other = caption == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    bool captionDrawn = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            captionDrawn = captionDrawn || c == caption;
            QVERIFY2(c != other || other == panel, qPrintable(c.name()));
        }
    QVERIFY(captionDrawn);
}

void TestCaptions::groupFrameAsFusionDrawsIt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("caption");
    QTest::newRow("the designed position box") << QSize(105, 65) << QStringLiteral("Position");
    QTest::newRow("a wider box") << QSize(180, 90) << QStringLiteral("Posición");
    QTest::newRow("a flat box") << QSize(105, 24) << QStringLiteral("Position");
    QTest::newRow("no caption") << QSize(105, 65) << QString();
}

// The radio group draws Fusion's group frame itself (Fusion's own way loads every image plugin);
// it must look the same as Fusion's, caption and all.
void TestCaptions::groupFrameAsFusionDrawsIt()
{
    QFETCH(QSize, size);
    QFETCH(QString, caption);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fusion);
    TRadioGroup ours;
    QGroupBox theirs;
    ours.setText(caption);
    theirs.setTitle(caption);
    for (QWidget* box : {static_cast<QWidget*>(&ours), static_cast<QWidget*>(&theirs)}) {
        box->setStyle(fusion.get());
        box->resize(size);
    }
    const QImage a = ours.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = theirs.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int difference =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            QVERIFY2(difference <= 1, qPrintable(QStringLiteral("(%1, %2): %3 where Fusion has %4")
                                                     .arg(x)
                                                     .arg(y)
                                                     .arg(QColor(p).name(), QColor(q).name())));
        }
}

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
