/*
 * Compares two reader configurations field by field, and turns a typed KEY=VALUE into a field with
 * its value. For the second, the key is looked up among the known fields and the value is placed
 * in a small configuration text for the file's parser, so a condition accepts and refuses the same
 * values as the file does.
 */
#include "ConfigValues.h"

#include "ReaderConfigFile.h"

#include <QStringList>

namespace fleet {

using namespace reader;

std::vector<Difference> Differences(const ReaderConfig& before, const ReaderConfig& after) {
    // Compare() looks only at the values `after` holds; a stored version may
    // lack one that the other holds, and that is a difference too.
    std::vector<Difference> out;
    // Field values must run from 0 without gaps for this cast. Get gives an optional, so an absent
    // value against a 5 counts as a difference, and two absent ones do not.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        if (before.Get(f) != after.Get(f))
            out.push_back({f, before.Get(f), after.Get(f)});
    }
    return out;
}

namespace {

std::optional<Field> FieldNamed(const QString& name) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& info = Info(static_cast<Field>(i));
        if (name.compare(QString::fromLatin1(info.section) + QLatin1Char('.') +
                             QString::fromLatin1(info.key),
                         Qt::CaseInsensitive) == 0)
            return info.field;
    }
    return std::nullopt;
}

// The value read by the file's own parser: a file of the field's group with
// the other fields at a value each accepts.
Result<Value> ReadAsTheFileReads(Field field, const QString& value) {
    const Group group = Info(field).group;
    QStringList lines{QStringLiteral("[file]"),
                      QStringLiteral("format_version = %1").arg(kFormatVersion),
                      QStringLiteral("[%1]").arg(QString::fromLatin1(Info(field).section))};
    for (Field f : FieldsOf(group))
        lines << QString::fromLatin1(Info(f).key) + QStringLiteral(" = ") +
                     (f == field ? value : FileText(f, Value{}));
    const ParsedFile parsed = ParseConfigText(lines.join(QLatin1Char('\n')).toUtf8());
    if (!parsed.Ok())
        return Result<Value>::Failed(parsed.problems.front().text);
    // The dereference relies on the test above: the field's line was in the text, and the parser
    // reported no problem with it.
    return Result<Value>::Of(*parsed.config.Get(field));
}

} // namespace

Result<Condition> ParseCondition(const QString& text) {
    // The first equals sign divides the text, so later ones belong to the value. No sign gives -1
    // and a leading one gives 0; both are refused for want of a key.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return Result<Condition>::Failed(
            QStringLiteral("%1: expected KEY=VALUE, e.g. channel1.tag_memory_s=5").arg(text));
    const QString key = text.left(eq).trimmed();
    const QString value = text.mid(eq + 1).trimmed();
    const std::optional<Field> field = FieldNamed(key);
    if (!field)
        return Result<Condition>::Failed(
            QStringLiteral("%1: no such key of the configuration file (section.key, e.g. "
                           "channel1.tag_memory_s)")
                .arg(key));
    // Must come before ReadAsTheFileReads, which joins its lines with line breaks: a break inside
    // the value would start a line of its own there and could set another key.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return Result<Condition>::Failed(
            QStringLiteral("%1: a value holds no line break").arg(key));
    const Result<Value> v = ReadAsTheFileReads(*field, value);
    if (!v.Ok())
        return Result<Condition>::Failed(QStringLiteral("%1: %2").arg(key, v.error));
    return Result<Condition>::Of({*field, v.value});
}

} // namespace fleet
