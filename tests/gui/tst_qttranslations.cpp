// Qt's own texts (here the standard buttons of a question box) follow the system's language,
// from the translations that the set-up installs beside Qt.

#include "QtTranslations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTranslator>
#include <QtTest>

// Each row installs the translator for one locale, builds a message box that is never shown, and
// reads the captions of its two buttons.
class TestQtTranslations : public QObject
{
    Q_OBJECT
private slots:
    // The ampersand marking the Alt letter is part of the expected text, since the captions are
    // compared exactly as the buttons hold them.
    void standardButtonsInTheSystemLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("French") << "fr_FR"
                                << "&Oui"
                                << "&Non";
        QTest::newRow("German") << "de_DE"
                                << "&Ja"
                                << "&Nein";
        QTest::newRow("Russian") << "ru_RU"
                                 << "&Да"
                                 << "&Нет";
        QTest::newRow("Portuguese (Brazil)") << "pt_BR"
                                             << "&Sim"
                                             << "&Não";
        QTest::newRow("Czech") << "cs_CZ"
                               << "&Ano"
                               << "&Ne";
        // No catalogue needed, none installed: Qt's built-in English.
        QTest::newRow("English") << "en_GB"
                                 << "&Yes"
                                 << "&No";
    }

    void standardButtonsInTheSystemLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        // Must come before the box is made, because the standard buttons take their texts when
        // they are created. The result is null if nothing was installed.
        QTranslator* installed = InstallQtTranslations(QLocale(locale));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                        QStringLiteral("Enregistrer les réglages ?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
        QCOMPARE(box.button(QMessageBox::No)->text(), no);
        // The translator belongs to the caller. It is taken out of the application before it is
        // deleted, so that the next row starts from Qt's built-in texts.
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
