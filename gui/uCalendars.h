#pragma once
// The calendar sources: local iCalendar files and https:// (or webcal://) subscriptions whose
// events become days off.

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TCalendarsForm : public QDialog
{
    Q_OBJECT
public:
    // The sources as they are, and the lines the last reading of them left (shown below).
    TCalendarsForm(const QStringList& sources, const QStringList& notices,
                   QWidget* parent = nullptr);

    QStringList Sources() const;

    QListWidget* List = nullptr;
    QPushButton* bAddFile = nullptr;
    QPushButton* bAddAddress = nullptr;
    QPushButton* bRemove = nullptr;
    QLabel* Notices = nullptr;

    // The file and address questions: empty for none. Dialogs unless a test replaces them.
    std::function<QString(QWidget* parent)> AskFile;
    std::function<QString(QWidget* parent)> AskAddress;

    void AddFile();
    void AddAddress();
    void Remove();
};
