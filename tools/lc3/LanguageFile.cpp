/*
 * Converts between a TLanguageFile and the resources of an image. For writing, the encoders each
 * produce the bytes of one resource, LanguageResources gathers them with the header first, and
 * BuildLanguageFile has them wrapped into an image. Reading begins with the header, because its
 * locale count and leading-entry option decide which table entries hold translations; the other
 * resources are then sorted by their names into strings and classes. Strings and property records
 * use the same entry table, so EncodeEntries and ReadTexts serve both.
 */
#include "LanguageFile.h"

#include "LcFormat.h"
#include "LcProps.h"
#include "ResModule.h"

#include <QRegularExpression>

namespace lc3 {

namespace {

class TBuffer {
public:
    std::size_t Size() const { return bytes_.size(); }
    // Writes the low byte first, whatever the byte order of the host. The cast to unsigned turns
    // -1 into four bytes of 0xFF.
    void I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    }
    // Overwrites four bytes that must already be in the buffer. Offsets are patched in this way
    // once the position of the data behind the table is known.
    void PutI32(std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    }
    // Writes UTF-16 code units, low byte first and without a terminator, so the length has to be
    // stored elsewhere.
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

// Lengths are stored in bytes, not characters: "Abc" gives 6.
std::int32_t ByteLength(const QString& text) {
    return std::int32_t(text.size() * 2);
}

// An entry table with its texts behind it; offsets count from the table.
std::vector<std::uint8_t> EncodeEntries(const std::vector<TText>& entries) {
    TBuffer b;
    // The whole table comes first, eight bytes an entry, with offsets left at 0. For "Hi" and a
    // missing text it takes 16 bytes; the second pass puts "Hi" at offset 16 with length 4, and
    // the missing text keeps offset 0 and length -1.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        b.I32(0);
        b.I32(entries[i] ? ByteLength(*entries[i]) : -1);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An empty text is not skipped: it gets a real offset and length 0, which keeps it
        // distinct from a missing one.
        if (!entries[i])
            continue;
        b.PutI32(i * 8, std::int32_t(b.Size()));
        b.Text(*entries[i]);
    }
    return b.Take();
}

bool IsDecimalName(const QString& name) {
    // Refusing a leading zero keeps "007" from landing on the same map key as "7", and rules out
    // "0" as well. At most five digits remain, so the conversion below cannot overflow.
    if (name.isEmpty() || name.size() > 5 || name.startsWith(QLatin1Char('0')))
        return false;
    for (QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return name.toUInt() <= 0xFFFF; // resource-string ids are 16-bit
}

lang::TLcBytes BytesOf(const platform::TResInfo& info) {
    return lang::TLcBytes(info.data, info.size);
}

// The texts of `count` entries from `first` on, of the entry table that
// starts `table` bytes into `resource`. False once the texts read would
// exceed what the file can hold without repeating itself.
bool ReadTexts(const lang::TLcBytes& resource, std::size_t table, std::size_t first,
               std::size_t count, lang::TLcTextCache& cache, std::vector<TText>& texts) {
    texts.clear();
    bool complete = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<lang::TLcSpan> span = lang::LcEntrySpan(resource, table, first + i);
        TText text = span ? cache.Text(*span) : std::nullopt;
        // An entry without a span is simply untranslated. Only a span for which the cache yields
        // no text makes the result incomplete, and the loop still runs on so that texts gets one
        // element for each of the count entries.
        complete = complete && (!span || text);
        texts.push_back(std::move(text));
    }
    return complete;
}

bool IsClassName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

std::vector<std::uint8_t> EncodeHeader(const TLanguageFile& file) {
    TBuffer b;
    // The signature, options and locale count take 16 bytes, followed by four bytes for each
    // locale id.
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
    // The extra entry moves the text of locale i to entry i + 1.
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
    // Record offsets count from here, behind the name and the record count, not from the start of
    // the resource.
    const std::size_t table = b.Size();
    for (std::size_t j = 0; j < cls.records.size(); ++j) {
        b.I32(0);
        b.I32(0);
    }
    for (std::size_t j = 0; j < cls.records.size(); ++j) {
        // Alignment is relative to the resource, while the stored offset is relative to the table.
        // With a three-letter name and one record the table starts at 14 and ends at 22; the
        // record is moved to 24 and its offset is 10.
        b.Align4();
        b.PutI32(table + 8 * j, std::int32_t(b.Size() - table));
        // The path takes entry 0 of a record, so the translations start at entry 1, where
        // ReadLanguageFile looks for them.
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
    // Cleared before the header is checked, so a false result leaves an empty file rather than old
    // contents.
    file = TLanguageFile();
    const platform::TResInfo* headerRes = module.Find(QString::fromLatin1(lang::kLcHeaderName));
    lang::TLcHeader header;
    if (headerRes == nullptr || !header.Assign(BytesOf(*headerRes)))
        return false;
    file.options = header.Options();
    file.locales = header.Locales();
    const std::size_t n = file.locales.size();
    const std::size_t first = header.HasLeadingEntry() ? 1 : 0;
    // Records shared by many table entries, and texts shared by many
    // records, are read once.
    lang::TLcTextCache cache;
    bool complete = true;
    for (const QString& name : module.Names()) {
        if (name == QLatin1String(lang::kLcHeaderName))
            continue;
        const lang::TLcBytes bytes = BytesOf(*module.Find(name));
        cache.AddResource(bytes.Size());
        if (IsDecimalName(name)) {
            // With &= the read still takes place after an earlier one was incomplete; a
            // short-circuiting && would skip it.
            complete &= ReadTexts(bytes, 0, first, n, cache, file.strings[name.toUInt()]);
            continue;
        }
        if (!IsClassName(name)) {
            // No string id and no class: the program never looks it up.
            problems
                << QStringLiteral("%1: names neither a string nor a class; left out").arg(name);
            continue;
        }
        const lang::TLcPropResource res = lang::LcReadPropResource(bytes);
        TClass cls;
        // The spelling stored in the resource is kept only if its upper case matches the resource
        // name; otherwise the resource name itself is used.
        cls.name = res.text.toUpper() == name ? res.text : name;
        // Starts at the end of the resource so that the first record is not taken for a repeat.
        std::size_t previous = bytes.Size();
        for (const std::size_t record : res.records) {
            // A record applied twice in a row changes nothing the second
            // time: entries that repeat the record before them are left out.
            if (record == previous)
                continue;
            previous = record;
            const std::optional<lang::TLcSpan> pathSpan = lang::LcEntrySpan(bytes, record, 0);
            const TText path = pathSpan ? cache.Text(*pathSpan) : std::nullopt;
            complete &= !pathSpan || path;
            // Without a path a record names nothing and never writes.
            if (!path || path->isEmpty()) {
                problems << QStringLiteral("%1: a record without a path text").arg(name);
                continue;
            }
            TRecord r{*path, {}};
            complete &= ReadTexts(bytes, record, 1, n, cache, r.texts);
            // Compares contents, so equal neighbours stored at different offsets are merged too.
            // Records A, B, A stay three, since their order matters.
            if (cls.records.empty() || !(cls.records.back() == r))
                cls.records.push_back(std::move(r));
        }
        file.classes[name] = cls;
    }
    if (!complete)
        problems << QStringLiteral("texts repeat beyond the size of the file; some were left out");
    return true;
}

} // namespace lc3
