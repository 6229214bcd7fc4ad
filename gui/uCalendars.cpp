/*
 * Edits a list of calendar sources in a dialog that works on its own copy. The constructor fills
 * the list widget, the add and remove buttons change only that widget, and the caller reads
 * Sources() after the dialog is accepted. Cancelling therefore needs no undo. A source is nothing
 * more than the text of its row.
 */
#include "uCalendars.h"

#include "CalendarSources.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "Mnemonics.h"
#include "MultiLang.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Translates at the moment of the call: the dialog's captions are fixed when it is built, those of
// the two questions when they are asked.
QString T(const char* text)
{
    return Lang.Translate(QString::fromUtf8(text));
}

} // namespace

TCalendarsForm::TCalendarsForm(const QStringList& sources, const QStringList& notices,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarsForm"));
    setWindowTitle(T("Calendar files and subscriptions"));
    List = new QListWidget(this);
    List->addItems(sources);
    List->setMinimumWidth(420);
    bAddFile = new QPushButton(T("Add file..."), this);
    bAddAddress = new QPushButton(T("Add address..."), this);
    bRemove = new QPushButton(T("Remove"), this);
    Notices = new QLabel(notices.join(u'\n'), this);
    Notices->setWordWrap(true);
    // Hidden without notices, so the layout keeps no room for an empty label.
    Notices->setVisible(!notices.isEmpty());
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(T("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("Cancel"), QDialogButtonBox::RejectRole);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {bAddFile, bAddAddress, bRemove})
        side->addWidget(b);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(List, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(Notices);
    layout->addWidget(buttons);

    // Both questions are looked up at each click, so a replacement assigned after construction
    // takes effect.
    AskFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, T("Add file..."), QString(),
                                            T("iCalendar files") + QStringLiteral(" (*.ics);;") +
                                                T("All files") + QStringLiteral(" (*)"));
    };
    AskAddress = [](QWidget* parent) {
        return QInputDialog::getText(parent, T("Add address..."),
                                     T("Address (https:// or webcal://):"));
    };
    connect(bAddFile, &QPushButton::clicked, this, &TCalendarsForm::AddFile);
    connect(bAddAddress, &QPushButton::clicked, this, &TCalendarsForm::AddAddress);
    connect(bRemove, &QPushButton::clicked, this, &TCalendarsForm::Remove);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    AssignMnemonics(this);
}

QStringList TCalendarsForm::Sources() const
{
    QStringList sources;
    for (int i = 0; i < List->count(); ++i)
        sources.append(List->item(i)->text());
    return sources;
}

void TCalendarsForm::AddFile()
{
    const QString file = AskFile(this);
    // Cancelling gives an empty name. The duplicate check compares exact text, including letter
    // case.
    if (!file.isEmpty() && !Sources().contains(file)) List->addItem(file);
}

void TCalendarsForm::AddAddress()
{
    // Trimming makes an answer of blanks only count as no answer, like a cancelled question.
    const QString address = AskAddress(this).trimmed();
    if (address.isEmpty()) return;
    bool subscription = false;
    // An address is refused in two ways, by an empty result or by an exception; both leave
    // subscription false and lead to the same message.
    try {
        subscription = !SubscriptionAddress(address).isEmpty();
    } catch (const EDorvaneError&) {
    }
    if (!subscription) {
        ShowErrorBox(T("Only https:// and webcal:// addresses can be subscribed to."));
        return;
    }
    if (!Sources().contains(address)) List->addItem(address);
}

void TCalendarsForm::Remove()
{
    // Deleting an item also takes it out of its list; with no current row the pointer is null and
    // nothing happens.
    delete List->currentItem();
}
