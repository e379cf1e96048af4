#include "LanguageFile.h"

#include "LcFormat.h"
#include "ResModule.h"

namespace lc3 {

namespace {

class TBuffer {
public:
    std::size_t Size() const { return bytes_.size(); }
    void I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    }
    void PutI32(std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    }
    void Text(const QString& text) {
        for (QChar c : text) {
            bytes_.push_back(std::uint8_t(c.unicode()));
            bytes_.push_back(std::uint8_t(c.unicode() >> 8));
        }
    }
    void Align4() {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    void Append(const std::vector<std::uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

std::int32_t ByteLength(const QString& text) {
    return std::int32_t(text.size() * 2);
}

// An entry table with its texts behind it; offsets count from the table.
std::vector<std::uint8_t> EncodeEntries(const std::vector<TText>& entries) {
    TBuffer b;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        b.I32(0);
        b.I32(entries[i] ? ByteLength(*entries[i]) : -1);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        b.PutI32(i * 8, std::int32_t(b.Size()));
        b.Text(*entries[i]);
    }
    return b.Take();
}

bool IsDecimalName(const QString& name) {
    if (name.isEmpty() || name.size() > 5 || name.startsWith(QLatin1Char('0')))
        return false;
    for (QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

lang::TLcBytes BytesOf(const platform::TResInfo& info) {
    return lang::TLcBytes(info.data, info.size);
}

std::vector<TText> ReadTexts(const lang::TLcBytes& table, std::size_t first, std::size_t count) {
    std::vector<TText> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(lang::LcEntryText(table, first + i));
    return texts;
}

} // namespace

std::vector<std::uint8_t> EncodeHeader(const TLanguageFile& file) {
    TBuffer b;
    b.Append(std::vector<std::uint8_t>(lang::kLcSignature, lang::kLcSignature + 8));
    b.I32(file.options);
    b.I32(std::int32_t(file.locales.size()));
    for (std::uint32_t id : file.locales)
        b.I32(std::int32_t(id));
    return b.Take();
}

std::vector<std::uint8_t> EncodeStrings(const TLanguageFile& file,
                                        const std::vector<TText>& texts) {
    std::vector<TText> entries;
    if ((file.options & 1) != 0)
        entries.push_back(std::nullopt);
    entries.insert(entries.end(), texts.begin(), texts.end());
    return EncodeEntries(entries);
}

std::vector<std::uint8_t> EncodeClass(const TClass& cls) {
    TBuffer b;
    b.I32(ByteLength(cls.name));
    b.Text(cls.name);
    b.I32(std::int32_t(cls.records.size()));
    const std::size_t table = b.Size();
    for (std::size_t j = 0; j < cls.records.size(); ++j) {
        b.I32(0);
        b.I32(0);
    }
    for (std::size_t j = 0; j < cls.records.size(); ++j) {
        b.Align4();
        b.PutI32(table + 8 * j, std::int32_t(b.Size() - table));
        std::vector<TText> entries{cls.records[j].path};
        entries.insert(entries.end(), cls.records[j].texts.begin(), cls.records[j].texts.end());
        b.Append(EncodeEntries(entries));
    }
    return b.Take();
}

std::vector<TPeResource> LanguageResources(const TLanguageFile& file) {
    std::vector<TPeResource> resources;
    resources.push_back({QString::fromLatin1(lang::kLcHeaderName), 0, EncodeHeader(file)});
    for (const auto& [id, texts] : file.strings)
        resources.push_back({QString::number(id), 0, EncodeStrings(file, texts)});
    for (const auto& [upper, cls] : file.classes)
        resources.push_back({upper, 0, EncodeClass(cls)});
    return resources;
}

std::vector<std::uint8_t> BuildLanguageFile(const TLanguageFile& file, TImageKind kind) {
    return BuildResourceImage(LanguageResources(file), kind);
}

bool ReadLanguageFile(const platform::TResModule& module, TLanguageFile& file,
                      QStringList& problems) {
    file = TLanguageFile();
    const platform::TResInfo* headerRes = module.Find(QString::fromLatin1(lang::kLcHeaderName));
    lang::TLcHeader header;
    if (headerRes == nullptr || !header.Assign(BytesOf(*headerRes)))
        return false;
    file.options = header.Options();
    file.locales = header.Locales();
    const std::size_t n = file.locales.size();
    const std::size_t first = header.HasLeadingEntry() ? 1 : 0;
    for (const QString& name : module.Names()) {
        if (name == QLatin1String(lang::kLcHeaderName))
            continue;
        const lang::TLcBytes bytes = BytesOf(*module.Find(name));
        if (IsDecimalName(name)) {
            file.strings[name.toUInt()] = ReadTexts(bytes, first, n);
            continue;
        }
        const lang::TLcPropResource res = lang::LcReadPropResource(bytes);
        TClass cls;
        cls.name = res.text.toUpper() == name ? res.text : name;
        for (const lang::TLcBytes& record : res.records) {
            const TText path = lang::LcEntryText(record, 0);
            if (!path) {
                problems << QStringLiteral("%1: a record without a path text").arg(name);
                continue;
            }
            cls.records.push_back({*path, ReadTexts(record, 1, n)});
        }
        file.classes[name] = cls;
    }
    return true;
}

} // namespace lc3
