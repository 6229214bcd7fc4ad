#include "Mnemonics.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "Widgets.h"

namespace
{

// The index of the marked letter, or -1; "&&" is a plain "&".
qsizetype MarkedLetter(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return i + 1;
        ++i;
    }
    return -1;
}

// Captions that take an Alt letter: those of buttons (the colour pick buttons show no text) and
// of labels that name the control beside them.
bool TakesMnemonic(const QWidget* w)
{
    if (qobject_cast<const QToolButton*>(w)) return false;
    // The colour panels are clicked like buttons.
    if (qobject_cast<const TPanel*>(w)) return w->focusPolicy() != Qt::NoFocus;
    if (qobject_cast<const QAbstractButton*>(w)) return true;
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->buddy() != nullptr;
    return false;
}

} // namespace

QString WithoutMnemonic(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        plain += caption[i];
    }
    return plain;
}

namespace
{

// Marks a letter in each of the captions that has none yet, no two the same and none of those
// already marked among them; a letter of avoid is taken only where no other is left.
void MarkCaptions(const QList<QWidget*>& controls, const QSet<QChar>& avoid)
{
    QSet<QChar> used;
    for (const QWidget* w : controls) {
        const QString caption = w->property("text").toString();
        if (const qsizetype at = MarkedLetter(caption); at >= 0) used.insert(caption[at].toLower());
    }
    // Each caption still to mark offers its letters, those that begin a word first (those
    // outside avoid before all); a letter another caption marks already is not offered.
    struct TCaption {
        QWidget* Control;
        QString Text;
        QList<qsizetype> Offers; // indexes into Text, one per letter
        qsizetype Chosen = -1;
    };
    QList<TCaption> captions;
    for (QWidget* w : controls) {
        const QString caption = w->property("text").toString();
        if (MarkedLetter(caption) >= 0) continue;
        TCaption c{w, caption, {}};
        QSet<QChar> offered;
        for (const bool avoided : {false, true})
            for (const bool wordStarts : {true, false})
                for (qsizetype i = 0; i < caption.size(); ++i) {
                    const QChar letter = caption[i].toLower();
                    const bool startsWord = i == 0 || !caption[i - 1].isLetterOrNumber();
                    if (caption[i].isLetterOrNumber() && startsWord == wordStarts &&
                        avoid.contains(letter) == avoided && !used.contains(letter) &&
                        !offered.contains(letter)) {
                        offered.insert(letter);
                        c.Offers.append(i);
                    }
                }
        captions.append(c);
    }
    // As many captions as possible get a letter of their own: in the order they are shown,
    // each takes its first free choice, and an earlier one hands its letter on when it has
    // another (a matching by augmenting paths).
    QHash<QChar, qsizetype> holder; // letter -> index into captions
    const std::function<bool(qsizetype, QSet<QChar>&)> place = [&](qsizetype c, QSet<QChar>& seen) {
        for (const qsizetype at : captions[c].Offers) {
            const QChar letter = captions[c].Text[at].toLower();
            if (seen.contains(letter)) continue;
            seen.insert(letter);
            const auto held = holder.constFind(letter);
            if (held == holder.constEnd() || place(*held, seen)) {
                captions[c].Chosen = at;
                holder.insert(letter, c);
                return true;
            }
        }
        return false;
    };
    for (qsizetype c = 0; c < captions.size(); ++c) {
        QSet<QChar> seen;
        place(c, seen); // none left: reached by Tab only
    }
    for (const TCaption& c : captions) {
        if (c.Chosen < 0) continue;
        QString marked = c.Text;
        marked.replace(QStringLiteral("&"), QStringLiteral("&&"));
        // Each "&" before the chosen letter became two.
        marked.insert(c.Chosen + c.Text.left(c.Chosen).count(u'&'), u'&');
        c.Control->setProperty("text", marked);
    }
}

} // namespace

void AssignMnemonics(QWidget* window)
{
    // Children of the window in the order they were made, which is the order they are shown
    // in; other windows (the editor is the main window's child) get their own letters. The
    // controls inside a part marked as a mnemonic group (shown and hidden as a whole, with more
    // captions than the letters left) take letters of their own, those the others use last.
    QList<QWidget*> controls;
    QHash<QWidget*, QList<QWidget*>> groups;
    QList<QWidget*> groupOrder;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !TakesMnemonic(w) || w->property("text").toString().isEmpty())
            continue;
        QWidget* group = nullptr;
        for (QWidget* p = w->parentWidget(); p && p != window && !group; p = p->parentWidget())
            if (p->property(kMnemonicGroup).toBool()) group = p;
        if (!group) {
            controls.append(w);
            continue;
        }
        if (!groups.contains(group)) groupOrder.append(group);
        groups[group].append(w);
    }
    MarkCaptions(controls, {});
    QSet<QChar> taken;
    for (const QWidget* w : controls) {
        const QString caption = w->property("text").toString();
        if (const qsizetype at = MarkedLetter(caption); at >= 0) taken.insert(caption[at].toLower());
    }
    for (QWidget* group : groupOrder)
        MarkCaptions(groups[group], taken);
}
