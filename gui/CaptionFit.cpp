/*
 * Works out how wide a control must be for its caption by asking the control's style where the
 * text would go. CaptionRect puts that question for any width without resizing the control, and
 * CaptionTextWidth measures the text. CaptionWidthNeeded joins the two: it lays the control out at
 * a generous trial width, takes what the style keeps for itself and adds the text. For group boxes
 * it calls itself on the buttons inside. FitCaptionLeftwards is the step that changes a control,
 * by setting its geometry.
 */
#include "CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QVariant>
#include <algorithm>

namespace
{

// Describes the button to its style as if it had the given width; only the height is taken from
// the real one. The default flag is passed along because a style may lay out a default button
// differently.
QStyleOptionButton ButtonOption(const QAbstractButton* button, int width)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, width, button->height());
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (auto* push = qobject_cast<const QPushButton*>(button))
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    return option;
}

int Horizontal(const QMargins& m)
{
    return m.left() + m.right();
}

} // namespace

QString CaptionText(const QWidget* control)
{
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    // A widget without a "text" property gives an invalid QVariant, which turns into an empty
    // string.
    return control->property("text").toString();
}

QRect CaptionRect(const QWidget* control, int width)
{
    const QStyle* style = control->style();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.rect = QRect(0, 0, width, group->height());
        option.text = group->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        // The style sizes the title's rectangle to the text; the title may run on to the same
        // margin from the right edge.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The left margin is repeated on the right: a title starting at 9 in a box 200 wide gets
        // 200 - 18 = 182.
        return QRect(label.left(), label.top(), width - 2 * label.left(), label.height());
    }
    // Check boxes and radio buttons are QAbstractButtons too, so they must be asked about before
    // the general case below, which would measure them as push buttons and miss the indicator.
    if (auto* check = qobject_cast<const QCheckBox*>(control)) {
        const QStyleOptionButton option = ButtonOption(check, width);
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    }
    if (auto* radio = qobject_cast<const QRadioButton*>(control)) {
        const QStyleOptionButton option = ButtonOption(radio, width);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        const QStyleOptionButton option = ButtonOption(button, width);
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // Labels and panels: inside their frame.
    const QMargins m = control->contentsMargins();
    return QRect(m.left(), m.top(), width - Horizontal(m),
                 control->height() - m.top() - m.bottom());
}

int CaptionTextWidth(const QWidget* control)
{
    const QString text = CaptionText(control);
    if (text.isEmpty()) return 0;
    // A caption of several lines is as wide as its widest line.
    // The mark of an Alt letter takes no room.
    return control->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

int CaptionWidthNeeded(const QWidget* control)
{
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        // Every item shows whole in the edit field, inside the field's own text margins.
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        // A trial width with room to spare, so that the edit field is not squeezed to nothing.
        // What the field leaves over is the frame and the arrow.
        const int probe = widest + 100;
        option.rect = QRect(0, 0, probe, combo->height());
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        constexpr int FieldTextMargins = 2 * 2;
        // With a widest item of 80 the trial width is 180; if the field gets 150 of it, the need
        // is 80 + 30 + 4 = 114.
        return widest + probe - field.width() + FieldTextMargins;
    }
    int needed = 0;
    if (const int text = CaptionTextWidth(control); text > 0) {
        // The frame and indicator around a caption do not depend on the control's width.
        const int probe = std::max(control->width(), text) + 100;
        // A text of 60 in a control 50 wide is tried at 160; if its rectangle is 140 wide, 20 go
        // to the surroundings and the need is 80.
        needed = text + probe - CaptionRect(control, probe).width();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        // Room lost on both sides between the group's edge and its buttons: its own margins and,
        // when it has a layout, the layout's.
        const int around = Horizontal(group->contentsMargins()) +
                           (group->layout() ? Horizontal(group->layout()->contentsMargins()) : 0);
        // Buttons side by side in a grid need their columns' widths together.
        const auto* grid = qobject_cast<const QGridLayout*>(group->layout());
        // Without a grid there is a single column, so the buttons count as stacked and the widest
        // decides.
        QList<int> columns(grid ? grid->columnCount() : 1, 0);
        for (const QAbstractButton* item :
             group->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            // A button the grid does not hold itself keeps column 0, which is a valid index as
            // long as the list has an entry.
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            if (const int index = grid ? grid->indexOf(item) : -1; index >= 0)
                grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // The grid gives a column no less than its buttons' size hints.
            columns[column] = std::max(
                {columns[column], CaptionWidthNeeded(item), grid ? item->sizeHint().width() : 0});
        }
        int together = 0;
        for (const int width : columns)
            together += width;
        // Without buttons the sum is 0 and the title's need stands alone. Otherwise the larger
        // counts: columns of 70 and 90 with 18 around them and a spacing of 6 need 184, whatever
        // shorter title is above them.
        if (together > 0)
            needed = std::max(needed,
                              together + around +
                                  (grid ? grid->horizontalSpacing() * int(columns.size() - 1) : 0));
    }
    return needed;
}

void FitCaptionLeftwards(QWidget* control, const QRect& design)
{
    const int width = std::max(design.width(), CaptionWidthNeeded(control));
    // QRect::right() is the last column inside, one less than left plus width, hence the + 1. A
    // design at 100 with width 80 ends at 179; if 95 are needed, the left edge moves to 180 - 95 =
    // 85 and the end stays at 179.
    control->setGeometry(design.right() + 1 - width, design.top(), width, design.height());
}
