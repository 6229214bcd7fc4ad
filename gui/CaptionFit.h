#pragma once
// Captions that fit their controls: where a caption is drawn inside a control, as its style lays
// the control out, and how wide the control must be for the whole caption to show there.
// Translations and the fonts that stand in for the designed ones are often wider than the design.

#include <QRect>
#include <QString>

class QWidget;

// The text a control shows as its caption (button, check box, radio button, group title, label,
// or any widget with a "text" property); empty when it shows none.
QString CaptionText(const QWidget* control);

// The rectangle the caption has inside the control at the given width (its current height).
QRect CaptionRect(const QWidget* control, int width);

// The width of the caption's text in the control's font.
int CaptionTextWidth(const QWidget* control);

// The smallest width at which the whole caption fits its rectangle; a group box also makes room
// for each button inside it, a combo box for each of its items. 0 for a control without text.
int CaptionWidthNeeded(const QWidget* control);

// Widens the control to its caption's need, never below the designed width; the designed right
// edge stays where it is (the control grows to the left), as for dialog buttons.
void FitCaptionLeftwards(QWidget* control, const QRect& design);
