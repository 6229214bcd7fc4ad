#pragma once
// Small widgets the main window needs and Qt lacks: a captioned panel, a radio group that owns
// one unnamed radio button per item, and the flat pick button.

#include <QFrame>
#include <QGroupBox>
#include <QToolButton>

class QButtonGroup;
class QRadioButton;

// A panel with a centred caption and a background colour; clickable.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TPanel(QWidget* parent = nullptr);
    QString text() const { return FCaption; }
    void setText(const QString& caption);
    QColor color() const;
    void setColor(const QColor& color);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FCaption;
};

// A captioned group of radio buttons, one per item. Items keep their texts as built; the
// buttons (unnamed children) show them and may be relabelled.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    QString text() const { return title(); }
    void setText(const QString& caption) { setTitle(caption); }

    void SetItems(const QStringList& items);
    const QStringList& Items() const { return FItems; }
    QRadioButton* Button(int index) const;
    int ItemIndex() const;
    // Selecting from code raises clicked() as a user's choice does; -1 selects nothing.
    void SetItemIndex(int index);
signals:
    void clicked();

private:
    QStringList FItems;
    QButtonGroup* FGroup = nullptr;
};

// Flat, checkable pick button with a pipette picture.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
};
