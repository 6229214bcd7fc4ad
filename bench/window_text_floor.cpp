// What the first text of any Qt Widgets window costs: the bare window of dorvane_window_floor
// with one label and one editable combo box in the main window's font. Timed by
// bench/time_generate.sh beside the other two, to tell Qt's share of the window's start-up
// from the program's own.
#include "FirstPaint.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

Q_COREAPP_STARTUP_FUNCTION(ExitAfterFirstPaint)

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);
    window.resize(640, 635);
    auto* label = new QLabel(QStringLiteral("First day of week"), &window);
    label->setGeometry(8, 208, 113, label->sizeHint().height());
    auto* box = new QComboBox(&window);
    box->setEditable(true);
    box->addItem(QStringLiteral("Monday"));
    box->setGeometry(8, 224, 105, 21);
    window.show();
    return QApplication::exec();
}
