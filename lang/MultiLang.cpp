/*
 * Keeps the program in its built-in texts: the language list holds a single default entry,
 * Translate hands its argument back, and added forms are remembered for Forms to list.
 */
#include "MultiLang.h"

#include <QWidget>

TMultiLang Lang;

TMultiLang::TMultiLang() = default;

int TMultiLang::FindLanguages(const QString&)
{
    // Cleared first, so a repeated call does not add the default entry twice.
    Languages.Clear();
    Languages.Add(QStringLiteral("< Default >"));
    FCatalogue.Clear();
    return 0;
}

void TMultiLang::SelectLanguage(const QString&) {}
void TMultiLang::LoadLanguageFile(const QString& path) { FLanguageFile = path; }
void TMultiLang::ResetToDefaults() { FTranslations.Clear(); }
QString TMultiLang::Translate(const QString& text) const { return text; }

void TMultiLang::AddForm(QWidget* form) { FForms.append(form); }

QList<QWidget*> TMultiLang::Forms() const
{
    QList<QWidget*> forms;
    // Null entries are skipped here but stay in FForms; the others keep the order they were added
    // in.
    for (const auto& f : FForms)
        if (f)
            forms.append(f.data());
    return forms;
}

void TMultiLang::StoreDefaults() {}
void TMultiLang::StoreComponentTexts(const QString&, QObject*) {}
void TMultiLang::ApplyToForms() {}
void TMultiLang::ApplyComponentTexts(const QString&, QObject*) {}
