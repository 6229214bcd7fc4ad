#pragma once
// Ends the process right after the first window has been painted, so that the timing of a
// window's start-up stops at the same point for every program that includes this.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

class TExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && !FSeen) {
            FSeen = true;
            // Queued behind the rest of this paint pass: the children and the flush to the
            // screen. No clean-up after it, which would only time the teardown.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool FSeen = false;
};

// Called as the application object is made (Q_COREAPP_STARTUP_FUNCTION).
inline void ExitAfterFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(
        new TExitAfterFirstPaint(QCoreApplication::instance()));
}
