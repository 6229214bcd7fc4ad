#include "uMain.h"

#include "CaptionFit.h"
#include "Compose.h"
#include "Desktop.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "Mnemonics.h"
#include "MultiLang.h"
#include "Picture.h"
#include "PublicHolidays.h"
#include "Settings.h"
#include "Wallpaper.h"
#include "uAbout.h"
#include "uCalendars.h"
#include "uEditHDays.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Dragging the option column to this width or less snaps it shut.
constexpr int kSplitterSnap = 30;
// Frame of the preview panels: bevel 1 + border 5 + bevel 1 on every side.
constexpr int kPanelFrame = 7;
// The option column as designed: the panel's width, and the scroll box's content (whose right
// margin the designed controls keep).
constexpr int kConfigDesignWidth = 137;
constexpr QSize kColumnDesign(121, 694);
constexpr int kColumnMargin = 8;
// The style box's items as built; shown in the chosen language.
const QStringList kStyleItems = {QStringLiteral("Vertical"), QStringLiteral("Horizontal")};
// The language list's entry for the built-in texts, and the preview's hint.
const QString kDefaultLanguage = QStringLiteral("< Default >");
const QString kPreviewHint = QStringLiteral("Click here to put calendar");
// The text edge box's items, in the order of TBMPCalendar::TEdge.
const QStringList kEdgeItems = {QStringLiteral("None"), QStringLiteral("Outline"),
                                QStringLiteral("Shadow")};
// Screen pixels an arrow key moves the calendar, without and with Shift.
constexpr int kKeyStep = 8;
constexpr int kBigKeyStep = 64;

QColor ToQColor(TColor c)
{
    return QColor::fromRgb(ColorToRgb(c));
}

TColor FromQColor(const QColor& c)
{
    return RgbToColor(c.rgb());
}

QFont DialogFont(const TFont& f)
{
    QFont q(f.Name);
    q.setPointSize(std::max(1, f.Size));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setStrikeOut(f.StrikeOut);
    return q;
}

TFont FromDialogFont(const QFont& q, const TFont& previous)
{
    TFont f = previous; // keeps the character set and the colour
    f.Name = q.family();
    f.Size = q.pointSize() > 0 ? q.pointSize() : int(std::lround(q.pixelSize() * 72.0 / 96.0));
    f.Bold = q.weight() >= QFont::DemiBold;
    f.Italic = q.italic();
    f.Underline = q.underline();
    f.StrikeOut = q.strikeOut();
    return f;
}

// A chosen file that holds no picture: which file, and why it was not taken.
QString NoPictureText(const QString& path)
{
    return Lang
        .Translate(QStringLiteral("The file \"%1\" is not a picture in a format the "
                                  "program can read. The previous picture is kept."))
        .arg(QDir::toNativeSeparators(path));
}

// The disclosure's mark: a small triangle pointing right (shut) or down (open), in the
// button's text colour.
QIcon DisclosureIcon(const QWidget* button, bool open)
{
    const qreal ratio = button->devicePixelRatioF();
    QPixmap mark(QSize(10, 10) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(button->palette().color(QPalette::ButtonText));
    const QPolygonF triangle = open ? QPolygonF({{1, 2.5}, {9, 2.5}, {5, 7.5}})
                                    : QPolygonF({{2.5, 1}, {7.5, 5}, {2.5, 9}});
    p.drawPolygon(triangle);
    return QIcon(mark);
}

template <class T> T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

TOpenPictureDialog::TOpenPictureDialog(QObject* owner) : QObject(owner) {}

bool TOpenPictureDialog::Execute(QWidget* parent)
{
    std::optional<QString> chosen;
    if (Runner) {
        chosen = Runner(parent, *this);
    } else {
        const QString name = QFileDialog::getOpenFileName(
            parent, QString(), FileName, Filter.isEmpty() ? PictureDialogFilter() : Filter);
        if (!name.isEmpty()) chosen = name;
    }
    if (!chosen) return false;
    FileName = *chosen;
    return true;
}

QString PictureDialogFilter()
{
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix).toLower());
    // Read by the program's own readers, not Qt's: JPEG XL, and the desktop's slideshows.
    for (const char* own : {"*.jxl", "*.xml"})
        patterns.append(QString::fromLatin1(own));
    patterns.removeDuplicates();
    patterns.sort();
    return Lang.Translate(QStringLiteral("Pictures")) + QStringLiteral(" (") +
           patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           Lang.Translate(QStringLiteral("All files")) + QStringLiteral(" (*)");
}

TFontDialog::TFontDialog(QObject* owner) : QObject(owner) {}

bool TFontDialog::Execute(QWidget* parent)
{
    std::optional<TFont> chosen;
    if (Runner) {
        chosen = Runner(parent, Font);
    } else {
        QFontDialog dialog(parent);
        // The dialog's size box checks typed sizes with its one number validator.
        for (QIntValidator* sizes : dialog.findChildren<QIntValidator*>())
            sizes->setRange(kMinChosenFontSize, kMaxFontSize);
        dialog.setCurrentFont(DialogFont(Font));
        // A face that is not installed shows as a stand-in family; confirming without picking
        // another family (only a new size, say) must not put the stand-in in its place.
        const QString shownFamily = dialog.currentFont().family();
        if (dialog.exec() == QDialog::Accepted) {
            const QFont q = dialog.selectedFont();
            chosen = FromDialogFont(q, Font);
            if (q.family() == shownFamily) chosen->Name = Font.Name;
        }
    }
    if (!chosen) return false;
    Font = *chosen;
    Font.Size = std::clamp(Font.Size, kMinChosenFontSize, kMaxFontSize);
    return true;
}

TColorDialog::TColorDialog(QObject* owner) : QObject(owner) {}

bool TColorDialog::Execute(QWidget* parent)
{
    std::optional<TColor> chosen;
    if (Runner) {
        chosen = Runner(parent, Color);
    } else {
        // Qt keeps the dialog's custom colours for the whole run.
        const QColor c = QColorDialog::getColor(ToQColor(Color), parent);
        if (c.isValid()) chosen = FromQColor(c);
    }
    if (!chosen) return false;
    Color = *chosen;
    return true;
}

int ComboItemIndex(const QComboBox* box)
{
    const int current = box->currentIndex();
    if (current >= 0 && box->itemText(current) == box->currentText()) return current;
    return box->findText(box->currentText(), Qt::MatchExactly);
}

TMainForm::TMainForm(TDesktopPlatform& platform, QWidget* parent)
    : QWidget(parent), FPlatform(platform)
{
    AskYesNo = [](QWidget* owner, const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        owner);
        return box.exec() == QMessageBox::Yes;
    };
    CreateComponents();
    ConnectHandlers();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateComponents()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Dorvane"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11); // 8 points at 96 pixels per inch
    setFont(font);
    move(192, 116);
    // The designed 640 x 635, taller by the rows added below "About..." ("Public holidays" and
    // "More options").
    resize(640, 635 + kColumnDesign.height() - 617);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    Splitter1->setHandleWidth(3);
    outer->addWidget(Splitter1);

    pConfig = Named(new TPanel(Splitter1), "pConfig");
    pConfig->SetFrame(TBevelCut::Raised, TBevelCut::Lowered, 5);
    // No minimum of its own: the column can be dragged down to nothing (see the snap below).
    pConfig->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* configLayout = new QHBoxLayout(pConfig);
    configLayout->setContentsMargins(0, 0, 0, 0); // the panel's frame is its contents margins
    ScrollBox = Named(new QScrollArea(pConfig), "ScrollBox");
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own (it would show no focus); it scrolls to the focused control.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->viewport()->setAutoFillBackground(false);
    configLayout->addWidget(ScrollBox);

    auto* column = new QWidget;
    ColumnPane = column;
    column->setAutoFillBackground(false);
    column->setFixedSize(kColumnDesign);
    ScrollBox->setWidget(column);

    pImage = Named(new TPanel(Splitter1), "pImage");
    pImage->SetFrame(TBevelCut::Raised, TBevelCut::Lowered, 5);
    pImage->setText(QStringLiteral("Wallpaper"));
    pImage->setMinimumWidth(kSplitterSnap);
    pD = Named(new TPanel(pImage), "pD");
    pD->SetFrame(TBevelCut::Space, TBevelCut::Lowered, 5);
    pD->setColor(ToQColor(FPlatform.DesktopColor()));
    WPImage = Named(new TPaintBox(pD), "WPImage");
    WPImage->setToolTip(kPreviewHint);
    // The arrow keys move the calendar while the preview has the focus.
    WPImage->setFocusPolicy(Qt::StrongFocus);

    Splitter1->addWidget(pConfig);
    Splitter1->addWidget(pImage);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kConfigDesignWidth, 500});

    // Each control of the column is placed at its designed rectangle; FitColumn widens it where
    // its caption needs more room.
    auto place = [this](QWidget* control, const QRect& design, TColumnPlace::TKind kind) {
        control->setGeometry(design);
        FColumnPlaces.append({control, design, kind});
    };
    auto button = [column, place](const char* name, const char* text, int x, int y) {
        auto* b = Named(new QPushButton(QString::fromLatin1(text), column), name);
        place(b, QRect(x, y, 105, 25), TColumnPlace::Captioned);
        return b;
    };
    auto label = [column, place](const char* name, const char* text, int x, int y) {
        auto* l = Named(new QLabel(QString::fromLatin1(text), column), name);
        // A label reaches the right edge of the column, as the track bar does.
        place(l, QRect(x, y, kColumnDesign.width() - x, l->sizeHint().height()),
              TColumnPlace::ToRightEdge);
        return l;
    };
    auto colorPanel = [column, place](const char* name, const char* text, int y, TColor color) {
        auto* p = Named(new TPanel(column), name);
        p->SetSingleBorder();
        p->setFocusPolicy(Qt::StrongFocus); // Space or Enter opens the colour dialog
        p->setText(QString::fromLatin1(text));
        p->setColor(ToQColor(color));
        place(p, QRect(8, y, 84, 25), TColumnPlace::ColourPanel);
        return p;
    };
    auto pickButton = [column, place](const char* name, int x, int y) {
        auto* b = Named(new TSpeedButton(column), name);
        place(b, QRect(x, y, 23, 22), TColumnPlace::FollowsPanel);
        return b;
    };
    auto combo = [column, place](const char* name, int y) {
        auto* c = Named(new QComboBox(column), name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        place(c, QRect(8, y, 105, 21), TColumnPlace::Captioned);
        return c;
    };
    auto check = [column, place](const char* name, const char* text, int y, int width,
                                 bool checked) {
        auto* c = Named(new QCheckBox(QString::fromLatin1(text), column), name);
        place(c, QRect(8, y, width, 17), TColumnPlace::Captioned);
        c->setChecked(checked);
        return c;
    };

    bWpOriginal = button("bWpOriginal", "Original...", 8, 8);
    bFont = button("bFont", "Font...", 8, 40);
    ShapeColor = colorPanel("ShapeColor", "Calendar", 72, 0x00FF00);
    sbPickColorC = pickButton("sbPickColorC", 94, 73);
    pHollyColor = colorPanel("pHollyColor", "Holidays", 104, 0x0000FF);
    sbPickColorH = pickButton("sbPickColorH", 93, 105);
    pTodayColor = colorPanel("pTodayColor", "Today", 136, 0xFF0000);
    sbPickColorT = pickButton("sbPickColorT", 93, 137);
    lTrans = label("lTrans", "Transparency", 8, 168);
    TrackBar = Named(new QSlider(Qt::Horizontal, column), "TrackBar");
    place(TrackBar, QRect(0, 184, kColumnDesign.width(), 20), TColumnPlace::ToRightEdge);
    TrackBar->setRange(0, kTransparencyMax);
    TrackBar->setValue(48);
    TrackBar->setTickPosition(QSlider::NoTicks);
    lFirstDay = label("lFirstDay", "First day of week", 8, 208);
    cbFirstWeekDay = combo("cbFirstWeekDay", 224);
    lHoliday = label("lHoliday", "Holiday", 8, 248);
    cbHoliday = combo("cbHoliday", 264);
    bHolidays = button("bHolidays", "Edit holidays", 8, 296);
    ChBoxToday = check("ChBoxToday", "Show today", 328, 105, false);
    rgPosition = Named(new TRadioGroup(column), "rgPosition");
    rgPosition->setText(QStringLiteral("Position"));
    // Scaled to fill and to fit stand beside the first three, in a second column.
    rgPosition->SetItems({QStringLiteral("Center"), QStringLiteral("Tile"),
                          QStringLiteral("Stretch"), QStringLiteral("Fill"),
                          QStringLiteral("Fit")});
    rgPosition->SetColumns(2);
    place(rgPosition, QRect(8, 352, 105, 65), TColumnPlace::Captioned);
    bSetWP = button("bSetWP", "Set Wallpaper", 8, 424);
    ChBoxEnable = check("ChBoxEnable", "Autorun", 453, 65, true);
    lStyle = label("lStyle", "Style", 8, 472);
    cbStyle = combo("cbStyle", 488);
    cbStyle->addItems(kStyleItems);
    cbStyle->setCurrentIndex(-1);
    ch5days = check("ch5days", "5 work days", 515, 105, false);
    lLang = label("lLang", "Language", 8, 536);
    cbLanguage = combo("cbLanguage", 552);
    bAbout = button("bAbout", "About...", 8, 584);
    lPublicHolidays = label("lPublicHolidays", "Public holidays", 8, 616);
    cbPublicHolidays = combo("cbPublicHolidays", 632);
    cbPublicHolidays->setEditable(false);
    // Below the designed rows, the options beyond them: shut by default, so the column reads as
    // designed; open, their sections follow in the same scroll box.
    bMoreOptions = button("bMoreOptions", "More options", 8, 661);
    bMoreOptions->setCheckable(true);
    bMoreOptions->setFlat(true);
    bMoreOptions->setIcon(DisclosureIcon(bMoreOptions, false));
    MorePane = Named(new QWidget(column), "MorePane");
    MorePane->hide();
    // Its captions are more than the letters the column leaves: Alt letters of their own.
    MorePane->setProperty(kMnemonicGroup, true);
    FMoreLayout = new QVBoxLayout(MorePane);
    FMoreLayout->setContentsMargins(kColumnMargin, 0, kColumnMargin, kColumnMargin);
    FMoreLayout->setSpacing(4);
    MoreSection("lHolidaysEvents", "Holidays and events");
    chNames = MoreControl(new QCheckBox(QStringLiteral("Show holiday names")), "chNames");
    chEvents = MoreControl(new QCheckBox(QStringLiteral("Mark days with events")), "chEvents");
    // The list of sources needs more room than the column has: a dialog of its own.
    bCalendars = MoreControl(new QPushButton(QStringLiteral("Calendars...")), "bCalendars");
    MoreSection("lReadability", "Readability");
    ChBoxScale = MoreControl(new QCheckBox(QStringLiteral("Follow screen scale")), "ChBoxScale");
    ChBoxScale->setChecked(true);
    ChBoxWeekNumbers =
        MoreControl(new QCheckBox(QStringLiteral("Week numbers")), "ChBoxWeekNumbers");
    lEdge = MoreControl(new QLabel(QStringLiteral("Text edge")), "lEdge");
    cbEdge = MoreControl(new QComboBox, "cbEdge");
    cbEdge->setEditable(true);
    cbEdge->setInsertPolicy(QComboBox::NoInsert);
    cbEdge->addItems(kEdgeItems);
    cbEdge->setCurrentIndex(0);
    const auto morePanel = [this](const char* name, const char* text) {
        auto* p = MoreControl(new TPanel, name);
        p->SetSingleBorder();
        p->setFocusPolicy(Qt::StrongFocus); // Space or Enter opens the colour dialog
        p->setText(QString::fromLatin1(text));
        p->setColor(ToQColor(0x000000));
        return p;
    };
    pEdgeColor = morePanel("pEdgeColor", "Edge color");
    ChBoxBackdrop = MoreControl(new QCheckBox(QStringLiteral("Backdrop")), "ChBoxBackdrop");
    pBackdropColor = morePanel("pBackdropColor", "Backdrop color");
    lBackdropOpacity =
        MoreControl(new QLabel(QStringLiteral("Backdrop opacity")), "lBackdropOpacity");
    BackdropOpacity = MoreControl(new QSlider(Qt::Horizontal), "BackdropOpacity");
    BackdropOpacity->setRange(0, 100);
    BackdropOpacity->setValue(TCalendarOptions().BackdropOpacity);
    ChBoxDarkColors =
        MoreControl(new QCheckBox(QStringLiteral("Dark style colors")), "ChBoxDarkColors");
    pDarkCalendarColor = morePanel("pDarkCalendarColor", "Calendar (dark)");
    pDarkHolidayColor = morePanel("pDarkHolidayColor", "Holidays (dark)");
    pDarkTodayColor = morePanel("pDarkTodayColor", "Today (dark)");
    // Shown only with several monitors (FormCreate).
    lMonitors = MoreSection("lMonitors", "Monitors", true);
    lMonitor = MoreControl(new QLabel(QStringLiteral("Calendar on")), "lMonitor");
    cbMonitor = MoreControl(new QComboBox, "cbMonitor");
    for (QWidget* w : {static_cast<QWidget*>(lMonitors), static_cast<QWidget*>(lMonitor),
                       static_cast<QWidget*>(cbMonitor)})
        w->hide();

    OpenPicDialog = Named(new TOpenPictureDialog(this), "OpenPicDialog");
    FontDialog = Named(new TFontDialog(this), "FontDialog");
    FontDialog->Font.Name = QStringLiteral("Arial Black");
    FontDialog->Font.Size = 16;
    ColorDialog = Named(new TColorDialog(this), "ColorDialog");
    // Each label's Alt letter goes to the control it names.
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{lTrans, TrackBar},
                                  {lFirstDay, cbFirstWeekDay},
                                  {lHoliday, cbHoliday},
                                  {lStyle, cbStyle},
                                  {lLang, cbLanguage},
                                  {lEdge, cbEdge},
                                  {lMonitor, cbMonitor},
                                  {lBackdropOpacity, BackdropOpacity}})
        label->setBuddy(control);
    // The usual keys for opening a picture, help and closing the window.
    const auto shortcut = [this](QKeySequence keys, const std::function<void()>& action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence::Open, [this] { bWpOriginal->click(); });
    shortcut(QKeySequence::HelpContents, [this] { bAbout->click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    // The preview comes first in the focus chain (it was made first) but is the last Tab stop:
    // the window opens with the focus on the column's first control.
    bWpOriginal->setFocus();
    FitColumn();
}

QLabel* TMainForm::MoreSection(const char* name, const char* text, bool hideable)
{
    auto* title = Named(new QLabel(QString::fromLatin1(text), MorePane), name);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // The spacing item plus the layout's spacing on both of its sides.
    if (hideable)
        title->setContentsMargins(0, 6 + FMoreLayout->spacing(), 0, 0);
    else if (FMoreLayout->count() > 0)
        FMoreLayout->addSpacing(6);
    FMoreLayout->addWidget(title);
    return title;
}

template <class T> T* TMainForm::MoreControl(T* control, const char* name)
{
    control->setParent(MorePane);
    control->setObjectName(QString::fromLatin1(name));
    // Buttons and colour panels as high as the designed ones.
    if (qobject_cast<QPushButton*>(control) || qobject_cast<TPanel*>(control))
        control->setFixedHeight(25);
    FMoreLayout->addWidget(control);
    return control;
}

int TMainForm::ColumnHeight() const
{
    return kColumnDesign.height() +
           (MorePane->isVisibleTo(ColumnPane) ? FMoreLayout->sizeHint().height() : 0);
}

void TMainForm::ShowMoreOptions(bool shown)
{
    {
        const QSignalBlocker block(bMoreOptions);
        bMoreOptions->setChecked(shown);
    }
    bMoreOptions->setIcon(DisclosureIcon(bMoreOptions, shown));
    MorePane->setVisible(shown);
    FitColumn();
}

void TMainForm::bMoreOptionsClick()
{
    ShowMoreOptions(bMoreOptions->isChecked());
    // What was opened comes into view as far as the column allows.
    if (bMoreOptions->isChecked()) ScrollBox->ensureWidgetVisible(MorePane, 0, 0);
}

int TMainForm::ColumnWidthNeeded() const
{
    int width = kColumnDesign.width();
    // The open sections' captions within the column's margins.
    if (MorePane->isVisibleTo(ColumnPane))
        for (QWidget* w : MorePane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) width = std::max(width, CaptionWidthNeeded(w) + 2 * kColumnMargin);
    for (const TColumnPlace& p : FColumnPlaces) {
        const int needed = CaptionWidthNeeded(p.Control);
        switch (p.Kind) {
        case TColumnPlace::Captioned: // up to the column's right margin
            width = std::max(width, p.Design.left() + needed + kColumnMargin);
            break;
        case TColumnPlace::ToRightEdge:
            width = std::max(width, p.Design.left() + needed);
            break;
        case TColumnPlace::ColourPanel: // the pick button beside it moves along
            width = std::max(width, kColumnDesign.width() + needed - p.Design.width());
            break;
        case TColumnPlace::FollowsPanel:
            break;
        }
    }
    return width;
}

void TMainForm::FitColumn()
{
    if (FFittingColumn) return; // the splitter's resize below comes back here
    FFittingColumn = true;
    const int needed = ColumnWidthNeeded();
    const int frame = 2 * pConfig->FrameSize();
    // The vertical bar takes its width from the viewport: the column grows by it, so the bar
    // never lies over a control and no horizontal bar follows.
    const int height = ColumnHeight();
    const bool scrolls = pConfig->height() - frame < height;
    const int bar = scrolls ? ScrollBox->verticalScrollBar()->sizeHint().width() : 0;
    // The designed panel leaves a little room beside the content; the grown one keeps it.
    const int natural = needed + (kConfigDesignWidth - kColumnDesign.width()) + bar;
    // Narrower than designed is the user's choice (the content scrolls sideways then).
    const int target =
        FColumnWish < kConfigDesignWidth ? FColumnWish : std::max(FColumnWish, natural);
    if (target != pConfig->width()) {
        const int rest = Splitter1->width() - Splitter1->handleWidth() - target;
        Splitter1->setSizes({target, std::max(rest, kSplitterSnap)});
    }
    const int width = std::max(needed, pConfig->width() - frame - bar);
    ColumnPane->setFixedSize(width, height);
    MorePane->setGeometry(0, kColumnDesign.height(), width, height - kColumnDesign.height());

    const int grown = width - kColumnDesign.width(); // what the column has beyond its design
    for (const TColumnPlace& p : FColumnPlaces) {
        QRect r = p.Design;
        switch (p.Kind) {
        case TColumnPlace::Captioned: // a control designed to span the column keeps doing so
            if (r.right() == kColumnDesign.width() - kColumnMargin - 1 ||
                CaptionWidthNeeded(p.Control) > r.width())
                r.setRight(width - kColumnMargin - 1);
            break;
        case TColumnPlace::ToRightEdge:
            r.setRight(width - 1);
            break;
        case TColumnPlace::ColourPanel:
            r.setWidth(r.width() + grown);
            break;
        case TColumnPlace::FollowsPanel:
            r.translate(grown, 0);
            break;
        }
        p.Control->setGeometry(r);
    }
    FFittingColumn = false;
}

void TMainForm::ConnectHandlers()
{
    auto on = [this](auto* sender, auto signal, void (TMainForm::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(bWpOriginal, &QPushButton::clicked, &TMainForm::bWpOriginalClick);
    on(bFont, &QPushButton::clicked, &TMainForm::bFontClick);
    on(ShapeColor, &TPanel::clicked, &TMainForm::ShapeColorClick);
    on(pHollyColor, &TPanel::clicked, &TMainForm::pHollyColorClick);
    on(pTodayColor, &TPanel::clicked, &TMainForm::pTodayColorClick);
    for (TSpeedButton* b : {sbPickColorC, sbPickColorH, sbPickColorT})
        connect(b, &QToolButton::clicked, this,
                [this, b] { Guarded([&] { sbPickColorCClick(b); }); });
    on(TrackBar, &QSlider::valueChanged, &TMainForm::TrackBarChange);
    on(cbFirstWeekDay, &QComboBox::editTextChanged, &TMainForm::cbFirstWeekDayChange);
    on(cbHoliday, &QComboBox::editTextChanged, &TMainForm::cbFirstWeekDayChange);
    // A check box set from code raises its click handler as a user's click does.
    on(ChBoxToday, &QCheckBox::toggled, &TMainForm::ChBoxTodayClick);
    on(rgPosition, &TRadioGroup::clicked, &TMainForm::rgPositionClick);
    on(cbStyle, &QComboBox::editTextChanged, &TMainForm::cbStyleChange);
    on(ch5days, &QCheckBox::toggled, &TMainForm::ch5daysClick);
    on(WPImage, &TPaintBox::paint, &TMainForm::WPImagePaint);
    connect(WPImage, &TPaintBox::mouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                Guarded([&] { WPImageMouseUp(b, s, x, y); });
            });
    connect(WPImage, &TPaintBox::arrowKey, this, [this](int dx, int dy, Qt::KeyboardModifiers s) {
        Guarded([&] { WPImageArrowKey(dx, dy, s); });
    });
    pImage->installEventFilter(this);
    pConfig->installEventFilter(this);
    on(bSetWP, &QPushButton::clicked, &TMainForm::bSetWPClick);
    on(bHolidays, &QPushButton::clicked, &TMainForm::bHolidaysClick);
    on(bAbout, &QPushButton::clicked, &TMainForm::bAboutClick);
    on(cbLanguage, &QComboBox::editTextChanged, &TMainForm::cbLanguageChange);
    on(cbPublicHolidays, &QComboBox::currentIndexChanged, &TMainForm::cbPublicHolidaysChange);
    on(bMoreOptions, &QPushButton::toggled, &TMainForm::bMoreOptionsClick);
    on(chNames, &QCheckBox::toggled, &TMainForm::chNamesClick);
    on(chEvents, &QCheckBox::toggled, &TMainForm::ReloadHolidays);
    on(bCalendars, &QPushButton::clicked, &TMainForm::bCalendarsClick);
    for (QCheckBox* box : {ChBoxScale, ChBoxWeekNumbers, ChBoxBackdrop})
        on(box, &QCheckBox::toggled, &TMainForm::CalendarOptionsChange);
    on(cbEdge, &QComboBox::editTextChanged, &TMainForm::CalendarOptionsChange);
    on(pEdgeColor, &TPanel::clicked, &TMainForm::pEdgeColorClick);
    on(pBackdropColor, &TPanel::clicked, &TMainForm::pBackdropColorClick);
    on(BackdropOpacity, &QSlider::valueChanged, &TMainForm::TrackBarChange);
    on(ChBoxDarkColors, &QCheckBox::toggled, &TMainForm::CalendarOptionsChange);
    for (TPanel* panel : {pDarkCalendarColor, pDarkHolidayColor, pDarkTodayColor})
        connect(panel, &TPanel::clicked, this, [this, panel] { ColorPanelClick(panel); });
    // Also the item already shown: a stored monitor that is gone shows as the primary.
    on(cbMonitor, &QComboBox::activated, &TMainForm::cbMonitorChange);

    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int) {
        // Dragged to the snap width or less, the column shuts; otherwise it takes the width
        // given, but at the designed width or wider never less than its captions and the
        // scroll bar need.
        FColumnWish = pos <= kSplitterSnap ? 0 : pos;
        if (FColumnWish == 0)
            Splitter1->setSizes({0, Splitter1->width()});
        else
            FitColumn();
    });
}

void TMainForm::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const EDorvaneError& e) {
        ReportError(e.Text());
    } catch (const std::exception& e) {
        ReportError(QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::ReportError(const QString& text)
{
    if (FCreating)
        FStartupErrors.append(text); // translated when shown: the language is not chosen yet
    else
        ShowErrorBox(Lang.TranslateMessage(text));
}

void TMainForm::FormCreate()
{
    FCreating = true;
    TComposition start = Compose(FPlatform);
    for (const TComposeError& error : start.Errors)
        ReportError(error.Text);
    const TSettings& s = start.Settings;
    FOriginalPath = s.OriginalPath;
    FTileWallpaper = s.TileWallpaper;
    FWallpaperStyle = s.WallpaperStyle;
    FCalendarLeft = s.CalendarLeft;
    FCalendarTop = s.CalendarTop;
    FFirstWeekDay = s.FirstWeekDay;
    FHoliday = s.Holiday;
    ShapeColor->setColor(ToQColor(s.CalendarColor));
    pHollyColor->setColor(ToQColor(s.HolidayColor));
    pTodayColor->setColor(ToQColor(s.TodayColor));
    FontDialog->Font = s.Font;
    FStoredLanguage = s.Language;
    {
        const QSignalBlocker block(cbStyle);
        cbStyle->setCurrentIndex(s.Style >= 0 && s.Style < cbStyle->count() ? s.Style : -1);
    }
    ch5days->setChecked(s.FiveDays);
    FPublicHolidaysStored = s.PublicHolidays.has_value();
    FillPublicHolidays(s.PublicHolidays.value_or(QString()));
    FCalendarSources = s.CalendarSources;
    FStoredCalendarOptions = s;
    FCalendarNotices = start.Notices;
    chNames->setChecked(s.ShowNames);
    chEvents->setChecked(s.MarkEvents);
    FMonitorScreens = std::move(start.Monitors);
    FCalendarMonitor = s.CalendarMonitor;
    FLeftStored = s.LeftStored;
    FillMonitors();
    for (QWidget* w : {static_cast<QWidget*>(lMonitors), static_cast<QWidget*>(lMonitor),
                       static_cast<QWidget*>(cbMonitor)})
        w->setVisible(!FMonitorScreens.isEmpty());
    ShowMoreOptions(s.MoreOptions);

    {
        const QSignalBlocker blockHoliday(cbHoliday);
        const QSignalBlocker blockFirst(cbFirstWeekDay);
        for (const QString& day : LocaleNames().LongDayNames) {
            cbHoliday->addItem(day);
            cbFirstWeekDay->addItem(day);
        }
        // Compared before the subtraction: a stored day number may be any 32-bit value.
        cbHoliday->setCurrentIndex(FHoliday >= 1 && FHoliday <= cbHoliday->count() ? FHoliday - 1
                                                                                   : -1);
        cbFirstWeekDay->setCurrentIndex(
            FFirstWeekDay >= 0 && FFirstWeekDay < cbFirstWeekDay->count() ? FFirstWeekDay : -1);
    }

    // Each control set here raises its handler as a user's change would; the start's own
    // composition below stands for the screen images they would compose.
    ChBoxToday->setChecked(s.ShowToday);
    ChBoxEnable->setChecked(s.Autorun);
    TrackBar->setValue(std::clamp(s.Transparency, TrackBar->minimum(), TrackBar->maximum()));
    rgPosition->SetItemIndex(PositionItemFromPair(FTileWallpaper, FWallpaperStyle));

    FScreenImage = std::move(start.Screen);
    // No picture, or a failed one: the plain desktop colour stands in.
    FOriginalImage = start.Original.isNull() ? BlankImage(start.ScreenSize, start.Desktop)
                                             : std::move(start.Original);
    if (!s.DarkOriginalPath.isEmpty()) {
        FDarkOriginalPath = s.DarkOriginalPath;
        FDarkOriginalImage = start.DarkOriginal.isNull()
                                 ? BlankImage(start.ScreenSize, start.Desktop)
                                 : std::move(start.DarkOriginal);
    }
    FCalendar = std::move(start.Calendar);
    FScreenScale = start.Scale;
    {
        const TCalendarOptions& o = s.Options;
        const QSignalBlocker b1(ChBoxScale), b2(ChBoxWeekNumbers), b3(cbEdge), b4(ChBoxBackdrop),
            b5(BackdropOpacity);
        ChBoxScale->setChecked(o.FollowScale);
        ChBoxWeekNumbers->setChecked(o.WeekNumbers);
        cbEdge->setCurrentIndex(o.Edge);
        pEdgeColor->setColor(ToQColor(o.EdgeColor));
        ChBoxBackdrop->setChecked(o.Backdrop);
        pBackdropColor->setColor(ToQColor(o.BackdropColor));
        BackdropOpacity->setValue(o.BackdropOpacity);
        pEdgeColor->setEnabled(o.Edge != TBMPCalendar::EdgeNone);
        pBackdropColor->setEnabled(o.Backdrop);
        BackdropOpacity->setEnabled(o.Backdrop);
        const QSignalBlocker b6(ChBoxDarkColors);
        ChBoxDarkColors->setChecked(o.DarkColors);
        pDarkCalendarColor->setColor(ToQColor(o.DarkCalendarColor));
        pDarkHolidayColor->setColor(ToQColor(o.DarkHolidayColor));
        pDarkTodayColor->setColor(ToQColor(o.DarkTodayColor));
        // Only a desktop that keeps a picture of its own for its dark style shows them.
        ChBoxDarkColors->setEnabled(!FDarkOriginalPath.isEmpty());
        if (FDarkOriginalPath.isEmpty())
            ChBoxDarkColors->setToolTip(Lang.Translate(
                QStringLiteral("Only where the desktop keeps a picture of its own for its dark "
                               "style")));
        EnableDarkPanels();
    }
    // A stored size the font dialog would not offer, or one whose calendar is larger than the
    // screen, is kept as read; a notice after the window appears points to "Font...".
    const QSize screenSize = start.ScreenSize;
    if (FCalendar->DatesFont.Size < kMinChosenFontSize || FCalendar->Width() > screenSize.width() ||
        FCalendar->Height() > screenSize.height())
        FFontSizeHint = FCalendar->DatesFont.Size;
    WPImage->update();
    FCreating = false;
}

QString SystemLanguage(const QStringList& languages, const QLocale& locale)
{
    // The language files are named by the language in its own words, some with the country.
    // The language's main locale gives its plain name ("Deutsch", also for Austria's).
    const QString language = QLocale(locale.language()).nativeLanguageName();
    const QString withCountry =
        language + QStringLiteral(" (") + locale.nativeTerritoryName() + QLatin1Char(')');
    for (const QString& wanted : {withCountry, language})
        for (const QString& name : languages)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    return QString();
}

void TMainForm::StartupLanguageSteps()
{
    FCreating = true; // errors wait for the window like those of FormCreate
    Lang.StoreDefaults();
    // A first start, with no language stored yet, speaks the system's language where a file
    // for it is there.
    Guarded([&] {
        if (FPlatform.OpenKey()->ReadRaw("Calendar-Language")) return;
        if (const QString system = SystemLanguage(Lang.Languages.Lines(), QLocale::system());
            !system.isEmpty())
            FStoredLanguage = system;
    });
    {
        const QSignalBlocker block(cbLanguage);
        cbLanguage->clear();
        cbLanguage->addItems(Lang.Languages.Lines());
        // The name each item stands for, whatever language its text is shown in.
        for (int i = 0; i < cbLanguage->count(); ++i)
            cbLanguage->setItemData(i, cbLanguage->itemText(i));
        int selected = -1;
        for (int i = 0; i < cbLanguage->count() && selected < 0; ++i)
            if (CompareText(cbLanguage->itemText(i), FStoredLanguage) == 0) selected = i;
        cbLanguage->setCurrentIndex(selected);
    }
    Guarded([&] {
        Lang.SelectLanguage(FStoredLanguage);
        Lang.ApplyToForms();
    });
    FitCaptions();
    FCreating = false;
}

void TMainForm::RenderImage()
{
    if (!FCalendar) return; // the start's composition is not there yet
    FCalendar->TodayColor = FromQColor(pTodayColor->color());
    FCalendar->CalendarColor = FromQColor(ShapeColor->color());
    FCalendar->HolidayColor = FromQColor(pHollyColor->color());
    FCalendar->EdgeColor = FromQColor(pEdgeColor->color());
    FCalendar->BackdropColor = FromQColor(pBackdropColor->color());
    FCalendar->BackdropOpacity = BackdropOpacity->value();
    if (FMonitorScreens.isEmpty()) {
        ComposeScreen(FScreenImage, FOriginalImage, *FCalendar, FTileWallpaper, FWallpaperStyle,
                      FPlatform.DesktopColor(), FCalendarTop, FCalendarLeft,
                      AlphaFromTrackBar(TrackBar->value()));
    } else {
        ComposeMonitors(nullptr);
    }
    WPImage->update();
}

void TMainForm::ComposeMonitors(const TMonitorDark* dark)
{
    const int chosen = CalendarMonitor();
    // It shares the chosen monitor's picture, which is drawn over in place.
    FScreenImage = QImage();
    ComposeMonitorScreens(FMonitorScreens, FOriginalImage, *FCalendar, FTileWallpaper,
                          FWallpaperStyle, FPlatform.DesktopColor(),
                          {chosen, FCalendarMonitor == kEveryMonitor, FCalendarLeft, FCalendarTop,
                           FLeftStored, ChBoxScale->isChecked()},
                          AlphaFromTrackBar(TrackBar->value()), dark);
    FScreenImage = FMonitorScreens[chosen].Screen;
}

void TMainForm::DrawBackground(QImage& target, const QImage& source)
{
    ::DrawBackground(target, source, FTileWallpaper, FWallpaperStyle, FPlatform.DesktopColor());
}

void TMainForm::SaveSettings()
{
    TSavedSettings v;
    v.FirstWeekDay = ComboItemIndex(cbFirstWeekDay);
    v.Holiday = ComboItemIndex(cbHoliday) + 1;
    v.CalendarLeft = FCalendarLeft;
    v.CalendarTop = FCalendarTop;
    v.CalendarColor = FromQColor(ShapeColor->color());
    v.HolidayColor = FromQColor(pHollyColor->color());
    v.TodayColor = FromQColor(pTodayColor->color());
    v.Transparency = TrackBar->value();
    v.ShowToday = ChBoxToday->isChecked();
    v.Autorun = ChBoxEnable->isChecked();
    v.Font = FontDialog->Font;
    v.Style = ComboItemIndex(cbStyle);
    v.FiveDays = ch5days->isChecked();
    v.Language = ChosenLanguage();
    if (FPublicHolidaysStored || !PublicHolidaysCode().isEmpty())
        v.PublicHolidays = PublicHolidaysCode();
    if (FCalendarSources != FStoredCalendarOptions.CalendarSources)
        v.CalendarSources = FCalendarSources;
    if (chEvents->isChecked() != FStoredCalendarOptions.MarkEvents)
        v.MarkEvents = chEvents->isChecked();
    if (chNames->isChecked() != FStoredCalendarOptions.ShowNames)
        v.ShowNames = chNames->isChecked();
    if (bMoreOptions->isChecked() != FStoredCalendarOptions.MoreOptions)
        v.MoreOptions = bMoreOptions->isChecked();
    if (FMonitorChosen || FCalendarMonitor != FStoredCalendarOptions.CalendarMonitor)
        v.CalendarMonitor = FCalendarMonitor;
    v.Options = CalendarOptions();
    const std::unique_ptr<TRegIniFile> key = FPlatform.OpenKey();
    ::SaveSettings(*key, v);
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    // The window closes after either answer.
    if (!isVisible()) return;
    if (!AskYesNo(this, Lang.Translate(QStringLiteral("Confirm")),
                  Lang.Translate(QStringLiteral("Save settings?"))))
        return;
    bool saved = false;
    Guarded([this, &saved] {
        SaveSettings();
        saved = true;
    });
    // A failed save ends the close like any failed handler: the program goes on with the
    // settings still in the window, and the next close asks again.
    if (!saved) canClose = false;
}

void TMainForm::ReRender()
{
    FCalendar->Render();
    RenderImage();
}

void TMainForm::bWpOriginalClick()
{
    if (!OpenPicDialog->Execute(this)) return;
    const QString chosen = OpenPicDialog->FileName;
    QImage picture;
    try {
        picture = LoadPicture(chosen, FScreenImage.size());
    } catch (const EInvalidGraphic&) {
        // The previous picture and its path stay: a file that is no picture must not become the
        // picture saved for the next start.
        throw EDorvaneError(NoPictureText(chosen));
    }
    FOriginalPath = chosen;
    FOriginalImage = std::move(picture);
    RenderImage();
}

void TMainForm::bFontClick()
{
    if (!FontDialog->Execute(this)) return;
    FCalendar->DatesFont = FontDialog->Font;
    FCalendar->DatesFont.Color = 0xFFFFFF;
    FCalendar->MonthFont = FontDialog->Font;
    FCalendar->MonthFont.Color = 0xFFFFFF;
    ReRender();
}

void TMainForm::ColorPanelClick(TPanel* panel)
{
    if (ColorDialog->Execute(this)) panel->setColor(ToQColor(ColorDialog->Color));
    RenderImage();
}

void TMainForm::ShapeColorClick()
{
    ColorPanelClick(ShapeColor);
}

void TMainForm::pHollyColorClick()
{
    ColorPanelClick(pHollyColor);
}

void TMainForm::pTodayColorClick()
{
    ColorPanelClick(pTodayColor);
}

void TMainForm::sbPickColorCClick(TSpeedButton* Sender)
{
    // The button toggled itself already; the clicked one ends down, the others up.
    for (TSpeedButton* b : {sbPickColorC, sbPickColorH, sbPickColorT})
        b->setChecked(b == Sender);
}

void TMainForm::TrackBarChange()
{
    RenderImage();
}

void TMainForm::cbFirstWeekDayChange()
{
    if (!isVisible()) return;
    // A box without a valid selection keeps the calendar's current value.
    const int first = ComboItemIndex(cbFirstWeekDay);
    const int holiday = ComboItemIndex(cbHoliday);
    if (first >= 0) FCalendar->FirstWeekDay = first;
    if (holiday >= 0) FCalendar->Holiday = holiday + 1;
    ReRender();
}

void TMainForm::ChBoxTodayClick()
{
    if (!isVisible()) return;
    FCalendar->ShowToday = ChBoxToday->isChecked();
    ReRender();
}

void TMainForm::rgPositionClick()
{
    const int item = rgPosition->ItemIndex();
    if (item >= 0) PairFromPositionItem(item, FTileWallpaper, FWallpaperStyle);
    RenderImage();
}

void TMainForm::cbStyleChange()
{
    if (!isVisible()) return;
    FCalendar->Style = ComboItemIndex(cbStyle);
    ReRender();
}

void TMainForm::ch5daysClick()
{
    if (!isVisible()) return;
    FCalendar->FiveDays = ch5days->isChecked();
    ReRender();
}

void TMainForm::WPImagePaint()
{
    QPainter p(WPImage);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FScreenImage.isNull()) {
        p.fillRect(WPImage->rect(), pD->color());
    } else if (FMonitorScreens.isEmpty()) {
        p.drawImage(WPImage->rect(), FScreenImage);
    } else {
        // The whole virtual desktop: what lies between the monitors is no monitor's, and each
        // monitor's picture is outlined in black and white, which show on any picture.
        p.fillRect(WPImage->rect(), pD->color());
        for (int i = 0; i < FMonitorScreens.size(); ++i) {
            const QRect r = MonitorPreviewRect(i);
            p.drawImage(r, FMonitorScreens[i].Screen);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }
    if (WPImage->hasFocus()) {
        // Black and white dashes show on any picture.
        const QRect r = WPImage->rect().adjusted(1, 1, -2, -2);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(r);
    }
}

void TMainForm::WPImageMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    const int w = WPImage->width();
    const int h = WPImage->height();
    if (w <= 0 || h <= 0) return;
    const bool inside = X >= 0 && Y >= 0 && X < w && Y < h;
    for (auto [button, panel] :
         {std::pair{sbPickColorC, ShapeColor}, std::pair{sbPickColorH, pHollyColor},
          std::pair{sbPickColorT, pTodayColor}}) {
        if (!button->isChecked()) continue;
        // A release outside the preview names no pixel: the pick goes on.
        if (!inside) return;
        const QImage shown = WPImage->grab(QRect(X, Y, 1, 1)).toImage();
        panel->setColor(QColor::fromRgb(shown.pixel(0, 0)));
        button->setChecked(false);
        // Drawn at once, so that the preview and the next "Set Wallpaper" show the picked colour.
        RenderImage();
        return;
    }
    FLeftStored = true;
    if (!FMonitorScreens.isEmpty()) {
        // The monitor under the point, or in a gap between them the nearest one: the calendar
        // goes there, its position counted from that monitor's corner.
        const QPoint at(std::clamp(X, 0, w - 1), std::clamp(Y, 0, h - 1));
        int hit = 0;
        int nearest = std::numeric_limits<int>::max();
        for (int i = 0; i < FMonitorScreens.size(); ++i) {
            const QRect r = MonitorPreviewRect(i);
            const int dx = std::max({r.left() - at.x(), at.x() - r.right(), 0});
            const int dy = std::max({r.top() - at.y(), at.y() - r.bottom(), 0});
            if (dx + dy < nearest) {
                nearest = dx + dy;
                hit = i;
            }
        }
        const TMonitor& m = FMonitorScreens[hit].Monitor;
        // On every monitor the calendar stays on each; a monitor by name would give that up. One
        // without a name cannot be stored: its place counts from the monitor chosen before.
        if (FCalendarMonitor != kEveryMonitor && hit != CalendarMonitor() &&
            (m.Primary || !m.Name.empty()))
            ChooseMonitor(m.Primary ? QString() : QString::fromStdString(m.Name));
        const QRect r = MonitorPreviewRect(hit);
        PlaceCalendar(int(std::nearbyint((long double)m.Width / r.width() * (at.x() - r.left()))),
                      int(std::nearbyint((long double)m.Height / r.height() * (at.y() - r.top()))));
        return;
    }
    const long double screenW = FScreenImage.width();
    const long double screenH = FScreenImage.height();
    // The press captured the mouse, so a release may lie far outside the preview; the point is
    // bounded first so that the scaling cannot overflow.
    const int top = int(std::nearbyint(screenH / h * std::clamp(Y, -h, 2 * h)));
    const int left = int(std::nearbyint(screenW / w * std::clamp(X, -w, 2 * w)));
    PlaceCalendar(left, top);
}

void TMainForm::WPImageArrowKey(int dx, int dy, Qt::KeyboardModifiers Shift)
{
    const int step = Shift & Qt::ShiftModifier ? kBigKeyStep : kKeyStep;
    FLeftStored = true;
    // Moved from where it shows: a stored place off the screen comes back onto it.
    const int left = std::clamp(FCalendarLeft, 0, FScreenImage.width());
    const int top = std::clamp(FCalendarTop, 0, FScreenImage.height());
    PlaceCalendar(left + dx * step, top + dy * step);
}

void TMainForm::PlaceCalendar(int left, int top)
{
    // The calendar's whole rectangle stays on the screen where it fits: a click near the right
    // or bottom edge must not push most of it off.
    FCalendarTop = std::clamp(top, 0, std::max(0, FScreenImage.height() - FCalendar->Height()));
    FCalendarLeft = std::clamp(left, 0, std::max(0, FScreenImage.width() - FCalendar->Width()));
    RenderImage();
}

int TMainForm::CalendarMonitor() const
{
    std::vector<TMonitor> monitors;
    for (const TMonitorScreen& screen : FMonitorScreens)
        monitors.push_back(screen.Monitor);
    return CalendarMonitorIndex(monitors, FCalendarMonitor);
}

QRect TMainForm::VirtualDesktop() const
{
    QRect whole;
    for (const TMonitorScreen& screen : FMonitorScreens)
        whole |= QRect(screen.Monitor.Left, screen.Monitor.Top, screen.Monitor.Width,
                       screen.Monitor.Height);
    return FMonitorScreens.isEmpty() ? QRect(QPoint(), FScreenImage.size()) : whole;
}

QRect TMainForm::MonitorPreviewRect(int i) const
{
    const QRect whole = VirtualDesktop();
    const TMonitor& m = FMonitorScreens[i].Monitor;
    // Both edges rounded, so that monitors side by side meet without a gap or an overlap.
    const auto x = [&](int at) {
        return int(std::lround(double(at - whole.left()) * WPImage->width() / whole.width()));
    };
    const auto y = [&](int at) {
        return int(std::lround(double(at - whole.top()) * WPImage->height() / whole.height()));
    };
    return QRect(QPoint(x(m.Left), y(m.Top)),
                 QPoint(x(m.Left + m.Width) - 1, y(m.Top + m.Height) - 1));
}

void TMainForm::FillMonitors()
{
    const QSignalBlocker block(cbMonitor);
    cbMonitor->clear();
    cbMonitor->addItem(Lang.Translate(QStringLiteral("Primary monitor")), QString());
    // A monitor without a name cannot be stored, so it cannot be chosen (only with every one).
    for (const TMonitorScreen& screen : FMonitorScreens)
        if (const TMonitor& m = screen.Monitor; !m.Name.empty())
            cbMonitor->addItem(QStringLiteral("%1 (%2 \u00d7 %3)")
                                   .arg(QString::fromStdString(m.Name))
                                   .arg(m.Width)
                                   .arg(m.Height),
                               QString::fromStdString(m.Name));
    cbMonitor->addItem(Lang.Translate(QStringLiteral("Every monitor")), kEveryMonitor);
    // A stored monitor that is gone shows as the primary, which carries the calendar then.
    cbMonitor->setCurrentIndex(std::max(0, cbMonitor->findData(FCalendarMonitor)));
}

void TMainForm::ChooseMonitor(const QString& choice)
{
    FCalendarMonitor = choice;
    FMonitorChosen = true;
    const int chosen = CalendarMonitor();
    // A default position follows the monitor, as the refresh places it.
    if (!FLeftStored) FCalendarLeft = DefaultCalendarLeft(FMonitorScreens[chosen].Monitor.Width);
    FScreenImage = FMonitorScreens[chosen].Screen;
    const QSignalBlocker block(cbMonitor);
    cbMonitor->setCurrentIndex(std::max(0, cbMonitor->findData(FCalendarMonitor)));
}

void TMainForm::cbMonitorChange()
{
    if (FMonitorScreens.isEmpty()) return;
    ChooseMonitor(cbMonitor->currentData().toString());
    PlaceCalendar(FCalendarLeft, FCalendarTop);
}

void TMainForm::pImageResize()
{
    WPImage->hide();
    if (pImage->height() <= 0 || FScreenImage.isNull()) return;
    const QRect whole = VirtualDesktop();
    const double a = double(whole.width()) / whole.height();
    const long double panelRatio = static_cast<long double>(pImage->width()) / pImage->height();
    int w, h;
    if (!FMonitorScreens.isEmpty()) {
        // The monitors' outlines keep their proportions: the part inside the frame has the
        // virtual desktop's.
        const int room = 4 * kPanelFrame;
        w = std::max(1, pImage->width() - room);
        h = std::max(1, pImage->height() - room);
        if (double(w) / h > a)
            w = std::max(1, int(std::nearbyint(a * h)));
        else
            h = std::max(1, int(std::nearbyint(w / a)));
        w += 2 * kPanelFrame;
        h += 2 * kPanelFrame;
    } else if (panelRatio > a) {
        h = pImage->height() - 2 * kPanelFrame;
        w = int(std::nearbyint(a * h));
    } else {
        w = pImage->width() - 2 * kPanelFrame;
        h = int(std::nearbyint(w / a));
    }
    pD->setGeometry((pImage->width() - w) / 2, (pImage->height() - h) / 2, w, h);
    WPImage->setGeometry(kPanelFrame, kPanelFrame, w - 2 * kPanelFrame, h - 2 * kPanelFrame);
    WPImage->show();
}

void TMainForm::bSetWPClick()
{
    std::optional<TDarkWallpaper> dark;
    QImage darkScreen;
    if (!FDarkOriginalPath.isEmpty() && !FMonitorScreens.isEmpty()) {
        // Each monitor's dark picture beside its light one, spanned as the refresh spans them.
        const TCalendarOptions options = CalendarOptions();
        const TMonitorDark monitorsDark{FDarkOriginalImage, options};
        ComposeMonitors(&monitorsDark);
        darkScreen = FMonitorScreens[CalendarMonitor()].DarkScreen;
        dark.emplace(TDarkWallpaper{darkScreen, FDarkOriginalPath});
    } else if (!FDarkOriginalPath.isEmpty()) {
        darkScreen = QImage(FScreenImage.size(), QImage::Format_RGB32);
        // The dark picture may have colours of its own; the light ones are kept for the preview.
        {
            const TDarkColors darkColors(*FCalendar, CalendarOptions());
            ComposeScreen(darkScreen, FDarkOriginalImage, *FCalendar, FTileWallpaper,
                          FWallpaperStyle, FPlatform.DesktopColor(), FCalendarTop, FCalendarLeft,
                          AlphaFromTrackBar(TrackBar->value()));
        }
        dark.emplace(TDarkWallpaper{darkScreen, FDarkOriginalPath});
    }
    // Each monitor's picture as the refresh composes it, handed over as the refresh hands it.
    ApplyWallpaper(FScreenImage, GeneratedWallpaperPath(), FOriginalPath, FTileWallpaper,
                   FWallpaperStyle, FPlatform, dark, FMonitorScreens);
    if (FPlatform.WallpaperFailed()) return; // the platform has said why
    // A brief word under the button: the desktop itself may be hidden behind the window.
    QToolTip::showText(bSetWP->mapToGlobal(QPoint(0, bSetWP->height())),
                       Lang.Translate(QStringLiteral("The wallpaper is set.")), bSetWP, QRect(),
                       3000);
}

THolidayForm* TMainForm::HolidayEditor()
{
    if (!HolidayForm) {
        FOwnHolidayForm = std::make_unique<THolidayForm>();
        HolidayForm = FOwnHolidayForm.get();
        // Its texts as built are recorded now, and the language chosen meanwhile written in.
        Lang.AddLateForm(HolidayForm);
        HolidayForm->FitCaptions();
        AssignMnemonics(HolidayForm);
    }
    return HolidayForm;
}

void TMainForm::bHolidaysClick()
{
    if (HolidayEditor()->exec() != QDialog::Accepted) return;
    // The list just saved is shown at once, as the next start and the refresh would show it; a
    // list removed meanwhile leaves no holidays.
    ReloadHolidays();
}

void TMainForm::ReloadHolidays()
{
    if (!isVisible()) return;
    // The settings the window started with, as its controls and the sources' editor now have
    // them.
    TSettings s = FStoredCalendarOptions;
    s.PublicHolidays = PublicHolidaysCode();
    s.CalendarSources = FCalendarSources;
    s.MarkEvents = chEvents->isChecked();
    s.ShowNames = chNames->isChecked();
    QList<TComposeError> errors;
    FCalendarNotices.clear();
    LoadHolidays(*FCalendar, s, errors, FCalendarNotices);
    for (const TComposeError& error : errors)
        ReportError(error.Text);
    ReRender();
    // The block may have grown with the names: it stays wholly on the screen.
    PlaceCalendar(FCalendarLeft, FCalendarTop);
}

void TMainForm::chNamesClick()
{
    if (!isVisible()) return;
    FCalendar->ShowNames = chNames->isChecked();
    ReRender();
    PlaceCalendar(FCalendarLeft, FCalendarTop);
}

void TMainForm::bCalendarsClick()
{
    TCalendarsForm form(FCalendarSources, FCalendarNotices, this);
    if (form.exec() != QDialog::Accepted) return;
    FCalendarSources = form.Sources();
    ReloadHolidays();
}

void TMainForm::cbPublicHolidaysChange()
{
    ReloadHolidays();
}

QString TMainForm::PublicHolidaysCode() const
{
    return cbPublicHolidays->currentData().toString();
}

void TMainForm::FillPublicHolidays(const QString& code)
{
    const QSignalBlocker block(cbPublicHolidays);
    cbPublicHolidays->clear();
    cbPublicHolidays->addItem(Lang.Translate(QStringLiteral("None")), QString());
    QList<std::pair<QString, QString>> shown; // name in the window's language, code
    const QStringList folders = HolidaySetFolders();
    for (const TCountry& country : Countries())
        if (country.Code == code || !HolidaySetFile(country.Code, folders).isEmpty())
            shown.append({Lang.Translate(country.Name), country.Code});
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto& [name, countryCode] : shown)
        cbPublicHolidays->addItem(name, countryCode);
    cbPublicHolidays->setCurrentIndex(std::max(0, cbPublicHolidays->findData(code)));
}

void TMainForm::bAboutClick()
{
    TAboutForm about(this); // a child dialog opens centred over its parent
    about.exec();
}

QString TMainForm::ChosenLanguage() const
{
    const int item = ComboItemIndex(cbLanguage);
    return item >= 0 ? cbLanguage->itemData(item).toString() : cbLanguage->currentText();
}

void TMainForm::cbLanguageChange()
{
    Lang.SelectLanguage(ChosenLanguage());
    Lang.ApplyToForms();
    FitCaptions();
}

TCalendarOptions TMainForm::CalendarOptions() const
{
    TCalendarOptions o;
    o.FollowScale = ChBoxScale->isChecked();
    o.WeekNumbers = ChBoxWeekNumbers->isChecked();
    o.Edge = std::max(0, ComboItemIndex(cbEdge));
    o.EdgeColor = FromQColor(pEdgeColor->color());
    o.Backdrop = ChBoxBackdrop->isChecked();
    o.BackdropColor = FromQColor(pBackdropColor->color());
    o.BackdropOpacity = BackdropOpacity->value();
    o.DarkColors = ChBoxDarkColors->isChecked();
    o.DarkCalendarColor = FromQColor(pDarkCalendarColor->color());
    o.DarkHolidayColor = FromQColor(pDarkHolidayColor->color());
    o.DarkTodayColor = FromQColor(pDarkTodayColor->color());
    return o;
}

void TMainForm::EnableDarkPanels()
{
    const bool on = ChBoxDarkColors->isEnabled() && ChBoxDarkColors->isChecked();
    for (TPanel* panel : {pDarkCalendarColor, pDarkHolidayColor, pDarkTodayColor})
        panel->setEnabled(on);
}

void TMainForm::CalendarOptionsChange()
{
    if (!FCalendar) return;
    const TCalendarOptions o = CalendarOptions();
    pEdgeColor->setEnabled(o.Edge != TBMPCalendar::EdgeNone);
    pBackdropColor->setEnabled(o.Backdrop);
    BackdropOpacity->setEnabled(o.Backdrop);
    EnableDarkPanels();
    ApplyCalendarOptions(*FCalendar, o, FScreenScale);
    ReRender();
}

void TMainForm::pEdgeColorClick()
{
    ColorPanelClick(pEdgeColor);
}

void TMainForm::pBackdropColorClick()
{
    ColorPanelClick(pBackdropColor);
}

void TMainForm::FitCaptions()
{
    {
        // The style is saved by its item index, so relabelling the items changes no setting.
        const QSignalBlocker block(cbStyle);
        for (int i = 0; i < kStyleItems.size() && i < cbStyle->count(); ++i)
            cbStyle->setItemText(i, Lang.Translate(kStyleItems[i]));
    }
    FillPublicHolidays(PublicHolidaysCode());
    {
        // The entry without a language file is offered in the language shown; the shown text
        // follows when it is the one chosen.
        const QSignalBlocker block(cbLanguage);
        for (int i = 0; i < cbLanguage->count(); ++i)
            if (const QString name = cbLanguage->itemData(i).toString(); name == kDefaultLanguage) {
                // A typed or chosen text stays: relabelling the box's current item would put
                // the item's text in its place.
                const QString before = cbLanguage->currentText();
                const bool shown = before == cbLanguage->itemText(i);
                cbLanguage->setItemText(i, Lang.Translate(name));
                cbLanguage->setEditText(shown ? cbLanguage->itemText(i) : before);
            }
    }
    WPImage->setToolTip(Lang.Translate(kPreviewHint));
    FillMonitors();
    {
        const QSignalBlocker block(cbEdge);
        for (int i = 0; i < kEdgeItems.size() && i < cbEdge->count(); ++i)
            cbEdge->setItemText(i, Lang.Translate(kEdgeItems[i]));
    }
    AssignMnemonics(this);
    FitColumn();
    if (HolidayForm) {
        HolidayForm->FitCaptions();
        AssignMnemonics(HolidayForm);
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    Guarded([this] { TrackBarChange(); });
    if (FStartupErrorsShown) return;
    FStartupErrorsShown = true;
    // After the window has appeared, each failed start-up step once, then the font size notice.
    QTimer::singleShot(0, this, [this] {
        for (const QString& text : FStartupErrors)
            ShowErrorBox(Lang.TranslateMessage(text));
        if (const QString hint = FontSizeHint(); !hint.isEmpty() && FPlatform.Inform)
            FPlatform.Inform(hint.toLocal8Bit().toStdString());
    });
}

QString TMainForm::FontSizeHint() const
{
    if (!FFontSizeHint) return QString();
    const QString reason = *FFontSizeHint < kMinChosenFontSize
                               ? QStringLiteral("is too small to read")
                               : QStringLiteral("gives a calendar larger than the screen");
    return Lang
        .Translate(QStringLiteral("The calendar font size of %1 points %2. Choose another size "
                                  "with \"%3\"."))
        .arg(*FFontSizeHint)
        .arg(Lang.Translate(reason), WithoutMnemonic(bFont->text()));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pImage && event->type() == QEvent::Resize) Guarded([this] { pImageResize(); });
    if (watched == pConfig && event->type() == QEvent::Resize) FitColumn();
    return QWidget::eventFilter(watched, event);
}
