// Text helpers shared by every window: removing one character, splitting
// into tokens and picking one word out of a blank-separated word list.
// A blank is U+0020 only; tabs and other white space are ordinary characters.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <initializer_list>

// The text without any occurrence of ch.
QString RemoveChar(const QString& text, QChar ch);

// RemoveChar with the blank: "192.168.0  .198" gives "192.168.0.198".
QString StripSpaces(const QString& text);

// The text from its first non-blank character on; empty when all blanks.
QString TrimLeadingBlanks(const QString& text);

// The text before the first separator; the whole text when there is none.
QString FirstToken(const QString& text, QChar separator);

// Returns FirstToken and replaces text by its rest with leading blanks
// trimmed. The rest starts at the separator itself, so with a separator other
// than the blank the caller drops that first character.
QString TakeToken(QString& text, QChar separator);

// The text with every occurrence of from replaced by to.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// Word number index (0 = first) of a blank-separated list, "_" shown as a
// blank and double quotes removed; empty for a negative index or one past the
// last word.
QString PickWord(const QString& list, std::int32_t index);

// PickWord with the index clamped to 0..1, for two-word lists such as "No Yes".
QString PickWord01(const QString& list, std::int32_t index);

// True when every character has a code up to 255, so that the text travels
// to the reader one byte per character.
bool FitsInBytes(const QString& text);

// Resource texts with "%s" placeholders: each "%s" takes the next argument in
// order, "%%" gives "%". A translated text with more placeholders than
// arguments gets empty text for the extra ones; other "%" sequences stand.
QString FormatText(const QString& pattern, std::initializer_list<QString> args);
