/*
 * Draws and drives a handful of small Qt controls that report to their owner by signals. The panel
 * paints its own colour, bevels, caption and focus line, and turns mouse, key and Alt letter input
 * into the same clicked() signal. Its layout margins are derived from the same frame settings that
 * the painting reads, so both must change together. The radio group keeps button ids equal to item
 * positions, and its layout and selection rely on that. The paint box draws nothing itself and
 * hands painting, arrow keys and mouse releases to whoever is connected.
 */
#include "Widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{

// Space counts as one pixel, like a drawn cut, because DrawCut insets by one for it too.
int CutWidth(TBevelCut cut)
{
    return cut == TBevelCut::None ? 0 : 1;
}

// One bevel line around r; returns the rectangle inside it.
QRect DrawCut(QPainter& p, QRect r, TBevelCut cut, const QPalette& pal)
{
    if (cut == TBevelCut::None) return r;
    if (cut != TBevelCut::Space) {
        const QColor light = pal.color(QPalette::Light);
        const QColor dark = pal.color(QPalette::Dark);
        const QColor topLeft = cut == TBevelCut::Raised ? light : dark;
        const QColor bottomRight = cut == TBevelCut::Raised ? dark : light;
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the top right and bottom left corner pixels, which both pairs of lines
        // touch, take this colour.
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    return r.adjusted(1, 1, -1, -1);
}

QIcon PipetteIcon()
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content; without this fill the icon would show it around the
    // drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The bulb at the top right, the glass tube down to the tip at the bottom left.
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRectF(10.0, 1.0, 5.0, 5.0));
    p.setBrush(QColor(230, 230, 240));
    QPainterPath tube;
    tube.moveTo(10.5, 4.0);
    tube.lineTo(12.0, 5.5);
    tube.lineTo(4.0, 13.5);
    tube.lineTo(2.5, 12.0);
    tube.closeSubpath();
    p.drawPath(tube);
    p.drawLine(QPointF(2.5, 13.5), QPointF(1.0, 15.0));
    return QIcon(pm);
}

// Undoes the sRGB curve per channel, then weights by the eye's sensitivity. The weights add up to
// 1, so black gives 0 and white gives 1; a channel of 0.5 counts as about 0.214.
double RelativeLuminance(const QColor& c)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

// The order of the arguments does not matter. The result runs from 1 for equal colours to 1.05 /
// 0.05 = 21 for black and white; the 0.05 also keeps the divisor above zero.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Grey 128 has a luminance of about 0.216, which gives 5.3 against black and 3.9 against white, so
// its caption is black. A tie also goes to black.
QColor CaptionColorOn(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    FColor = palette().color(QPalette::Window);
    UpdateMargins();
}

// The focus policy is read here and not watched, so set it before the caption. The old shortcut is
// released first, else the former letter would go on reaching the panel. An id of 0 means no
// shortcut is held.
void TPanel::setText(const QString& caption)
{
    FCaption = caption;
    // A panel that takes the focus answers to the Alt letter its caption marks, as a button.
    if (FShortcut != 0) releaseShortcut(FShortcut);
    FShortcut = 0;
    if (focusPolicy() != Qt::NoFocus)
        if (const QKeySequence keys = QKeySequence::mnemonic(caption); !keys.isEmpty())
            FShortcut = grabShortcut(keys);
    update();
}

bool TPanel::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut &&
        static_cast<QShortcutEvent*>(event)->shortcutId() == FShortcut) {
        setFocus(Qt::ShortcutFocusReason);
        emit clicked();
        return true;
    }
    return QFrame::event(event);
}

void TPanel::setColor(const QColor& color)
{
    FColor = color;
    update();
}

void TPanel::SetFrame(TBevelCut outer, TBevelCut inner, int borderWidth)
{
    FOuter = outer;
    FInner = inner;
    FBorderWidth = borderWidth;
    FSingleBorder = false;
    UpdateMargins();
    update();
}

void TPanel::SetSingleBorder()
{
    // The bevels are cleared because FrameSize adds them to the single border; SetFrame likewise
    // switches the single border off.
    FOuter = FInner = TBevelCut::None;
    FBorderWidth = 0;
    FSingleBorder = true;
    UpdateMargins();
    update();
}

// Must add up to what paintEvent insets: two cuts other than None around a border of 2 give 1 + 2
// + 1 = 4.
int TPanel::FrameSize() const
{
    return (FSingleBorder ? 1 : 0) + CutWidth(FOuter) + FBorderWidth + CutWidth(FInner);
}

void TPanel::UpdateMargins()
{
    const int m = FrameSize();
    setContentsMargins(m, m, m, m);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FColor);
    QRect r = rect();
    if (FSingleBorder) {
        p.setPen(palette().color(QPalette::Shadow));
        // A one-pixel outline reaches one pixel beyond the rectangle's size, hence the -1 to keep
        // the right and bottom edges inside the panel.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    r = DrawCut(p, r, FOuter, palette());
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    DrawCut(p, r, FInner, palette());
    if (!FCaption.isEmpty()) {
        p.setPen(CaptionColorOn(FColor));
        // Centred on the whole panel and not on the area inside the bevels, so a frame does not
        // shift it.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
    }
    if (hasFocus()) {
        // In the caption's colour, so that it shows on every panel colour.
        p.setPen(QPen(CaptionColorOn(FColor), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void TPanel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (focusPolicy() != Qt::NoFocus && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the mark, so that gesture ends
    // without a click.
    FPressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click) emit clicked();
}

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), FGroup(new QButtonGroup(this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(0);
    // Moving the choice toggles two buttons, one off and one on; passing on only the checked one
    // gives a single clicked().
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit clicked();
    });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // Deleting the buttons drops the selection and ends pointers obtained from Button(). The loop
    // runs over a copy of the list, so removal does not disturb it.
    for (QAbstractButton* b : FGroup->buttons()) {
        FGroup->removeButton(b);
        delete b;
    }
    FItems = items;
    for (int i = 0; i < items.size(); ++i)
        FGroup->addButton(new QRadioButton(items[i], this), i);
    LayOut();
}

void TRadioGroup::SetColumns(int columns)
{
    FColumns = std::max(columns, 1);
    LayOut();
}

void TRadioGroup::LayOut()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    const auto buttons = FGroup->buttons();
    for (QAbstractButton* b : buttons)
        grid->removeWidget(b);
    // Rounded up, and filled column by column: 5 buttons in 2 columns give 3 rows, so button 3
    // lands in row 0 of column 1. With no buttons rows is 0, but the loop that divides by it does
    // not run.
    const int rows = (int(buttons.size()) + FColumns - 1) / FColumns;
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(FGroup->button(i), i % rows, i / rows);
    // Each column as wide as its widest caption; the last one takes what is left.
    for (int column = 0; column < FColumns; ++column)
        grid->setColumnStretch(column, column == FColumns - 1 ? 1 : 0);
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

// An index without a button, such as -1, clears the selection. That raises no clicked(), since the
// constructor's handler ignores buttons going off.
void TRadioGroup::SetItemIndex(int index)
{
    if (index == ItemIndex()) return;
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true); // raises clicked() through idToggled
        return;
    }
    // An exclusive group cannot uncheck its last button itself.
    FGroup->setExclusive(false);
    for (QAbstractButton* b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
}

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(true);
    setIcon(PipetteIcon());
    setIconSize(QSize(16, 16));
    // Reached by Tab and pressed with Space; a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    // Qt does not erase the background under this attribute, so whoever handles paint() must cover
    // the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // A widget may be painted only during its paint event, so the slot must be connected directly,
    // not queued.
    emit paint();
}

void TPaintBox::keyPressEvent(QKeyEvent* event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        // Other keys go to the base class, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    emit arrowKey(dx, dy, event->modifiers());
}

// Qt sends the release to the widget that was pressed, so the position may lie outside the box,
// even below zero.
void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseUp(event->button(), event->modifiers(), at.x(), at.y());
}
