#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace platform {

namespace {

struct Line {
    qsizetype start;  // first byte
    qsizetype length; // without the line end
    qsizetype eol;    // bytes of the line end: 0, 1 or 2
};

// Where a key was found, or where it belongs.
struct Location {
    std::optional<std::size_t> sectionLine; // header of the first matching section
    std::optional<std::size_t> keyLine;     // first matching key in that section
    std::size_t lastContentLine = 0;        // last non-blank line of that section
};

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& bytes) {
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && IsBlankByte(bytes.at(first)))
        ++first;
    while (last > first && IsBlankByte(bytes.at(last - 1)))
        --last;
    return bytes.mid(first, last - first);
}

std::vector<Line> SplitLines(const QByteArray& content) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype nl = content.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({start, content.size() - start, 0});
            break;
        }
        const bool crlf = nl > start && content.at(nl - 1) == '\r';
        lines.push_back({start, nl - start - (crlf ? 1 : 0), crlf ? 2 : 1});
        start = nl + 1;
    }
    return lines;
}

bool SameName(const QByteArray& name, const QString& wanted) {
    return QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line.
std::optional<QByteArray> SectionName(const QByteArray& text) {
    const QByteArray t = Trimmed(text);
    const qsizetype close = t.indexOf(']');
    if (!t.startsWith('[') || close < 0)
        return std::nullopt;
    return Trimmed(t.mid(1, close - 1));
}

// The key name of a "key=value" line; comments have none.
std::optional<QByteArray> KeyName(const QByteArray& text) {
    const QByteArray t = Trimmed(text);
    const qsizetype eq = t.indexOf('=');
    if (eq < 0 || t.startsWith(';'))
        return std::nullopt;
    return Trimmed(t.left(eq));
}

QByteArray LineText(const QByteArray& content, const Line& line) {
    return content.mid(line.start, line.length);
}

Location Find(const QByteArray& content, const std::vector<Line>& lines, const QString& section,
              const QString& key) {
    Location loc;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QByteArray text = LineText(content, lines[i]);
        if (const auto name = SectionName(text)) {
            if (inSection)
                break;
            inSection = !loc.sectionLine && SameName(*name, section);
            if (inSection) {
                loc.sectionLine = i;
                loc.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trimmed(text).isEmpty())
            loc.lastContentLine = i;
        const auto name = KeyName(text);
        if (name && !loc.keyLine && SameName(*name, key))
            loc.keyLine = i;
    }
    return loc;
}

QString ValueOf(const QByteArray& text) {
    QByteArray value = Trimmed(text.mid(text.indexOf('=') + 1));
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.mid(1, value.size() - 2);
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

QByteArray LineEnd(const QByteArray& content, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.eol > 0)
            return content.mid(line.start + line.length, line.eol);
    }
    return QByteArrayLiteral("\n");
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
    const std::vector<Line> lines = SplitLines(*content);
    const Location loc = Find(*content, lines, section.trimmed(), key.trimmed());
    if (!loc.keyLine)
        return defaultValue;
    return ValueOf(LineText(*content, lines[*loc.keyLine]));
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    if (!ValidNames(section, key, value))
        return false;
    std::optional<QByteArray> content = ReadContent(fileName);
    if (!content)
        return false;
    const std::vector<Line> lines = SplitLines(*content);
    const Location loc = Find(*content, lines, section.trimmed(), key.trimmed());
    const QByteArray eol = LineEnd(*content, lines);
    const QByteArray keyLine = key.trimmed().toUtf8() + '=' + EncodedValue(value);

    if (loc.keyLine) {
        const Line& line = lines[*loc.keyLine];
        content->replace(line.start, line.length, keyLine);
    } else if (loc.sectionLine) {
        const Line& after = lines[loc.lastContentLine];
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
