#pragma once
// The main window: the option column, the live preview of the whole screen, start-up from the
// stored settings and the close question.

#include "Settings.h"
#include "Wallpaper.h"
#include "Widgets.h"
#include "uBMPCal.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLocale;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QVBoxLayout;
class TDesktopPlatform;
struct TMonitorDark;
class THolidayForm;

// The non-visual dialog components: each keeps its state for the run and opens the real Qt
// dialog only while it runs. Tests replace Runner to answer without a dialog.

class TOpenPictureDialog : public QObject
{
    Q_OBJECT
public:
    explicit TOpenPictureDialog(QObject* owner);
    // Empty: every kind of picture the program reads, then all files (PictureDialogFilter).
    QString Filter;
    QString FileName;
    std::function<std::optional<QString>(QWidget* parent, const TOpenPictureDialog& self)> Runner;
    // True when a file was chosen (then in FileName).
    bool Execute(QWidget* parent);
};

class TFontDialog : public QObject
{
    Q_OBJECT
public:
    explicit TFontDialog(QObject* owner);
    TFont Font; // the calendar font setting
    std::function<std::optional<TFont>(QWidget* parent, const TFont& current)> Runner;
    bool Execute(QWidget* parent);
};

class TColorDialog : public QObject
{
    Q_OBJECT
public:
    explicit TColorDialog(QObject* owner);
    TColor Color = 0; // the colour last confirmed in this run; black at first
    std::function<std::optional<TColor>(QWidget* parent, TColor current)> Runner;
    bool Execute(QWidget* parent);
};

// The picture dialog's filter: the name patterns of every picture the program reads (Qt's
// readers and plugins, JPEG XL, background slideshows), then all files, in the current language.
QString PictureDialogFilter();

// The language of the list that the locale speaks: its own name with the country first
// ("Português (Brasil)"), then alone ("Deutsch"); empty when none.
QString SystemLanguage(const QStringList& languages, const QLocale& locale);

// Item index of a combo box as its text shows it: the item whose text the box holds, or -1
// when typed text matches no item.
int ComboItemIndex(const QComboBox* box);

class TMainForm : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate. The platform must outlive the window.
    explicit TMainForm(TDesktopPlatform& platform, QWidget* parent = nullptr);
    ~TMainForm() override;

    TPanel* pConfig = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* ColumnPane = nullptr; // the scroll box's content: the option controls
    QSplitter* Splitter1 = nullptr;
    TPanel* pImage = nullptr;
    TPanel* pD = nullptr;
    TPaintBox* WPImage = nullptr;

    QPushButton* bWpOriginal = nullptr;
    QPushButton* bFont = nullptr;
    TPanel* ShapeColor = nullptr;
    TSpeedButton* sbPickColorC = nullptr;
    TPanel* pHollyColor = nullptr;
    TSpeedButton* sbPickColorH = nullptr;
    TPanel* pTodayColor = nullptr;
    TSpeedButton* sbPickColorT = nullptr;
    QLabel* lTrans = nullptr;
    QSlider* TrackBar = nullptr;
    QLabel* lFirstDay = nullptr;
    QComboBox* cbFirstWeekDay = nullptr;
    QLabel* lHoliday = nullptr;
    QComboBox* cbHoliday = nullptr;
    QPushButton* bHolidays = nullptr;
    QCheckBox* ChBoxToday = nullptr;
    TRadioGroup* rgPosition = nullptr;
    QPushButton* bSetWP = nullptr;
    QCheckBox* ChBoxEnable = nullptr;
    QLabel* lStyle = nullptr;
    QComboBox* cbStyle = nullptr;
    QCheckBox* ch5days = nullptr;
    QLabel* lLang = nullptr;
    QComboBox* cbLanguage = nullptr;
    QPushButton* bAbout = nullptr;
    QLabel* lPublicHolidays = nullptr;
    QComboBox* cbPublicHolidays = nullptr; // "None", then the countries with a holiday set
    // The options beyond the designed rows: a disclosure and the sections it shows.
    QPushButton* bMoreOptions = nullptr;
    QWidget* MorePane = nullptr;
    // The calendar sources and the two options that go with them.
    QCheckBox* chNames = nullptr;
    QCheckBox* chEvents = nullptr;
    QPushButton* bCalendars = nullptr;
    QStringList FCalendarSources;
    QStringList FCalendarNotices;     // the last reading's lines, shown in the sources' dialog
    TSettings FStoredCalendarOptions; // the sources and their options as read at start
    // The calendar's options beyond the 17 values.
    QCheckBox* ChBoxScale = nullptr;
    QCheckBox* ChBoxWeekNumbers = nullptr;
    QLabel* lEdge = nullptr;
    QComboBox* cbEdge = nullptr;
    TPanel* pEdgeColor = nullptr;
    QCheckBox* ChBoxBackdrop = nullptr;
    TPanel* pBackdropColor = nullptr;
    QLabel* lBackdropOpacity = nullptr;
    QSlider* BackdropOpacity = nullptr;
    QCheckBox* ChBoxDarkColors = nullptr;
    TPanel* pDarkCalendarColor = nullptr;
    TPanel* pDarkHolidayColor = nullptr;
    TPanel* pDarkTodayColor = nullptr;
    // The monitor that carries the calendar, with several monitors: "Primary monitor", each
    // monitor by name, "Every monitor"; hidden with one.
    QLabel* lMonitors = nullptr;
    QLabel* lMonitor = nullptr;
    QComboBox* cbMonitor = nullptr;

    TOpenPictureDialog* OpenPicDialog = nullptr;
    TFontDialog* FontDialog = nullptr;
    TColorDialog* ColorDialog = nullptr;

    int FFirstWeekDay = 1;
    int FHoliday = 1;
    QString FOriginalPath;
    int FWallpaperStyle = 0;
    int FTileWallpaper = 0;
    QImage FScreenImage;
    QImage FOriginalImage;
    // The user's picture of the desktop's dark style, where the desktop keeps one of its own.
    QString FDarkOriginalPath;
    QImage FDarkOriginalImage;
    std::unique_ptr<TBMPCalendar> FCalendar;
    int FCalendarLeft = 0;
    int FCalendarTop = 10;
    double FScreenScale = 1.0; // the screen's scale the composition follows
    // With several monitors each one's picture (FScreenImage is then the one the calendar's
    // position counts from); empty with one monitor.
    QList<TMonitorScreen> FMonitorScreens;
    QString FCalendarMonitor;    // "Calendar-Monitor" as chosen: empty, kEveryMonitor or a name
    bool FLeftStored = true;     // false while the left is the default of the start
    bool FMonitorChosen = false; // in this run, by the box or a click on another monitor
    // Where monitor i (of FMonitorScreens) shows in the preview, in its own pixels.
    QRect MonitorPreviewRect(int i) const;
    // The index of the monitor the calendar's position counts from; -1 with one monitor.
    int CalendarMonitor() const;

    // The holiday editor "Edit holidays" shows: made at its first opening (its building would
    // otherwise lengthen the window's start), unless one is given here.
    THolidayForm* HolidayForm = nullptr;
    THolidayForm* HolidayEditor();
    // The close question (caption, text): true for Yes. A question box unless a test replaces it.
    std::function<bool(QWidget* parent, const QString& caption, const QString& text)> AskYesNo;

    // "Calendar-Language" as read at start.
    const QString& StoredLanguage() const { return FStoredLanguage; }
    // Texts of the steps of the start-up that failed; shown once after the window appears.
    const QStringList& StartupErrors() const { return FStartupErrors; }
    // The notice shown once after the window appears when the stored font size cannot show a
    // usable calendar; empty when the size is fine.
    QString FontSizeHint() const;
    // Records the built-in texts, fills the language box and applies the stored language.
    void StartupLanguageSteps();
    // Lays out the option column: the column as wide as the user made it, but at least as wide
    // as the captions and the vertical scroll bar need; the controls designed to span it span
    // its usable width, the others keep their designed width unless their caption needs more.
    void FitColumn();
    // After a change of texts: the style items, the column and the holiday editor's buttons.
    void FitCaptions();
    // The close question; canClose is left as it came unless the settings could not be saved.
    void FormCloseQuery(bool& canClose);

public slots:
    void FormCreate();
    void RenderImage();
    // Each monitor's picture (and with dark each one's dark picture) as the refresh composes it.
    void ComposeMonitors(const TMonitorDark* dark);
    void DrawBackground(QImage& target, const QImage& source);
    void SaveSettings();

    void bWpOriginalClick();
    void bFontClick();
    void ShapeColorClick();
    void pHollyColorClick();
    void pTodayColorClick();
    void sbPickColorCClick(TSpeedButton* Sender);
    void TrackBarChange();
    void cbFirstWeekDayChange();
    void ChBoxTodayClick();
    void rgPositionClick();
    void cbStyleChange();
    void ch5daysClick();
    void WPImagePaint();
    void WPImageMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // An arrow key on the focused preview moves the calendar a few screen pixels, with Shift
    // a bigger step.
    void WPImageArrowKey(int dx, int dy, Qt::KeyboardModifiers Shift);
    void pImageResize();
    void bSetWPClick();
    void bHolidaysClick();
    void bAboutClick();
    void cbLanguageChange();
    void cbPublicHolidaysChange();
    void bMoreOptionsClick();
    void chNamesClick();
    void bCalendarsClick();
    // A change of the calendar's own options (scale, week numbers, edge, backdrop).
    void CalendarOptionsChange();
    void pEdgeColorClick();
    void pBackdropColorClick();
    void EnableDarkPanels();
    void cbMonitorChange();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    // The calendar's options as the controls show them.
    TCalendarOptions CalendarOptions() const;
    void ConnectHandlers();
    void ColorPanelClick(TPanel* panel);
    // The monitor box's items for the monitors, and its item of the choice.
    void FillMonitors();
    // Makes the monitor the one the calendar's position counts from (a default left follows it).
    void ChooseMonitor(const QString& choice);
    // The rectangle of the whole virtual desktop in its own coordinates; with one monitor the
    // screen image's.
    QRect VirtualDesktop() const;
    // Puts the calendar's top-left corner there, kept wholly on the screen, and recomposes.
    void PlaceCalendar(int left, int top);
    void ReRender();
    // The public holiday choice: its items in the window's language, sorted, the code kept.
    void FillPublicHolidays(const QString& code);
    QString PublicHolidaysCode() const;
    bool FPublicHolidaysStored = false; // the start found a stored choice
    // Reads hdays.txt and the calendar sources anew into the calendar and recomposes.
    void ReloadHolidays();
    // Runs a handler body; an error goes to the error box, or to the start-up errors while the
    // window is being created. Nothing crosses the event loop.
    void Guarded(const std::function<void()>& body);
    void ReportError(const QString& text);
    // The language the box names: the list's own name of the chosen item (the shown text of
    // "< Default >" follows the language), else the typed text.
    QString ChosenLanguage() const;

    // Shows or hides the sections below "More options" and fits the column to them.
    void ShowMoreOptions(bool shown);
    // A section's title, and a control added to the sections (made without a parent).
    // A section that may be hidden keeps its distance from the one above as its title's own
    // margin, which hides with it.
    QLabel* MoreSection(const char* name, const char* text, bool hideable = false);
    template <class T> T* MoreControl(T* control, const char* name);
    QVBoxLayout* FMoreLayout = nullptr;
    // The column's content height: the designed rows, and the sections when they show.
    int ColumnHeight() const;

    // The smallest content width of the column at which every caption fits.
    int ColumnWidthNeeded() const;

    struct TColumnPlace {
        enum TKind {
            Captioned,    // reaches the column's right margin when its caption needs it or
                          // when it was designed to
            ToRightEdge,  // always reaches the column's right edge
            ColourPanel,  // widens with the column; its pick button follows
            FollowsPanel, // a pick button: moves with its colour panel
        };
        QWidget* Control;
        QRect Design;
        TKind Kind;
    };
    QList<TColumnPlace> FColumnPlaces;
    int FColumnWish = 137; // the column's width as designed or dragged; 0 when shut
    bool FFittingColumn = false;

    TDesktopPlatform& FPlatform;
    QString FStoredLanguage;
    QStringList FStartupErrors;
    bool FCreating = false;
    bool FStartupErrorsShown = false;
    std::optional<int> FFontSizeHint; // the stored size that needs the notice
    std::unique_ptr<THolidayForm> FOwnHolidayForm;
};
