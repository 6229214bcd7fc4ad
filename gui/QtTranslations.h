#pragma once
// Qt's own texts (standard buttons, the file, font and colour dialogs) in the user's language.
// The language files translate only Dorvane's own texts; these follow the system's locale.

#include <QLocale>

class QTranslator;

// Installs Qt's translation for the locale's languages into the application, from the folder
// where Qt keeps its translations. Returns the installed translator, which the application
// owns, or nullptr when none was found (English stays).
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());
