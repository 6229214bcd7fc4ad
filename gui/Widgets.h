#pragma once
// Small widgets the main window needs and Qt lacks: a captioned panel, a radio group that owns
// one unnamed radio button per item, the flat pick button and a plain paint box.

#include <QFrame>
#include <QGroupBox>
#include <QToolButton>
#include <functional>

class QButtonGroup;
class QRadioButton;
class QStyle;

// Edge of a panel: none, a 1-pixel lowered or raised bevel, or 1 pixel of blank space.
enum class TBevelCut { None, Lowered, Raised, Space };

// Contrast ratio of two colours by their relative luminance (sRGB, as WCAG defines them): 1 for
// equal luminance up to 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever contrasts more with the background.
QColor CaptionColorOn(const QColor& background);

// A panel with a centred caption and a background colour; clickable, and where it takes focus
// Space or Enter click it too, and a dotted rectangle shows the focus. The frame (outer bevel,
// border, inner bevel, or a single line) is kept as contents margins, so a layout inside it
// starts at the inner edge.
class TPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TPanel(QWidget* parent = nullptr);
    QString text() const { return FCaption; }
    void setText(const QString& caption);
    QColor color() const { return FColor; }
    void setColor(const QColor& color);

    void SetFrame(TBevelCut outer, TBevelCut inner, int borderWidth);
    // No bevels, one dark line around the panel.
    void SetSingleBorder();
    // Width of the frame on each side.
    int FrameSize() const;
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateMargins();

    QString FCaption;
    QColor FColor;
    TBevelCut FOuter = TBevelCut::Raised;
    TBevelCut FInner = TBevelCut::None;
    int FBorderWidth = 0;
    bool FSingleBorder = false;
    bool FPressed = false;
    int FShortcut = 0; // the Alt letter's, while the caption marks one
};

// A captioned group of radio buttons, one per item. Items keep their texts as built; the
// buttons (unnamed children) show them and may be relabelled.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    QString text() const { return title(); }
    void setText(const QString& caption) { setTitle(caption); }

    void SetItems(const QStringList& items);
    // Lays the items out in this many columns, filled top to bottom, then left to right.
    void SetColumns(int columns);
    const QStringList& Items() const { return FItems; }
    QRadioButton* Button(int index) const;
    int ItemIndex() const;
    // Selecting from code raises clicked() as a user's choice does; -1 selects nothing.
    // Choosing the item already selected raises nothing.
    void SetItemIndex(int index);
signals:
    void clicked();

private:
    void LayOut();

    QStringList FItems;
    QButtonGroup* FGroup = nullptr;
    int FColumns = 1;
};

// Flat, checkable pick button with a pipette picture.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
};

// A surface that only reports: painting, mouse releases and arrow keys are the owner's business.
class TPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);
signals:
    // Raised from inside the paint event: a QPainter may be opened on the box.
    void paint();
    // Any button; X and Y in the box's pixels, outside it when the press captured the mouse.
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // An arrow key while the box has the focus: the step as -1, 0 or 1 on each axis.
    void arrowKey(int dx, int dy, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
