#pragma once
// The About box: the program's name and links to the web site and the contact address.

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* lProgramName = nullptr;
    QLabel* lVersion = nullptr; // the version as built, below the name
    QLabel* lWebsite = nullptr;
    QLabel* lMailto = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bHelp = nullptr;

    // The desktop's default handler for an address; tests replace it.
    static std::function<void(const QUrl&)>& OpenUrl();

public slots:
    void lWebsiteClick();
    void lMailtoClick();
};
