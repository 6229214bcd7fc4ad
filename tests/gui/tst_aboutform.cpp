/*
 * Drives the about box with simulated mouse events and checks its texts, layout, links and
 * results. TAboutForm::OpenUrl() gives access to one function shared by the boxes, so init puts a
 * recorder there and cleanup puts the earlier function back. A link click thus ends in FOpened
 * instead of starting a browser or mail program, and a test can count the addresses asked for.
 */
#include "uAbout.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestAboutForm : public QObject
{
    Q_OBJECT

    QList<QUrl> FOpened;
    std::function<void(const QUrl&)> FSystemOpen;

private slots:
    void init()
    {
        FOpened.clear();
        // The earlier function must be copied before the next line overwrites it, or cleanup would
        // have nothing to put back.
        FSystemOpen = TAboutForm::OpenUrl();
        TAboutForm::OpenUrl() = [this](const QUrl& url) { FOpened.append(url); };
    }
    void cleanup() { TAboutForm::OpenUrl() = FSystemOpen; }

    void eachOpeningIsItsOwnBox()
    {
        // As the main window does it: a new box per opening, freed when it closes.
        QPointer<TAboutForm> first = new TAboutForm;
        // exec() does not return until the box closes, so the click is queued first and runs
        // inside the box's own event loop.
        QTimer::singleShot(0, first, [&first] { QTest::mouseClick(first->bOK, Qt::LeftButton); });
        QCOMPARE(first->exec(), int(QDialog::Accepted));
        first->lProgramName->setText(QStringLiteral("changed"));
        delete first;
        QVERIFY(first.isNull());

        TAboutForm second;
        QTimer::singleShot(0, &second, [&second] { second.close(); });
        QCOMPARE(second.exec(), int(QDialog::Rejected));
        // The text changed on the first box must not show up here: a new box starts from its own
        // texts.
        QCOMPARE(second.lProgramName->text(), QStringLiteral("Dorvane"));
        QVERIFY(second.lProgramName->font().bold());
    }

    void showsTheBuiltVersionInside()
    {
        TAboutForm form;
        form.show();
        QCOMPARE(form.lVersion->text(), QStringLiteral(DORVANE_VERSION));
        QVERIFY(!form.lVersion->text().isEmpty());
        QVERIFY(form.rect().contains(form.lVersion->geometry()));
        QVERIFY(!form.lVersion->geometry().intersects(form.lProgramName->geometry()));
    }

    void helpDoesNothing()
    {
        TAboutForm form;
        form.show();
        QTest::mouseClick(form.bHelp, Qt::LeftButton);
        QVERIFY(form.isVisible());
        // Rejected is 0 as well, so the result alone would not tell an untouched box from a closed
        // one; the visibility check does that.
        QCOMPARE(form.result(), 0);
        QVERIFY(FOpened.isEmpty());
    }

    void linksOpenConfiguredAddresses_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web site") << "lWebsite" << DORVANE_WEBSITE << DORVANE_WEBSITE;
        QTest::newRow("mail") << "lMailto" << DORVANE_MAIL << "mailto:" DORVANE_MAIL;
    }
    void linksOpenConfiguredAddresses()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        TAboutForm form;
        form.show();
        auto* link = form.findChild<QLabel*>(label);
        QVERIFY(link);
        QCOMPARE(link->text(), shown);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(FOpened[0].toString(), opened);
        QVERIFY2(form.isVisible(), "the box stays open");

        // Pressed on the link but let go elsewhere: no click.
        QTest::mousePress(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-5, -5));
        QTest::mouseClick(link, Qt::RightButton);
        // The count is still 1 from the first left click, so neither the release outside the label
        // nor the right click opened anything.
        QCOMPARE(FOpened.size(), 1);
    }
};

QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
