/*
 * Lays out a complete resource section in one growing byte buffer and hands it to BuildImageAround
 * to be wrapped in a PE32+ image. Blocks are reserved first, in file order, and filled afterwards,
 * so directories can hold the offsets of blocks that come later. The resource tree goes from type
 * to name to language to data. Its size comes from sharing: many names lead to one language
 * directory, whose entries lead to one data entry, while the class resource points many table
 * entries at one record and overlaps others.
 */
#include "StressImage.h"

#include "PeImage.h"

#include <string>

namespace lc3 {

namespace {

// Positions are byte offsets into the section rather than pointers, so they stay valid when a
// later Reserve reallocates the buffer. The writers store low bytes first and don't grow the
// buffer: the range must have been reserved before.
class TSection {
public:
    std::size_t Size() const { return bytes_.size(); }
    // Pads to a multiple of 8 before adding the block, so the returned offset is 8-byte aligned.
    // With 18 bytes in the buffer, the next block starts at 24. New bytes are zero, which is why
    // fields that should be zero are often not written at all.
    std::size_t Reserve(std::size_t length) {
        while (bytes_.size() % 8 != 0)
            bytes_.push_back(0);
        const std::size_t at = bytes_.size();
        bytes_.resize(at + length, 0);
        return at;
    }
    void U16(std::size_t at, std::uint32_t v) {
        bytes_[at] = std::uint8_t(v);
        bytes_[at + 1] = std::uint8_t(v >> 8);
    }
    void U32(std::size_t at, std::uint32_t v) {
        U16(at, v & 0xFFFF);
        U16(at + 2, v >> 16);
    }
    void Entry(std::size_t at, std::int64_t offset, std::int32_t length) {
        U32(at, std::uint32_t(offset));
        U32(at + 4, std::uint32_t(length));
    }
    void Text(std::size_t at, const std::u16string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            U16(at + 2 * i, text[i]);
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The same high bit has two meanings, depending on the half of the directory entry: in the second
// half it marks an offset to a further directory instead of a data entry, in the first half an
// offset to a name instead of a numeric id.
constexpr std::uint32_t kDirectory = 0x80000000u;
constexpr std::uint32_t kNamed = 0x80000000u;

// Fills in the two counts at the end of the 16-byte directory header; the entries follow directly.
// The counts have 16 bits, so shape.names can be at most 65533, as two more named entries are
// added to it.
void Directory(TSection& s, std::size_t at, std::uint32_t named, std::uint32_t ids) {
    s.U16(at + 12, named);
    s.U16(at + 14, ids);
}

// A resource name is a 16-bit length in UTF-16 units followed by the units, without a terminator;
// an 8-letter name takes 18 bytes.
void Name(TSection& s, std::size_t at, const std::u16string& name) {
    s.U16(at, std::uint32_t(name.size()));
    s.Text(at + 2, name);
}

// The property resource of TfrmMain, `at` bytes into the section.
void ClassResource(TSection& s, std::size_t at, std::uint32_t n, const TStressShape& shape) {
    const std::u16string path = u"frmMain-Caption", text = u"Hostile";
    const std::uint32_t m = shape.sharedEntries + shape.overlapping;
    // The table follows two 32-bit words. Its offsets count from the table's start, while the
    // offsets inside a record count from that record's start.
    const std::size_t table = at + 8;
    s.U32(at, 0);
    s.U32(at + 4, m);
    // One record with an entry per language; only the last one has a text.
    const std::size_t record = table + 8 * std::size_t(m);
    // A record has n + 1 entries: entry 0 is the property path and entries 1 to n are the locales,
    // in the order of the ids in the header. This needs n to be at least 1, or the text would take
    // the path's entry.
    const std::size_t pathAt = record + 8 * (std::size_t(n) + 1);
    const std::size_t textAt = pathAt + 2 * path.size();
    s.Entry(record, std::int64_t(pathAt - record), std::int32_t(2 * path.size()));
    // Offset 0 with length -1 stands for a locale without a text. The last of these is overwritten
    // just below.
    for (std::uint32_t i = 1; i <= n; ++i)
        s.Entry(record + 8 * std::size_t(i), 0, -1);
    s.Entry(record + 8 * std::size_t(n), std::int64_t(textAt - record),
            std::int32_t(2 * text.size()));
    s.Text(pathAt, path);
    s.Text(textAt, text);
    // Records 8 bytes apart, each entry naming a slice of one long text that
    // begins one unit later than the slice before.
    const std::size_t overlap = (textAt + 2 * text.size() + 7) / 8 * 8;
    const std::size_t longText = overlap + 8 * std::size_t(shape.overlapping);
    // In bytes, like the other lengths. With 20000 overlapping records this is 105536 bytes, or
    // 52768 units. Slice k starts 2k bytes in and is 2k bytes shorter, so the slices share one end
    // and the last still has more than 65536 bytes.
    const std::int32_t longLength = 2 * std::int32_t(shape.overlapping) + 65536;
    // Offsets are relative to record k itself. With 20000 records, record 0 stores offset 160000;
    // record 1 lies 8 bytes further on but its text only 2, so it stores 159994.
    for (std::uint32_t k = 0; k < shape.overlapping; ++k)
        s.Entry(overlap + 8 * std::size_t(k),
                std::int64_t(longText + 2 * std::size_t(k)) -
                    std::int64_t(overlap + 8 * std::size_t(k)),
                longLength - 2 * std::int32_t(k));
    for (std::int32_t i = 0; i < longLength / 2; ++i)
        s.U16(longText + 2 * std::size_t(i), u'x');
    // The first sharedEntries entries lead to the one real record, the rest to one overlapping
    // record each. With the default shape, entry 60000 gets the record at `overlap` and entry
    // 60001 the one 8 bytes later.
    for (std::uint32_t j = 0; j < m; ++j) {
        const std::size_t target =
            j < shape.sharedEntries ? record : overlap + 8 * std::size_t(j - shape.sharedEntries);
        s.Entry(table + 8 * std::size_t(j), std::int64_t(target - table), 0);
    }
}

// Has to cover what ClassResource writes, since the writers don't grow the buffer; change both
// together. The 64 bytes hold the path (30), the text (14) and the padding after them. The default
// shape gives 1065632 bytes, 32 more than are used.
std::size_t ClassResourceSize(std::uint32_t n, const TStressShape& shape) {
    const std::size_t m = std::size_t(shape.sharedEntries) + shape.overlapping;
    return 8 + 8 * m + 8 * (std::size_t(n) + 1) + 64 + 8 * std::size_t(shape.overlapping) +
           2 * (2 * std::size_t(shape.overlapping) + 65536) / 2 + 16;
}

} // namespace

std::vector<std::uint8_t> BuildStressLanguageFile(std::uint32_t lcid, const TStressShape& shape) {
    const std::uint32_t n = shape.locales;
    const std::uint32_t entries = 2 + shape.names;
    TSection s;
    // Root: RT_RCDATA only.
    const std::size_t root = s.Reserve(24);
    const std::size_t names = s.Reserve(16 + 8 * std::size_t(entries));
    Directory(s, root, 0, 1);
    s.U32(root + 16, 10);
    s.U32(root + 20, kDirectory | std::uint32_t(names));
    Directory(s, names, entries, 0);
    // The header and the class, each with a language directory of its own.
    const std::size_t ownLanguages = s.Reserve(2 * 24 + 2 * 16);
    const std::size_t ownData = ownLanguages + 48;
    const std::size_t shared = s.Reserve(16 + 8 * std::size_t(shape.languages) + 16);
    const std::size_t sharedData = shared + 16 + 8 * std::size_t(shape.languages);
    const std::size_t headerName = s.Reserve(18);
    const std::size_t className = s.Reserve(18);
    Name(s, headerName, u"LCHEADE3");
    Name(s, className, u"TFRMMAIN");
    // Every unit of the region is a letter, and so also the length of the
    // name that starts there: names of 65 to 90 letters overlapping each other.
    const std::size_t region = s.Reserve(2 * (std::size_t(shape.names) + 100));
    for (std::size_t j = 0; j < std::size_t(shape.names) + 100; ++j)
        s.U16(region + 2 * j, u'A' + j % 26);
    const std::size_t header = s.Reserve(16 + 4 * std::size_t(n));
    const std::size_t cls = s.Reserve(ClassResourceSize(n, shape));

    const std::string signature = "LCHEADER";
    for (std::size_t i = 0; i < 8; i += 2)
        s.U16(header + i, std::uint32_t(std::uint8_t(signature[i])) |
                              std::uint32_t(std::uint8_t(signature[i + 1])) << 8);
    s.U32(header + 8, 0);
    s.U32(header + 12, n);
    // Ids before the last are fillers counting up from 0x10000; only the last position, where
    // ClassResource puts its text, gets `lcid`.
    for (std::uint32_t i = 0; i < n; ++i)
        s.U32(header + 16 + 4 * std::size_t(i), i + 1 == n ? lcid : 0x10000u + i);
    ClassResource(s, cls, n, shape);

    const std::size_t own[2][3] = {{headerName, header, 16 + 4 * std::size_t(n)},
                                   {className, cls, ClassResourceSize(n, shape)}};
    for (std::size_t r = 0; r < 2; ++r) {
        const std::size_t languages = ownLanguages + 24 * r;
        const std::size_t data = ownData + 16 * r;
        // Directory offsets count from the start of the section, but a data entry needs an address
        // in the loaded image, hence kResourceRva below. The language id at offset 16 stays 0, as
        // reserved.
        s.U32(names + 16 + 8 * r, kNamed | std::uint32_t(own[r][0]));
        s.U32(names + 16 + 8 * r + 4, kDirectory | std::uint32_t(languages));
        Directory(s, languages, 0, 1);
        s.U32(languages + 20, std::uint32_t(data));
        s.U32(data, kResourceRva + std::uint32_t(own[r][1]));
        s.U32(data + 4, std::uint32_t(own[r][2]));
    }
    Directory(s, shared, 0, shape.languages);
    // The entries differ only in their language id, counting up from 1033, and share one data
    // entry. That entry spans 16 bytes: the header's signature and two words, without the locale
    // ids.
    for (std::uint32_t i = 0; i < shape.languages; ++i) {
        s.U32(shared + 16 + 8 * std::size_t(i), 1033 + i);
        s.U32(shared + 20 + 8 * std::size_t(i), std::uint32_t(sharedData));
    }
    s.U32(sharedData, kResourceRva + std::uint32_t(header));
    s.U32(sharedData + 4, 16);
    for (std::uint32_t i = 0; i < shape.names; ++i) {
        // Skips the directory header and the two entries written for the header and the class.
        const std::size_t entry = names + 16 + 8 * (2 + std::size_t(i));
        s.U32(entry, kNamed | std::uint32_t(region + 2 * i));
        s.U32(entry + 4, kDirectory | std::uint32_t(shared));
    }
    return BuildImageAround(s.Take(), TImageKind::Pe32Plus);
}

} // namespace lc3
