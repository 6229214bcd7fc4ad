// The main window against a fake desktop on a 1280 x 1024 offscreen screen.

#include "test_mainform_fixture.h"

#include "Compose.h"
#include "ErrorBox.h"
#include "Mnemonics.h"
#include "MultiLang.h"
#include "RegularFile.h"
#include "Startup.h"
#include "Wallpaper.h"
#include "uAbout.h"
#include "uEditHDays.h"
#include "uMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <climits>

using TValues = QList<QPair<QString, QString>>;
// Lets a list of name and value pairs stand as a test data column: addColumn, newRow and QFETCH
// pass their values through Qt's meta-type system. The rows of startupFromStoredValues and
// silentRefresh use it to fill the fake settings store before the window or the refresh reads it.
Q_DECLARE_METATYPE(TValues)

namespace
{

// The names written when the window closes with Yes, in the order of writing; closeQuestion
// compares the whole list, so a changed order fails as surely as a missing name.
// closeStaysOpenWhenSaveFails also leans on the order: its refused write is reported for
// 'FirstWeekDay', the first entry. Values stored only after a change, such as
// "Calendar-MoreOptions" and "Calendar-Monitor", do not belong here.
const std::vector<std::string> kSavedNames = {
    "FirstWeekDay",          "Holiday",          "CalendarLeft",   "CalendarTop",
    "CalendarColor",         "HolidayColor",     "TodayColor",     "Transparency",
    "Calendar-ShowToday",    "Calendar-Autorun", "Calendar-Font",  "Calendar-Font-Size",
    "Calendar-Font-Charset", "Calendar-Style",   "Calendar-5days", "Calendar-FontStyle",
    "Calendar-Language"};

// A placement whose far side lies on the screen's edge.
constexpr int kFar = -1;

// Shows the window and gives the preview panel the size of the worked example.
void ShowWithPreview(TMainForm& form, QSize panel = QSize(700, 400))
{
    // The window is shown and exposed before the panel gets its size, so that the layout done on
    // showing does not undo the resize. A test that hides and shows the window again has to size
    // the panel once more before it clicks at computed points.
    form.show();
    // QVERIFY in a helper returns from the helper alone: the test is marked as failed, but its
    // caller runs on.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Resizing the panel makes the form refit its preview. With the default 700 x 400 the paint
    // box becomes 468 x 372, the size on which the click points and expected places in the tests
    // below are worked out.
    form.pImage->resize(panel);
}

// A button release at any point, (0, 0) included (QTest takes a null point for the centre).
void ReleaseAt(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    // The point may lie outside the widget, as in a real drag, where the widget that took the
    // press also gets the release. The global position is derived from the same point, so the two
    // agree for negative and far-off coordinates too.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)),
                        button, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, without the event queue, so the caller can check the outcome on
    // its next line.
    QApplication::sendEvent(widget, &release);
}

using TMonitors = std::vector<TMonitor>;

// A desktop of several monitors, recording what each is handed.
class TMonitorPlatform : public TFakePlatform
{
public:
    // To be filled before the form is built from this platform, as the tests do; empty, it
    // describes a desktop that reports no monitors.
    TMonitors Layout;
    // Chooses which of the calls below "Set Wallpaper" ends in: one picture for each monitor, or a
    // single picture spanned over all of them.
    TMonitorPictures Pictures = TMonitorPictures::Spanned;
    std::vector<TMonitorWallpaper> MonitorFiles;
    std::string Spanned;

    std::vector<TMonitor> Monitors() override { return Layout; }
    TMonitorPictures MonitorPictures() override { return Pictures; }
    void SetMonitorWallpapers(const std::string& path,
                              const std::vector<TMonitorWallpaper>& monitors) override
    {
        // The general path also goes into the base class's list, where tests look for wallpapers
        // set on a single screen; the list per monitor replaces the one from an earlier call.
        WallpapersSet.push_back(path);
        MonitorFiles = monitors;
    }
    // Leaves SpannedDark as it was, so an empty SpannedDark after "Set Wallpaper" tells that no
    // dark picture was handed over.
    void SetSpannedWallpaper(const std::string& path) override { Spanned = path; }
    void SetSpannedWallpapers(const std::string& path, const std::string& darkPath) override
    {
        Spanned = path;
        SpannedDark = darkPath;
    }
    // The path of the dark style's spanned picture, empty until the call with two paths brings
    // one.
    std::string SpannedDark;
};

// Builds a monitor with the common case as default: not primary, at 100 %. Mind the order: the
// parameters take primary before scale, while the braces below fill the struct with scale before
// primary.
TMonitor Monitor(const char* name, int left, int top, int width, int height, bool primary = false,
                 double scale = 1)
{
    return {name, left, top, width, height, scale, primary};
}

// The layouts: "window system" is what the platform reads from Qt's screens, the others given.
TMonitors Layout(const QString& name)
{
    // The number of monitors here depends on how Qt's platform is set up for the run, so a test
    // using this layout must cope with a single screen as well. Names not matched by any of the
    // conditions, "three" among them, fall through to the last layout.
    if (name == "window system") return CreateDesktopPlatform()->Monitors();
    if (name == "mixed sizes")
        return {Monitor("DP-1", 0, 0, 1920, 1080, true), Monitor("HDMI-1", 1920, 0, 2560, 1440)};
    // The second monitor begins at x = 1600 while the first ends at 1280, which leaves a strip 320
    // pixels wide that belongs to neither. It also starts 200 pixels lower, so there are uncovered
    // areas above and below as well.
    if (name == "gap between")
        return {Monitor("left", 0, 0, 1280, 1024, true), Monitor("right", 1600, 200, 1600, 1200)};
    // A portrait monitor left of and above the primary, and one at 200 %.
    return {Monitor("main", 0, 0, 1920, 1080, true),
            Monitor("hidpi", 1920, 0, 2560, 1440, false, 2),
            Monitor("portrait", -1080, -300, 1080, 1920)};
}

// The smallest rectangle around all monitors. For "three" it starts at (-1080, -300) and reaches x
// = 1920 + 2560 = 4480 and y = -300 + 1920 = 1620, so it measures 5560 x 1920.
QRect VirtualDesktop(const TMonitors& monitors)
{
    // Starts as a null rectangle, which QRect's union ignores: the first monitor replaces it, and
    // the point (0, 0) is not drawn into the result unless a monitor covers it.
    QRect whole;
    for (const TMonitor& m : monitors)
        whole |= QRect(m.Left, m.Top, m.Width, m.Height);
    return whole;
}

// Where a monitor's area should show in a preview of the size given.
QRectF ShownAt(const TMonitor& m, const QRect& whole, QSize preview)
{
    // Each direction has its own factor, because the preview's size is rounded to whole pixels and
    // the two factors may differ slightly. Subtracting the corner of the whole moves negative
    // positions to the origin: in "three" the portrait monitor at x = -1080 lands at 0, the main
    // one at 1080 * sx.
    const double sx = double(preview.width()) / whole.width();
    const double sy = double(preview.height()) / whole.height();
    return QRectF((m.Left - whole.left()) * sx, (m.Top - whole.top()) * sy, m.Width * sx,
                  m.Height * sy);
}

// A plain picture, stretched over each monitor: what is not it in a preview is no monitor's.
constexpr QRgb kPhotoColour = qRgb(200, 100, 50);

// Must run before the form is made, since the form reads the store while it is built. HasCalendar
// depends on this picture: it is of one colour and stretched, so it fills a monitor completely and
// leaves no background that could be taken for a calendar.
void StorePhoto(TFakePlatform& platform, const QString& folder)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(kPhotoColour);
    const QString photo = QDir(folder).filePath(QStringLiteral("sea.bmp"));
    // BMP stores the pixels without loss, so the colour comes back exactly and can be compared for
    // equality.
    QVERIFY(picture.save(photo, "BMP"));
    platform.Store.Values["Wallpaper"] = photo.toStdString();
    // Tile 0 with style 2 is the pair for Stretch, the same one that positionGroupSetsPair expects
    // from the third item.
    platform.Store.Values["TileWallpaper"] = "0";
    platform.Store.Values["WallpaperStyle"] = "2";
}

// Whether anything but the plain picture shows: the calendar.
bool HasCalendar(const QImage& screen)
{
    // Meaningful just for screens composed over StorePhoto's picture: a single pixel of another
    // colour counts as calendar, so a centred picture with desktop colour around it would count
    // too. The mask drops the top byte, which holds no colour in this format.
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) != (kPhotoColour & 0xFFFFFF)) return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(TMonitors)

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and for a function with a
    // _data partner around each of its rows. What a row leaves in the members or in the shared
    // folder is therefore met by the next one unless these two put it right.
    void init();
    void cleanup();

    void previewFit_data();
    void previewFit();
    void previewWithoutHeightStaysHidden();
    void paintingStretchesWithoutRecomposing();

    void clickPlacesCalendar_data();
    void clickPlacesCalendar();
    void pickTakesPreviewPixel_data();
    void pickTakesPreviewPixel();
    void pickOutsidePreviewChangesNothing();
    void pickButtonsFormOneGroup();
    void keyboardReachesEveryControl_data();
    void keyboardReachesEveryControl();
    void keyboardWorksTheColoursAndThePreview();

    void guardedHandlersWriteCalendar_data();
    void guardedHandlersWriteCalendar();
    void guardedHandlersIgnoredWhileHidden();
    void weekDayBoxWithoutSelectionKeepsValue();
    void positionGroupSetsPair_data();
    void positionGroupSetsPair();
    void trackBarZeroLeavesBackground();
    void fontDialogCopiesToBothFontsInWhite();
    void fontDialogKeepsAMissingFace_data();
    void fontDialogKeepsAMissingFace();
    void fontDialogBoundsSize_data();
    void fontDialogBoundsSize();
    void realFontDialogRefusesLargeSize();
    void storedFontSizeHint_data();
    void storedFontSizeHint();
    void colourDialogSharedAndRecomposedOnCancel();
    void originalPictureChosen();
    void originalPictureInvalidShowsError();
    void pictureDialogOffersEveryReadableKind();
    void splitterSnapsShut_data();
    void splitterSnapsShut();

    void actionShownInPreviewWallpaperAndNextStart_data();
    void actionShownInPreviewWallpaperAndNextStart();

    void closeQuestion_data();
    void closeQuestion();
    void closeSavesControlValues();
    void moreOptionsStoredOnlyOnceChanged_data();
    void moreOptionsStoredOnlyOnceChanged();
    void closeStaysOpenWhenSaveFails();

    void startupFromStoredValues_data();
    void startupFromStoredValues();
    void startupKeepsBookkeeping();
    void calendarOptionsFromStoreAndScale();
    void darkColoursWhereTheDesktopHasADarkPicture();
    void startupFailureGivesUsableWindow();
    void startupNoticesInReadingOrder();
    void languageBoxSelectsStoredNameIgnoringCase();
    void languageBoxAppliesEachText();
    void calendarSourceDaysStayMarked_data();
    void calendarSourceDaysStayMarked();
    void systemLanguageFromLocale_data();
    void systemLanguageFromLocale();
    void holidayEditorOkShowsTheSavedList_data();
    void holidayEditorOkShowsTheSavedList();
    void aboutBoxNewEachTimeAndFreed();

    void silentArgument_data();
    void silentArgument();
    void silentRefresh_data();
    void silentRefresh();

    // Several monitors (also run with Qt's offscreen platform set to two and three screens).
    void previewOutlinesEachMonitor_data();
    void previewOutlinesEachMonitor();
    void clickPutsCalendarOnMonitor_data();
    void clickPutsCalendarOnMonitor();
    void monitorBoxChoosesMonitor();
    void setWallpaperGivesEachMonitorTheRefreshsPicture_data();
    void setWallpaperGivesEachMonitorTheRefreshsPicture();

private:
    // A file named as a JPEG picture that holds none.
    QString BrokenPicture()
    {
        // Rewritten on each call and closed when f goes out of scope, so the content is on disk
        // before the caller hands the path on. Used both as the stored wallpaper at startup and as
        // a picture chosen later.
        const QString path = FCwd.filePath(QStringLiteral("photo.jpg"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("no picture at all");
        return path;
    }

    // One holiday line for a working day of this month other than today, so that it shows.
    static QString HolidayInThisMonth()
    {
        // Today and the weekend are left out because the calendar may already show those days in
        // colours of their own, and the test could then see no change. If the 1st is a Saturday
        // and today is Monday the 3rd, the result is the 4th, so the loop cannot leave the month.
        const QDate today = QDate::currentDate();
        QDate day(today.year(), today.month(), 1);
        while (day == today || day.dayOfWeek() >= 6)
            day = day.addDays(1);
        // The line has the form of the holiday list, month and day, then the text, as in "05-04=A
        // day off"; it carries no year.
        return day.toString(QStringLiteral("MM-dd")) + QStringLiteral("=A day off");
    }

    // The texts of the error boxes a test would have shown, in order. Many tests check that it is
    // empty or holds exactly one entry, so a test that expects an error on its way clears it
    // before it goes on.
    QStringList FErrors;
    // The hook found by init, put back by cleanup, so the one installed here, which captures this
    // object, is not left in place.
    TErrorBoxHook FPreviousHook;
    // One folder for the whole run, not one for each test: pictures written by a test stay for the
    // later ones, which is why tests write the files they need themselves.
    QTemporaryDir FCwd;
    QString FOldCwd;
};

// Sets up the two things tests share outside their own form: where error texts go and which folder
// the program works in.
void TestMainForm::init()
{
    FErrors.clear();
    // An error box would wait for a user and stop the run; with the hook its text is recorded and
    // the program goes on at once.
    FPreviousHook = SetErrorBoxHook([this](const QString& text) { FErrors.append(text); });
    // "hdays.txt" is read from the working directory: an empty one for every test.
    FOldCwd = QDir::currentPath();
    // If this fails, Qt Test skips the test function itself, so no test writes into the folder the
    // run was started from.
    QVERIFY(FCwd.isValid());
    QDir::setCurrent(FCwd.path());
}

// The holiday editor's Ok saves a list into the working folder; left there, it would add a holiday
// to the calendars of the tests that follow.
void TestMainForm::cleanup()
{
    QFile::remove(FCwd.filePath(QStringLiteral("hdays.txt")));
    SetErrorBoxHook(FPreviousHook);
    // The temporary folder is removed when this object is destroyed, and Windows does not remove a
    // folder that is some process's working folder, so the old one is restored first.
    QDir::setCurrent(FOldCwd);
}

// The frame keeps a margin of 7 pixels in the panel and the paint box another 7 in the frame. For
// 700 x 400 the height decides: 400 - 14 = 386 high, 482 wide, left at (700 - 482) / 2 = 109, and
// the paint box is 468 x 372.
void TestMainForm::previewFit_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("paintBox");
    // 1.25 x 386 = 482.5 rounds to the even 482.
    QTest::newRow("wider than the screen")
        << QSize(700, 400) << QRect(109, 7, 482, 386) << QSize(468, 372);
    // Equal ratios take the width-driven branch: 486 / 1.25 = 388.8.
    QTest::newRow("equal ratio") << QSize(500, 400) << QRect(7, 5, 486, 389) << QSize(472, 375);
    // Here the width decides: 300 - 14 = 286 wide and 286 / 1.25 = 228.8, rounded to 229, high.
    // Centring gives (600 - 229) / 2 = 185.5, cut to 185, and the paint box loses 14 each way: 272
    // x 215.
    QTest::newRow("taller than the screen")
        << QSize(300, 600) << QRect(7, 185, 286, 229) << QSize(272, 215);
}

// Checks both rectangles in their own parents' coordinates: the frame within the panel, the paint
// box within the frame, where its corner is fixed at (7, 7).
void TestMainForm::previewFit()
{
    QFETCH(QSize, panel);
    QFETCH(QRect, frame);
    QFETCH(QSize, paintBox);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form, panel);
    QCOMPARE(form.pD->geometry(), frame);
    QCOMPARE(form.WPImage->geometry(), QRect(QPoint(7, 7), paintBox));
    QVERIFY(form.WPImage->isVisible());
}

// A panel of no height leaves no room once the margins are taken off, so the preview is hidden
// rather than given a negative size. Resizing the panel alone must bring it back at its normal
// size.
void TestMainForm::previewWithoutHeightStaysHidden()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form, QSize(700, 0));
    QVERIFY(!form.WPImage->isVisible());
    form.pImage->resize(700, 400);
    QVERIFY(form.WPImage->isVisible());
    QCOMPARE(form.WPImage->size(), QSize(468, 372));
}

// Keeps composing and painting apart: the paint box draws whatever FScreenImage holds, scaled, and
// a change of the window's size only scales it anew. The test puts colours of its own into the
// image and looks for them in the painted widget.
void TestMainForm::paintingStretchesWithoutRecomposing()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    // A hand-made screen image: a recomposition would replace it.
    form.FScreenImage.fill(QColor(Qt::red));
    // The seam at screen column 640 falls on preview column 640 * 468 / 1280 = 234. So column 230
    // must be red and column 240 blue, and the loop further down looks at the columns on both
    // sides of it.
    for (int y = 0; y < 1024; ++y)
        for (int x = 640; x < 1280; ++x)
            form.FScreenImage.setPixel(x, y, qRgb(0, 0, 255));
    const QImage shown = form.WPImage->grab().toImage();
    QCOMPARE(shown.size(), QSize(468, 372));
    QCOMPARE(QColor(shown.pixel(10, 10)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(230, 300)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(240, 300)), QColor(Qt::blue));
    // Nearest pixels: no blended colour at the seam.
    for (int x = 225; x < 245; ++x) {
        // Smooth scaling would mix red and blue next to the seam; the pipette takes its colours
        // from the screen image, so the preview has to show colours that are really in it.
        const QColor c = shown.pixel(x, 100);
        QVERIFY2(c == QColor(Qt::red) || c == QColor(Qt::blue), qPrintable(c.name()));
    }
    // Still red at the corner afterwards: a recomposition would have put the desktop colour or a
    // picture there.
    form.pImage->resize(600, 500); // refits only
    QCOMPARE(QColor(form.FScreenImage.pixel(0, 0)), QColor(Qt::red));
}

// A preview point is scaled to the screen and rounded: 234 * 1280 / 468 = 640, 100 * 1024 / 372 =
// 275.3 gives 275, and 100 * 1280 / 468 = 273.5 gives 274. The result is then limited so that the
// calendar stays on the screen.
void TestMainForm::clickPlacesCalendar_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("placed"); // kFar: the calendar's far side on the screen's edge
    QTest::addColumn<int>("fontSize");
    QTest::newRow("upper middle") << Qt::LeftButton << QPoint(234, 100) << QPoint(640, 275) << 16;
    // The click is the calendar's top-left corner; below the middle it would run off the bottom.
    QTest::newRow("centre") << Qt::LeftButton << QPoint(234, 186) << QPoint(640, kFar) << 16;
    QTest::newRow("top left") << Qt::LeftButton << QPoint(0, 0) << QPoint(0, 0) << 16;
    // Near the far edges the calendar stays wholly on the screen.
    QTest::newRow("last pixel") << Qt::LeftButton << QPoint(467, 371) << QPoint(kFar, kFar) << 16;
    // 460 * 1280 / 468 is about 1258, which leaves some 22 pixels to the right; the calendar is
    // moved left until its right side meets the edge, while the vertical place is untouched.
    QTest::newRow("near the right edge")
        << Qt::LeftButton << QPoint(460, 100) << QPoint(kFar, 275) << 16;
    QTest::newRow("right button") << Qt::RightButton << QPoint(234, 100) << QPoint(640, 275) << 16;
    QTest::newRow("released beyond the right and above")
        << Qt::LeftButton << QPoint(900, -40) << QPoint(kFar, 0) << 16;
    QTest::newRow("released left and below")
        << Qt::LeftButton << QPoint(-5, 1000) << QPoint(0, kFar) << 16;
    QTest::newRow("released just below the last row")
        << Qt::LeftButton << QPoint(100, 372) << QPoint(274, kFar) << 16;
    // Multiplied by the screen's width, such a coordinate goes far beyond 32 bits. The row holds
    // the conversion to limiting the point or computing in a wider type, as an overflow could turn
    // the far right into the far left.
    QTest::newRow("released far beyond both edges")
        << Qt::LeftButton << QPoint(2000000000, 2000000000) << QPoint(kFar, kFar) << 16;
    QTest::newRow("released far before both edges")
        << Qt::LeftButton << QPoint(-2000000000, -2000000000) << QPoint(0, 0) << 16;
    // At 144 points no place holds the whole calendar and the upper limit, screen minus calendar,
    // is negative. The lower limit wins, so the top left corner stays visible at (0, 0).
    QTest::newRow("calendar larger than the screen")
        << Qt::LeftButton << QPoint(500, 400) << QPoint(0, 0) << 144;
}

void TestMainForm::clickPlacesCalendar()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, release);
    QFETCH(QPoint, placed);
    QFETCH(int, fontSize);
    TFakePlatform platform;
    platform.Store.Values["Calendar-Font-Size"] = std::to_string(fontSize);
    TMainForm form(platform);
    ShowWithPreview(form);
    // The calendar's size depends on the fonts of the machine, so the expected far places cannot
    // be written in the data. They are worked out here from the rendered calendar, for the
    // coordinates marked kFar.
    const QSize calendar(form.FCalendar->Width(), form.FCalendar->Height());
    if (placed.x() == kFar) placed.setX(1280 - calendar.width());
    if (placed.y() == kFar) placed.setY(1024 - calendar.height());
    // A plain QImage copy is enough to keep the old picture: the pixels are shared until one side
    // is written to or replaced, and then the two part.
    const QImage before = form.FScreenImage;
    // Pressed at a point that differs from the release in each row, so a form that placed the
    // calendar at the press would fail.
    QTest::mousePress(form.WPImage, button, {}, QPoint(100, 100));
    ReleaseAt(form.WPImage, button, release);
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), placed);
    QVERIFY2(form.FScreenImage != before, "the placement recomposes");
}

// Pairs each pipette with the one panel it must colour. Both are looked up by object name, so
// renaming a control's object breaks these rows even though the program still compiles.
void TestMainForm::pickTakesPreviewPixel_data()
{
    QTest::addColumn<QString>("pickButton");
    QTest::addColumn<QString>("panel");
    QTest::newRow("calendar") << "sbPickColorC"
                              << "ShapeColor";
    QTest::newRow("holidays") << "sbPickColorH"
                              << "pHollyColor";
    QTest::newRow("today") << "sbPickColorT"
                           << "pTodayColor";
}

void TestMainForm::pickTakesPreviewPixel()
{
    QFETCH(QString, pickButton);
    QFETCH(QString, panel);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    auto* button = form.findChild<TSpeedButton*>(pickButton);
    auto* target = form.findChild<TPanel*>(panel);
    QVERIFY(button && target);
    QList<TPanel*> others;
    for (TPanel* p : {form.ShapeColor, form.pHollyColor, form.pTodayColor})
        if (p != target) others.append(p);
    // The two other panels' colours, to show that a pick reaches its own panel and leaves these
    // alone.
    const QColor othersBefore[2] = {others[0]->color(), others[1]->color()};

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    // The left half of the screen image shows one colour, the right half another.
    form.FScreenImage.fill(qRgb(10, 200, 30));
    // Painted after the pipette was pressed, so that nothing composed in between replaces the two
    // colours.
    for (int y = 0; y < 1024; ++y)
        for (int x = 640; x < 1280; ++x)
            form.FScreenImage.setPixel(x, y, qRgb(250, 20, 90));
    const QImage composed = form.FScreenImage;
    // Column 400 of the preview is screen column 400 * 1280 / 468 = 1094, in the right half, so
    // the colour must be (250, 20, 90). Scaling left out, column 400 itself would lie in the left
    // half and give the other colour.
    QTest::mouseClick(form.WPImage, Qt::LeftButton, {}, QPoint(400, 300));

    QCOMPARE(target->color(), QColor(250, 20, 90));
    QCOMPARE(others[0]->color(), othersBefore[0]);
    QCOMPARE(others[1]->color(), othersBefore[1]);
    // A pick uses the pipette up: it comes up again, and the next click on the preview places the
    // calendar as usual.
    QVERIFY(!button->isChecked());
    // While a pipette is down a click does not move the calendar. (852, 10) is the default place
    // on a 1280 pixel wide screen: 1280 / 3 * 2 in whole numbers is 426 * 2 = 852.
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), QPoint(852, 10));
    QVERIFY2(form.FScreenImage != composed, "a pick is drawn at once");
}

// A release outside the paint box has no pixel under it. It neither takes a colour nor places the
// calendar, unlike the same release without a pipette, which is limited to the edge; the pipette
// stays down for another try.
void TestMainForm::pickOutsidePreviewChangesNothing()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    const QColor before = form.pHollyColor->color();
    QTest::mouseClick(form.sbPickColorH, Qt::LeftButton);
    QTest::mousePress(form.WPImage, Qt::LeftButton, {}, QPoint(10, 10));
    ReleaseAt(form.WPImage, Qt::LeftButton, QPoint(-3, 500));
    QCOMPARE(form.pHollyColor->color(), before);
    QVERIFY(form.sbPickColorH->isChecked());
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), QPoint(852, 10));
}

// The three pipettes exclude each other, so a pick always has one target at most. All of them are
// up at the start, which is the state in which clicks place the calendar.
void TestMainForm::pickButtonsFormOneGroup()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    auto downs = [&] {
        return QList<bool>{form.sbPickColorC->isChecked(), form.sbPickColorH->isChecked(),
                           form.sbPickColorT->isChecked()};
    };
    QCOMPARE(downs(), (QList<bool>{false, false, false}));
    QTest::mouseClick(form.sbPickColorC, Qt::LeftButton);
    QCOMPARE(downs(), (QList<bool>{true, false, false}));
    QTest::mouseClick(form.sbPickColorT, Qt::LeftButton);
    QCOMPARE(downs(), (QList<bool>{false, false, true}));
    QTest::mouseClick(form.sbPickColorT, Qt::LeftButton); // the down one stays down
    QCOMPARE(downs(), (QList<bool>{false, false, true}));
}

void TestMainForm::keyboardReachesEveryControl_data()
{
    QTest::addColumn<bool>("moreOptions");
    QTest::newRow("more options shut") << false;
    QTest::newRow("more options open") << true;
}

// Walks the window with the Tab key and records the control each stop belongs to. The list is
// compared with its order, so it is the tab order the window must have, and a control added to the
// window has to be entered at its place here.
void TestMainForm::keyboardReachesEveryControl()
{
    QFETCH(bool, moreOptions);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    form.activateWindow();
    // Without an active window Qt reports no focus widget and key events would not move the focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QList<QWidget*> controls = {
        form.bWpOriginal,      form.bFont,          form.ShapeColor,  form.sbPickColorC,
        form.pHollyColor,      form.sbPickColorH,   form.pTodayColor, form.sbPickColorT,
        form.TrackBar,         form.cbFirstWeekDay, form.cbHoliday,   form.bHolidays,
        form.ChBoxToday,       form.rgPosition,     form.bSetWP,      form.ChBoxEnable,
        form.cbStyle,          form.ch5days,        form.cbLanguage,  form.bAbout,
        form.cbPublicHolidays, form.bMoreOptions};
    if (moreOptions) {
        // Opened by the keyboard; the focus stays where it was.
        form.bMoreOptions->setFocus();
        // Opening the area must not move the focus by itself; it is set back to the first control
        // by hand afterwards, so that the walk starts at the same point in both rows.
        QTest::keyClick(form.bMoreOptions, Qt::Key_Space);
        QVERIFY(form.MorePane->isVisible());
        form.bWpOriginal->setFocus();
        controls << form.chNames << form.chEvents << form.bCalendars << form.ChBoxScale
                 << form.ChBoxWeekNumbers << form.cbEdge << form.ChBoxBackdrop;
        // the edge and backdrop controls are disabled while those are off
    }
    // The preview is the last stop in both states, after the extra controls if they are open.
    controls << form.WPImage;
    // The control a focused widget belongs to (a combo box's line, a group's radio button).
    auto control = [&](QWidget* w) {
        // Climbs from the focused widget to the first ancestor in the list. It ends with null when
        // the top is reached, which the loop reports as a stop at something that is no control of
        // the window.
        while (w && !controls.contains(w))
            w = w->parentWidget();
        return w;
    };
    QCOMPARE(QApplication::focusWidget(), form.bWpOriginal); // where the window opens
    QList<QWidget*> reached;
    // The bound only matters if the walk goes wrong. Normally it ends at the first control met a
    // second time, which also means that a control made of several widgets may take a single stop:
    // a second stop in the same one ends the walk early and fails the comparison.
    for (int i = 0; i < 2 * controls.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QWidget* c = control(focused);
        QVERIFY2(c, qPrintable(QStringLiteral("Tab stops at %1, no control of the window")
                                   .arg(focused->metaObject()->className())));
        if (reached.contains(c)) break;
        reached.append(c);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(reached, controls);

    // The focus shows on the window's own controls as on Qt's.
    for (QWidget* own : QList<QWidget*>{form.ShapeColor, form.pTodayColor, form.WPImage}) {
        // Grabbed once with the focus and once after it went to another control; identical
        // pictures would mean that a keyboard user cannot see where the focus is.
        own->setFocus();
        const QImage focused = own->grab().toImage();
        form.bFont->setFocus();
        QVERIFY2(own->grab().toImage() != focused, qPrintable(own->objectName()));
    }
}

// The same work as with the mouse, by keys: Space opens a colour panel's dialog and presses a
// pipette, and the arrows move the calendar on the preview.
void TestMainForm::keyboardWorksTheColoursAndThePreview()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The Runner stands in for the dialog and returns its answer at once. TColor keeps red in the
    // lowest byte, so 0x123456 is red 0x56, green 0x34, blue 0x12; ColorToRgb turns the order
    // round for QColor.
    form.ColorDialog->Runner = [](QWidget*, TColor) { return std::optional<TColor>(0x123456); };
    QImage before = form.FScreenImage.copy();
    form.pHollyColor->setFocus();
    QTest::keyClick(form.pHollyColor, Qt::Key_Space);
    QCOMPARE(form.pHollyColor->color(), QColor::fromRgb(ColorToRgb(0x123456)));
    QVERIFY(form.FScreenImage != before);

    form.sbPickColorT->setFocus();
    QTest::keyClick(form.sbPickColorT, Qt::Key_Space);
    QVERIFY(form.sbPickColorT->isChecked());
    // Up again, so that the preview is back in its normal state before the arrow keys are tried.
    form.sbPickColorT->setChecked(false);

    // Arrow keys move the calendar on the screen, Shift in bigger steps, never off it.
    struct TKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint place;
    };
    // The furthest left position at which the calendar is still wholly on the screen. It depends
    // on the fonts, hence the std::min in the steps: 860 + 64 = 924 may or may not be beyond it.
    const int farRight = 1280 - form.FCalendar->Width();
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), QPoint(852, 10));
    form.WPImage->setFocus();
    // Each step starts from the place the previous one left, so their order matters. An arrow
    // moves 8 pixels, with Shift 64: 852 to 860, then 10 to 74 and back. From 2 a further step up
    // stops at 0 instead of going to -6.
    for (const TKey& k :
         {TKey{Qt::Key_Right, {}, QPoint(860, 10)},
          TKey{Qt::Key_Down, Qt::ShiftModifier, QPoint(860, 74)},
          TKey{Qt::Key_Up, Qt::ShiftModifier, QPoint(860, 10)},
          TKey{Qt::Key_Up, {}, QPoint(860, 2)}, TKey{Qt::Key_Up, {}, QPoint(860, 0)},
          TKey{Qt::Key_Right, Qt::ShiftModifier, QPoint(std::min(924, farRight), 0)},
          TKey{Qt::Key_Left, {}, QPoint(std::min(924, farRight) - 8, 0)}}) {
        // Taken anew for each step; every one of them changes the place, the shortened ones too,
        // so each must change the picture.
        before = form.FScreenImage.copy();
        QTest::keyClick(form.WPImage, k.key, k.modifiers);
        QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), k.place);
        QVERIFY2(form.FScreenImage != before, "the move is shown at once");
    }
}

void TestMainForm::guardedHandlersWriteCalendar_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    // cbFirstWeekDay / cbHoliday: item index i, Sunday first.
    QTest::newRow("first day Wednesday") << "cbFirstWeekDay"
                                         << "FirstWeekDay" << 3;
    // The two boxes count differently: the first day of the week is stored as the item's index,
    // from 0 for Sunday, the day off as the index plus one. Item 6, Saturday, therefore gives 7,
    // while item 3 above gives 3.
    QTest::newRow("day off Saturday") << "cbHoliday"
                                      << "Holiday" << 7;
    QTest::newRow("horizontal style") << "cbStyle"
                                      << "Style" << 1;
    QTest::newRow("show today off") << "ChBoxToday"
                                    << "ShowToday" << 0;
    QTest::newRow("five work days on") << "ch5days"
                                       << "FiveDays" << 1;
}

// Sets the control as a user would and reads the calendar member.
static int ApplyAndRead(TMainForm& form, const QString& control, const QString& field)
{
    // Changes one control through the signals a user's action would raise, then reads the field
    // directly from the calendar. The check boxes are clicked, not set, so the value expected is
    // the opposite of their default: "show today" starts on, "five days" off.
    if (control == "cbFirstWeekDay")
        form.cbFirstWeekDay->setCurrentIndex(3);
    else if (control == "cbHoliday")
        form.cbHoliday->setCurrentIndex(6);
    else if (control == "cbStyle")
        form.cbStyle->setCurrentIndex(1);
    else if (control == "ChBoxToday")
        QTest::mouseClick(form.ChBoxToday, Qt::LeftButton);
    else if (control == "ch5days")
        QTest::mouseClick(form.ch5days, Qt::LeftButton);
    const TBMPCalendar& c = *form.FCalendar;
    if (field == "FirstWeekDay") return c.FirstWeekDay;
    if (field == "Holiday") return c.Holiday;
    if (field == "Style") return c.Style;
    if (field == "ShowToday") return c.ShowToday;
    // What is left after the named fields; a new row with another field needs a line of its own
    // above, or it would silently read this one.
    return c.FiveDays;
}

void TestMainForm::guardedHandlersWriteCalendar()
{
    QFETCH(QString, control);
    QFETCH(QString, field);
    QFETCH(int, expected);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    const QImage screenBefore = form.FScreenImage.copy();
    QCOMPARE(ApplyAndRead(form, control, field), expected);
    QVERIFY2(form.FScreenImage != screenBefore, "the change recomposes");
}

// The form is built but not shown, and in that state the handlers leave the calendar alone. That
// way filling the controls at startup does not write back half-set values; the checks below are
// the calendar's defaults, though each control now shows something else.
void TestMainForm::guardedHandlersIgnoredWhileHidden()
{
    TFakePlatform platform;
    TMainForm form(platform);
    const TBMPCalendar& c = *form.FCalendar;
    form.cbFirstWeekDay->setCurrentIndex(3);
    form.cbHoliday->setCurrentIndex(6);
    form.cbStyle->setCurrentIndex(1);
    form.ChBoxToday->setChecked(false);
    form.ch5days->setChecked(true);
    QCOMPARE(c.FirstWeekDay, 1);
    QCOMPARE(c.Holiday, 1);
    QCOMPARE(c.Style, 0);
    QCOMPARE(c.ShowToday, true);
    QCOMPARE(c.FiveDays, false);
}

// A box whose text names no day has no current item. Its index, -1, must not reach the calendar,
// where it would become day off 0, and it must not keep the other box from working either.
void TestMainForm::weekDayBoxWithoutSelectionKeepsValue()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    form.cbHoliday->setCurrentIndex(2);
    QCOMPARE(form.FCalendar->Holiday, 3);
    // Typed text that names no day: the day off stays, the other box still counts.
    form.cbHoliday->setEditText(QStringLiteral("Blursday"));
    QCOMPARE(form.FCalendar->Holiday, 3);
    form.cbFirstWeekDay->setCurrentIndex(0);
    QCOMPARE(form.FCalendar->FirstWeekDay, 0);
    QCOMPARE(form.FCalendar->Holiday, 3);
}

// The item sets two stored values together. Tile is the pair (1, 1), not (1, 0), and
// startupFromStoredValues checks that a stored 1 in either of the two is brought to that same
// pair.
void TestMainForm::positionGroupSetsPair_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("style");
    QTest::newRow("Center") << 0 << 0 << 0;
    QTest::newRow("Tile") << 1 << 1 << 1;
    QTest::newRow("Stretch") << 2 << 0 << 2;
}

void TestMainForm::positionGroupSetsPair()
{
    QFETCH(int, item);
    QFETCH(int, tile);
    QFETCH(int, style);
    TFakePlatform platform;
    // A negative style selects no item, so that a click on any of the three, the first included,
    // is a real change and its handler has to run.
    platform.Store.Values["WallpaperStyle"] = "-1"; // start without a selection
    TMainForm form(platform);
    ShowWithPreview(form);
    QCOMPARE(form.rgPosition->ItemIndex(), -1);
    QRadioButton* choice = form.rgPosition->Button(item);
    // A radio button takes clicks within the area of its dot and text, which may end before the
    // middle of a wide widget; 6 pixels from the left is on the dot whatever the width.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2)); // the dot
    QCOMPARE(form.FTileWallpaper, tile);
    QCOMPARE(form.FWallpaperStyle, style);
}

// The track bar runs from 0, where nothing of the calendar is seen, to 64, its full strength. No
// picture is stored, so the screen without a calendar is the plain desktop colour and can be
// compared as a whole.
void TestMainForm::trackBarZeroLeavesBackground()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    form.TrackBar->setValue(0);
    const QImage blank = BlankImage(QSize(1280, 1024), platform.Desktop);
    QCOMPARE(form.FScreenImage.convertToFormat(QImage::Format_RGB32), blank);
    form.TrackBar->setValue(64);
    QVERIFY(form.FScreenImage != blank);
}

// First the dialog is cancelled, to see which font it is offered and that nothing changes; then it
// returns a font. That font goes to the dates and the month title alike, with its colour replaced
// by white.
void TestMainForm::fontDialogCopiesToBothFontsInWhite()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    TFont shown;
    TFont chosen;
    chosen.Name = QStringLiteral("DejaVu Serif");
    chosen.Size = 20;
    chosen.Bold = true;
    // Red, so that a colour taken over from the dialog would show in the comparison with the white
    // font.
    chosen.Color = 0x0000FF;
    form.FontDialog->Runner = [&](QWidget*, const TFont& current) -> std::optional<TFont> {
        shown = current;
        return std::nullopt;
    };
    QTest::mouseClick(form.bFont, Qt::LeftButton);
    QCOMPARE(shown.Name, QStringLiteral("Arial")); // the stored default font
    QCOMPARE(shown.Size, 16);
    QCOMPARE(form.FCalendar->DatesFont.Name, QStringLiteral("Arial"));

    const int heightBefore = form.FCalendar->Height();
    form.FontDialog->Runner = [&](QWidget*, const TFont&) { return std::optional(chosen); };
    QTest::mouseClick(form.bFont, Qt::LeftButton);
    TFont white = chosen;
    white.Color = 0xFFFFFF;
    QCOMPARE(form.FCalendar->DatesFont, white);
    QCOMPARE(form.FCalendar->MonthFont, white);
    // 20 points instead of 16 make a calendar of another height, which shows that the layers were
    // drawn anew and not just the font fields set.
    QVERIFY2(form.FCalendar->Height() != heightBefore, "the layers are rendered again");
}

void TestMainForm::fontDialogKeepsAMissingFace_data()
{
    QTest::addColumn<bool>("pickAnotherFamily");
    QTest::newRow("only the size changed") << false;
    QTest::newRow("another family picked") << true;
}

// The font dialog cannot show a family that is not installed and comes up with another. If the
// user leaves the family alone, the stored name must survive; a family really picked must replace
// it. Both rows also change the size, which must be taken in either case.
void TestMainForm::fontDialogKeepsAMissingFace()
{
    QFETCH(bool, pickAnotherFamily);
    TFakePlatform platform;
    platform.Store.Values["Calendar-Font"] = "Dorvane Missing Face";
    TMainForm form(platform);
    ShowWithPreview(form);
    QString picked;
    // The real dialog: it shows a stand-in family for the face it cannot find.
    QTimer::singleShot(0, &form, [&] {
        // The click further down does not return until the dialog is closed, so the timer is set
        // before it; it fires inside the dialog's own event loop, where the dialog is the active
        // modal widget.
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QFont f = dialog->currentFont();
        QVERIFY(f.family() != QStringLiteral("Dorvane Missing Face"));
        if (pickAnotherFamily) {
            // Any installed family will do as long as it differs from the one shown and scales, so
            // that 20 points are available in it.
            for (const QString& family : QFontDatabase::families())
                if (family != f.family() && QFontDatabase::isSmoothlyScalable(family)) {
                    picked = family;
                    break;
                }
            f.setFamily(picked);
        }
        f.setPointSize(20);
        dialog->setCurrentFont(f);
        // Read back from the dialog, since it may settle on a name other than the one asked for;
        // the comparison below is with what the dialog really held when accepted.
        picked = dialog->currentFont().family();
        dialog->accept();
    });
    QTest::mouseClick(form.bFont, Qt::LeftButton);
    QCOMPARE(form.FCalendar->DatesFont.Size, 20);
    QCOMPARE(form.FCalendar->DatesFont.Name,
             pickAnotherFamily ? picked : QStringLiteral("Dorvane Missing Face"));
    // The dialog's own font has to carry the kept name too, as the next opening starts from it.
    QCOMPARE(form.FontDialog->Font.Name, form.FCalendar->DatesFont.Name);
}

// The range is 6 to 144 points, both ends included; anything outside is moved to the nearer end
// and not refused.
void TestMainForm::fontDialogBoundsSize_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("taken");
    QTest::newRow("smallest offered") << 6 << 6;
    QTest::newRow("largest offered") << 144 << 144;
    QTest::newRow("below the range") << 2 << 6;
    QTest::newRow("zero") << 0 << 6;
    QTest::newRow("above the range") << 400 << 144;
    QTest::newRow("far above the range") << 2147483647 << 144;
}

void TestMainForm::fontDialogBoundsSize()
{
    QFETCH(int, chosen);
    QFETCH(int, taken);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    // Returns the size as if the dialog had let it through, so the limit is checked on the result
    // the form takes, apart from what the real dialog's list offers.
    form.FontDialog->Runner = [chosen](QWidget*, const TFont& current) {
        TFont f = current;
        f.Size = chosen;
        return std::optional(f);
    };
    QTest::mouseClick(form.bFont, Qt::LeftButton);
    // The bounded size must be in the dialog's own font as well as in the calendar's two, so that
    // the three stay the same.
    QCOMPARE(form.FontDialog->Font.Size, taken);
    QCOMPARE(form.FCalendar->DatesFont.Size, taken);
    QCOMPARE(form.FCalendar->MonthFont.Size, taken);
}

// A size typed into the real dialog beyond the largest one offered gives the largest.
void TestMainForm::realFontDialogRefusesLargeSize()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    QString typed;
    QTimer::singleShot(0, &form, [&typed] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The size field is told from the dialog's other line edits by its integer validator; the
        // dialog gives no name to look it up by.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (qobject_cast<const QIntValidator*>(edit->validator())) {
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("400"));
                typed = edit->text();
            }
        dialog->accept();
    });
    QTest::mouseClick(form.bFont, Qt::LeftButton);
    // Shows that the field was found and took all three digits. Without this, a 144 below could
    // not be told from a dialog that never saw the text.
    QCOMPARE(typed, QStringLiteral("400"));
    QCOMPARE(form.FCalendar->DatesFont.Size, 144);
}

// The stored size is read by rules other than the dialog's: 3 is below the dialog's 6 but kept and
// pointed out, whereas 0 is no size at all and becomes the default 16, about which nothing is
// said.
void TestMainForm::storedFontSizeHint_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("hint"); // part of the notice; empty for none
    QTest::newRow("default size") << "16"
                                  << "";
    QTest::newRow("a larger size that fits the screen") << "24"
                                                        << "";
    QTest::newRow("too small to read") << "3"
                                       << "3 points is too small to read";
    QTest::newRow("larger than the screen") << "144"
                                            << "144 points gives a calendar larger";
    QTest::newRow("out of range reads as 16") << "0"
                                              << "";
}

// A stored size that cannot show a usable calendar is kept, and said once after the window
// appears, with the button that mends it.
void TestMainForm::storedFontSizeHint()
{
    QFETCH(QString, stored);
    QFETCH(QString, hint);
    TFakePlatform platform;
    platform.Store.Values["Calendar-Font-Size"] = stored.toStdString();
    QStringList notices;
    platform.Inform = [&notices](const std::string& text) {
        notices << QString::fromStdString(text);
    };
    TMainForm form(platform);
    ShowWithPreview(form);
    // The notice comes through the event loop once the window is up, so the loop has to run for a
    // moment. The second hide, show and wait would bring a repeated notice, which the count of one
    // rules out.
    QTest::qWait(20);
    form.hide();
    form.show();
    QTest::qWait(20);
    if (hint.isEmpty()) {
        QCOMPARE(form.FontSizeHint(), QString());
        QCOMPARE(notices, QStringList());
        return;
    }
    QCOMPARE(form.FCalendar->DatesFont.Size, stored.toInt());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(hint), qPrintable(notices[0]));
    // The name of the button as the window shows it, in quotes: if the caption changes, the notice
    // has to follow.
    QVERIFY2(notices[0].contains(QStringLiteral("\"Font...\"")), qPrintable(notices[0]));
}

// All colour panels use one dialog, which keeps the last colour chosen in it, whichever panel that
// was for. This is why the dialog offers its own colour, not the clicked panel's.
void TestMainForm::colourDialogSharedAndRecomposedOnCancel()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    QList<TColor> offered;
    std::optional<TColor> answer = 0x123456;
    form.ColorDialog->Runner = [&](QWidget*, TColor current) {
        offered.append(current);
        return answer;
    };
    QTest::mouseClick(form.pTodayColor, Qt::LeftButton);
    QCOMPARE(form.pTodayColor->color(), QColor::fromRgb(ColorToRgb(0x123456)));
    QCOMPARE(form.FCalendar->TodayColor, TColor(0x123456));

    // Cancelled on another panel: that panel stays, the dialog keeps its last colour, and the
    // screen is composed again with whatever the panels show now.
    answer = std::nullopt;
    const QColor holidayBefore = form.pHollyColor->color();
    // Set directly, without a click, to leave the calendar behind what the panel shows. The
    // cancelled dialog for another panel must still bring the calendar up to date.
    form.ShapeColor->setColor(QColor(1, 2, 3));
    QTest::mouseClick(form.pHollyColor, Qt::LeftButton);
    QCOMPARE(form.pHollyColor->color(), holidayBefore);
    // First the dialog's initial 0, though the panel clicked was not black by its stored default;
    // then 0x123456, chosen for the "today" panel and offered for the holidays' one.
    QCOMPARE(offered, (QList<TColor>{0, 0x123456}));
    QCOMPARE(form.FCalendar->CalendarColor, RgbToColor(qRgb(1, 2, 3)));
}

void TestMainForm::originalPictureChosen()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    // As large as the screen, so that any position item shows it over the whole area. The pixel
    // checked, (5, 1000), is at the lower left, away from the calendar's default place at the
    // upper right.
    QImage picture(1280, 1024, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    const QString path = FCwd.filePath(QStringLiteral("sea.bmp"));
    QVERIFY(picture.save(path, "BMP"));
    form.OpenPicDialog->Runner = [&](QWidget*, const TOpenPictureDialog&) {
        return std::optional(path);
    };
    QTest::mouseClick(form.bWpOriginal, Qt::LeftButton);
    QCOMPARE(form.FOriginalPath, path);
    QCOMPARE(QColor(form.FScreenImage.pixel(5, 1000)), QColor(200, 100, 50));
    QVERIFY(FErrors.isEmpty());
}

// A file that is no picture is reported with its path, and the window keeps the picture and path
// it had: the new path may be taken over only after the file has been loaded.
void TestMainForm::originalPictureInvalidShowsError()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    const QString path = FCwd.filePath(QStringLiteral("notes.bmp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    const QImage originalBefore = form.FOriginalImage;
    form.OpenPicDialog->Runner = [&](QWidget*, const TOpenPictureDialog&) {
        return std::optional(path);
    };
    const QString pathBefore = form.FOriginalPath;
    QTest::mouseClick(form.bWpOriginal, Qt::LeftButton);
    QCOMPARE(FErrors.size(), 1);
    // The message shows the path in the platform's own spelling, with backslashes on Windows, so
    // the expected text is converted in the same way.
    QVERIFY2(FErrors[0].contains(QDir::toNativeSeparators(path)), qPrintable(FErrors[0]));
    // The general text that a broken stored picture gives at startup names no file; here the user
    // has just chosen one and needs to be told which.
    QVERIFY2(!FErrors[0].contains(QStringLiteral("Bitmap")), qPrintable(FErrors[0]));
    QCOMPARE(form.FOriginalPath, pathBefore);
    QVERIFY(form.FOriginalImage == originalBefore);
    QVERIFY(form.isVisible());
}

void TestMainForm::pictureDialogOffersEveryReadableKind()
{
    const QStringList filters = PictureDialogFilter().split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters[1], QStringLiteral("All files (*)"));
    // Takes the patterns out of the parentheses: from "Name (*.bmp *.png)" the part after "(" is
    // "*.bmp *.png)", and chopping one character leaves the list to split at blanks.
    const QString inner = filters[0].section(QLatin1Char('('), 1).chopped(1);
    const QStringList patterns = inner.split(QLatin1Char(' '));
    // These must be offered on any installation. The further kinds are added to the list only if
    // the running Qt reports a reader for them, so the test does not depend on which plugins are
    // installed.
    QStringList names = {"sea.bmp", "sea.png", "sea.jpg", "sea.jpeg", "sea.jxl", "slides.xml"};
    // Kinds that come with Qt's plugins where they are installed.
    for (const char* kind : {"webp", "svg", "gif", "tiff"})
        if (QImageReader::supportedImageFormats().contains(kind))
            names.append(QStringLiteral("sea.") + QString::fromLatin1(kind));
    for (const QString& name : names)
        QVERIFY2(QDir::match(patterns, name), qPrintable(name + " is not offered: " + inner));
}

// Dragged to a narrow width the option column closes altogether; at 60 it is still left as
// dragged. The point where it snaps therefore lies above 30 and not above 60.
void TestMainForm::splitterSnapsShut_data()
{
    QTest::addColumn<int>("dragTo");
    QTest::addColumn<int>("width");
    QTest::newRow("to 30 snaps shut") << 30 << 0;
    QTest::newRow("to 12 snaps shut") << 12 << 0;
    QTest::newRow("to 60 stays") << 60 << 60;
}

void TestMainForm::splitterSnapsShut()
{
    QFETCH(int, dragTo);
    QFETCH(int, width);
    TFakePlatform platform;
    TMainForm form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The designed panel, grown where the positions' second column needs it in the fonts here
    // (155 with Linux's faces; Windows' narrower ones need no more than the design).
    QVERIFY2(form.pConfig->width() >= 148, qPrintable(QString::number(form.pConfig->width())));
    // The handle between the first and the second pane; QSplitter also has a handle 0, which is
    // never shown.
    QSplitterHandle* handle = form.Splitter1->handle(1);
    // The handle reaches a pixel beyond its width on each side; aim at the splitter position.
    const QPoint start(1, 100);
    // The mouse events take points in the handle's own coordinates, so the way to go is the target
    // less the handle's present position: from x = 155 to 30 the pointer moves by -125.
    const QPoint end = start + QPoint(dragTo - handle->x(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
    QCOMPARE(form.Splitter1->sizes().value(0), width);
    QCOMPARE(form.pConfig->width(), width);
}

void TestMainForm::actionShownInPreviewWallpaperAndNextStart_data()
{
    // Each action as the user takes it; "shows" is false where the preview must stay as it was.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("shows");
    for (const char* action :
         {"pipette", "colour panel", "font", "transparency", "first day", "day off", "style",
          "show today", "five days", "position", "placement", "holiday editor Ok", "picture",
          "week numbers", "outline", "shadow", "edge colour", "backdrop"})
        QTest::newRow(action) << QString::fromLatin1(action) << true;
    QTest::newRow("no picture after a picture") << "no picture" << false;
}

// Follows one action through the three places where its result must be the same picture: the
// preview, the file that "Set Wallpaper" writes, and what Compose makes from the saved settings.
// An option that is drawn but not saved, or saved but not read, fails at the last step.
void TestMainForm::actionShownInPreviewWallpaperAndNextStart()
{
    QFETCH(QString, action);
    QFETCH(bool, shows);
    // A picture smaller than the screen, so that the position items differ.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    const QString photo = FCwd.filePath(QStringLiteral("sea.bmp"));
    QVERIFY(picture.save(photo, "BMP"));
    TFakePlatform platform;
    platform.Store.Values["Wallpaper"] = photo.toStdString();
    TMainForm form(platform);
    ShowWithPreview(form);
    QString chosen;
    // The runner refers to the variable, so each branch can fill in its file just before it clicks
    // the button.
    form.OpenPicDialog->Runner = [&](QWidget*, const TOpenPictureDialog&) {
        return std::optional(chosen);
    };
    // A good picture is chosen first. The later failure must leave this one in place and not go
    // back to the stored one, which has another colour.
    if (action == "no picture") {
        QImage other(400, 300, QImage::Format_RGB32);
        other.fill(qRgb(20, 180, 220));
        chosen = FCwd.filePath(QStringLiteral("lake.bmp"));
        QVERIFY(other.save(chosen, "BMP"));
        QTest::mouseClick(form.bWpOriginal, Qt::LeftButton);
    }
    // The readability options are in the "More options" area: opened as the user would.
    if (QStringList{"week numbers", "outline", "shadow", "edge colour", "backdrop"}.contains(
            action)) {
        form.bMoreOptions->click();
        QVERIFY(form.ChBoxWeekNumbers->isVisible());
    }
    // Taken after the preparations, so that the difference measured is the action's alone.
    const QImage before = form.FScreenImage.copy();

    if (action == "pipette") {
        QTest::mouseClick(form.sbPickColorH, Qt::LeftButton);
        // The 400 x 300 picture is centred and spans screen columns 440 to 839. The point (5, 360)
        // is about (14, 991) on the screen, so the pipette takes the plain desktop colour there.
        QTest::mouseClick(form.WPImage, Qt::LeftButton, {}, QPoint(5, 360)); // the background
    } else if (action == "colour panel") {
        form.ColorDialog->Runner = [](QWidget*, TColor) { return std::optional<TColor>(0x123456); };
        QTest::mouseClick(form.ShapeColor, Qt::LeftButton);
    } else if (action == "font") {
        form.FontDialog->Runner = [](QWidget*, const TFont& current) {
            TFont f = current;
            f.Size = 20;
            f.Bold = true;
            return std::optional(f);
        };
        QTest::mouseClick(form.bFont, Qt::LeftButton);
    } else if (action == "transparency") {
        form.TrackBar->setValue(20);
    } else if (action == "first day") {
        form.cbFirstWeekDay->setCurrentIndex(3);
    } else if (action == "day off") {
        form.cbHoliday->setCurrentIndex(6);
    } else if (action == "style") {
        form.cbStyle->setCurrentIndex(1);
    } else if (action == "show today") {
        QTest::mouseClick(form.ChBoxToday, Qt::LeftButton);
    } else if (action == "five days") {
        QTest::mouseClick(form.ch5days, Qt::LeftButton);
    } else if (action == "position") {
        QRadioButton* tile = form.rgPosition->Button(1);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(6, tile->height() / 2));
    } else if (action == "placement") {
        QTest::mouseClick(form.WPImage, Qt::LeftButton, {}, QPoint(40, 50));
    } else if (action == "holiday editor Ok") {
        // Opening the editor blocks in the click below until it is closed; the timer set
        // beforehand fills in the list and presses Ok from inside that wait.
        QTimer::singleShot(0, &form, [&] {
            form.HolidayForm->Memo1->setPlainText(HolidayInThisMonth());
            QTest::mouseClick(form.HolidayForm->bOk, Qt::LeftButton);
        });
        QTest::mouseClick(form.bHolidays, Qt::LeftButton);
    } else if (action == "picture") {
        QImage other(400, 300, QImage::Format_RGB32);
        other.fill(qRgb(20, 180, 220));
        chosen = FCwd.filePath(QStringLiteral("lake.png"));
        QVERIFY(other.save(chosen, "PNG"));
        QTest::mouseClick(form.bWpOriginal, Qt::LeftButton);
    } else if (action == "week numbers") {
        QTest::mouseClick(form.ChBoxWeekNumbers, Qt::LeftButton);
    } else if (action == "outline" || action == "shadow") {
        // The edge colour cannot be chosen while no edge is drawn; selecting outline, item 1, or
        // shadow, item 2, has to enable it at once.
        QVERIFY(!form.pEdgeColor->isEnabled());
        form.cbEdge->setCurrentIndex(action == "outline" ? 1 : 2);
        QVERIFY(form.pEdgeColor->isEnabled());
    } else if (action == "edge colour") {
        form.cbEdge->setCurrentIndex(1);
        // The outline alone already changes the picture, so the colour's own effect is measured
        // against the outlined screen and not against the first one.
        const QImage outlined = form.FScreenImage.copy();
        form.ColorDialog->Runner = [](QWidget*, TColor) { return std::optional<TColor>(0xFFFFFF); };
        QTest::mouseClick(form.pEdgeColor, Qt::LeftButton);
        QVERIFY(form.FScreenImage != outlined);
    } else if (action == "backdrop") {
        QTest::mouseClick(form.ChBoxBackdrop, Qt::LeftButton);
        // As with the edge colour: the opacity has to change the picture beyond what switching the
        // backdrop on did.
        const QImage backed = form.FScreenImage.copy();
        form.BackdropOpacity->setValue(90);
        QVERIFY(form.FScreenImage != backed);
    } else if (action == "no picture") {
        chosen = BrokenPicture();
        QTest::mouseClick(form.bWpOriginal, Qt::LeftButton);
        QCOMPARE(FErrors.size(), 1);
        // This error was expected; the list is emptied so that the check after "Set Wallpaper"
        // sees errors of that step alone.
        FErrors.clear();
    }
    QCOMPARE(form.FScreenImage != before, shows);

    // "Set Wallpaper" writes what the preview shows.
    const QString generated = GeneratedWallpaperPath();
    // A file left by an earlier row could otherwise pass for the one this click should write.
    QFile::remove(generated);
    QTest::mouseClick(form.bSetWP, Qt::LeftButton);
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(QToolTip::text(), QStringLiteral("The wallpaper is set."));
    QCOMPARE(QImage(generated).convertToFormat(QImage::Format_RGB32),
             form.FScreenImage.convertToFormat(QImage::Format_RGB32));
    QFile::remove(generated);

    // Saved on close, the next start (and the silent refresh) composes the same screen.
    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    QVERIFY(form.close());
    // Composes from the store alone, without the form. The equality also requires the original
    // picture to be the starting point, not the generated wallpaper, which has a calendar in it
    // and is deleted by now.
    TComposition next = Compose(platform);
    QCOMPARE(next.Errors.size(), 0);
    QCOMPARE(next.Screen.convertToFormat(QImage::Format_RGB32),
             form.FScreenImage.convertToFormat(QImage::Format_RGB32));
}

void TestMainForm::calendarOptionsFromStoreAndScale()
{
    // A screen at 200 %.
    class TScaledPlatform : public TFakePlatform
    {
    public:
        // Overrides the fake desktop's scale; with the option to follow it on, as it is by
        // default, the calendar is drawn at twice its size.
        std::optional<double> ScreenScale() override { return 2.0; }
    } platform;
    platform.Store.Values["Calendar-WeekNumbers"] = "1";
    platform.Store.Values["Calendar-TextEdge"] = "2";
    platform.Store.Values["Calendar-Backdrop"] = "1";
    platform.Store.Values["Calendar-BackdropOpacity"] = "30";
    // 255 is 0x0000FF with red in the lowest byte, so the panel below must show pure red.
    platform.Store.Values["Calendar-BackdropColor"] = "255";
    TMainForm form(platform);
    ShowWithPreview(form);
    form.bMoreOptions->click();
    QVERIFY(form.ChBoxScale->isVisible());
    QVERIFY(form.ChBoxScale->isChecked());
    QVERIFY(form.ChBoxWeekNumbers->isChecked());
    QCOMPARE(form.cbEdge->currentIndex(), 2);
    QVERIFY(form.pEdgeColor->isEnabled());
    QVERIFY(form.ChBoxBackdrop->isChecked());
    QVERIFY(form.pBackdropColor->isEnabled() && form.BackdropOpacity->isEnabled());
    QCOMPARE(form.BackdropOpacity->value(), 30);
    QCOMPARE(form.pBackdropColor->color(), QColor(255, 0, 0));
    QCOMPARE(form.FCalendar->Scale, 2.0);
    QVERIFY(!form.FCalendar->EdgeLayer.isNull());
    const int scaledWidth = form.FCalendar->Width();

    // Not following the scale: the calendar of 100 %, half as wide (margin included).
    QTest::mouseClick(form.ChBoxScale, Qt::LeftButton);
    QCOMPARE(form.FCalendar->Scale, 1.0);
    // Twice the width exactly, not nearly: the font, the spacing and the margin all have to follow
    // the scale for this to hold.
    QCOMPARE(form.FCalendar->Width() * 2, scaledWidth);
    QTest::mouseClick(form.ChBoxBackdrop, Qt::LeftButton);
    QVERIFY(!form.pBackdropColor->isEnabled() && !form.BackdropOpacity->isEnabled());

    // Saved, and what the next start composes is the preview.
    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    QVERIFY(form.close());
    QCOMPARE(platform.Store.Values["Calendar-FollowScale"], std::string("0"));
    QCOMPARE(platform.Store.Values["Calendar-Backdrop"], std::string("0"));
    TComposition next = Compose(platform);
    QCOMPARE(next.Screen, form.FScreenImage);
}

// The dark style's colours are offered only where the desktop keeps a dark picture; chosen,
// they are saved and the next start composes with them.
void TestMainForm::darkColoursWhereTheDesktopHasADarkPicture()
{
    {
        // No dark picture here: the check box is disabled and has a tool tip, and the dark colour
        // panels are disabled with it.
        TFakePlatform light;
        TMainForm form(light);
        ShowWithPreview(form);
        form.bMoreOptions->click();
        QVERIFY(!form.ChBoxDarkColors->isEnabled());
        QVERIFY(!form.ChBoxDarkColors->toolTip().isEmpty());
        QVERIFY(!form.pDarkCalendarColor->isEnabled());
    }
    TFakePlatform platform;
    // Smaller than the usual screen, which keeps the search through all pixels below short; the
    // dark picture has the same size.
    platform.Screen = {640, 400};
    const QString night = FCwd.filePath(QStringLiteral("night.png"));
    QImage dark(640, 400, QImage::Format_RGB32);
    dark.fill(QColor(10, 10, 40));
    QVERIFY(dark.save(night));
    // The dark picture has to be known to the platform before the form is made, as the form
    // decides while it is set up whether to offer the dark colours.
    platform.Dark = night.toStdString();
    TMainForm form(platform);
    ShowWithPreview(form);
    form.bMoreOptions->click();
    QVERIFY(form.ChBoxDarkColors->isEnabled());
    QVERIFY(!form.pDarkCalendarColor->isEnabled()); // until ticked
    const QImage preview = form.FScreenImage;
    QTest::mouseClick(form.ChBoxDarkColors, Qt::LeftButton);
    for (TPanel* panel : {form.pDarkCalendarColor, form.pDarkHolidayColor, form.pDarkTodayColor})
        QVERIFY(panel->isEnabled());
    form.pDarkCalendarColor->setColor(QColor(255, 255, 255));
    QCOMPARE(form.FScreenImage, preview); // the preview shows the light picture

    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    QVERIFY(form.close());
    QCOMPARE(platform.Store.Values["Calendar-DarkColors"], std::string("1"));
    // 16777215 is 0xFFFFFF, white, stored as a decimal number like the other colours.
    QCOMPARE(platform.Store.Values["Calendar-DarkCalendarColor"], std::string("16777215"));
    const TComposition next = Compose(platform, TComposeKeep::ScreenOnly);
    QVERIFY(next.Errors.isEmpty());
    // White dates on the dark picture; the light one keeps the green of its panel.
    const auto has = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
        return false;
    };
    QVERIFY(has(next.DarkScreen, qRgb(255, 255, 255)));
    QVERIFY(!has(next.Screen, qRgb(255, 255, 255)));
}

void TestMainForm::closeQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestMainForm::closeQuestion()
{
    QFETCH(bool, yes);
    TFakePlatform platform;
    TMainForm form(platform);
    QStringList asked;
    form.AskYesNo = [&](QWidget*, const QString& caption, const QString& text) {
        asked << caption << text;
        return yes;
    };
    // A window that was never shown holds no changes by a user, so it closes without asking.
    form.close(); // hidden: no question
    QVERIFY(asked.isEmpty());
    ShowWithPreview(form);
    // Starting up writes bookkeeping of its own, as startupKeepsBookkeeping shows; it is dropped
    // here so that what remains comes from closing.
    platform.Store.Writes.clear();
    QVERIFY(form.close());
    QCOMPARE(asked, (QStringList{QStringLiteral("Confirm"), QStringLiteral("Save settings?")}));
    QVERIFY(!form.isVisible());
    if (yes)
        QCOMPARE(platform.Store.WrittenNames(), kSavedNames);
    else
        QVERIFY(platform.Store.Writes.empty());
}

// Each control is put into a state whose stored form differs from what it shows, and the written
// texts are compared one by one. Two values come in through the store and have to go out again:
// the transparency, limited, and the font style, unchanged.
void TestMainForm::closeSavesControlValues()
{
    TFakePlatform platform;
    // Above the track bar's range: it reads as 64 and is saved as 64, so closing with Yes replaces
    // the stored number.
    platform.Store.Values["Transparency"] = "200";
    platform.Store.Values["Calendar-FontStyle"] = " fsItalic";
    TMainForm form(platform);
    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    ShowWithPreview(form);
    form.cbHoliday->setCurrentIndex(2);
    form.cbFirstWeekDay->setCurrentIndex(0);
    form.cbStyle->setEditText(QStringLiteral("Diagonal")); // typed: no item
    // The start with the system is on when nothing is stored, so one click switches it off and "0"
    // is saved.
    QTest::mouseClick(form.ChBoxEnable, Qt::LeftButton);
    QTest::mouseClick(form.WPImage, Qt::LeftButton, {}, QPoint(100, 100));
    // The colour (0x11, 0x22, 0x33) is saved with red in the lowest byte, which makes the number
    // 0x332211.
    form.pTodayColor->setColor(QColor(0x11, 0x22, 0x33));
    form.cbLanguage->setEditText(QStringLiteral("Klingon"));
    platform.Store.Writes.clear();
    form.close();

    // A map for looking values up by name. Should a name be written more than once, the map keeps
    // the first value and not the last.
    std::map<std::string, std::string> saved(platform.Store.Writes.begin(),
                                             platform.Store.Writes.end());
    QCOMPARE(saved["FirstWeekDay"], std::string("0"));
    QCOMPARE(saved["Holiday"], std::string("3"));
    QCOMPARE(saved["CalendarLeft"], std::string("274"));
    QCOMPARE(saved["CalendarTop"], std::string("275"));
    QCOMPARE(saved["TodayColor"], std::to_string(0x332211));
    QCOMPARE(saved["Transparency"], std::string("64"));
    QCOMPARE(saved["Calendar-Autorun"], std::string("0"));
    // The typed text matches no item, so the index is -1 and is saved like that;
    // startupFromStoredValues shows that a style of no known number selects no item again.
    QCOMPARE(saved["Calendar-Style"], std::string("-1"));
    QCOMPARE(saved["Calendar-FontStyle"], std::string(" fsItalic"));
    // The language is saved as the text in the box, even if no file of that name is known.
    QCOMPARE(saved["Calendar-Language"], std::string("Klingon"));
}

// The area's state is written only if it differs from what was stored, with a missing key counting
// as shut. A user who never opens it therefore gets no new key in the settings.
void TestMainForm::moreOptionsStoredOnlyOnceChanged_data()
{
    QTest::addColumn<QString>("stored"); // empty: no key
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("written"); // empty: not written
    QTest::newRow("never touched") << QString() << false << QString();
    QTest::newRow("opened") << QString() << true << QStringLiteral("1");
    QTest::newRow("stored open, kept") << QStringLiteral("1") << false << QString();
    QTest::newRow("stored open, shut") << QStringLiteral("1") << true << QStringLiteral("0");
}

void TestMainForm::moreOptionsStoredOnlyOnceChanged()
{
    QFETCH(QString, stored);
    QFETCH(bool, click);
    QFETCH(QString, written);
    TFakePlatform platform;
    if (!stored.isEmpty()) platform.Store.Values["Calendar-MoreOptions"] = stored.toStdString();
    TMainForm form(platform);
    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    ShowWithPreview(form);
    QCOMPARE(form.MorePane->isVisible(), stored == QStringLiteral("1"));
    QCOMPARE(form.bMoreOptions->isChecked(), form.MorePane->isVisible());
    // The height before the click, whichever state that is. If the area was stored open, the click
    // shuts it and the column becomes shorter, so "higher than before" is expected just for the
    // row that opens it.
    const int shutHeight = form.ColumnPane->height();
    if (click) QTest::mouseClick(form.bMoreOptions, Qt::LeftButton);
    // The sections lengthen the column's content, and only they.
    QCOMPARE(form.ColumnPane->height() > shutHeight, click && stored.isEmpty());
    platform.Store.Writes.clear();
    form.close();
    std::map<std::string, std::string> saved(platform.Store.Writes.begin(),
                                             platform.Store.Writes.end());
    QCOMPARE(saved.count("Calendar-MoreOptions"), written.isEmpty() ? 0u : 1u);
    if (!written.isEmpty())
        QCOMPARE(QString::fromStdString(saved["Calendar-MoreOptions"]), written);
}

// A save that fails must not lose the settings: the close is refused, the window stays, and the
// user gets the choice again.
void TestMainForm::closeStaysOpenWhenSaveFails()
{
    TFakePlatform platform;
    TMainForm form(platform);
    int asked = 0;
    bool answer = true;
    form.AskYesNo = [&](QWidget*, const QString&, const QString&) {
        ++asked;
        return answer;
    };
    ShowWithPreview(form);
    platform.Store.RefuseWrites = true;
    QVERIFY(!form.close());
    QVERIFY2(form.isVisible(), "the settings are still in the window");
    // One error, for the first name written: saving stops at the first failure and does not report
    // each of the remaining names.
    QCOMPARE(FErrors, QStringList{QStringLiteral("Failed to set data for 'FirstWeekDay'")});
    answer = false; // the next close asks again, and No closes
    QVERIFY(form.close());
    QCOMPARE(asked, 2);
    QVERIFY(!form.isVisible());
}

// The stored texts on the left and all that must follow from them: the controls' states, the
// calendar's fields and its place. Values out of range are of two kinds: some are brought into
// range, like the transparency, others stay as stored while their control shows no selection.
void TestMainForm::startupFromStoredValues_data()
{
    QTest::addColumn<TValues>("stored");
    QTest::addColumn<int>("trackBar");
    QTest::addColumn<int>("positionItem");
    QTest::addColumn<QPoint>("pair"); // (tile, style)
    QTest::addColumn<int>("firstDayItem");
    QTest::addColumn<int>("holidayItem");
    QTest::addColumn<int>("styleItem");
    QTest::addColumn<QList<int>>("calendar"); // FirstWeekDay, Holiday, Style, ShowToday
    QTest::addColumn<QPoint>("place");

    // The calendar's four values when nothing is stored. The first weekday 1 is item 1, but the
    // day off 1 is item 0, since that number counts from one; the rows below keep to this
    // difference.
    const QList<int> defaults{1, 1, 0, 1};
    QTest::newRow("nothing stored")
        << TValues{} << 64 << 0 << QPoint(0, 0) << 1 << 0 << 0 << defaults << QPoint(852, 10);
    QTest::newRow("transparency 10") << TValues{{"Transparency", "10"}} << 10 << 0 << QPoint(0, 0)
                                     << 1 << 0 << 0 << defaults << QPoint(852, 10);
    QTest::newRow("transparency 70 clamped")
        << TValues{{"Transparency", "70"}} << 64 << 0 << QPoint(0, 0) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    QTest::newRow("transparency -3 clamped")
        << TValues{{"Transparency", "-3"}} << 0 << 0 << QPoint(0, 0) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    // Either of the two values alone is enough for Tile: a tile flag of 1 with style 0 and, in the
    // next row, style 1 with the flag at 0 both become the pair (1, 1).
    QTest::newRow("tile 1 style 0 is Tile")
        << TValues{{"TileWallpaper", "1"}, {"WallpaperStyle", "0"}} << 64 << 1 << QPoint(1, 1) << 1
        << 0 << 0 << defaults << QPoint(852, 10);
    QTest::newRow("style 1 is Tile")
        << TValues{{"TileWallpaper", "0"}, {"WallpaperStyle", "1"}} << 64 << 1 << QPoint(1, 1) << 1
        << 0 << 0 << defaults << QPoint(852, 10);
    QTest::newRow("style 2 is Stretch")
        << TValues{{"WallpaperStyle", "2"}} << 64 << 2 << QPoint(0, 2) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    // Fill and Fit, 10 and 6, keep their numbers in the pair and take the items 3 and 4. Other
    // styles above 1, such as 3 further down, are brought to Stretch, and the pair then holds 2
    // and no longer the stored number.
    QTest::newRow("style 10 is Fill")
        << TValues{{"WallpaperStyle", "10"}} << 64 << 3 << QPoint(0, 10) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    QTest::newRow("style 6 is Fit") << TValues{{"WallpaperStyle", "6"}} << 64 << 4 << QPoint(0, 6)
                                    << 1 << 0 << 0 << defaults << QPoint(852, 10);
    QTest::newRow("style 3 shows Stretch")
        << TValues{{"WallpaperStyle", "3"}} << 64 << 2 << QPoint(0, 2) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    QTest::newRow("negative style selects nothing")
        << TValues{{"WallpaperStyle", "-4"}} << 64 << -1 << QPoint(0, -4) << 1 << 0 << 0 << defaults
        << QPoint(852, 10);
    QTest::newRow("day numbers in range")
        << TValues{{"FirstWeekDay", "3"}, {"Holiday", "3"}} << 64 << 0 << QPoint(0, 0) << 3 << 2
        << 0 << QList<int>{3, 3, 0, 1} << QPoint(852, 10);
    // No item fits, so both boxes show none, but the calendar keeps 9 and 0 as read; closing the
    // window is what would replace them, not opening it.
    QTest::newRow("day numbers out of range")
        << TValues{{"FirstWeekDay", "9"}, {"Holiday", "0"}} << 64 << 0 << QPoint(0, 0) << -1 << -1
        << 0 << QList<int>{9, 0, 0, 1} << QPoint(852, 10);
    // Stored values are anyone's text: the extremes of a 32-bit number must not overflow.
    QTest::newRow("lowest day numbers")
        << TValues{{"FirstWeekDay", "-2147483648"}, {"Holiday", "-2147483648"}} << 64 << 0
        << QPoint(0, 0) << -1 << -1 << 0 << QList<int>{INT_MIN, INT_MIN, 0, 1} << QPoint(852, 10);
    QTest::newRow("highest day numbers")
        << TValues{{"FirstWeekDay", "2147483647"}, {"Holiday", "2147483647"}} << 64 << 0
        << QPoint(0, 0) << -1 << -1 << 0 << QList<int>{INT_MAX, INT_MAX, 0, 1} << QPoint(852, 10);
    // A negative style with the largest tile flag selects nothing and leaves the pair as stored,
    // and the place is kept too, however far off the screen. Just the transparency is brought into
    // its range, here to 0.
    QTest::newRow("extreme places and positions") << TValues{{"CalendarLeft", "-2147483648"},
                                                             {"CalendarTop", "2147483647"},
                                                             {"TileWallpaper", "2147483647"},
                                                             {"WallpaperStyle", "-2147483648"},
                                                             {"Transparency", "-2147483648"}}
                                                  << 0 << -1 << QPoint(INT_MAX, INT_MIN) << 1 << 0
                                                  << 0 << defaults << QPoint(INT_MIN, INT_MAX);
    QTest::newRow("extreme places and positions, the other way")
        << TValues{{"CalendarLeft", "2147483647"},
                   {"CalendarTop", "-2147483648"},
                   {"TileWallpaper", "-2147483648"},
                   {"WallpaperStyle", "2147483647"},
                   {"Transparency", "2147483647"}}
        << 64 << 2 << QPoint(0, 2) << 1 << 0 << 0 << defaults << QPoint(INT_MAX, INT_MIN);
    // Unlike the day numbers, an unknown style is not kept in the calendar: 5 becomes -1, the
    // value that also stands for no item in the box.
    QTest::newRow("unknown style renders horizontal")
        << TValues{{"Calendar-Style", "5"}, {"Calendar-ShowToday", "0"}} << 64 << 0 << QPoint(0, 0)
        << 1 << 0 << -1 << QList<int>{1, 1, -1, 0} << QPoint(852, 10);
    QTest::newRow("colours with a top byte, five days")
        << TValues{{"CalendarColor", "-16777216"}, // 0xFF000000: black with a flag byte
                   {"HolidayColor", "305419896"},  // 0x12345678
                   {"Calendar-5days", "1"}}
        << 64 << 0 << QPoint(0, 0) << 1 << 0 << 0 << defaults << QPoint(852, 10);
    // Text that is no number gives the default 64. For the top a stored 0 also gives the default,
    // 10, whereas the -7 for the left is a valid number and is used as it is.
    QTest::newRow("odd texts read as defaults")
        << TValues{{"Transparency", "lots"}, {"CalendarTop", "0"}, {"CalendarLeft", "-7"}} << 64
        << 0 << QPoint(0, 0) << 1 << 0 << 0 << defaults << QPoint(-7, 10);
}

void TestMainForm::startupFromStoredValues()
{
    QFETCH(TValues, stored);
    QFETCH(int, trackBar);
    QFETCH(int, positionItem);
    QFETCH(QPoint, pair);
    QFETCH(int, firstDayItem);
    QFETCH(int, holidayItem);
    QFETCH(int, styleItem);
    QFETCH(QList<int>, calendar);
    QFETCH(QPoint, place);
    // A picture smaller than the screen, so that centring, tiling and stretching differ.
    QImage small(40, 30, QImage::Format_RGB32);
    // A colour that changes from pixel to pixel, so that a shifted, repeated or stretched copy
    // differs from the others. The factors keep the components in a byte: 39 * 6 = 234 and 29 * 8
    // = 232.
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 6, y * 8, 90));
    const QString picture = FCwd.filePath(QStringLiteral("small.bmp"));
    QVERIFY(small.save(picture, "BMP"));
    TFakePlatform platform;
    platform.Store.Values["Wallpaper"] = picture.toStdString();
    // Entered after the picture and before the form is made, so a row could also replace the
    // picture's own entry.
    for (const auto& [name, value] : stored)
        platform.Store.Values[name.toStdString()] = value.toStdString();
    TMainForm form(platform);
    QVERIFY(form.StartupErrors().isEmpty());
    QCOMPARE(form.TrackBar->value(), trackBar);
    QCOMPARE(form.rgPosition->ItemIndex(), positionItem);
    QCOMPARE(QPoint(form.FTileWallpaper, form.FWallpaperStyle), pair);
    QCOMPARE(form.cbFirstWeekDay->currentIndex(), firstDayItem);
    QCOMPARE(form.cbHoliday->currentIndex(), holidayItem);
    QCOMPARE(form.cbStyle->currentIndex(), styleItem);
    const TBMPCalendar& c = *form.FCalendar;
    QCOMPARE((QList<int>{c.FirstWeekDay, c.Holiday, c.Style, int(c.ShowToday)}), calendar);
    QCOMPARE(form.ChBoxToday->isChecked(), bool(calendar[3]));
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), place);
    QCOMPARE(form.FScreenImage.size(), QSize(1280, 1024));
    // The calendar and the preview made while the window was built are the ones its controls
    // call for now.
    QCOMPARE(c.FiveDays, form.ch5days->isChecked());
    QCOMPARE(c.DatesFont.Size, form.FontDialog->Font.Size);
    const QImage shown = form.FScreenImage.copy();
    // The layers are drawn anew first and then the screen, since the second step puts together
    // what the first one made. If the window had been composed before some control received its
    // stored value, this repetition would give another picture.
    form.FCalendar->Render();
    form.RenderImage();
    QCOMPARE(form.FScreenImage, shown);
    // Both week-day boxes list the locale's day names, Sunday first.
    QCOMPARE(form.cbHoliday->count(), 7);
    QCOMPARE(form.cbFirstWeekDay->itemText(0), LocaleNames().LongDayNames[0]);
    QCOMPARE(form.cbHoliday->itemText(6), LocaleNames().LongDayNames[6]);
}

// The first start remembers the wallpaper found as the original, so that later ones do not build
// on a generated picture. Nothing else may be written by merely opening the window.
void TestMainForm::startupKeepsBookkeeping()
{
    TFakePlatform platform;
    platform.Store.Values["Wallpaper"] = "/pictures/sea.bmp";
    TMainForm form(platform);
    QCOMPARE(form.FOriginalPath, QStringLiteral("/pictures/sea.bmp"));
    QCOMPARE(platform.Store.Values["Original-Wallpaper"], std::string("/pictures/sea.bmp"));
    QCOMPARE(platform.Store.WrittenNames(), std::vector<std::string>{"Original-Wallpaper"});
}

void TestMainForm::startupFailureGivesUsableWindow()
{
    const QString path = BrokenPicture();
    TFakePlatform platform;
    platform.Store.Values["Wallpaper"] = path.toStdString();
    TMainForm form(platform);
    QCOMPARE(form.StartupErrors(), QStringList{QStringLiteral("Bitmap image is not valid")});
    QVERIFY(FErrors.isEmpty()); // not before the window appears
    // In place of the unreadable picture the form takes one of the screen's size, so that the
    // calendar, the preview and the clicks have something to work on.
    QCOMPARE(form.FOriginalImage.size(), QSize(1280, 1024));
    QVERIFY(form.FCalendar->Width() > 0);

    ShowWithPreview(form);
    // The box is shown through the event loop after the window has appeared, so the check is
    // repeated for a while instead of being made once.
    QTRY_COMPARE(FErrors, QStringList{QStringLiteral("Bitmap image is not valid")});
    form.hide();
    form.show();
    QTest::qWait(20);
    QCOMPARE(FErrors.size(), 1); // once
    // Still usable: a click places the calendar.
    form.pImage->resize(700, 400);
    QTest::mouseClick(form.WPImage, Qt::LeftButton, {}, QPoint(234, 100));
    QCOMPARE(QPoint(form.FCalendarLeft, form.FCalendarTop), QPoint(640, 275));
}

void TestMainForm::languageBoxSelectsStoredNameIgnoringCase()
{
    // The list belongs to the program-wide language object, which outlives this test; it is put
    // back before the first comparison, as a failing one would leave the function at once.
    const TStringList saved = Lang.Languages;
    Lang.Languages.Assign(
        {QStringLiteral("< Default >"), QStringLiteral("English"), QStringLiteral("Deutsch")});
    TFakePlatform platform;
    platform.Store.Values["Calendar-Language"] = "english";
    TMainForm form(platform);
    // Watches from after the form is built. Selecting the stored name must not look like typed
    // text, because each change of the text is taken as a choice of language.
    QSignalSpy changes(form.cbLanguage, &QComboBox::editTextChanged);
    form.StartupLanguageSteps();
    Lang.Languages = saved;
    QCOMPARE(form.cbLanguage->count(), 3);
    QCOMPARE(form.cbLanguage->currentIndex(), 1);
    QCOMPARE(form.cbLanguage->currentText(), QStringLiteral("English"));
    QCOMPARE(changes.count(), 0);
}

void TestMainForm::languageBoxAppliesEachText()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("deutsch.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line for each text, the built-in text before "=" and its translation after it. The
    // file's name, in small letters, appears in the list with a capital, as "Deutsch".
    file.write("Autorun=Autostart\r\nSave settings?=Einstellungen speichern?\r\n");
    file.close();
    Lang.FindLanguages(folder.path());
    TFakePlatform platform;
    TMainForm form(platform);
    // Only forms made known to the language object get their captions changed; without this the
    // box would select a language and the window would stay as it is.
    Lang.AddForm(&form);
    form.StartupLanguageSteps();
    ShowWithPreview(form);
    const QImage composed = form.FScreenImage;

    form.cbLanguage->setCurrentIndex(form.cbLanguage->findText(QStringLiteral("Deutsch")));
    QCOMPARE(WithoutMnemonic(form.ChBoxEnable->text()), QStringLiteral("Autostart"));
    // Typed text that names no language changes nothing.
    form.cbLanguage->setEditText(QStringLiteral("Deu"));
    QCOMPARE(WithoutMnemonic(form.ChBoxEnable->text()), QStringLiteral("Autostart"));
    QVERIFY2(form.FScreenImage == composed, "a language does not recompose");
    QStringList asked;
    form.AskYesNo = [&](QWidget*, const QString&, const QString& text) {
        asked << text;
        return false;
    };
    form.close();
    QCOMPARE(asked, QStringList{QStringLiteral("Einstellungen speichern?")});
    form.show();
    // Going back to the built-in texts, again with letter case ignored, restores the captions that
    // the form started with.
    form.cbLanguage->setEditText(QStringLiteral("< default >"));
    QCOMPARE(WithoutMnemonic(form.ChBoxEnable->text()), QStringLiteral("Autorun"));
    QVERIFY(FErrors.isEmpty());
    form.hide();
    // Puts the shared language object back to the default, so that later tests find the built-in
    // captions they compare with.
    Lang.FindLanguages();
    Lang.SelectLanguage(QStringLiteral("< Default >"));
}

// The picture is read on another thread while the calendar renders: its notice still comes
// before the holiday list's, as they are read.
void TestMainForm::startupNoticesInReadingOrder()
{
    const QString path = BrokenPicture();
    QFile holidays(QStringLiteral("hdays.txt"));
    // Runs however the function is left, also after a failed check, and takes the oversized list
    // out of the working folder.
    const auto removeHolidays = qScopeGuard([&] { holidays.remove(); }); // the folder is shared
    QVERIFY(holidays.open(QIODevice::WriteOnly));
    // One byte beyond the limit is enough to have the file turned down, and its content does not
    // matter.
    QVERIFY(holidays.resize(TextFileLimit + 1)); // too large for a text file of ours
    holidays.close();
    TFakePlatform platform;
    platform.Store.Values["Wallpaper"] = path.toStdString();
    TMainForm form(platform);
    const QStringList notices = form.StartupErrors();
    // Exactly two notices: the failed picture does not stop the holiday list from being read, and
    // the second failure does not replace the first.
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices[0], QStringLiteral("Bitmap image is not valid"));
    QVERIFY2(notices[1].contains(QLatin1String("hdays.txt")), qPrintable(notices[1]));
}

void TestMainForm::holidayEditorOkShowsTheSavedList_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

// Ok and Cancel with the same typed text. With Ok the list read back has one entry and the preview
// changes; with Cancel neither may happen, although the editor held the new text.
void TestMainForm::holidayEditorOkShowsTheSavedList()
{
    QFETCH(bool, ok);
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    QVERIFY(!form.HolidayForm); // made when first opened
    const QImage composed = form.FScreenImage;
    bool shownModal = false;
    QTimer::singleShot(0, &form, [&] {
        THolidayForm* editor = form.HolidayForm;
        // Noted in a variable and checked after the click has returned, since the outcome is
        // needed outside the timer's function, where a failed check can end the test.
        shownModal = editor && editor->isVisible() && editor->isModal();
        if (!editor) return;
        editor->Memo1->setPlainText(HolidayInThisMonth());
        QTest::mouseClick(ok ? editor->bOk : editor->bCancel, Qt::LeftButton);
    });
    QTest::mouseClick(form.bHolidays, Qt::LeftButton);
    QVERIFY(shownModal);
    QVERIFY(!form.HolidayForm->isVisible());
    QCOMPARE(form.FCalendar->HolidayList.Count(), ok ? 1 : 0);
    QCOMPARE(form.FScreenImage != composed, ok);
}

void TestMainForm::calendarSourceDaysStayMarked_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("country") << QStringLiteral("country");
    QTest::newRow("holiday editor Ok") << QStringLiteral("holiday editor Ok");
}

// A calendar file's day stays marked in the preview (and so in "Set Wallpaper") when the
// country or the holiday list changes.
void TestMainForm::calendarSourceDaysStayMarked()
{
    QFETCH(QString, change);
    const QDate today = QDate::currentDate();
    // Three days away from today but in the same month: on the 14th it is the 17th, on the 15th
    // the 12th. Today itself is avoided, and no month is too short for this.
    const QDate day = today.addDays(today.day() < 15 ? 3 : -3); // in the month shown
    QFile ics(FCwd.filePath(QStringLiteral("team.ics")));
    QVERIFY(ics.open(QIODevice::WriteOnly));
    // An all-day event: in iCalendar the end date is the first day after the event, so the
    // following day is given for one that lasts a single day.
    ics.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:team@test\r\nDTSTAMP:20260101T000000Z\r\n"
                             "DTSTART;VALUE=DATE:%1\r\nDTEND;VALUE=DATE:%2\r\n"
                             "SUMMARY:Team day\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                  .arg(day.toString(QStringLiteral("yyyyMMdd")),
                       day.addDays(1).toString(QStringLiteral("yyyyMMdd")))
                  .toLatin1());
    ics.close();
    TFakePlatform platform;
    platform.Store.Values["Calendar-ICal"] = ics.fileName().toStdString();
    // A stored country is offered even where its set is not installed.
    platform.Store.Values["Calendar-PublicHolidays"] = "DE";
    TMainForm form(platform);
    ShowWithPreview(form);
    // The state before the change; without it the last check could not tell a day that was kept
    // from one added later.
    QCOMPARE(form.FCalendar->ExtraHolidays.value(day), QStringLiteral("Team day"));
    if (change == QStringLiteral("country")) {
        QCOMPARE(form.cbPublicHolidays->currentData().toString(), QStringLiteral("DE"));
        // The change of country makes the form gather its extra holidays again, and the calendar
        // file's day has to be among them although the country's are gone.
        form.cbPublicHolidays->setCurrentIndex(0); // "None"
    } else {
        QTimer::singleShot(0, &form, [&] {
            form.HolidayForm->Memo1->setPlainText(HolidayInThisMonth());
            QTest::mouseClick(form.HolidayForm->bOk, Qt::LeftButton);
        });
        QTest::mouseClick(form.bHolidays, Qt::LeftButton);
        QCOMPARE(form.FCalendar->HolidayList.Count(), 1);
    }
    QCOMPARE(form.FCalendar->ExtraHolidays.value(day), QStringLiteral("Team day"));
}

// The language decides, not the country, so Austria gets "Deutsch". Portuguese is the exception,
// as the file is for Brazil alone and Portugal gets none. An empty result means the built-in
// texts, which is right for English as well.
void TestMainForm::systemLanguageFromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de_DE"
                            << "Deutsch";
    QTest::newRow("German of Austria") << "de_AT"
                                       << "Deutsch";
    QTest::newRow("Portuguese of Brazil") << "pt_BR"
                                          << "Português (Brasil)";
    QTest::newRow("Portuguese of Portugal, no file") << "pt_PT"
                                                     << "";
    QTest::newRow("Russian") << "ru_RU"
                             << "Русский";
    QTest::newRow("Czech") << "cs_CZ"
                           << "Čeština";
    QTest::newRow("Swedish") << "sv_SE"
                             << "Svenska";
    QTest::newRow("English: the built-in texts") << "en_US"
                                                 << "";
}

void TestMainForm::systemLanguageFromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    // A fixed list in place of the folder's content, including the entry for the built-in
    // language, which must not be offered as a match.
    const QStringList shipped = {"< Default >", "Deutsch",    "Español", "Français",
                                 "Italiano",    "Nederlands", "Polski",  "Português (Brasil)",
                                 "Svenska",     "Čeština",    "Русский"};
    QCOMPARE(SystemLanguage(shipped, QLocale(locale)), language);
}

// Opened twice to see that the second box is placed like the first and that none stays behind as a
// child of the main window.
void TestMainForm::aboutBoxNewEachTimeAndFreed()
{
    TFakePlatform platform;
    TMainForm form(platform);
    ShowWithPreview(form);
    QList<QPoint> offsets;
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, &form, [&] {
            auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
            QVERIFY(about);
            // The distance between the two windows' centres. A few pixels are allowed below, as
            // halving odd sizes rounds.
            offsets << about->geometry().center() - form.geometry().center();
            about->accept();
        });
        QTest::mouseClick(form.bAbout, Qt::LeftButton);
        QVERIFY(form.findChildren<TAboutForm*>().isEmpty());
    }
    QCOMPARE(offsets.size(), 2);
    for (const QPoint& d : offsets)
        QVERIFY2(d.manhattanLength() <= 4, "centred over the main window");
}

// A slash or a hyphen and then the letter g in either case; what follows it is not looked at, as
// "/generate" shows. Without the leading sign it is not an option.
void TestMainForm::silentArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("silent");
    QTest::newRow("/g") << "/g" << true;
    QTest::newRow("-G") << "-G" << true;
    QTest::newRow("/generate") << "/generate" << true;
    QTest::newRow("g alone") << "g" << false;
    QTest::newRow("/x") << "/x" << false;
    QTest::newRow("none") << "" << false;
}

void TestMainForm::silentArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, silent);
    QCOMPARE(IsSilentArgument(argument), silent);
}

// The exit code and whether a wallpaper was set are separate: switched off, the refresh sets
// nothing and still succeeds with 0; refused by the desktop, the picture was made and handed over,
// but the code is 1.
void TestMainForm::silentRefresh_data()
{
    QTest::addColumn<TValues>("stored");
    QTest::addColumn<bool>("pictureIsBroken");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("wallpaperSet");
    QTest::addColumn<bool>("refused"); // the desktop does not take the picture
    QTest::newRow("autorun by default") << TValues{} << false << 0 << true << false;
    QTest::newRow("autorun off") << TValues{{"Calendar-Autorun", "0"}} << false << 0 << false
                                 << false;
    QTest::newRow("broken original picture") << TValues{} << true << 1 << false << false;
    QTest::newRow("desktop refusing the picture") << TValues{} << false << 1 << true << true;
}

void TestMainForm::silentRefresh()
{
    QFETCH(TValues, stored);
    QFETCH(bool, pictureIsBroken);
    QFETCH(int, exitCode);
    QFETCH(bool, wallpaperSet);
    QFETCH(bool, refused);
    TFakePlatform platform;
    platform.Refuse = refused;
    for (const auto& [name, value] : stored)
        platform.Store.Values[name.toStdString()] = value.toStdString();
    if (pictureIsBroken) {
        const QString path = FCwd.filePath(QStringLiteral("broken.bmp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BM but nothing more");
        f.close();
        platform.Store.Values["Wallpaper"] = path.toStdString();
    }
    const QString generated = GeneratedWallpaperPath();
    // Whether the file exists afterwards is one of the checks, so one left by an earlier row must
    // go.
    QFile::remove(generated);

    QCOMPARE(RunSilent(platform), exitCode);
    // The silent run may have nobody in front of the screen, so its failures show in the exit code
    // and no box may open.
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(QFile::exists(generated), wallpaperSet);
    if (wallpaperSet) {
        QCOMPARE(platform.WallpapersSet, std::vector<std::string>{generated.toStdString()});
        QCOMPARE(QImage(generated).size(), QSize(1280, 1024));
        // The order counts: the original is remembered before the wallpaper's own entry is
        // changed, so a run that breaks off in between has not lost it. The same five writes are
        // expected when the desktop refuses the picture.
        QCOMPARE(platform.Store.WrittenNames(),
                 (std::vector<std::string>{"Original-Wallpaper", "Wallpaper", "Original-Wallpaper",
                                           "TileWallpaper", "WallpaperStyle"}));
    } else {
        QVERIFY(platform.WallpapersSet.empty());
        // With autorun off or a broken picture just the bookkeeping is written, and the entry for
        // the current wallpaper stays as the user has it.
        QCOMPARE(platform.Store.WrittenNames(), std::vector<std::string>{"Original-Wallpaper"});
    }
    QFile::remove(generated);
}

void TestMainForm::previewOutlinesEachMonitor_data()
{
    QTest::addColumn<QString>("layout");
    for (const char* layout : {"window system", "mixed sizes", "gap between", "three"})
        QTest::newRow(layout) << QString::fromLatin1(layout);
}

// Checks the preview of several monitors pixel by pixel against an independent calculation of
// where each one belongs, then the outlines and which of the screens carries the calendar.
void TestMainForm::previewOutlinesEachMonitor()
{
    QFETCH(QString, layout);
    TMonitorPlatform platform;
    platform.Layout = Layout(layout);
    StorePhoto(platform, FCwd.path());
    TMainForm form(platform);
    ShowWithPreview(form);
    const TMonitors& monitors = platform.Layout;
    // Reached if Qt's own platform reports one screen: then the list of monitor screens stays
    // empty and the preview is the ordinary one of 468 x 372.
    if (monitors.size() < 2) {
        // One screen: the window of one monitor, without the monitor choice.
        QCOMPARE(form.FMonitorScreens.size(), 0);
        QCOMPARE(form.WPImage->size(), QSize(468, 372));
        form.bMoreOptions->click();
        QVERIFY(!form.cbMonitor->isVisible() && !form.lMonitors->isVisible());
        return;
    }
    form.bMoreOptions->click();
    QVERIFY(form.cbMonitor->isVisible() && form.lMonitor->isVisible());
    // Each monitor's own picture at its size in physical pixels.
    QCOMPARE(form.FMonitorScreens.size(), qsizetype(monitors.size()));
    for (std::size_t i = 0; i < monitors.size(); ++i)
        QCOMPARE(form.FMonitorScreens[qsizetype(i)].Screen.size(),
                 QSize(monitors[i].Width, monitors[i].Height));
    // The preview has the virtual desktop's proportions, within a pixel.
    const QRect whole = VirtualDesktop(monitors);
    const QSize shown = form.WPImage->size();
    // The proportions are compared by cross-multiplying, so no division rounds. One pixel too many
    // in the width changes the first product by the whole's height, one in the height the second
    // by its width, which is the limit allowed. The products are 64-bit to be clear of overflow.
    QVERIFY2(
        std::abs(qint64(shown.width()) * whole.height() - qint64(shown.height()) * whole.width()) <=
            std::max(whole.width(), whole.height()),
        qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    // Every point well inside a monitor shows its picture (or the calendar); every point well
    // outside all of them the desktop colour.
    const QImage grab = form.WPImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb desktop = ColorToRgb(platform.Desktop) & 0xFFFFFF;
    int inside = 0, outside = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // The middle of the pixel, so that a pixel on a border is not counted to a monitor by
            // its corner alone.
            const QPointF at(x + 0.5, y + 0.5);
            // Two tests with a gap between them: "in" is at least 3 pixels inside a monitor,
            // "near" includes 2 pixels around it. Pixels between the two, where the rounding of
            // the edges and the outline show, are not judged.
            bool in = false, near = false;
            for (const TMonitor& m : monitors) {
                const QRectF r = ShownAt(m, whole, shown);
                in = in || r.adjusted(3, 3, -3, -3).contains(at);
                near = near || r.adjusted(-2, -2, 2, 2).contains(at);
            }
            const QRgb pixel = grab.pixel(x, y) & 0xFFFFFF;
            if (in) {
                ++inside;
                QVERIFY2(pixel != desktop, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            } else if (!near) {
                ++outside;
                QVERIFY2(pixel == desktop, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    // Guards against a calculation that finds no monitor at all, with which the loop would pass
    // without checking anything.
    QVERIFY(inside > 0);
    // Each monitor outlined: a black line with a white one inside it, at its left edge.
    for (const TMonitor& m : monitors) {
        const QRectF r = ShownAt(m, whole, shown);
        const int x = int(std::lround(r.left()));
        // Half-way down the left edge, away from the corners. Two pixels in, the picture itself
        // must show, so the outline is two pixels thick.
        const int y = int(std::lround(r.center().y()));
        QCOMPARE(QColor(grab.pixel(x, y)), QColor(Qt::black));
        QCOMPARE(QColor(grab.pixel(x + 1, y)), QColor(Qt::white));
        QCOMPARE(QColor(grab.pixel(x + 2, y)), QColor(kPhotoColour));
    }
    // The calendar only on the primary.
    for (const TMonitorScreen& screen : form.FMonitorScreens)
        QCOMPARE(HasCalendar(screen.Screen), screen.Monitor.Primary);
}

// The dash and the empty text differ: "-" means that the key is absent or not written, while an
// empty text is a value of its own, which stands for the primary monitor.
void TestMainForm::clickPutsCalendarOnMonitor_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("stored");        // "Calendar-Monitor" before; "-" for none
    QTest::addColumn<int>("clicked");           // the monitor clicked
    QTest::addColumn<QPointF>("at");            // where on it, as parts of its width and height
    QTest::addColumn<QString>("written");       // "Calendar-Monitor" saved; "-" for none
    QTest::addColumn<QList<bool>>("calendars"); // which monitors show the calendar
    QTest::newRow("second of two")
        << "mixed sizes"
        << "-" << 1 << QPointF(0.25, 0.5) << "HDMI-1" << QList<bool>{false, true};
    QTest::newRow("portrait at a negative position")
        << "three"
        << "-" << 2 << QPointF(0.1, 0.6) << "portrait" << QList<bool>{false, false, true};
    QTest::newRow("at 200 %") << "three"
                              << "-" << 1 << QPointF(0.5, 0.2) << "hidpi"
                              << QList<bool>{false, true, false};
    QTest::newRow("the primary, nothing stored")
        << "mixed sizes"
        << "-" << 0 << QPointF(0.5, 0.5) << "-" << QList<bool>{true, false};
    // An earlier choice is stored, so going back to the primary has to be written, as an empty
    // text. In the row above nothing was stored and the primary was used anyway, so nothing is
    // written.
    QTest::newRow("back to the primary")
        << "mixed sizes"
        << "HDMI-1" << 0 << QPointF(0.1, 0.1) << "" << QList<bool>{true, false};
    QTest::newRow("every monitor stays every monitor")
        << "three"
        << "*" << 2 << QPointF(0.2, 0.3) << "-" << QList<bool>{true, true, true};
    // The stored monitor is not connected; the click chooses one that is, and its name replaces
    // the old one.
    QTest::newRow("stored monitor gone, the second clicked")
        << "gap between"
        << "HDMI-9" << 1 << QPointF(0.3, 0.3) << "right" << QList<bool>{false, true};
    // In the gap between the two, nearer the second: its left edge.
    QTest::newRow("gap nearer the second")
        << "gap between"
        << "-" << 1 << QPointF(-0.05, 0.1) << "right" << QList<bool>{false, true};
}

void TestMainForm::clickPutsCalendarOnMonitor()
{
    QFETCH(QString, layout);
    QFETCH(QString, stored);
    QFETCH(int, clicked);
    QFETCH(QPointF, at);
    QFETCH(QString, written);
    QFETCH(QList<bool>, calendars);
    TMonitorPlatform platform;
    platform.Layout = Layout(layout);
    StorePhoto(platform, FCwd.path());
    if (stored != "-") platform.Store.Values["Calendar-Monitor"] = stored.toStdString();
    TMainForm form(platform);
    ShowWithPreview(form);
    const TMonitor& m = platform.Layout[std::size_t(clicked)];
    const QRectF r = ShownAt(m, VirtualDesktop(platform.Layout), form.WPImage->size());
    // The parts are applied to the monitor's area in the preview. For the gap row, -0.05 of 1600
    // is 80 pixels left of the second monitor, at x = 1520 in the gap from 1280 to 1600, so the
    // second is the nearer one.
    const QPoint point(int(r.left() + at.x() * r.width()), int(r.top() + at.y() * r.height()));
    QTest::mousePress(form.WPImage, Qt::LeftButton, {}, QPoint(1, 1));
    ReleaseAt(form.WPImage, Qt::LeftButton, point);
    // The calendar's corner where the click was, counted from the monitor's corner, within a
    // preview pixel; the calendar wholly on that monitor (on every monitor: on the primary,
    // whose place the others take).
    const double pixel = m.Width / r.width() + 1;
    // With "*" the place is kept for the primary, the first in these layouts, so its size sets the
    // limits even though the click was on the portrait monitor.
    const TMonitor& bound = stored == "*" ? platform.Layout.front() : m;
    const double left =
        std::clamp(at.x() * m.Width, 0.0, double(bound.Width - form.FCalendar->Width()));
    const double top =
        std::clamp(at.y() * m.Height, 0.0, double(bound.Height - form.FCalendar->Height()));
    QVERIFY2(std::abs(form.FCalendarLeft - left) <= pixel,
             qPrintable(QString::number(form.FCalendarLeft)));
    QVERIFY2(std::abs(form.FCalendarTop - top) <= pixel,
             qPrintable(QString::number(form.FCalendarTop)));
    for (qsizetype i = 0; i < calendars.size(); ++i)
        QCOMPARE(HasCalendar(form.FMonitorScreens[i].Screen), calendars[i]);
    // The box shows the choice.
    const QString choice = written == "-" ? (stored == "-" ? QString() : stored) : written;
    QCOMPARE(form.cbMonitor->currentData().toString(), choice == "HDMI-9" ? QString() : choice);

    platform.Store.Writes.clear();
    form.AskYesNo = [](QWidget*, const QString&, const QString&) { return true; };
    QVERIFY(form.close());
    const std::vector<std::string> names = platform.Store.WrittenNames();
    const bool monitorWritten =
        std::find(names.begin(), names.end(), "Calendar-Monitor") != names.end();
    QCOMPARE(monitorWritten, written != "-");
    if (monitorWritten)
        QCOMPARE(QString::fromStdString(platform.Store.Values["Calendar-Monitor"]), written);
    // The next start (and the refresh) puts it on the same monitor at the same place.
    const TComposition next = Compose(platform);
    // The composition made from the store has to have the same screens in the same order as the
    // form, and each must be equal pixel for pixel.
    QCOMPARE(next.Monitors.size(), form.FMonitorScreens.size());
    for (qsizetype i = 0; i < next.Monitors.size(); ++i)
        QVERIFY2(next.Monitors[i].Screen.convertToFormat(QImage::Format_RGB32) ==
                     form.FMonitorScreens[i].Screen.convertToFormat(QImage::Format_RGB32),
                 qPrintable(QString::number(i)));
}

void TestMainForm::monitorBoxChoosesMonitor()
{
    TMonitorPlatform platform;
    platform.Layout = Layout(QStringLiteral("three"));
    StorePhoto(platform, FCwd.path());
    TMainForm form(platform);
    form.StartupLanguageSteps();
    ShowWithPreview(form);
    form.bMoreOptions->click();
    QStringList items;
    for (int i = 0; i < form.cbMonitor->count(); ++i)
        items << form.cbMonitor->itemText(i);
    // The primary first, then the monitors in the platform's order with their sizes in physical
    // pixels, and last the entry for all of them. The key presses below count on this order.
    QCOMPARE(items,
             QStringList({"Primary monitor", "main (1920 \u00d7 1080)", "hidpi (2560 \u00d7 1440)",
                          "portrait (1080 \u00d7 1920)", "Every monitor"}));
    QCOMPARE(form.cbMonitor->currentIndex(), 0);
    // Its label's Alt letter reaches it.
    QCOMPARE(form.lMonitor->buddy(), form.cbMonitor);
    QVERIFY2(form.lMonitor->text().contains(u'&'), qPrintable(form.lMonitor->text()));
    // A default position follows the monitor chosen: two thirds of its width.
    form.cbMonitor->setFocus();
    QTest::keyClick(form.cbMonitor, Qt::Key_Down);
    QTest::keyClick(form.cbMonitor, Qt::Key_Down);
    QCOMPARE(form.cbMonitor->currentData().toString(), QStringLiteral("hidpi"));
    // In whole numbers: 2560 / 3 = 853, times 2 is 1706. Nothing was placed by hand or stored, so
    // the default is worked out anew for the monitor chosen.
    QCOMPARE(form.FCalendarLeft, 2560 / 3 * 2);
    // The main screen image is that of the monitor with the calendar, so its size changes from
    // 1920 x 1080 with the choice.
    QCOMPARE(form.FScreenImage.size(), QSize(2560, 1440));
    QCOMPARE(HasCalendar(form.FMonitorScreens[0].Screen), false);
    QCOMPARE(HasCalendar(form.FMonitorScreens[1].Screen), true);
    QTest::keyClick(form.cbMonitor, Qt::Key_End);
    for (const TMonitorScreen& screen : form.FMonitorScreens)
        QVERIFY(HasCalendar(screen.Screen));
    form.SaveSettings();
    QCOMPARE(platform.Store.Values["Calendar-Monitor"], std::string("*"));
    // Choosing the primary again stores an empty text in place of the star; an old value must not
    // stay in the settings.
    QTest::keyClick(form.cbMonitor, Qt::Key_Home);
    form.SaveSettings();
    QCOMPARE(platform.Store.Values["Calendar-Monitor"], std::string());
    QCOMPARE(HasCalendar(form.FMonitorScreens[2].Screen), false);
}

void TestMainForm::setWallpaperGivesEachMonitorTheRefreshsPicture_data()
{
    QTest::addColumn<TMonitorPictures>("pictures");
    QTest::addColumn<bool>("dark");
    QTest::newRow("one picture per monitor") << TMonitorPictures::PerMonitor << false;
    QTest::newRow("spanned") << TMonitorPictures::Spanned << false;
    // The desktop keeps a picture of its own for its dark style: a spanned one of it too.
    QTest::newRow("spanned, dark style") << TMonitorPictures::Spanned << true;
}

// What the button hands to the desktop must be what a refresh from the same settings would make,
// in both ways a desktop can take pictures. The calendar is on the portrait monitor, which is
// neither the first nor at a positive position, so a mix-up of the order shows.
void TestMainForm::setWallpaperGivesEachMonitorTheRefreshsPicture()
{
    QFETCH(TMonitorPictures, pictures);
    QFETCH(bool, dark);
    TMonitorPlatform platform;
    platform.Layout = Layout(QStringLiteral("three"));
    platform.Pictures = pictures;
    StorePhoto(platform, FCwd.path());
    if (dark) {
        QImage night(300, 200, QImage::Format_RGB32);
        night.fill(QColor(10, 10, 40));
        const QString path = FCwd.filePath(QStringLiteral("night.bmp"));
        QVERIFY(night.save(path, "BMP"));
        platform.Dark = path.toStdString();
        // Both entries are needed: the colour alone has no effect unless the dark colours are
        // switched on.
        platform.Store.Values["Calendar-DarkColors"] = "1";
        platform.Store.Values["Calendar-DarkCalendarColor"] = "16777215";
    }
    platform.Store.Values["Calendar-Monitor"] = "portrait";
    platform.Store.Values["CalendarLeft"] = "100";
    platform.Store.Values["CalendarTop"] = "900";
    TMainForm form(platform);
    ShowWithPreview(form);
    const QString generated = GeneratedWallpaperPath();
    QTest::mouseClick(form.bSetWP, Qt::LeftButton);
    QVERIFY(FErrors.isEmpty());
    // What "dorvane /g" composes from the same settings.
    const TComposition refresh = Compose(platform, TComposeKeep::ScreenOnly);
    QCOMPARE(refresh.Monitors.size(), 3);
    const auto file = [](const std::string& path) {
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    };
    if (pictures == TMonitorPictures::PerMonitor) {
        QCOMPARE(platform.MonitorFiles.size(), std::size_t(3));
        for (qsizetype i = 0; i < 3; ++i) {
            const TMonitorWallpaper& handed = platform.MonitorFiles[std::size_t(i)];
            // The names are compared along with the pictures: a right picture handed over under
            // another monitor's name would be shown on the wrong one.
            QCOMPARE(handed.Monitor, refresh.Monitors[i].Monitor.Name);
            QCOMPARE(file(handed.Path),
                     refresh.Monitors[i].Screen.convertToFormat(QImage::Format_RGB32));
            QCOMPARE(HasCalendar(file(handed.Path)), handed.Monitor == "portrait");
            QFile::remove(QString::fromStdString(handed.Path));
        }
    } else {
        QCOMPARE(platform.Spanned, generated.toStdString());
        const QImage spanned = file(platform.Spanned);
        // The size of the virtual desktop: the widths stand side by side, and the portrait
        // monitor's 1920 is the full height, from -300 to 1620, with the other two inside it.
        QCOMPARE(spanned.size(), QSize(1080 + 1920 + 2560, 1920));
        QCOMPARE(spanned, SpannedScreen(refresh.Monitors, platform.Desktop)
                              .convertToFormat(QImage::Format_RGB32));
        QCOMPARE(platform.SpannedDark.empty(), !dark);
        if (dark) {
            const QImage spannedDark = file(platform.SpannedDark);
            // The same joining as for the light picture, with the member pointer choosing each
            // monitor's dark screen instead.
            QCOMPARE(spannedDark,
                     SpannedScreen(refresh.Monitors, platform.Desktop, &TMonitorScreen::DarkScreen)
                         .convertToFormat(QImage::Format_RGB32));
            // Would be equal if the light screens had been joined twice.
            QVERIFY(spannedDark != spanned);
            QFile::remove(QString::fromStdString(platform.SpannedDark));
        }
    }
    QFile::remove(generated);
}

// Makes the application object and runs the private slots. The moc file is included below because
// the test class, with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
