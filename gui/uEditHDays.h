#pragma once
// The holiday editor: "hdays.txt" of the current working directory as plain text.

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class THolidayForm : public QDialog
{
    Q_OBJECT
public:
    explicit THolidayForm(QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* bCancel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Puts the title in the current language and widens the buttons where their captions
    // (after a change of language) need it.
    void FitCaptions();
    // The question before Escape throws away an edit: true to throw it away. A question box
    // unless a test replaces it.
    std::function<bool(QWidget* parent, const QString& text)> AskDiscard;

public slots:
    // Loads "hdays.txt" into the text box; runs each time the editor is shown. Without the file
    // the text box starts empty.
    void FormShow();
    // Writes the text box to "hdays.txt"; false, after the error box, when that failed.
    bool bOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the editor as "Cancel" does, but an edit is thrown away only once the user
    // confirms it.
    void keyPressEvent(QKeyEvent* event) override;
    // Shift+Enter in the text box starts a real new line, as Enter does.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
