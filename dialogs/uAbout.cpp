/*
 * A dialog with empty click handlers; OpenUrl gives out one shared, replaceable function that at
 * first ignores its URL.
 */
#include "uAbout.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {}

std::function<void(const QUrl&)>& TAboutForm::OpenUrl()
{
    static std::function<void(const QUrl&)> open = [](const QUrl&) {};
    return open;
}

void TAboutForm::lWebsiteClick() {}

void TAboutForm::lMailtoClick() {}
