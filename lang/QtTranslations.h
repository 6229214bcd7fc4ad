#pragma once
// Qt's own texts (standard buttons, the file, font and colour dialogs) in the user's language.
// The language files translate only Dorvane's own texts; these follow the system's locale.

#include <QLocale>

// Installs Qt's translation for the locale's languages into the application, from the folder
// where Qt keeps its translations. Returns false when none was found (English stays).
bool InstallQtTranslations(const QLocale& locale = QLocale::system());
