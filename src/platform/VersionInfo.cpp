/*
 * Finds a named section in a little-endian ELF file, keeps its bytes and reads version texts from
 * the tree of nested blocks in them. The constructor parses the bytes once to decide validity and
 * drops them if that fails. The tree is not kept: a lookup parses the bytes again, then uses the
 * blocks' offsets through a Reader over those same bytes. FileVersion looks for a text first and
 * falls back to the binary numbers in the root block's value.
 */
#include "VersionInfo.h"

#include "VersionSection.h"

#include <QFile>

#include <optional>
#include <vector>

namespace {

// Bounded little-endian reads from a byte buffer.
class Reader {
public:
    // Keeps a reference, so the byte array must outlive the Reader.
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 Size() const { return bytes_.size(); }
    // Compares count with what is left after offset; adding the two could overflow.
    bool Has(qint64 offset, qint64 count) const {
        return offset >= 0 && count >= 0 && offset <= Size() && count <= Size() - offset;
    }
    // The caller must have checked the range already. Starting at the highest byte turns 34 12
    // with width 2 into 0x1234.
    std::uint64_t Get(qint64 offset, int width) const {
        std::uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(bytes_[offset + i]);
        return v;
    }

private:
    const QByteArray& bytes_;
};

// Reads `count` bytes at `offset` of an open file; nothing when it has fewer.
std::optional<QByteArray> ReadAt(QFile& file, std::uint64_t offset, std::uint64_t count) {
    const auto size = static_cast<std::uint64_t>(file.size());
    // Both numbers may come straight from the file, so the remaining length is computed instead of
    // a sum that could wrap around.
    if (offset > size || count > size - offset || !file.seek(static_cast<qint64>(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(static_cast<qint64>(count));
    if (static_cast<std::uint64_t>(bytes.size()) != count)
        return std::nullopt;
    return bytes;
}

// The bytes of the version section of an ELF file (little-endian, 32 or 64 bits).
QByteArray VersionSection(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<QByteArray> ident = ReadAt(file, 0, 64);
    // Byte 5 of an ELF header is the byte order, 1 for little-endian; byte 4 is the class, 1 for
    // 32 bits and 2 for 64. The class decides the field offsets and widths below.
    if (!ident ||
        !ident->startsWith("\x7F"
                           "ELF") ||
        ident->at(5) != 1)
        return {};
    const bool wide = ident->at(4) == 2;
    if (!wide && ident->at(4) != 1)
        return {};
    const Reader header(*ident);
    const int word = wide ? 8 : 4;
    const std::uint64_t shoff = header.Get(wide ? 0x28 : 0x20, word);
    const auto shentsize = header.Get(wide ? 0x3A : 0x2E, 2);
    const auto shnum = header.Get(wide ? 0x3C : 0x30, 2);
    const auto shstrndx = header.Get(wide ? 0x3E : 0x32, 2);
    const std::uint64_t entryNeeded = wide ? 64 : 40;
    // Entries larger than needed are accepted because shentsize is used as the stride. A file with
    // no sections fails here too, as no index is below 0.
    if (shentsize < entryNeeded || shstrndx >= shnum)
        return {};
    const std::optional<QByteArray> table = ReadAt(file, shoff, shnum * shentsize);
    if (!table)
        return {};
    const Reader sections(*table);
    struct Section {
        std::uint64_t name, type, offset, size;
    };
    const auto section = [&](std::uint64_t i) {
        const auto at = static_cast<qint64>(i * shentsize);
        return Section{sections.Get(at, 4), sections.Get(at + 4, 4),
                       sections.Get(at + (wide ? 0x18 : 0x10), word),
                       sections.Get(at + (wide ? 0x20 : 0x14), word)};
    };
    // A section of this type takes no space in the file, so its offset and size do not describe
    // bytes that can be read.
    constexpr std::uint64_t kNoBits = 8;
    const Section names = section(shstrndx);
    if (names.type == kNoBits)
        return {};
    const std::optional<QByteArray> nameBytes = ReadAt(file, names.offset, names.size);
    if (!nameBytes)
        return {};
    // Comparing the final zero as well keeps a longer name with the same beginning from matching.
    // Near the end of the name table mid returns fewer bytes, which do not match either.
    const QByteArray wanted = QByteArray(platform::kVersionSection) + '\0';
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const Section s = section(i);
        if (s.type == kNoBits || s.name >= static_cast<std::uint64_t>(nameBytes->size()) ||
            nameBytes->mid(static_cast<qsizetype>(s.name), wanted.size()) != wanted)
            continue;
        // A version resource's length is a 16-bit count.
        if (s.size > 0xFFFF)
            return {};
        return ReadAt(file, s.offset, s.size).value_or(QByteArray());
    }
    return {};
}

// One block of the resource: a key, a value and child blocks.
struct Block {
    QString key;
    // When set, the block's value length counts 16-bit units instead of bytes.
    bool text = false;
    // Counted from the start of the resource, not of the block, and so usable with a Reader over
    // the whole resource.
    qint64 valueOffset = 0;
    qint64 valueSize = 0;
    std::vector<Block> children;
};

// Bounds the recursion of ParseBlock, so deep nesting in a file cannot exhaust the stack; the root
// has depth 0.
constexpr int kMaxDepth = 8;

// Rounds up to a multiple of 4: 38 gives 40, and 40 stays 40.
qint64 Align4(qint64 offset) {
    return (offset + 3) & ~qint64{3};
}

// Reads three 16-bit words, a zero-terminated key, the value and then child blocks up to the
// block's end. A malformed block gives nothing, but a malformed child just ends the list, keeping
// the siblings before it.
std::optional<Block> ParseBlock(const Reader& r, qint64 offset, qint64 end, int depth) {
    if (depth > kMaxDepth || !r.Has(offset, 6) || offset + 6 > end)
        return std::nullopt;
    const auto length = static_cast<qint64>(r.Get(offset, 2));
    const auto valueLength = static_cast<qint64>(r.Get(offset + 2, 2));
    const auto type = r.Get(offset + 4, 2);
    const qint64 blockEnd = offset + length;
    if (length < 6 || blockEnd > end)
        return std::nullopt;
    Block b;
    b.text = type == 1;
    qint64 pos = offset + 6;
    for (;; pos += 2) {
        if (pos + 2 > blockEnd)
            return std::nullopt; // key without its end
        const auto c = static_cast<char16_t>(r.Get(pos, 2));
        if (c == 0)
            break;
        b.key.append(QChar(c));
    }
    // For a root keyed VS_VERSION_INFO the terminator is at 6 + 30 = 36, so the value starts at 38
    // rounded up to 40. The limits to blockEnd keep a wrong length from reaching past the block.
    b.valueOffset = std::min(Align4(pos + 2), blockEnd);
    b.valueSize = std::min(b.text ? valueLength * 2 : valueLength, blockEnd - b.valueOffset);
    for (qint64 child = Align4(b.valueOffset + b.valueSize); child < blockEnd;) {
        std::optional<Block> c = ParseBlock(r, child, blockEnd, depth + 1);
        if (!c)
            break;
        // The child was parsed, so its length is at least 6 and the loop moves forward.
        child = Align4(child + static_cast<qint64>(r.Get(child, 2)));
        b.children.push_back(std::move(*c));
    }
    return b;
}

const Block* Child(const Block& parent, const QString& key) {
    for (const Block& c : parent.children)
        if (c.key.compare(key, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The result holds copied keys and plain offsets, so it stays usable after the local Reader is
// gone.
std::optional<Block> Root(const QByteArray& resource) {
    const Reader r(resource);
    std::optional<Block> root = ParseBlock(r, 0, r.Size(), 0);
    if (!root || root->key != QLatin1String("VS_VERSION_INFO"))
        return std::nullopt;
    return root;
}

QString Hex4(std::uint64_t v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TVersionInfo::TVersionInfo(const QString& fileName) : resource_(VersionSection(fileName)) {
    valid_ = Root(resource_).has_value();
    if (!valid_)
        resource_.clear();
}

QString TVersionInfo::StringValue(const QString& name) const {
    const std::optional<Block> root = Root(resource_);
    if (!root)
        return {};
    const Reader r(resource_);
    const Block* var = Child(*root, QStringLiteral("VarFileInfo"));
    const Block* translation =
        var != nullptr ? Child(*var, QStringLiteral("Translation")) : nullptr;
    const Block* strings = Child(*root, QStringLiteral("StringFileInfo"));
    if (translation == nullptr || translation->valueSize < 4 || strings == nullptr)
        return {};
    // The translation is two 16-bit words, each printed as four hex digits: bytes 09 04 B0 04 give
    // the key 040904B0.
    const QString tableKey =
        Hex4(r.Get(translation->valueOffset, 2)) + Hex4(r.Get(translation->valueOffset + 2, 2));
    const Block* table = Child(*strings, tableKey);
    const Block* value = table != nullptr ? Child(*table, name) : nullptr;
    if (value == nullptr)
        return {};
    QString text;
    // Ends at a zero or at the value's end, so a value without a terminator is read too.
    for (qint64 pos = value->valueOffset; pos + 2 <= value->valueOffset + value->valueSize;
         pos += 2) {
        const auto c = static_cast<char16_t>(r.Get(pos, 2));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

QString TVersionInfo::FileVersion() const {
    const QString text = StringValue(QStringLiteral("FileVersion"));
    if (!text.isEmpty())
        return text;
    const std::optional<Block> root = Root(resource_);
    const Reader r(resource_);
    // The size test comes before the read and also covers the two numbers at offsets 8 and 12.
    if (!root || root->valueSize < 16 || r.Get(root->valueOffset, 4) != 0xFEEF04BD)
        return {};
    // Each number packs two parts: ms 0x00020005 and ls 0x00010007 give 2.5.1.7.
    const std::uint64_t ms = r.Get(root->valueOffset + 8, 4);
    const std::uint64_t ls = r.Get(root->valueOffset + 12, 4);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ms >> 16)
        .arg(ms & 0xFFFF)
        .arg(ls >> 16)
        .arg(ls & 0xFFFF);
}
