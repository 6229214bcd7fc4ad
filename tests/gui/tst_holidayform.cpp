/*
 * Tests the holiday editor against real files: what it shows on opening, the bytes it saves, and
 * what is left on disk and on screen when reading or saving fails. The editor finds hdays.txt
 * through the working folder, so init makes a new temporary folder, enters it and hooks the error
 * box to collect messages in FErrors. Tests then write a file, show the form, type or click, and
 * compare the file with the expected bytes. cleanup leaves the folder before deleting it and takes
 * the hook out.
 */
#include "Desktop.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "FileSizeLimit.h"
#include "LocaleText.h"
#include "SpecialFiles.h"
#include "Unprivileged.h"
#include "uEditHDays.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace
{

// A file that cannot be opened gives a marker text, so a missing file is never mistaken for an
// empty one in a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// Replaces whatever the file held. A failed check here marks the test as failed but returns only
// from this helper, so the calling test still runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The lines the text box shows, one entry per line.
QStringList ShownLines(const THolidayForm& form)
{
    return form.Memo1->document()->toRawText().split(QChar::ParagraphSeparator);
}

} // namespace

class TestHolidayForm : public QObject
{
    Q_OBJECT

    QStringList FErrors;
    // The working folder belongs to the whole process, so it is remembered here and restored after
    // each test.
    QString FStartDir;
    std::unique_ptr<QTemporaryDir> FDir;

    QString Path(const QString& name = QStringLiteral("hdays.txt")) const
    {
        return FDir->filePath(name);
    }

private slots:
    void initTestCase()
    {
        PrepareProcess(); // as the program starts: a write past the size limit fails
    }
    void init()
    {
        FErrors.clear();
        SetErrorBoxHook([this](const QString& text) { FErrors.append(text); });
        FStartDir = QDir::currentPath();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QDir::setCurrent(FDir->path()));
    }
    void cleanup()
    {
        // The order matters: some systems do not delete a folder that is still the working folder,
        // so the process steps out before FDir is reset.
        QDir::setCurrent(FStartDir);
        FDir.reset();
        SetErrorBoxHook(nullptr);
    }

    // No break is typed after the entry, so none may be added at the end of the new file either.
    void missingFileOpensEmptyThenOkCreatesIt()
    {
        THolidayForm form;
        // The normal way in: a modal showing, ended by the user's Ok.
        QTimer::singleShot(0, &form, [&form] {
            QTest::keyClicks(form.Memo1, QStringLiteral("01-01=New year!"));
            QTest::mouseClick(form.bOk, Qt::LeftButton);
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));

        QCOMPARE(FErrors, QStringList()); // no list yet is no error
        QCOMPARE(ReadAll(Path()), QByteArray("01-01=New year!"));
    }

    void unreadableFileKeepsTheTextBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        // Opening it for reading would wait for a writer forever.
        if (tests::HasSpecialFiles) QTest::newRow("FIFO") << "fifo";
    }

    void unreadableFileKeepsTheTextBox()
    {
        QFETCH(QString, kind);
        THolidayForm form;
        WriteAll(Path(), "01-01=Kept\n");
        // This first showing loads the text into the box. Only then is the file swapped for
        // something unreadable, so the second showing has a text to keep.
        form.show();
        form.hide();
        QVERIFY(QFile::remove(Path()));
        if (kind == "folder")
            QVERIFY(QDir().mkdir(Path()));
        else
            QVERIFY(tests::MakeFifo(Path()));

        form.show();
        QCOMPARE(FErrors.size(), 1);
        QVERIFY2(FErrors[0].startsWith(QStringLiteral("Cannot open file \"")),
                 qPrintable(FErrors[0]));
        QVERIFY(form.isVisible());
        // The stored text ends in a line break, which shows as an empty last line.
        QCOMPARE(ShownLines(form), (QStringList{"01-01=Kept", ""}));
    }

    void cancelLeavesFileAndNextShowingReloads()
    {
        const QByteArray stored = "01-01=New year!\r\n12-25=Christmas";
        WriteAll(Path(), stored);
        THolidayForm form;
        form.show();
        QTest::keyClicks(form.Memo1, QStringLiteral("07-04=Cancelled"));
        QTest::mouseClick(form.bCancel, Qt::LeftButton);

        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ReadAll(Path()), stored);

        form.show();
        // The typed entry is gone because showing the form again reads the file anew. The stored
        // CR LF counts as one break, so no empty line appears between the two entries.
        QCOMPARE(ShownLines(form), (QStringList{"01-01=New year!", "12-25=Christmas"}));
        QVERIFY(FErrors.isEmpty());
    }

    void lineBreaksShownAndSaved_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("saved");

        // Whatever kind of break was stored, it is saved as CR LF, even if the user changed
        // nothing. A last line without a break stays without one.
        QTest::newRow("LF only") << QByteArray("01-01=A\n05-01=B\n12-25=C")
                                 << QStringList{"01-01=A", "05-01=B", "12-25=C"}
                                 << QByteArray("01-01=A\r\n05-01=B\r\n12-25=C");
        QTest::newRow("CR LF with final break")
            << QByteArray("01-01=A\r\n05-01=B\r\n") << QStringList{"01-01=A", "05-01=B", ""}
            << QByteArray("01-01=A\r\n05-01=B\r\n");
        QTest::newRow("lone CR") << QByteArray("01-01=A\r05-01=B")
                                 << QStringList{"01-01=A", "05-01=B"}
                                 << QByteArray("01-01=A\r\n05-01=B");
        // CR LF is one break, so the LF after it makes an empty line; two CRs in a row are two
        // breaks and make another. The final LF gives the empty sixth entry. Five breaks are read
        // and five CR LF pairs are saved.
        QTest::newRow("mixed, with empty lines")
            << QByteArray("01-01=A\r\n\n05-01=B\r\r12-25=C\n")
            << QStringList{"01-01=A", "", "05-01=B", "", "12-25=C", ""}
            << QByteArray("01-01=A\r\n\r\n05-01=B\r\n\r\n12-25=C\r\n");
        // Everything but the line breaks is kept as stored: spaces, tabs, no-break spaces.
        const QString asStored = QStringLiteral(" 01-01 = A\t\u00a0 ");
        const QByteArray asStoredBytes = asStored.toLocal8Bit(); // in the system's encoding
        QTest::newRow("text kept as stored")
            << asStoredBytes + "\n=B" << QStringList{asStored, "=B"} << asStoredBytes + "\r\n=B";
        // An empty text still counts as one empty line in the box, yet it must save as no bytes at
        // all and not as a lone line break.
        QTest::newRow("empty file") << QByteArray() << QStringList{""} << QByteArray();
        // The calendar reads a byte-order mark as part of the first holiday's date.
        if (tests::LocaleIsUtf8())
            QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf"
                                                                "01-01=A")
                                                  << QStringList{QStringLiteral("\ufeff01-01=A")}
                                                  << QByteArray("\xef\xbb\xbf"
                                                                "01-01=A");
    }
    void lineBreaksShownAndSaved()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, saved);

        WriteAll(Path(), stored);
        THolidayForm form;
        form.show();
        QCOMPARE(ShownLines(form), shown);
        QTest::mouseClick(form.bOk, Qt::LeftButton);

        QVERIFY(!form.isVisible());
        QCOMPARE(ReadAll(Path()), saved);
        QVERIFY(FErrors.isEmpty());
    }

    void typedLineBreaksAreSavedAsCrLf()
    {
        THolidayForm form;
        form.show();
        FErrors.clear();
        form.Memo1->setFocus();
        QTest::keyClicks(form.Memo1, QStringLiteral("01-01=A"));
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QTest::keyClicks(form.Memo1, QStringLiteral("05-01=B"));
        // Shift+Enter shows a new line too, so it must save as one.
        QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form.Memo1, QStringLiteral("12-25=C"));
        // The keypad's Enter counts as a break as well, which is where the final CR LF in the
        // expected bytes comes from.
        QTest::keyClick(form.Memo1, Qt::Key_Enter);
        QVERIFY2(form.isVisible(), "Enter in the text box must not press Ok");

        form.bOkClick();
        QCOMPARE(ReadAll(Path()), QByteArray("01-01=A\r\n05-01=B\r\n12-25=C\r\n"));
        QVERIFY(FErrors.isEmpty());
    }

    void failedSaveShowsErrorAndKeepsOldFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("pathKnown");
        // pathKnown says whether the message must name the file by its full path or may give the
        // bare name hdays.txt.
        QTest::newRow("a folder named like the file") << "folder" << true;
        // With its folder gone the system no longer knows the full path.
        QTest::newRow("working folder removed") << "removed" << false;
        if (TFileSizeLimit::Available) QTest::newRow("disk full while writing") << "full" << true;
    }
    void failedSaveShowsErrorAndKeepsOldFile()
    {
        // The tests may run as root, whom read-only permissions do not stop; these failures stop
        // everyone.
        QFETCH(QString, setup);
        QFETCH(bool, pathKnown);
        const QByteArray old = "01-01=Old\r\n";
        WriteAll(Path(), old);
        THolidayForm form;
        form.show();
        // Two hundred characters are well past the 64 bytes allowed in the "full" case, so that
        // write cannot finish. They also serve as the typed text that must survive the failure.
        QTest::keyClicks(form.Memo1, QString(200, QLatin1Char('x')));
        const QString expected =
            QStringLiteral("Cannot create file \"%1\". ")
                .arg(pathKnown ? QDir::toNativeSeparators(Path()) : QStringLiteral("hdays.txt"));

        // The limit is held in an optional so that it covers just the click on Ok; it is lifted
        // before the checks and before later tests write their own files.
        std::optional<TFileSizeLimit> limit;
        if (setup == "folder") {
            QVERIFY(QFile::remove(Path()));
            QVERIFY(QDir().mkdir(Path()));
            // A file inside lets the test see afterwards that the failed save neither removed nor
            // emptied the folder.
            WriteAll(Path() + "/inside.txt", old);
        } else if (setup == "removed") {
            if (!FDir->remove()) QSKIP("the system keeps a folder in use as the working folder");
        } else {
            limit.emplace(64); // the write stops part way, as on a full disk
        }
        QTest::mouseClick(form.bOk, Qt::LeftButton);
        limit.reset();

        QCOMPARE(FErrors.size(), 1);
        // Without a known path the message may name the file with or without a folder check on the
        // front part. mid(19) drops the first 19 characters of the expected text and leaves
        // "hdays.txt" in its quotes with the full stop and space after it, which must occur
        // somewhere in the message.
        if (pathKnown)
            QVERIFY2(FErrors[0].startsWith(expected), qPrintable(FErrors[0]));
        else
            QVERIFY2(FErrors[0].startsWith(QStringLiteral("Cannot create file \"")) &&
                         FErrors[0].contains(expected.mid(19)),
                     qPrintable(FErrors[0]));
        QVERIFY2(!FErrors[0].endsWith(QStringLiteral(". ")), "the system's reason is missing");
        QVERIFY2(form.isVisible(), "the editor stays open with the typed lines");
        QVERIFY(form.Memo1->toPlainText().contains(QString(200, QLatin1Char('x'))));
        if (setup == "folder") {
            QVERIFY(QFileInfo(Path()).isDir());
            QCOMPARE(ReadAll(Path() + "/inside.txt"), old);
        } else if (setup == "full") {
            // The old list must be whole, not cut at 64 bytes. The listing includes hidden files,
            // so a half-written helper file left in the folder would fail the test too.
            QCOMPARE(ReadAll(Path()), old);
            QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"hdays.txt"});
        }
    }

    void lockedWorkingFolder_data()
    {
        QTest::addColumn<bool>("listThere"); // a list the testing user may write
        QTest::newRow("list rewritten in place") << true;
        QTest::newRow("no list, none can be made") << false;
    }
    void lockedWorkingFolder()
    {
        QFETCH(bool, listThere);
        if (!tests::LockingAvailable) QSKIP("no folder can be locked here");
        // Longer than the new list, which must not keep the old one's tail.
        const QByteArray old = "01-01=Old year\r\n05-01=May\r\n";
        // The list is written and handed over before the folder is locked. The old one has 27
        // bytes and the new one 7, so a rewrite in place that did not shorten the file would leave
        // 20 old bytes behind.
        if (listThere) {
            WriteAll(Path(), old);
            QVERIFY(tests::GiveToTester(Path()));
        }
        const tests::TLockedFolder lock(FDir->path());
        QVERIFY(lock.Ok());
        THolidayForm form;
        form.show();
        FErrors.clear();
        form.Memo1->setPlainText(QStringLiteral("12-25=C"));
        {
            // The inner block keeps the reduced rights to the click alone; the checks after it run
            // with the test's usual rights again.
            const tests::TUnprivileged tester;
            QVERIFY(tester.Ok());
            QTest::mouseClick(form.bOk, Qt::LeftButton);
        }
        if (listThere) {
            QCOMPARE(FErrors, QStringList());
            QCOMPARE(ReadAll(Path()), QByteArray("12-25=C"));
        } else {
            QCOMPARE(FErrors.size(), 1);
            QVERIFY2(FErrors[0].startsWith(QStringLiteral("Cannot create file \"%1\". ")
                                               .arg(QDir::toNativeSeparators(Path()))),
                     qPrintable(FErrors[0]));
            QVERIFY(!QFile::exists(Path()));
        }
        // Neither outcome may leave an extra file behind, hidden ones included.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                 listThere ? QStringList{"hdays.txt"} : QStringList());
    }

    void eachWorkingFolderHasItsOwnList()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        WriteAll(Path(), "01-01=Here");
        WriteAll(other.filePath("hdays.txt"), "02-02=There");
        THolidayForm form;

        form.show();
        QCOMPARE(ShownLines(form), QStringList{"01-01=Here"});
        form.hide();

        // The same form is used again after the working folder changes, so a path remembered from
        // the first showing would load or overwrite the wrong list.
        QVERIFY(QDir::setCurrent(other.path()));
        form.show();
        QCOMPARE(ShownLines(form), QStringList{"02-02=There"});
        // The cursor is at the start of a freshly loaded text, so the mark lands before the date:
        // "!02-02=There".
        QTest::keyClicks(form.Memo1, QStringLiteral("!"));
        QTest::mouseClick(form.bOk, Qt::LeftButton);

        QCOMPARE(ReadAll(other.filePath("hdays.txt")), QByteArray("!02-02=There"));
        QCOMPARE(ReadAll(Path()), QByteArray("01-01=Here"));
        QVERIFY(FErrors.isEmpty());
    }

    void keyboard()
    {
        WriteAll(Path(), "01-01=A");
        THolidayForm form;
        // The language walk finds the controls as named direct children.
        auto* ok = form.findChild<QPushButton*>("bOk", Qt::FindDirectChildrenOnly);
        auto* cancel = form.findChild<QPushButton*>("bCancel", Qt::FindDirectChildrenOnly);
        auto* memo = form.findChild<QPlainTextEdit*>("Memo1", Qt::FindDirectChildrenOnly);
        QVERIFY(ok && cancel && memo);
        form.show();
        form.activateWindow();
        // Qt reports a focus widget only while one of its windows is active, so the focus checks
        // have to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&form));

        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cancel);
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), memo);
        // Tab in the text box moves on to Ok instead of typing a tab, which closes the circle of
        // three controls; the text is compared afterwards to prove that nothing was inserted.
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QCOMPARE(memo->toPlainText(), QStringLiteral("01-01=A"));

        QTest::keyClick(ok, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void escapeClosesButAsksBeforeThrowingAwayAnEdit()
    {
        WriteAll(Path(), "01-01=A");
        THolidayForm form;
        QStringList asked;
        bool discard = false;
        // Replaces the question to the user: the text asked is recorded and the answer is read
        // from discard at that moment, so the test can say No first and Yes later with the same
        // function.
        form.AskDiscard = [&](QWidget*, const QString& text) {
            asked << text;
            return discard;
        };
        // Unchanged: Escape closes at once.
        form.show();
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(asked.isEmpty());

        // Edited: only once the user agrees, and the file stays as it was.
        form.show();
        QTest::keyClicks(form.Memo1, QStringLiteral("X"));
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        // One question in all so far: the unchanged text closed without asking, and the edited one
        // asked once.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(form.isVisible(), "the edit stays when the user says No");
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("X01-01=A"));
        discard = true;
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(ReadAll(Path()), QByteArray("01-01=A"));
    }

    void instructionStaysInsideItsFrame()
    {
        THolidayForm form;
        form.show();
        // Both rectangles are in the form's coordinates, so they can be compared directly. A label
        // grown too wide for its text would stick out of the frame and fail here.
        QVERIFY2(form.Bevel1->geometry().contains(form.Label1->geometry()),
                 qPrintable(QStringLiteral("label %1 wide").arg(form.Label1->width())));
        QCOMPARE(form.Label1->text().split(QLatin1Char('\n')),
                 (QStringList{"Edit your holidays here. The format is MM-DD=Name of the day",
                              "For example: 01-01=New year!"}));
    }

    void errorBoxShowsTextUnderApplicationTitle()
    {
        // init has put the recording hook in place; it is taken out so that a real message box
        // opens.
        SetErrorBoxHook(nullptr);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Dorvane"));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // ShowErrorBox waits until its box is closed, so this is queued beforehand and runs while
        // the box is open. It copies the title, text and icon out first and then accepts the box,
        // which lets the waiting call return.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        ShowErrorBox(QStringLiteral("Cannot open file \"x\". Gone"));
        QCOMPARE(title, QStringLiteral("Dorvane"));
        QCOMPARE(text, QStringLiteral("Cannot open file \"x\". Gone"));
        QCOMPARE(icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(TestHolidayForm)
#include "tst_holidayform.moc"
