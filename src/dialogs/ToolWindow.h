// Pieces the reader tool windows share: controls named as the language file
// knows them, labels that name their inputs for screen readers, and a fixed
// border that follows the size the contents ask for in any language.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "ResString.h"
#include "Settings.h"

#include <cstdint>
#include <initializer_list>

// The reader every operation talks to.
inline std::uint16_t ReaderAddr() {
    return AppSettings.Rs485Addr;
}

// A label for `input`, made on the input's parent: the input then carries the
// label's text as its accessible name, in whatever language it is shown.
TLabel* CreateInputLabel(const char* name, const QString& caption, QWidget* input);

TButton* CreateButton(const char* name, const QString& caption, QWidget* parent);

// "Close": the window's cancel button, so Esc closes it too.
TButton* CreateCloseButton(const char* name, QWidget* parent);

// The window's status bar, with panels of the given widths.
TStatusBar* CreateStatusBar(QWidget* parent, std::initializer_list<int> panelWidths);

// Gives `body` the whole window but the status bar along its bottom edge;
// answers the window's layout.
QLayout* LayOutAboveStatusBar(QWidget* form, QLayout* body, TStatusBar* bar);

// True when stat is 0. Otherwise tells the failure in a message over the
// window in use: `form` (SNotWritten, SNotRead) with `what` and the status
// word, and, when `more` calls were to follow, that they were not sent.
bool Succeeded(std::uint16_t stat, const platform::TResStringRec& form, const QString& what,
               bool more = false);

// Asks before writing values the reader did not give; No is the default.
bool ConfirmWriteUnread();

// A dialog border the user cannot resize; the window takes the size its
// layout asks for, so longer translations still fit.
void FixBorderToLayout(TForm* form, QLayout* layout);
