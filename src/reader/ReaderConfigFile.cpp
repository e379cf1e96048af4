/*
 * Turns a ReaderConfig into INI text and back. Both ways use the section and key names of Info(),
 * so a field is read under the name it is written with. Reading runs one line at a time through
 * Run(), Line() and KeyLine(), which hands the value to ParseIdentity() or ParseValue(). A bad
 * line is recorded as a problem and reading goes on, so one pass reports many faults.
 * CheckGroups() has to come last, because it judges by the line numbers the earlier steps left in
 * seen_. SaveConfigFile() and LoadConfigFile() add the file handling around the two text
 * functions.
 */
#include "ReaderConfigFile.h"

#include "StrngUtils.h"
#include "TxtConst.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace reader {

namespace {

const QLatin1String kFileSection("file");
const QLatin1String kReaderSection("reader");
const QLatin1String kModel("KLX45R");

// Each byte takes two upper-case digits, so 4 and 161 with a space between give "04 A1".
// ParseHexBytes() reads this back when given the same separator.
QString Hex(const std::uint8_t* bytes, int count, QChar separator) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(separator);
}

// The read_over patterns in ParseIdentity() match these two wordings; change them together, or a
// written file no longer reads back.
QString ConnectionText(const Connection& c) {
    return c.ethernet ? QStringLiteral("Ethernet %1").arg(c.readerIp)
                      : QStringLiteral("RS-485 address %1").arg(c.address);
}

// A character a line of the file cannot hold as it is, or that a terminal
// would act on: the C0 and C1 controls and DEL.
bool IsControl(QChar c) {
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// A value that would not read back as itself is written in double quotes;
// inside them a backslash starts an escape: \\ is a backslash and \xHH the
// character of that code, which is how control characters are written.
QString Quoted(const QString& value) {
    const bool controls = std::any_of(value.begin(), value.end(), IsControl);
    // Line() trims a value and strips a pair of outer quotes, so outer spaces and a leading quote
    // need protection. A lone quote character does not: Line() wants at least two characters
    // before it sees a quoted value. Backslashes alone need no quotes either, since an unquoted
    // value is never unescaped.
    if (!controls && value == value.trimmed() &&
        !(value.startsWith(QLatin1Char('"')) && value.size() > 1))
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        // Once the value is in quotes a backslash has to be doubled, or Unescaped() would take it
        // for the start of an escape. A line feed becomes \x0A, which keeps the value on one line;
        // control codes end at 9F, so two digits are enough.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (IsControl(c))
            out += QStringLiteral("\\x") +
                   QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// The text of a quoted value; nothing for an escape that is not one.
std::optional<QString> Unescaped(const QString& quoted) {
    QString out;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted.at(i) != QLatin1Char('\\')) {
            out += quoted.at(i);
            continue;
        }
        if (i + 1 < quoted.size() && quoted.at(i + 1) == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
            continue;
        }
        bool ok = false;
        // mid() may run past the end and then gives a shorter text, so this is harmless before the
        // length test below.
        const uint code = quoted.mid(i + 2, 2).toUInt(&ok, 16);
        // The length test stands first because at() must not be called past the end. The
        // letter-or-number tests refuse what toUInt() would let through, such as a space or a plus
        // sign before a single digit.
        if (i + 3 >= quoted.size() || quoted.at(i + 1) != QLatin1Char('x') || !ok || code == 0 ||
            !quoted.at(i + 2).isLetterOrNumber() || !quoted.at(i + 3).isLetterOrNumber())
            return std::nullopt;
        out += QChar(static_cast<char16_t>(code));
        // Three here and one from the loop step over the four characters of \xHH.
        i += 3;
    }
    return out;
}

// ------------------------------------------------------------ value parsing

const QRegularExpression& DecimalTenths() {
    // The second group is the optional tenth: "12.5" captures 12 and 5, "12" leaves it uncaptured,
    // and "12.50" does not match.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,6})(?:\.(\d))?$)"));
    return re;
}

const QRegularExpression& WholeNumber() {
    // Nine digits at most, so the conversions after a match cannot overflow.
    static const QRegularExpression re(QStringLiteral(R"(^-?\d{1,9}$)"));
    return re;
}

const QRegularExpression& DottedAddress() {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
    return re;
}

// The hint put into a bad-value message. Limits go through FileText(), so they appear in the units
// of the file and not as raw values.
QString Expected(const FieldInfo& info) {
    switch (info.kind) {
    case Kind::Flag:
        return ResText(SCfgExpectFlag);
    case Kind::Tenths:
        return FormatText(ResText(SCfgExpectSeconds), {FileText(info.field, {info.max, {}})});
    case Kind::Number:
        return FormatText(ResText(SCfgExpectNumber),
                          {FileText(info.field, {0, {}}), FileText(info.field, {info.max, {}})});
    case Kind::Choice:
        return FormatText(
            ResText(SCfgExpectChoice),
            {QString::fromLatin1(info.choices).replace(QLatin1Char(' '), QStringLiteral(", "))});
    case Kind::Address:
        return ResText(SCfgExpectAddress);
    case Kind::Text:
        return ResText(SCfgExpectName);
    }
    return QString();
}

// `quoted`: the value stood in double quotes, so a name may hold escapes.
std::optional<Value> ParseValue(const FieldInfo& info, const QString& text, bool quoted) {
    // Gives the raw value for a text in file units, or nothing if it does not fit the field; the
    // caller reports the problem. Text fills the byte part of Value, the other kinds the number.
    switch (info.kind) {
    case Kind::Flag:
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return Value{1, {}};
        if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return Value{0, {}};
        return std::nullopt;
    case Kind::Tenths: {
        const QRegularExpressionMatch m = DecimalTenths().match(text);
        if (!m.hasMatch())
            return std::nullopt;
        // Whole seconds times ten plus the tenth: "12.5" gives 125 and "12" gives 120. The limit
        // below is in tenths too.
        const std::uint64_t tenths =
            m.captured(1).toULongLong() * 10 + (m.hasCaptured(2) ? m.captured(2).toUInt() : 0);
        if (tenths > info.max)
            return std::nullopt;
        return Value{static_cast<std::uint32_t>(tenths), {}};
    }
    case Kind::Number: {
        if (!WholeNumber().match(text).hasMatch())
            return std::nullopt;
        const std::int64_t shown = text.toLongLong();
        // The file shows offset + raw * scale, which is undone here. With an offset of 100 and a
        // scale of 5, 115 leaves 15 and gives raw 3; 112 is refused for its remainder of 2, and 95
        // for being below the offset. The sign has to be tested before the cast to unsigned.
        const std::int64_t scaled = shown - info.offset;
        if (scaled < 0 || scaled % info.scale != 0 || scaled / info.scale > info.max)
            return std::nullopt;
        return Value{static_cast<std::uint32_t>(scaled / info.scale), {}};
    }
    case Kind::Choice: {
        // A word's position in the list is its raw value, so reordering the choices would change
        // what existing files mean.
        const QStringList words = QString::fromLatin1(info.choices).split(QLatin1Char(' '));
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words.at(i).compare(text, Qt::CaseInsensitive) == 0)
                return Value{static_cast<std::uint32_t>(i), {}};
        // Codes past the named ones, as a reader may hold them.
        if (!WholeNumber().match(text).hasMatch() || text.startsWith(QLatin1Char('-')))
            return std::nullopt;
        const std::int64_t code = text.toLongLong();
        // A code that has a word must be given by that word. With three words, 3 and up to the
        // maximum pass as numbers, while 2 is refused unless it is itself one of the words.
        if (code < words.size() || code > info.max)
            return std::nullopt;
        return Value{static_cast<std::uint32_t>(code), {}};
    }
    case Kind::Address: {
        const QRegularExpressionMatch m = DottedAddress().match(text);
        if (!m.hasMatch())
            return std::nullopt;
        std::uint32_t ip = 0;
        for (int i = 1; i <= 4; ++i) {
            const unsigned octet = m.captured(i).toUInt();
            if (octet > 255)
                return std::nullopt;
            ip = (ip << 8) | octet;
        }
        return Value{ip, {}};
    }
    case Kind::Text: {
        // Control characters come escaped, in quotes.
        if (std::any_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
            return std::nullopt;
        // Only a quoted name is unescaped; in an unquoted one a backslash stands for itself. The
        // length is measured afterwards, so \x0A counts as one character.
        const std::optional<QString> name = quoted ? Unescaped(text) : text;
        // toLatin1() does not report a character it cannot hold, so FitsInBytes() has to be asked
        // before it.
        if (!name || name->size() > static_cast<qsizetype>(info.max) || !FitsInBytes(*name))
            return std::nullopt;
        return Value{0, name->toLatin1()};
    }
    }
    return std::nullopt;
}

// ------------------------------------------------------------ identity

bool ParseHexBytes(const QString& text, QChar separator, std::uint8_t* out, int count) {
    // Empty parts are dropped, so doubled or trailing separators do no harm, but the number of
    // bytes must match exactly.
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const uint byte = parts.at(i).toUInt(&ok, 16);
        // One digit is enough for a byte, so "4" reads as 04; three digits are refused even with
        // leading zeros.
        if (!ok || parts.at(i).size() > 2 || byte > 255)
            return false;
        out[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

// The identity keys; false for a bad value, and *known false for an unknown key.
bool ParseIdentity(const QString& key, const QString& text, Identity& id, bool* known) {
    *known = true;
    if (key == QLatin1String("model")) {
        id.model = text;
        return true;
    }
    if (key == QLatin1String("firmware")) {
        static const QRegularExpression re(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})$)"));
        const QRegularExpressionMatch m = re.match(text);
        // The pattern lets three digits through, up to 999, so the range is tested before the
        // casts to a byte.
        if (!m.hasMatch() || m.captured(1).toUInt() > 255 || m.captured(2).toUInt() > 255)
            return false;
        id.firmware = {static_cast<std::uint8_t>(m.captured(1).toUInt()),
                       static_cast<std::uint8_t>(m.captured(2).toUInt())};
        return true;
    }
    if (key == QLatin1String("serial")) {
        // Parsed into a local array, since ParseHexBytes() may have filled part of it before it
        // fails; the identity changes only on success.
        std::array<std::uint8_t, 7> serial{};
        if (!ParseHexBytes(text, QLatin1Char(' '), serial.data(), 7))
            return false;
        id.serial = serial;
        return true;
    }
    if (key == QLatin1String("mac")) {
        std::array<std::uint8_t, 6> mac{};
        if (!ParseHexBytes(text, QLatin1Char('-'), mac.data(), 6))
            return false;
        id.mac = mac;
        return true;
    }
    if (key == QLatin1String("rs485_address")) {
        bool ok = false;
        const uint a = text.toUInt(&ok);
        if (!ok || a > 255)
            return false;
        id.rs485Address = static_cast<std::uint8_t>(a);
        return true;
    }
    if (key == QLatin1String("read_at")) {
        const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
        if (!t.isValid())
            return false;
        // A time without an offset is taken as local time by Qt, so it is brought to UTC here, the
        // form WriteConfigText() writes.
        id.readAt = t.toUTC();
        return true;
    }
    if (key == QLatin1String("read_over")) {
        static const QRegularExpression rs(QStringLiteral(R"(^RS-485 address (\d{1,3})$)"),
                                           QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression eth(QStringLiteral(R"(^Ethernet (\S+)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = rs.match(text); m.hasMatch()) {
            const uint a = m.captured(1).toUInt();
            if (a > 255)
                return false;
            id.connection = Connection{false, QString(), static_cast<std::uint16_t>(a)};
            return true;
        }
        if (const QRegularExpressionMatch m = eth.match(text);
            m.hasMatch() && DottedAddress().match(m.captured(1)).hasMatch()) {
            id.connection = Connection{true, m.captured(1), 0};
            return true;
        }
        return false;
    }
    *known = false;
    return false;
}

// ------------------------------------------------------------ the key table

struct KeyTable {
    QHash<QString, Field> fields; // "section/key"
    // Used as a set; the stored flag is never read.
    QHash<QString, bool> sections;
};

const KeyTable& Keys() {
    // Built at the first call and shared by later ones.
    static const KeyTable table = [] {
        KeyTable t;
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldInfo& info = Info(static_cast<Field>(i));
            const QString section = QString::fromLatin1(info.section);
            t.sections.insert(section, true);
            // Names go in as Info() spells them, while Line() lowers what it reads. A section or
            // key with a capital letter in the field table would therefore never be found.
            t.fields.insert(section + QLatin1Char('/') + QString::fromLatin1(info.key), info.field);
        }
        t.sections.insert(kFileSection, true);
        t.sections.insert(kReaderSection, true);
        return t;
    }();
    return table;
}

// Holds the state of one pass over one text. Run() moves the result out at the end, so each text
// needs a new Parser, as ParseConfigText() does.
class Parser {
public:
    ParsedFile Run(const QByteArray& text);

private:
    void Problem(int line, const QString& key, const QString& reason);
    void Line(int number, QString line);
    void KeyLine(int number, const QString& key, const QString& value, bool quoted);
    void CheckGroups();

    ParsedFile out_;
    QString section_;
    // False below an unknown heading, whose keys are then skipped without further problems.
    bool sectionKnown_ = false;
    bool inSection_ = false;
    // The line on which each field was given, 0 for not yet; this works because lines are counted
    // from 1.
    std::array<int, kFieldCount> seen_{};
    QHash<QString, int> identitySeen_;
    // Line of the format_version key, 0 until one is met.
    int versionLine_ = 0;
};

ParsedFile Parser::Run(const QByteArray& text) {
    qsizetype start = 0;
    int number = 0;
    // Stateless, so a sequence cut off at the end of a line is an error of that line and is not
    // carried into the next. Splitting the bytes first is sound because UTF-8 never uses the line
    // feed byte inside a longer character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The byte order mark is skipped, so that it does not become part of the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        start = 3;
    // With <= the piece after the last line feed is handled too, even when empty. For "a\n" the
    // pieces start at 0 and 2, and then start is 3 and the loop ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        ++number;
        // The conversion to QString is what runs the decoder; it has to happen before hasError()
        // is asked.
        QString line = utf8.decode(QByteArrayView(text.constData() + start, end - start));
        if (utf8.hasError()) {
            Problem(number, QString(), ResText(SCfgErrNotUtf8));
            // Clears the error, or the following lines would be reported as well.
            utf8.resetState();
        } else {
            Line(number, std::move(line));
        }
        start = end + 1;
    }
    if (versionLine_ == 0)
        Problem(0, QStringLiteral("format_version"), ResText(SCfgErrNoVersion));
    // Only now is it certain which fields are missing, since a section may be opened again further
    // down.
    CheckGroups();
    return std::move(out_);
}

void Parser::Problem(int line, const QString& key, const QString& reason) {
    // Counting starts only when the list is full, so ParsedFile::Ok() can rely on the list alone.
    if (static_cast<int>(out_.problems.size()) >= kMaxProblems) {
        ++out_.unreportedProblems;
        return;
    }
    out_.problems.push_back({line, key, reason});
}

void Parser::Line(int number, QString line) {
    // Trimming also removes the carriage return of a CRLF line end.
    line = line.trimmed();
    // A comment mark counts only at the start of a line: in "a = b ; c" the value is "b ; c".
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        return;
    if (line.startsWith(QLatin1Char('['))) {
        if (!line.endsWith(QLatin1Char(']'))) {
            Problem(number, QString(), ResText(SCfgErrSyntax));
            return;
        }
        section_ = line.mid(1, line.size() - 2).trimmed().toLower();
        inSection_ = true;
        sectionKnown_ = Keys().sections.contains(section_);
        if (!sectionKnown_)
            Problem(number, QString(), FormatText(ResText(SCfgErrUnknownSection), {section_}));
        return;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Covers both a missing equals sign (-1) and an empty key (0). The first sign divides the
    // line, so a value may hold more of them.
    if (eq <= 0) {
        Problem(number, QString(), ResText(SCfgErrSyntax));
        return;
    }
    QString value = line.mid(eq + 1).trimmed();
    // The size test keeps a lone quote character from serving as both the opening and the closing
    // one. Quoted() relies on this.
    const bool quoted =
        value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    if (quoted)
        value = value.mid(1, value.size() - 2);
    KeyLine(number, line.left(eq).trimmed().toLower(), value, quoted);
}

void Parser::KeyLine(int number, const QString& key, const QString& value, bool quoted) {
    if (!inSection_) {
        Problem(number, key, ResText(SCfgErrOutsideSection));
        return;
    }
    if (!sectionKnown_) // reported once, at its heading
        return;
    // Must be put together exactly as in Keys().
    const QString where = section_ + QLatin1Char('/') + key;
    const auto badValue = [&](const QString& expected) {
        Problem(number, key, FormatText(ResText(SCfgErrBadValue), {value, expected}));
    };
    if (section_ == kFileSection) {
        if (key != QLatin1String("format_version")) {
            Problem(number, key, FormatText(ResText(SCfgErrUnknownKey), {section_}));
        } else if (versionLine_ != 0) {
            Problem(number, key, ResText(SCfgErrDuplicate));
        } else {
            // Noted before the value is checked, so a wrong version is not reported as a missing
            // one too. The comparison is by text, so "01" is refused.
            versionLine_ = number;
            if (value != QString::number(kFormatVersion))
                Problem(number, key, FormatText(ResText(SCfgErrVersion), {value}));
        }
        return;
    }
    if (section_ == kReaderSection) {
        if (identitySeen_.contains(key)) {
            Problem(number, key, ResText(SCfgErrDuplicate));
            return;
        }
        // Tells the two failures of ParseIdentity() apart: an unknown key or a bad value. A known
        // key is remembered even when its value is bad, so giving it again is a duplicate.
        bool known = false;
        if (ParseIdentity(key, value, out_.config.identity, &known)) {
            identitySeen_.insert(key, number);
        } else if (!known) {
            Problem(number, key, FormatText(ResText(SCfgErrUnknownKey), {section_}));
        } else {
            identitySeen_.insert(key, number);
            badValue(ResText(SCfgExpectIdentity));
        }
        return;
    }
    const auto found = Keys().fields.constFind(where);
    if (found == Keys().fields.constEnd()) {
        Problem(number, key, FormatText(ResText(SCfgErrUnknownKey), {section_}));
        return;
    }
    const Field f = found.value();
    if (seen_[f] != 0) {
        Problem(number, key, ResText(SCfgErrDuplicate));
        return;
    }
    // Set before the value is parsed: a field with a bad value gets that one problem and is not
    // also called missing by CheckGroups().
    seen_[f] = number;
    if (const std::optional<Value> v = ParseValue(Info(f), value, quoted))
        out_.config.Set(f, *v);
    else
        badValue(Expected(Info(f)));
}

// A group is written whole, so a group given in part cannot be applied.
void Parser::CheckGroups() {
    for (int g = 0; g < kGroupCount; ++g) {
        const std::vector<Field> fields = FieldsOf(static_cast<Group>(g));
        int firstLine = 0;
        for (Field f : fields)
            if (seen_[f] != 0 && (firstLine == 0 || seen_[f] < firstLine))
                firstLine = seen_[f];
        // No key of the group was given, which is allowed: the group is left out.
        if (firstLine == 0)
            continue;
        for (Field f : fields)
            if (seen_[f] == 0)
                Problem(
                    firstLine, QString::fromLatin1(Info(f).key),
                    FormatText(ResText(SCfgErrMissingKey), {QString::fromLatin1(Info(f).section)}));
    }
}

} // namespace

QString FileProblem::Message() const {
    if (line == 0 && key.isEmpty())
        return text;
    if (line == 0)
        return FormatText(ResText(SCfgProblemKey), {key, text});
    if (key.isEmpty())
        return FormatText(ResText(SCfgProblemLine), {QString::number(line), text});
    return FormatText(ResText(SCfgProblemLineKey), {QString::number(line), key, text});
}

QString ParsedFile::ProblemsText() const {
    QStringList lines;
    for (const FileProblem& p : problems)
        lines << p.Message();
    if (unreportedProblems > 0)
        lines << FormatText(ResText(SCfgMoreProblems), {QString::number(unreportedProblems)});
    return lines.join(QLatin1Char('\n'));
}

// The opening lines are comments, which reading skips; the [reader] section repeats the same facts
// as keys that ParseIdentity() understands. Facts that are not known are left out, apart from the
// model, which has a default.
QByteArray WriteConfigText(const ReaderConfig& config) {
    const Identity& id = config.identity;
    QStringList out;
    out << QStringLiteral("; KLX45R reader configuration");
    QStringList facts;
    facts << (id.model.isEmpty() ? QString(kModel) : id.model);
    if (id.firmware)
        facts << QStringLiteral("firmware %1.%2").arg((*id.firmware)[0]).arg((*id.firmware)[1]);
    if (id.serial)
        facts << QStringLiteral("serial %1").arg(Hex(id.serial->data(), 7, QLatin1Char(' ')));
    if (id.mac)
        facts << QStringLiteral("MAC %1").arg(Hex(id.mac->data(), 6, QLatin1Char('-')));
    if (id.rs485Address)
        facts << QStringLiteral("RS-485 address %1").arg(*id.rs485Address);
    out << QStringLiteral("; Reader: ") + facts.join(QStringLiteral(", "));
    if (id.readAt.isValid() || id.connection) {
        QString when = QStringLiteral("; Read");
        if (id.readAt.isValid())
            when += QLatin1Char(' ') +
                    id.readAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QStringLiteral(" UTC");
        if (id.connection)
            when += QStringLiteral(" over ") + ConnectionText(*id.connection);
        out << when;
    }
    out << QStringLiteral("; Times in seconds (one decimal), dumping in dB, flags yes or no.")
        << QStringLiteral("; A group left out is not applied. The web password is never saved.")
        << QString() << QStringLiteral("[file]")
        << QStringLiteral("format_version = %1").arg(kFormatVersion) << QString()
        << QStringLiteral("[reader]") << QStringLiteral("; for information only, never applied")
        << QStringLiteral("model = ") + (id.model.isEmpty() ? QString(kModel) : id.model);
    if (id.firmware)
        out << QStringLiteral("firmware = %1.%2").arg((*id.firmware)[0]).arg((*id.firmware)[1]);
    if (id.serial)
        out << QStringLiteral("serial = ") + Hex(id.serial->data(), 7, QLatin1Char(' '));
    if (id.mac)
        out << QStringLiteral("mac = ") + Hex(id.mac->data(), 6, QLatin1Char('-'));
    if (id.rs485Address)
        out << QStringLiteral("rs485_address = %1").arg(*id.rs485Address);
    if (id.readAt.isValid())
        out << QStringLiteral("read_at = ") + id.readAt.toUTC().toString(Qt::ISODate);
    if (id.connection)
        out << QStringLiteral("read_over = ") + ConnectionText(*id.connection);

    // A heading is written whenever the section differs from that of the field before. If fields
    // of one section were not neighbours in Field, its heading would appear twice, which Line()
    // accepts.
    const char* section = nullptr;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        // Fields that are not held are skipped one by one, so a configuration with half a group
        // gives a file that CheckGroups() objects to.
        if (!config.Has(f))
            continue;
        const FieldInfo& info = Info(f);
        if (section == nullptr || qstrcmp(section, info.section) != 0) {
            section = info.section;
            out << QString() << QStringLiteral("[%1]").arg(QString::fromLatin1(section));
        }
        // ParseValue() has to accept what FileText() gives here, so a change to one format needs
        // the other changed with it.
        out << QString::fromLatin1(info.key) + QStringLiteral(" = ") +
                   Quoted(FileText(f, *config.Get(f)));
    }
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

ParsedFile ParseConfigText(const QByteArray& text) {
    return Parser().Run(text);
}

// *error is written on failure without a null test, so the caller must pass a string; on success
// it is left as it was.
bool SaveConfigFile(const QString& path, const ReaderConfig& config, QString* error) {
    // Replacing a FIFO, a device or a folder with a file would destroy it.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        *error = ResText(SCfgNotRegularFile);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(). If opening, writing
    // or committing fails, the chain stops and the old file remains.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteConfigText(config)) < 0 ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

ParsedFile LoadConfigFile(const QString& path) {
    QFile file(path);
    // Returned only when the file is not parsed; its configuration stays empty.
    ParsedFile failed;
    if (!file.open(QIODevice::ReadOnly)) {
        failed.problems.push_back({0, QString(), file.errorString()});
        return failed;
    }
    if (file.size() > kMaxFileSize) {
        failed.problems.push_back(
            {0, QString(), FormatText(ResText(SCfgErrTooLarge), {QString::number(kMaxFileSize)})});
        return failed;
    }
    return ParseConfigText(file.read(kMaxFileSize + 1));
}

} // namespace reader
