#include "ErrorBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace
{

TErrorBoxHook& Hook()
{
    static TErrorBoxHook hook;
    return hook;
}

} // namespace

void ShowErrorBox(const QString& text)
{
    if (const TErrorBoxHook& hook = Hook()) {
        hook(text);
        return;
    }
    // Over the window the user is working in, so a box raised from a modal dialog stays on top.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox::critical(owner, QGuiApplication::applicationDisplayName(), text);
}

TErrorBoxHook SetErrorBoxHook(TErrorBoxHook hook)
{
    TErrorBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
