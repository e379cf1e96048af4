#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

struct Line {
    qsizetype start;  // first byte
    qsizetype length; // without the line end
    qsizetype eol;    // bytes of the line end: 0, 1 or 2
};

// Where a key was found, or where it belongs.
struct Location {
    std::optional<Line> sectionLine; // header of the first matching section
    std::optional<Line> keyLine;     // first matching key in that section
    Line lastContentLine{};          // last non-blank line of that section
};

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Views into the file's bytes: a read makes no copy of a line it passes.
QByteArrayView Trimmed(QByteArrayView bytes) {
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && IsBlankByte(bytes.at(first)))
        ++first;
    while (last > first && IsBlankByte(bytes.at(last - 1)))
        --last;
    return bytes.sliced(first, last - first);
}

// The line that begins at start.
Line LineAt(const QByteArray& content, qsizetype start) {
    const qsizetype nl = content.indexOf('\n', start);
    if (nl < 0)
        return {start, content.size() - start, 0};
    const bool crlf = nl > start && content.at(nl - 1) == '\r';
    return {start, nl - start - (crlf ? 1 : 0), crlf ? 2 : 1};
}

QByteArrayView LineText(const QByteArray& content, const Line& line) {
    return QByteArrayView(content).sliced(line.start, line.length);
}

// A wanted section or key name. Names read from the file match it without
// regard to case; ASCII against ASCII, the usual case, needs no conversion.
class WantedName {
public:
    explicit WantedName(const QString& name)
        : name_(name), utf8_(name.toUtf8()), ascii_(IsAscii(utf8_)) {}

    bool Matches(QByteArrayView found) const {
        if (ascii_ && IsAscii(found))
            return found.compare(utf8_, Qt::CaseInsensitive) == 0;
        return QString::fromUtf8(found).compare(name_, Qt::CaseInsensitive) == 0;
    }

private:
    QString name_;
    QByteArray utf8_;
    bool ascii_;
};

// The section name of a "[name]" line.
std::optional<QByteArrayView> SectionName(QByteArrayView text) {
    const QByteArrayView t = Trimmed(text);
    const qsizetype close = t.indexOf(']');
    if (!t.startsWith('[') || close < 0)
        return std::nullopt;
    return Trimmed(t.sliced(1, close - 1));
}

// The key name of a "key=value" line; comments have none.
std::optional<QByteArrayView> KeyName(QByteArrayView text) {
    const QByteArrayView t = Trimmed(text);
    const qsizetype eq = t.indexOf('=');
    if (eq < 0 || t.startsWith(';'))
        return std::nullopt;
    return Trimmed(t.first(eq));
}

// One pass over the lines, up to the end of the matching section.
Location Find(const QByteArray& content, const QString& section, const QString& key) {
    const WantedName wantedSection(section);
    const WantedName wantedKey(key);
    Location loc;
    bool inSection = false;
    for (qsizetype start = 0; start < content.size();) {
        const Line line = LineAt(content, start);
        start = line.start + line.length + line.eol;
        const QByteArrayView text = LineText(content, line);
        if (const auto name = SectionName(text)) {
            if (inSection)
                break;
            inSection = wantedSection.Matches(*name);
            if (inSection) {
                loc.sectionLine = line;
                loc.lastContentLine = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trimmed(text).isEmpty())
            loc.lastContentLine = line;
        const auto name = KeyName(text);
        if (name && !loc.keyLine && wantedKey.Matches(*name))
            loc.keyLine = line;
    }
    return loc;
}

// A carriage return or a NUL ends a value: what follows could never be
// written back on one line, and a line end doubled by a conversion ("\r\r\n")
// leaves one before the line feed.
QString ValueOf(QByteArrayView text) {
    QByteArrayView value = text.sliced(text.indexOf('=') + 1);
    const auto end =
        std::find_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\0'; });
    value = Trimmed(value.first(end - value.begin()));
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.sliced(1, value.size() - 2);
    return QString::fromUtf8(value);
}

// The value as written, quoted when trimming or unquoting would change it.
QByteArray EncodedValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    const bool edgesBlank =
        !bytes.isEmpty() && (IsBlankByte(bytes.front()) || IsBlankByte(bytes.back()));
    const bool looksQuoted = bytes.size() >= 2 && bytes.front() == bytes.back() &&
                             (bytes.front() == '"' || bytes.front() == '\'');
    return edgesBlank || looksQuoted ? '"' + bytes + '"' : bytes;
}

bool FitsOneLine(const QString& text) {
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QChar(0));
}

bool ValidNames(const QString& section, const QString& key, const QString& value) {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    return !s.isEmpty() && !k.isEmpty() && FitsOneLine(section) && FitsOneLine(key) &&
           FitsOneLine(value) && !s.contains(QLatin1Char(']')) && !k.contains(QLatin1Char('=')) &&
           !k.startsWith(QLatin1Char('[')) && !k.startsWith(QLatin1Char(';'));
}

// The file's bytes; empty for a file that does not exist, nullopt for one that
// exists but cannot be read. Only regular files are read: a pipe or a device
// chosen by mistake could block for ever or never end.
std::optional<QByteArray> ReadContent(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The file's own line end: that of its first line break.
QByteArray LineEnd(const QByteArray& content) {
    const qsizetype nl = content.indexOf('\n');
    if (nl < 0)
        return QByteArrayLiteral("\n");
    return nl > 0 && content.at(nl - 1) == '\r' ? QByteArrayLiteral("\r\n")
                                                : QByteArrayLiteral("\n");
}

bool ReplaceFile(const QString& fileName, const QByteArray& content) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& fileName) {
    const std::optional<QByteArray> content = ReadContent(fileName);
    if (!content)
        return defaultValue;
    const Location loc = Find(*content, section.trimmed(), key.trimmed());
    if (!loc.keyLine)
        return defaultValue;
    return ValueOf(LineText(*content, *loc.keyLine));
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    if (!ValidNames(section, key, value))
        return false;
    std::optional<QByteArray> content = ReadContent(fileName);
    if (!content)
        return false;
    const Location loc = Find(*content, section.trimmed(), key.trimmed());
    const QByteArray eol = LineEnd(*content);
    const QByteArray keyLine = key.trimmed().toUtf8() + '=' + EncodedValue(value);

    if (loc.keyLine) {
        const Line& line = *loc.keyLine;
        content->replace(line.start, line.length, keyLine);
    } else if (loc.sectionLine) {
        const Line& after = loc.lastContentLine;
        const qsizetype end = after.start + after.length;
        if (after.eol > 0)
            content->insert(end + after.eol, keyLine + eol);
        else
            content->insert(end, eol + keyLine + eol);
    } else {
        if (!content->isEmpty() && !content->endsWith('\n'))
            content->append(eol);
        content->append('[' + section.trimmed().toUtf8() + ']' + eol + keyLine + eol);
    }
    return ReplaceFile(fileName, *content);
}

} // namespace platform
