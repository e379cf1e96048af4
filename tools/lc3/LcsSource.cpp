#include "LcsSource.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <tuple>

namespace lc3 {

namespace {

enum class TSection { None, Header, Strings, Class };

struct TEntry {
    TSection section;
    QString className; // Class only
    QString name;      // string id or property path
    std::uint32_t lcid;
    QString text;
    int line;
};

class TParser {
public:
    TParser(const QString& source, QStringList& problems) : source_(source), problems_(problems) {}

    void Problem(int line, const QString& message) {
        problems_ << QStringLiteral("%1:%2: %3").arg(source_).arg(line).arg(message);
    }

    void Line(const QString& raw, int line) {
        const QString text = raw.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')) ||
            text.startsWith(QLatin1Char(';')))
            return;
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            Section(text.mid(1, text.size() - 2).trimmed(), line);
            return;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0) {
            Problem(line, QStringLiteral("expected \"key = value\""));
            return;
        }
        const QString key = text.left(eq).trimmed();
        QString value;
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

    bool Finish(TLanguageFile& file) {
        file = TLanguageFile();
        file.options = options_;
        file.locales = locales_;
        std::set<std::tuple<QString, QString, std::uint32_t>> seen;
        for (const TEntry& e : entries_) {
            const auto position = std::find(locales_.begin(), locales_.end(), e.lcid);
            if (position == locales_.end()) {
                Problem(e.line,
                        QStringLiteral("locale %1 is not in the header's Locales").arg(e.lcid));
                continue;
            }
            if (!seen.insert({e.className.toUpper(), e.name, e.lcid}).second) {
                Problem(e.line, QStringLiteral("translation given twice"));
                continue;
            }
            const std::size_t index = std::size_t(position - locales_.begin());
            std::vector<TText>* texts = nullptr;
            if (e.section == TSection::Strings) {
                texts = &file.strings[e.name.toUInt()];
            } else {
                TClass& cls = file.classes[e.className.toUpper()];
                if (cls.name.isEmpty())
                    cls.name = e.className;
                auto it = std::find_if(cls.records.begin(), cls.records.end(),
                                       [&](const TRecord& r) { return r.path == e.name; });
                if (it == cls.records.end())
                    it = cls.records.insert(cls.records.end(), TRecord{e.name, {}});
                texts = &it->texts;
            }
            texts->resize(locales_.size());
            (*texts)[index] = e.text;
        }
        return problems_.isEmpty();
    }

private:
    void Section(const QString& name, int line) {
        static const QRegularExpression className(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        className_.clear();
        if (name.compare(QLatin1String("Header"), Qt::CaseInsensitive) == 0) {
            section_ = TSection::Header;
        } else if (name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            section_ = TSection::Strings;
        } else if (className.match(name).hasMatch()) {
            section_ = TSection::Class;
            className_ = name;
        } else {
            Problem(line, QStringLiteral("\"%1\" is no class name").arg(name));
            section_ = TSection::None;
        }
    }

    void HeaderKey(const QString& key, const QString& value, int line) {
        bool ok = false;
        if (key.compare(QLatin1String("Options"), Qt::CaseInsensitive) == 0) {
            options_ = value.toInt(&ok, 0);
            if (!ok)
                Problem(line, QStringLiteral("Options is no number"));
        } else if (key.compare(QLatin1String("Locales"), Qt::CaseInsensitive) == 0) {
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            locales_.clear();
            for (const QString& id : value.split(separators, Qt::SkipEmptyParts)) {
                const std::uint32_t lcid = id.toUInt(&ok);
                if (!ok || lcid == 0)
                    Problem(line, QStringLiteral("\"%1\" is no locale id").arg(id));
                else if (std::find(locales_.begin(), locales_.end(), lcid) != locales_.end())
                    Problem(line, QStringLiteral("locale %1 listed twice").arg(lcid));
                else
                    locales_.push_back(lcid);
            }
        } else {
            Problem(line, QStringLiteral("unknown header key \"%1\"").arg(key));
        }
    }

    void Translation(const QString& key, const QString& value, int line) {
        const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
        bool ok = false;
        const std::uint32_t lcid = dot < 0 ? 0 : key.mid(dot + 1).toUInt(&ok);
        QString name = dot < 0 ? QString() : key.left(dot).trimmed();
        if (!ok || lcid == 0 || name.isEmpty()) {
            Problem(line, QStringLiteral("expected \"name.locale\" before \"=\""));
            return;
        }
        if (section_ == TSection::Strings) {
            const uint id = name.toUInt(&ok);
            if (!ok || id == 0 || id > 0xFFFF) {
                Problem(line, QStringLiteral("\"%1\" is no resource-string id").arg(name));
                return;
            }
            name = QString::number(id);
        }
        entries_.push_back({section_, className_, name, lcid, value, line});
    }

    QString source_;
    QStringList& problems_;
    TSection section_ = TSection::None;
    QString className_;
    std::int32_t options_ = 0;
    std::vector<std::uint32_t> locales_;
    std::vector<TEntry> entries_;
};

void WriteTexts(QString& out, const QString& name, const TLanguageFile& file,
                const std::vector<TText>& texts) {
    for (std::size_t i = 0; i < texts.size() && i < file.locales.size(); ++i)
        if (texts[i])
            out += QStringLiteral("%1.%2 = %3\n")
                       .arg(name)
                       .arg(file.locales[i])
                       .arg(EscapeValue(*texts[i]));
}

} // namespace

bool ParseLcs(const QString& text, const QString& source, TLanguageFile& file,
              QStringList& problems) {
    const qsizetype before = problems.size();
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

bool UnescapeValue(const QString& text, QString& value) {
    value.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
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
    for (const auto& [id, texts] : file.strings)
        WriteTexts(out, QString::number(id), file, texts);
    for (const auto& [upper, cls] : file.classes) {
        out += QStringLiteral("\n[%1]\n").arg(cls.name);
        for (const TRecord& r : cls.records)
            WriteTexts(out, r.path, file, r.texts);
    }
    return out;
}

} // namespace lc3
