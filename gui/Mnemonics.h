#pragma once
// Alt+letter access to the captioned controls of a window, in whatever language it shows.

#include <QString>

class QWidget;

// Marks one letter of each caption of the window (buttons, check and radio buttons, labels that
// name a control) so that Alt and that letter reaches it; no two share a letter where the
// captions allow. A caption that already marks a letter (a language file may choose it) keeps
// it; the others take the first free letter that begins a word, else any free letter. Run after
// every change of language.
void AssignMnemonics(QWidget* window);

// A widget whose property of this name is true holds a group of captions that share no letter
// among themselves, but may share one with the rest of the window when no other is left.
constexpr char kMnemonicGroup[] = "mnemonicGroup";

// The caption as it reads, without the mark of its Alt letter ("&Font..." gives "Font...").
QString WithoutMnemonic(const QString& caption);
