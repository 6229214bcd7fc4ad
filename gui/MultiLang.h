#pragma once
// Localisation: the language files of the program's folder (and, for an installed program, of
// the shared data folders), the built-in texts of the windows as recorded at start, and the
// translated texts written into them.

#include "StringList.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QObject;
class QWidget;

class TMultiLang
{
public:
    TMultiLang();

    // Display names offered to the user: "< Default >" and one per language file, sorted.
    TStringList Languages;

    // Fills Languages and the catalogue from "*.lng" entries of the folder (the folders of
    // LanguageFolders() when empty). Returns the number of files found.
    int FindLanguages(const QString& folder = QString());
    // The same over several folders in turn. A display name that an earlier folder already
    // offers is left out, so a file the user keeps overrides the installed one of that name;
    // within one folder every file counts.
    int FindLanguages(const QStringList& folders);
    // Selects a listed language: loads its file, or resets when it has none. Unlisted: nothing.
    void SelectLanguage(const QString& name);
    // Loads the file, or resets to the built-in texts when there is no file at the path.
    // Throws EFOpenError when the file exists but cannot be read.
    void LoadLanguageFile(const QString& path);
    void ResetToDefaults();
    QString Translate(const QString& text) const;
    // A message as the program wrote it in English, in the selected language: the whole text
    // when the file has it, else the first line of the file whose text has places (%1, %2...)
    // that match the message, the parts found there passed through in turn (a system's reason
    // such as "Permission denied" has its own line; a file name has none).
    QString TranslateMessage(const QString& text) const;

    // The forms the walks cover, in creation order (the application's own windows).
    void AddForm(QWidget* form);
    // A form made after the start's recording (StoreDefaults): its texts as built are recorded
    // and the selected language is written into them, as if it had been there from the start.
    void AddLateForm(QWidget* form);
    QList<QWidget*> Forms() const;

    void StoreDefaults();
    void StoreComponentTexts(const QString& prefix, QObject* owner);
    void ApplyToForms();
    void ApplyComponentTexts(const QString& prefix, QObject* owner);

    const QString& LanguageFile() const { return FLanguageFile; }
    const QString& LanguageName() const { return FLanguageName; }
    const TStringList& Defaults() const { return FDefaults; }
    const TStringList& Translations() const { return FTranslations; }
    const TStringList& Catalogue() const { return FCatalogue; }

private:
    TStringList FDefaults; // sorted, an equal line is not added twice
    TStringList FTranslations;
    QString FLanguageFile;
    QString FLanguageName;
    TStringList FCatalogue;
    QList<QPointer<QWidget>> FForms;

    // Radio buttons and radio groups: the key each one was recorded under. Their key holds the
    // text they showed then, which a translation replaces; the pointer tells a dead object from
    // a new one at the same address.
    struct TKeptKey {
        QPointer<QObject> Object;
        QString Key;
    };
    QHash<const QObject*, TKeptKey> FKeptKeys;

    bool IsForm(const QObject* object) const;
    bool KeptKey(const QObject* object, QString& key) const;
    bool RecordedText(const QString& key, QString& text) const;
};

// Where language files are looked for, in this order: the program's own folder; the shared
// folder of an installed program, ../share/dorvane/lang beside the program's folder; dorvane/lang
// in each data folder (XDG_DATA_HOME first, then XDG_DATA_DIRS, as given). A folder reached
// twice, by another spelling or a link, stays at its first place only; folders that do not
// exist are left out.
QStringList LanguageFolders(const QString& programFolder, const QStringList& dataFolders);
// The folders for the running program.
QStringList LanguageFolders();

// The one localisation object. It exists before any window; the program's entry runs its
// FindLanguages first thing, before any window is created.
extern TMultiLang Lang;
