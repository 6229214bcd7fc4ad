/*
 * Builds a fixed-size dialog showing the program's name and version, two clickable addresses, and
 * the OK and Help buttons. A click on an address runs the callback its label was given, which
 * calls the matching slot. Both slots pass a URL to the function held by OpenUrl(), so replacing
 * that one function redirects both links. Captions are translated once, in the constructor, so a
 * dialog shows the language that was current when it was built.
 */
#include "uAbout.h"

#include "CaptionFit.h"
#include "Mnemonics.h"
#include "MultiLang.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace
{

const QString Website = QStringLiteral(DORVANE_WEBSITE);
const QString Mail = QStringLiteral(DORVANE_MAIL);

// A label that acts on a click: the left button pressed and released over it.
class TLinkLabel : public QLabel
{
public:
    TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), FOnClick(std::move(onClick))
    {
        QFont linkFont = font();
        linkFont.setUnderline(true);
        setFont(linkFont);
        QPalette blue = palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        setPalette(blue);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) FPressed = true;
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release reaches the label that took the press even when the pointer has left it, so
        // the position is checked too. Releasing outside disarms the label without a click;
        // releasing another button leaves it armed.
        const bool click = FPressed && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        if (event->button() == Qt::LeftButton) FPressed = false;
        QLabel::mouseReleaseEvent(event);
        // Called last, when the label's own state is already reset, whatever the callback opens.
        if (click) FOnClick();
    }

private:
    std::function<void()> FOnClick;
    bool FPressed = false;
};

// Sized in pixels, not points, to keep the text in proportion to a layout placed in pixels.
QFont PixelFont(const QString& family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    // Titled as the button that opens it, in the current language.
    setWindowTitle(Lang.Translate(QStringLiteral("About...")));
    setFixedSize(265, 226);
    // Must precede the labels: they inherit this font, and adjustSize() measures with it.
    setFont(PixelFont(QStringLiteral("Verdana"), 11));

    lProgramName = new QLabel(QStringLiteral("Dorvane"), this);
    lProgramName->setObjectName(QStringLiteral("lProgramName"));
    QFont nameFont = PixelFont(QStringLiteral("Tahoma"), 19);
    nameFont.setBold(true);
    lProgramName->setFont(nameFont);
    lProgramName->move(8, 8);
    lProgramName->adjustSize();

    // The version as built, so that a report can name it.
    lVersion = new QLabel(QStringLiteral(DORVANE_VERSION), this);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    // bottom() is the last row inside the name: at a height of 23 it is 8 + 23 - 1 = 30, so the
    // version starts at 34.
    lVersion->move(8, lProgramName->geometry().bottom() + 4);
    lVersion->adjustSize();

    lWebsite = new TLinkLabel(Website, this, [this] { lWebsiteClick(); });
    lWebsite->setObjectName(QStringLiteral("lWebsite"));
    lWebsite->move(8, 192);
    lWebsite->adjustSize();

    lMailto = new TLinkLabel(Mail, this, [this] { lMailtoClick(); });
    lMailto->setObjectName(QStringLiteral("lMailto"));
    lMailto->move(32, 208);
    lMailto->adjustSize();

    bOK = new QPushButton(Lang.Translate(QStringLiteral("OK")), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    FitCaptionLeftwards(bOK, QRect(176, 192, 75, 25));
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);

    // Present as designed, and deliberately without an action.
    bHelp = new QPushButton(Lang.Translate(QStringLiteral("Help")), this);
    bHelp->setObjectName(QStringLiteral("bHelp"));
    AssignMnemonics(this);
    FitCaptionLeftwards(bHelp, QRect(176, 160, 75, 25));
}

// Returns a reference to one static function, so an assigned replacement stays in force for later
// dialogs too.
std::function<void(const QUrl&)>& TAboutForm::OpenUrl()
{
    static std::function<void(const QUrl&)> open = [](const QUrl& url) {
        // Whether a browser or mail program took the address is not reported to the user.
        QDesktopServices::openUrl(url);
    };
    return open;
}

void TAboutForm::lWebsiteClick()
{
    // fromUserInput also accepts an address without a scheme, which plain QUrl would take for a
    // relative path.
    OpenUrl()(QUrl::fromUserInput(Website));
}

void TAboutForm::lMailtoClick()
{
    OpenUrl()(QUrl(QStringLiteral("mailto:") + Mail));
}
