/*
 * Cuts, replaces and fills QString texts, returning new strings; only TakeToken changes its
 * argument. PickWord builds on the smaller helpers: it takes tokens off a copy of the list until
 * the wanted one comes up, then turns "_" into blanks. FormatText works apart from them, in one
 * pass over the pattern.
 */
#include "StrngUtils.h"

#include <algorithm>

namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kQuote = QLatin1Char('"');

} // namespace

QString RemoveChar(const QString& text, QChar ch) {
    QString result = text;
    result.remove(ch);
    return result;
}

QString StripSpaces(const QString& text) {
    return RemoveChar(text, kBlank);
}

QString TrimLeadingBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == kBlank)
        ++i;
    return text.mid(i);
}

QString FirstToken(const QString& text, QChar separator) {
    const qsizetype pos = text.indexOf(separator);
    return pos < 0 ? text : text.left(pos);
}

// With the blank as separator, the trimming removes the separator and any run of blanks: "No  Yes"
// returns "No" and leaves "Yes". With ".", "10.0" returns "10" and leaves ".0".
QString TakeToken(QString& text, QChar separator) {
    const QString token = FirstToken(text, separator);
    text = TrimLeadingBlanks(text.mid(token.size()));
    return token;
}

QString ReplaceChar(const QString& text, QChar from, QChar to) {
    QString result = text;
    result.replace(from, to);
    return result;
}

QString PickWord(const QString& list, std::int32_t index) {
    QString rest = list;
    QString word;
    if (index >= 0) {
        // Once the list is used up every further token is empty, so the loop
        // stops there instead of running up to a huge index.
        for (std::int32_t i = 0;; ++i) {
            word = TakeToken(rest, kBlank);
            // Tested before the check for an empty rest, or the last word would be lost: index 1
            // of "No Yes" takes "Yes" and leaves nothing.
            if (i == index)
                break;
            if (rest.isEmpty()) {
                word.clear();
                break;
            }
        }
    }
    word = ReplaceChar(word, QLatin1Char('_'), kBlank);
    return RemoveChar(word, kQuote);
}

QString PickWord01(const QString& list, std::int32_t index) {
    const std::int32_t clamped = index > 1 ? 1 : (index < 0 ? 0 : index);
    return RemoveChar(PickWord(list, clamped), kQuote);
}

QString FormatText(const QString& pattern, std::initializer_list<QString> args) {
    QString result;
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern.at(i);
        const QChar following = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        if (ch == QLatin1Char('%') && following == QLatin1Char('s')) {
            // The argument is not scanned again, so a "%s" inside it stays literal.
            if (next != args.end())
                result += *next++;
            ++i;
        } else if (ch == QLatin1Char('%') && following == QLatin1Char('%')) {
            result += ch;
            ++i;
        } else {
            result += ch;
        }
    }
    return result;
}

bool FitsInBytes(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}
