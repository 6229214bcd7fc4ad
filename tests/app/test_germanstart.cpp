// The program started as a user on a German system starts it for the first time: LANG names
// German, the profile is fresh (no settings, no language stored), the shipped language files are
// installed. The window must come up in German, with a distinct Alt letter on every caption.

#include "Mnemonics.h"
#include "Startup.h"
#include "uMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

std::unique_ptr<QTemporaryDir> Home;

[[noreturn]] void Finish(const QStringList& failures)
{
    for (const QString& failure : failures)
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(failure));
    std::fprintf(stderr, "%s\n", failures.isEmpty() ? "PASS" : "FAILED");
    std::fflush(stderr);
    Home.reset();
    // The window is not closed: that would ask whether to save the settings.
    std::_Exit(failures.isEmpty() ? 0 : 1);
}

void Inspect(TMainForm* form)
{
    QStringList failures;
    const auto expect = [&](const QString& what, const QString& shown, const QString& german) {
        if (shown != german)
            failures << QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(what, shown, german);
    };
    const auto caption = [](const QWidget* w) {
        return WithoutMnemonic(w->property("text").toString());
    };
    expect("the language box", form->cbLanguage->currentText(), "Deutsch");
    expect("Original...", caption(form->bWpOriginal), "Bild...");
    expect("Font...", caption(form->bFont), "Schrift...");
    expect("Set Wallpaper", caption(form->bSetWP), "Hintergrund setzen");
    expect("Edit holidays", caption(form->bHolidays), "Feiertage bearbeiten");
    expect("Show today", caption(form->ChBoxToday), "Heute markieren");
    expect("Language", caption(form->lLang), "Sprache");
    expect("Calendar", caption(form->ShapeColor), "Kalender");
    expect("Position", form->rgPosition->text(), "Lage");
    expect("the first style", form->cbStyle->itemText(0), "Vertikal");
    expect("the preview's hint", form->WPImage->toolTip(),
           QStringLiteral("Hier klicken, um den Kalender zu platzieren"));
    for (const QString& error : form->StartupErrors())
        failures << QStringLiteral("the start failed: ") + error;

    // Every caption that takes an Alt letter has one, none shared within the designed column,
    // none within "More options".
    QSet<QChar> letters, moreLetters;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const bool takes = (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QToolButton*>(w)) ||
                           (qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->buddy()) ||
                           (qobject_cast<TPanel*>(w) && w->focusPolicy() != Qt::NoFocus);
        if (!takes || w->window() != form) continue;
        const QString text = w->property("text").toString();
        const qsizetype at = text.indexOf(u'&');
        if (at < 0 || at + 1 >= text.size()) {
            failures << QStringLiteral("\"%1\" has no Alt letter").arg(text);
            continue;
        }
        QSet<QChar>& group = form->MorePane->isAncestorOf(w) ? moreLetters : letters;
        if (group.contains(text[at + 1].toLower()))
            failures << QStringLiteral("\"%1\" shares its Alt letter").arg(text);
        group.insert(text[at + 1].toLower());
    }
    Finish(failures);
}

class TInspector : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !FSeen)
            if (auto* form = qobject_cast<TMainForm*>(watched)) {
                FSeen = true;
                // Before the window's own queued notices: an error box would wait for a click.
                QTimer::singleShot(0, form, [form] { Inspect(form); });
            }
        return false;
    }

private:
    bool FSeen = false;
};

void InstallInspector()
{
    QCoreApplication::instance()->installEventFilter(new TInspector(QCoreApplication::instance()));
    QTimer::singleShot(60000, [] { Finish({QStringLiteral("no main window appeared")}); });
}
Q_COREAPP_STARTUP_FUNCTION(InstallInspector)

} // namespace

int main(int argc, char** argv)
{
    if (!qgetenv("LANG").startsWith("de_DE")) {
        std::fprintf(stderr, "FAIL: LANG is not German\n");
        return 1;
    }
    // A fresh profile: an empty home, the language files installed in its data folder.
    Home = std::make_unique<QTemporaryDir>();
    if (!Home->isValid()) return 1;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        qunsetenv(name);
    qputenv("HOME", QFile::encodeName(Home->path()));
    const QString installed = Home->filePath(QStringLiteral(".local/share/dorvane/lang"));
    QDir().mkpath(installed);
    const QDir shipped(QStringLiteral(DORVANE_LANG_DIR));
    for (const QString& file : shipped.entryList({QStringLiteral("*.lng")}, QDir::Files))
        if (!QFile::copy(shipped.filePath(file), installed + u'/' + file)) return 1;
    QDir::setCurrent(Home->path());
    return RunDorvane(argc > 0 ? 1 : 0, argv);
}
