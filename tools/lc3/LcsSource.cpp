/*
 * Translates between the text source and a TLanguageFile. TParser reads line by line and only
 * collects entries; Finish applies them in source order once the whole text has been seen, so the
 * header may stand anywhere and still supply the locale list. WriteLcs goes the other way and adds
 * "new" keys where plain translations would lose a resource or merge two records. EscapeValue and
 * UnescapeValue are the matching pair that carries values through the trimming of lines.
 */
#include "LcsSource.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace lc3 {

namespace {

// None holds before the first section and after a heading that was refused; keys met in that state
// are reported and dropped.
enum class TSection { None, Header, Strings, Class };

// The word in place of the locale that starts a resource or record with no
// text yet ("65166.new =", "frmMain-Caption.new ="): what a file carries
// without text, and a second record for a path, survive a dump and a build.
constexpr char kNewWord[] = "new";

// One accepted key or class heading, kept until Finish. The line number is carried along because
// some problems only show when the locale list is complete.
struct TEntry {
    TSection section;
    QString className; // Class only
    QString name;      // string id or property path; empty: the class itself
    std::uint32_t lcid;
    QString text;
    int line;
    bool isNew = false; // starts a resource, record or class without text
};

// Call Line for each line in order, then Finish once. The problem list is held by reference and
// must outlive the parser.
class TParser {
public:
    TParser(const QString& source, QStringList& problems) : source_(source), problems_(problems) {}

    void Problem(int line, const QString& message) {
        problems_ << QStringLiteral("%1:%2: %3").arg(source_).arg(line).arg(message);
    }

    void Line(const QString& raw, int line) {
        const QString text = raw.trimmed();
        // Comment signs count only at the start of a line; inside a value "#" and ";" are ordinary
        // text.
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')) ||
            text.startsWith(QLatin1Char(';')))
            return;
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            Section(text.mid(1, text.size() - 2).trimmed(), line);
            return;
        }
        // The first "=" divides the line, so a value may contain more of them but a key cannot:
        // "7.1049 = a=b" gives the value "a=b".
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0) {
            Problem(line, QStringLiteral("expected \"key = value\""));
            return;
        }
        const QString key = text.left(eq).trimmed();
        QString value;
        // Trimming comes before unescaping. The other way round, a blank written as \s at either
        // end would be cut off again. It also removes the carriage return of a Windows line
        // ending.
        if (!UnescapeValue(text.mid(eq + 1).trimmed(), value)) {
            Problem(line, QStringLiteral("bad escape in the value"));
            return;
        }
        if (section_ == TSection::None)
            Problem(line, QStringLiteral("a key before the first section"));
        else if (section_ == TSection::Header)
            HeaderKey(key, value, line);
        else
            Translation(key, value, line);
    }

    // Builds the file from the collected entries even when there were problems, so the valid part
    // is available. The result covers problems from the lines as well as those added here by Put.
    bool Finish(TLanguageFile& file) {
        file = TLanguageFile();
        file.options = options_;
        file.locales = locales_;
        for (const TEntry& e : entries_) {
            if (e.section == TSection::Strings) {
                std::vector<TText>& texts = file.strings[e.name.toUInt()];
                // Gives each string one slot per locale, all untranslated at first. Further keys
                // for the same id find the size unchanged and keep what is already there.
                texts.resize(locales_.size());
                if (!e.isNew)
                    Put(e, texts);
                continue;
            }
            // Sections whose names differ only in case share one class, and the first spelling is
            // the one kept.
            TClass& cls = file.classes[e.className.toUpper()];
            if (cls.name.isEmpty())
                cls.name = e.className;
            // The heading's own entry has done its work by creating the class; it adds no record.
            if (e.name.isEmpty())
                continue;
            // A key belongs to the latest record of its path.
            auto it = std::find_if(cls.records.rbegin(), cls.records.rend(),
                                   [&](const TRecord& r) { return r.path == e.name; });
            // Points into the vector and is used before the next entry can add a record, which
            // might move the elements.
            TRecord* record = nullptr;
            // A "new" key starts another record even if the path exists. After a.1049, a.new and
            // a.1031 there are two records for "a": the first holds the 1049 text, the second the
            // 1031 text.
            if (e.isNew || it == cls.records.rend()) {
                cls.records.push_back(TRecord{e.name, std::vector<TText>(locales_.size())});
                record = &cls.records.back();
            } else {
                record = &*it;
            }
            if (!e.isNew)
                Put(e, record->texts);
        }
        return problems_.isEmpty();
    }

private:
    // A text at the first position of its locale: a locale listed twice is
    // read at its first position only.
    void Put(const TEntry& e, std::vector<TText>& texts) {
        const auto position = std::find(locales_.begin(), locales_.end(), e.lcid);
        if (position == locales_.end()) {
            Problem(e.line, QStringLiteral("locale %1 is not in the header's Locales").arg(e.lcid));
            return;
        }
        TText& text = texts[std::size_t(position - locales_.begin())];
        // The first text stays. An empty translation counts as given too, since only nullopt means
        // there is none.
        if (text) {
            Problem(e.line, QStringLiteral("translation given twice"));
            return;
        }
        text = e.text;
    }

    void Section(const QString& name, int line) {
        static const QRegularExpression className(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // Cleared for each heading, so entries of the Strings section carry no class name from the
        // section before.
        className_.clear();
        // The two fixed names are tried before the class pattern, which would match them as well.
        if (name.compare(QLatin1String("Header"), Qt::CaseInsensitive) == 0) {
            section_ = TSection::Header;
        } else if (name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            section_ = TSection::Strings;
        } else if (className.match(name).hasMatch()) {
            section_ = TSection::Class;
            className_ = name;
            // A class section on its own is a property resource without records.
            entries_.push_back({section_, className_, QString(), 0, QString(), line, true});
        } else {
            Problem(line, QStringLiteral("\"%1\" is no class name").arg(name));
            // Keys below a bad heading are then reported instead of being added to the previous
            // section.
            section_ = TSection::None;
        }
    }

    void HeaderKey(const QString& key, const QString& value, int line) {
        bool ok = false;
        if (key.compare(QLatin1String("Options"), Qt::CaseInsensitive) == 0) {
            // Base 0 lets the prefix choose the number base, so "0x10" and "16" mean the same.
            options_ = value.toInt(&ok, 0);
            if (!ok)
                Problem(line, QStringLiteral("Options is no number"));
        } else if (key.compare(QLatin1String("Locales"), Qt::CaseInsensitive) == 0) {
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            // A later Locales line replaces the earlier list rather than extending it.
            locales_.clear();
            for (const QString& id : value.split(separators, Qt::SkipEmptyParts)) {
                // An unreadable id is reported and left out, and the ids after it move up one
                // position.
                const std::uint32_t lcid = id.toUInt(&ok);
                if (!ok)
                    Problem(line, QStringLiteral("\"%1\" is no locale id").arg(id));
                else
                    locales_.push_back(lcid);
            }
        } else {
            Problem(line, QStringLiteral("unknown header key \"%1\"").arg(key));
        }
    }

    void Translation(const QString& key, const QString& value, int line) {
        // The last dot separates the locale, so a property path may contain dots itself:
        // "frmMain.Caption.1049" is path "frmMain.Caption" and locale 1049.
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        bool ok = false;
        const QString suffix = dot < 0 ? QString() : key.mid(dot + 1);
        const bool isNew = suffix == QLatin1String(kNewWord);
        // For a "new" key ok stays false and the locale is 0, which is why the check below accepts
        // either flag.
        const std::uint32_t lcid = isNew ? 0 : suffix.toUInt(&ok);
        QString name = dot < 0 ? QString() : key.left(dot).trimmed();
        if (isNew && !value.isEmpty()) {
            Problem(line, QStringLiteral("\"%1.%2\" takes no text").arg(name, suffix));
            return;
        }
        if (!(ok || isNew) || name.isEmpty()) {
            Problem(line, QStringLiteral("expected \"name.locale\" before \"=\""));
            return;
        }
        if (section_ == TSection::Strings) {
            const uint id = name.toUInt(&ok);
            // The same range that IsDecimalName accepts when reading an image, so an id taken here
            // is recognised there.
            if (!ok || id == 0 || id > 0xFFFF) {
                Problem(line, QStringLiteral("\"%1\" is no resource-string id").arg(name));
                return;
            }
            // Stored as plain decimal digits, so "0042" becomes "42". Finish can convert it back
            // without checking.
            name = QString::number(id);
        }
        entries_.push_back({section_, className_, name, lcid, value, line, isNew});
    }

    QString source_;
    QStringList& problems_;
    TSection section_ = TSection::None;
    QString className_;
    std::int32_t options_ = 0;
    std::vector<std::uint32_t> locales_;
    // Kept in source order, on which Finish relies to find the latest record of a path.
    std::vector<TEntry> entries_;
};

// Writes the texts of one resource or record, each under the first position
// of its locale (later positions of a locale listed twice are never read).
// Returns whether any was written.
bool WriteTexts(QString& out, const QString& name, const TLanguageFile& file,
                const std::vector<TText>& texts) {
    bool any = false;
    for (std::size_t i = 0; i < texts.size() && i < file.locales.size(); ++i) {
        // With locales 1049, 1031, 1049 the third position finds the first one and is skipped, so
        // no key is written twice; the parser would reject the second.
        const auto first = std::find(file.locales.begin(), file.locales.end(), file.locales[i]);
        if (!texts[i] || std::size_t(first - file.locales.begin()) != i)
            continue;
        out += QStringLiteral("%1.%2 = %3\n")
                   .arg(name)
                   .arg(file.locales[i])
                   .arg(EscapeValue(*texts[i]));
        any = true;
    }
    return any;
}

// Runs WriteTexts on a scratch string so that both follow the same rule: a text found only at a
// repeated position of a locale counts as no text.
bool HasText(const TLanguageFile& file, const std::vector<TText>& texts) {
    QString ignored;
    return WriteTexts(ignored, QString(), file, texts);
}

QString NewKey(const QString& name) {
    return QStringLiteral("%1.%2 =\n").arg(name, QLatin1String(kNewWord));
}

} // namespace

bool ParseLcs(const QString& text, const QString& source, TLanguageFile& file,
              QStringList& problems) {
    const qsizetype before = problems.size();
    // Problems of this source are gathered apart and appended at the end, so entries already in
    // the caller's list do not affect the result.
    QStringList own;
    TParser parser(source, own);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        parser.Line(lines[i], int(i) + 1);
    parser.Finish(file);
    problems << own;
    return problems.size() == before;
}

QString EscapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Only blanks at the ends need \s; those inside are kept readable. A value of a single
        // blank is at an edge and becomes \s.
        const bool edge = i == 0 || i == value.size() - 1;
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && edge)
            out += QLatin1String("\\s");
        else if (c.unicode() < 0x20 || (c.isSpace() && c != QLatin1Char(' ')) || c.isSurrogate() ||
                 !c.isPrint())
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// On failure value holds the part decoded so far, so use it only when the result is true.
bool UnescapeValue(const QString& text, QString& value) {
    value.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
        // Moves on to the letter after the backslash; a backslash at the very end has none and
        // fails.
        if (++i >= text.size())
            return false;
        switch (text.at(i).unicode()) {
        case '\\':
            value += QLatin1Char('\\');
            break;
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 's':
            value += QLatin1Char(' ');
            break;
        case 'u': {
            bool ok = false;
            const uint unit = text.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || text.size() - (i + 1) < 4)
                return false;
            value += QChar(char16_t(unit));
            // Steps to the last hex digit; the loop's own increment passes it.
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

QString WriteLcs(const TLanguageFile& file) {
    QString out = QStringLiteral("[Header]\nOptions = %1\nLocales =").arg(file.options);
    for (std::uint32_t id : file.locales)
        out += QStringLiteral(" %1").arg(id);
    out += QStringLiteral("\n\n[Strings]\n");
    // Map order makes the output repeatable: ids ascend and classes follow their upper-case names.
    // A string without any text still gets a "new" key, or its resource would vanish on the next
    // build.
    for (const auto& [id, texts] : file.strings)
        if (!WriteTexts(out, QString::number(id), file, texts))
            out += NewKey(QString::number(id));
    for (const auto& [upper, cls] : file.classes) {
        // Uses the name as written. The heading alone is enough to bring back a class without
        // records.
        out += QStringLiteral("\n[%1]\n").arg(cls.name);
        // Paths seen so far in this class; the same path in another class is independent.
        std::set<QString> paths;
        for (const TRecord& r : cls.records) {
            // A record without text, or a second one for a path, is started
            // explicitly; otherwise its keys would join the earlier record.
            if (!paths.insert(r.path).second || !HasText(file, r.texts))
                out += NewKey(r.path);
            WriteTexts(out, r.path, file, r.texts);
        }
    }
    return out;
}

} // namespace lc3
