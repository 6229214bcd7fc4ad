// The floor for the window's start-up: a bare Qt Widgets program that opens one empty window of
// the main window's size and ends once it has been painted.
#include "FirstPaint.h"

#include <QApplication>

Q_COREAPP_STARTUP_FUNCTION(ExitAfterFirstPaint)

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 635);
    window.show();
    return QApplication::exec();
}
