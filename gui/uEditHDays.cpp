#include "uEditHDays.h"

#include "CaptionFit.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "MultiLang.h"
#include "OwnFile.h"
#include "RegularFile.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace
{

// Named without a folder: the file of the current working directory, as the calendar reads it.
const QString HolidayFile = QStringLiteral("hdays.txt");

QString DisplayPath(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// The other key forms, each with what it means; the keys are the same in every language.
QString KeyFormsHint()
{
    static const std::pair<const char*, const char*> forms[] = {
        {"2026-05-14", "that day only"},
        {"easter+1  easter-2  orthodox+1", "days from Western or Orthodox Easter"},
        {"11-4thu  05-lastmon", "fourth Thursday, last Monday of a month"},
        {"06-19+fri  05-24-mon", "Friday on or after, Monday on or before a day"},
        {"12-25/sat+2/sun+1", "moved when on a Saturday or Sunday"},
        {"12-24/from2025", "only from that year on"},
    };
    QString hint = Lang.Translate(QStringLiteral("Also accepted before the name of the day:"));
    for (const auto& [keys, meaning] : forms)
        hint += QStringLiteral("\n%1   %2")
                    .arg(QLatin1String(keys), Lang.Translate(QString::fromLatin1(meaning)));
    return hint;
}

} // namespace

THolidayForm::THolidayForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HolidayForm"));
    setWindowTitle(QStringLiteral("Edit your holidays..."));
    // Client area of the designed 358 x 364 window; sizeable, the controls stay where they are.
    resize(350, 337);
    move(193, 116);
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 329, 41);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Edit your holidays here. The format is MM-DD=Name of the day\n"
                                   "For example: 01-01=New year!"));
    Label1->move(16, 16);
    // Where the designed face is missing, a wider substitute would push the instruction out of its
    // frame and the window; narrow the letters to the designed width instead.
    const int designedWidth = 305;
    if (const int needed = Label1->sizeHint().width(); needed > designedWidth) {
        QFont narrow = Label1->font();
        narrow.setStretch(100 * designedWidth / needed);
        Label1->setFont(narrow);
    }
    Label1->adjustSize();

    bOk = new QPushButton(QStringLiteral("Ok"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setGeometry(176, 304, 75, 25);
    bOk->setDefault(true);

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(264, 304, 75, 25);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 56, 329, 233);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the text box, as the tab order expects; Enter still starts a new line.
    Memo1->setTabChangesFocus(true);
    Memo1->installEventFilter(this);

    AskDiscard = [](QWidget* owner, const QString& text) {
        QMessageBox box(QMessageBox::Question, owner->windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No, owner);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };

    setTabOrder(bOk, bCancel);
    setTabOrder(bCancel, Memo1);

    // Save first, and close only once saved: a failed save leaves the typed lines in the open
    // editor, to be saved elsewhere or once the folder can be written.
    connect(bOk, &QPushButton::clicked, this, [this] {
        if (bOkClick()) accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void THolidayForm::FitCaptions()
{
    // The title follows the language like the captions (the instruction cannot: it holds "=").
    setWindowTitle(Lang.Translate(QStringLiteral("Edit your holidays...")));
    // The other key forms: on the instruction and the text box, and in an empty text box.
    const QString hint = KeyFormsHint();
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Memo1)})
        w->setToolTip(hint);
    Memo1->setPlaceholderText(hint);
    // The buttons keep their designed right edges and the gap between them.
    const QRect ok(176, 304, 75, 25);
    const QRect cancel(264, 304, 75, 25);
    const int gap = cancel.left() - ok.right();
    FitCaptionLeftwards(bCancel, cancel);
    FitCaptionLeftwards(bOk, ok.translated(std::min(0, bCancel->x() - gap - ok.right()), 0));
}

void THolidayForm::FormShow()
{
    // No list yet is the usual first opening, not an error: the editor starts empty.
    if (!QFileInfo::exists(HolidayFile) && !QFileInfo(HolidayFile).isSymLink()) {
        Memo1->clear();
        Memo1->document()->setModified(false);
        return;
    }
    QByteArray bytes;
    try {
        // As the calendar reads it: a FIFO or a device in its place must not hang the window.
        bytes = ReadRegularFile(DisplayPath(HolidayFile));
    } catch (const EFOpenError& e) {
        ShowErrorBox(Lang.TranslateMessage(e.Text()));
        return;
    }
    // CR LF, a lone CR and a lone LF each end one line.
    // Decoded as the calendar decodes it, a leading U+FEFF included: Ok writes back what it showed.
    QString text = LocalText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(text);
    Memo1->document()->setModified(false); // what Escape would throw away starts here
}

bool THolidayForm::bOkClick()
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into
    // spaces); only the paragraph breaks between lines become CR LF.
    QString text = Memo1->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    const QByteArray bytes = text.toLocal8Bit();

    // The old list is replaced only once the new one is completely on disk; a folder that takes
    // no new files but holds a list the user may write has that list rewritten in place.
    // A link at the name is refused, never written through.
    const QString path = DisplayPath(HolidayFile);
    try {
        WriteOwnFile(
            path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, true);
    } catch (const EFCreateError& e) {
        ShowErrorBox(Lang.TranslateMessage(e.Text()));
        return false;
    }
    return true;
}

void THolidayForm::showEvent(QShowEvent* event)
{
    FitCaptions();
    QDialog::showEvent(event);
    // Only a real showing reloads; a window restored by the system keeps the edit in progress.
    if (!event->spontaneous()) FormShow();
}

bool THolidayForm::eventFilter(QObject* watched, QEvent* event)
{
    // The text box would put a line separator (U+2028) there: it looks like a new line but is
    // saved inside the line, and the calendar would never see the holiday typed after it.
    if (watched == Memo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::InsertLineSeparator)) {
        Memo1->textCursor().insertBlock();
        Memo1->ensureCursorVisible();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void THolidayForm::keyPressEvent(QKeyEvent* event)
{
    if (!event->matches(QKeySequence::Cancel)) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (Memo1->document()->isModified() &&
        !AskDiscard(this, Lang.Translate(QStringLiteral("Discard the changes to the holidays?"))))
        return;
    reject();
}
