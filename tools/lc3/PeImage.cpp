/*
 * Builds a resource-only Windows image in memory. BuildResourceSection sorts the resources, works
 * out the position of each part and then fills in directories, names and data; BuildImageAround
 * puts the headers in front and pads the section to the file alignment. Both size a zero-filled
 * TWriter first and write at computed positions, so header fields that are not mentioned are zero.
 */
#include "PeImage.h"

#include <algorithm>

namespace lc3 {

namespace {

constexpr std::uint32_t kRsrcRva = kResourceRva;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
// The PE signature follows directly behind the 64-byte DOS header.
constexpr std::uint32_t kNtOffset = 0x40;
constexpr std::uint32_t kRcData = 10;

// Rounds up to a multiple: with alignment 0x200, 0x201 becomes 0x400, while 0 and 0x200 stay as
// they are. The sum must fit into 32 bits.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Writes little-endian values at absolute positions, in any order. Only Resize changes the size,
// so it has to come first and cover each later write.
class TWriter {
public:
    void Resize(std::size_t size) { bytes_.resize(size, 0); }
    std::size_t Size() const { return bytes_.size(); }
    void U8(std::size_t at, std::uint8_t v) { bytes_[at] = v; }
    void U16(std::size_t at, std::uint32_t v) {
        U8(at, std::uint8_t(v));
        U8(at + 1, std::uint8_t(v >> 8));
    }
    void U32(std::size_t at, std::uint32_t v) {
        U16(at, v & 0xFFFF);
        U16(at + 2, v >> 16);
    }
    void U64(std::size_t at, std::uint64_t v) {
        U32(at, std::uint32_t(v));
        U32(at + 4, std::uint32_t(v >> 32));
    }
    void Bytes(std::size_t at, const std::vector<std::uint8_t>& v) {
        std::copy(v.begin(), v.end(), bytes_.begin() + std::ptrdiff_t(at));
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Fills in the two entry counts at the end of a 16-byte directory header; the fields before them
// stay zero. The entries themselves must follow with the named ones first.
void WriteDirectory(TWriter& w, std::size_t at, std::uint32_t named, std::uint32_t ids) {
    w.U16(at + 12, named);
    w.U16(at + 14, ids);
}

// Named entries first, sorted by their upper-case names, then ids ascending:
// the order in which the Windows loader searches them.
std::vector<TPeResource> SortedForDirectory(std::vector<TPeResource> resources) {
    // Names are raised to upper case before sorting, because the order has to be that of the names
    // as stored.
    for (TPeResource& r : resources)
        r.name = r.name.toUpper();
    std::stable_sort(resources.begin(), resources.end(),
                     [](const TPeResource& a, const TPeResource& b) {
                         if (a.name.isEmpty() != b.name.isEmpty())
                             return !a.name.isEmpty();
                         if (!a.name.isEmpty())
                             return a.name < b.name;
                         return a.id < b.id;
                     });
    return resources;
}

// The ".rsrc" section: directories, then data entries, names and data.
std::vector<std::uint8_t> BuildResourceSection(const std::vector<TPeResource>& unsorted) {
    const std::vector<TPeResource> resources = SortedForDirectory(unsorted);
    const std::uint32_t n = std::uint32_t(resources.size());
    const std::uint32_t named =
        std::uint32_t(std::count_if(resources.begin(), resources.end(),
                                    [](const TPeResource& r) { return !r.name.isEmpty(); }));
    // Three directory levels: type, name, language. The root has one entry and takes 24 bytes. For
    // two resources the type directory is at 24, the language directories at 56, the data entries
    // at 104, and the names start at 136.
    const std::uint32_t typeDir = 16 + 8;
    const std::uint32_t languageDirs = typeDir + 16 + 8 * n;
    const std::uint32_t dataEntries = languageDirs + 24 * n;
    std::uint32_t end = dataEntries + 16 * n;
    std::vector<std::uint32_t> nameAt(n), dataAt(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        nameAt[i] = end;
        // A name is stored as a 16-bit length and its UTF-16 units, without a terminator: "AB"
        // takes six bytes. A resource with a numeric id takes none, and its nameAt is not used.
        if (!resources[i].name.isEmpty())
            end += 2 + 2 * std::uint32_t(resources[i].name.size());
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each block of data starts at a multiple of 8; the gap before it remains zero.
        end = AlignUp(end, 8);
        dataAt[i] = end;
        end += std::uint32_t(resources[i].data.size());
    }

    TWriter w;
    w.Resize(end);
    WriteDirectory(w, 0, 0, 1);
    w.U32(16, kRcData);
    // The high bit marks the offset as that of another directory, not of a data entry.
    w.U32(20, 0x80000000u | typeDir);
    WriteDirectory(w, typeDir, named, n - named);
    for (std::uint32_t i = 0; i < n; ++i) {
        const TPeResource& r = resources[i];
        const std::size_t entry = typeDir + 16 + 8 * std::size_t(i);
        const std::uint32_t languageDir = languageDirs + 24 * i;
        // In this field the high bit tells a name offset from a numeric id.
        w.U32(entry, r.name.isEmpty() ? r.id : 0x80000000u | nameAt[i]);
        w.U32(entry + 4, 0x80000000u | languageDir);
        WriteDirectory(w, languageDir, 0, 1);
        w.U32(languageDir + 16, 0); // language neutral
        // No high bit here: this is the leaf, pointing to a data entry.
        w.U32(languageDir + 20, dataEntries + 16 * i);
        // Unlike the directory offsets, which count from the start of the section, a data entry
        // holds an address relative to the image, hence the added kRsrcRva.
        w.U32(dataEntries + 16 * i, kRsrcRva + dataAt[i]);
        w.U32(dataEntries + 16 * i + 4, std::uint32_t(r.data.size()));
        if (!r.name.isEmpty()) {
            w.U16(nameAt[i], std::uint32_t(r.name.size()));
            for (qsizetype c = 0; c < r.name.size(); ++c)
                w.U16(nameAt[i] + 2 + 2 * std::size_t(c), r.name.at(c).unicode());
        }
        w.Bytes(dataAt[i], r.data);
    }
    return w.Take();
}

} // namespace

std::vector<std::uint8_t> BuildResourceImage(const std::vector<TPeResource>& resources,
                                             TImageKind kind) {
    return BuildImageAround(BuildResourceSection(resources), kind);
}

std::vector<std::uint8_t> BuildImageAround(const std::vector<std::uint8_t>& rsrc, TImageKind kind) {
    const bool plus = kind == TImageKind::Pe32Plus;
    const std::uint32_t rsrcSize = std::uint32_t(rsrc.size());
    const std::uint32_t rawSize = AlignUp(rsrcSize, kFileAlignment);
    // The size of the optional header including its 16 data directories of eight bytes; the 64-bit
    // layout has 16 bytes more in front of them.
    const std::uint32_t optionalSize = plus ? 240 : 224;

    TWriter w;
    // One block of 0x200 bytes holds the headers: even in the 64-bit layout they end at 0x170. A
    // section of 0x1A5 bytes is padded to 0x200, which makes a file of 0x400.
    w.Resize(kFileAlignment + rawSize);
    w.U8(0, 'M');
    w.U8(1, 'Z');
    // The DOS header field at 0x3C tells the loader where the PE signature is.
    w.U32(0x3C, kNtOffset);
    w.U8(kNtOffset, 'P');
    w.U8(kNtOffset + 1, 'E');
    const std::size_t fh = kNtOffset + 4;
    w.U16(fh, plus ? 0x8664 : 0x014C); // x86-64 or i386
    w.U16(fh + 2, 1);                  // one section
    w.U16(fh + 16, optionalSize);
    // Executable image, DLL; large-address-aware or 32-bit machine.
    w.U16(fh + 18, plus ? 0x2022 : 0x2102);

    const std::size_t oh = fh + 20;
    w.U16(oh, plus ? 0x20B : 0x10B);
    w.U32(oh + 8, rawSize); // size of initialised data
    // The 64-bit image base takes eight bytes from offset 24; in the 32-bit layout it is a
    // four-byte field at 28. Both end at 32, where the shared fields begin.
    if (plus)
        w.U64(oh + 24, 0x180000000ull); // image base
    else
        w.U32(oh + 28, 0x10000000u);
    const std::size_t windows = oh + 32; // the fields both layouts share
    w.U32(windows, kSectionAlignment);
    w.U32(windows + 4, kFileAlignment);
    w.U16(windows + 8, 6);                                                // operating system 6.0
    w.U16(windows + 16, 6);                                               // subsystem 6.0
    // Memory is counted in whole section-alignment units: a section of 0x1A5 bytes at 0x1000 gives
    // an image size of 0x2000.
    w.U32(windows + 24, kRsrcRva + AlignUp(rsrcSize, kSectionAlignment)); // size of image
    w.U32(windows + 28, kFileAlignment);                                  // size of headers
    w.U16(windows + 36, 2);                                               // GUI subsystem
    w.U16(windows + 38, 0x0140); // dynamic base, NX compatible
    const std::size_t sizes = windows + 40;
    const std::size_t field = plus ? 8 : 4;
    const std::uint64_t reserve = 0x100000, commit = 0x1000;
    // Stack reserve and commit, then heap reserve and commit. The width of these fields depends on
    // the layout, so the positions after them are derived from field.
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t v = i % 2 == 0 ? reserve : commit;
        if (plus)
            w.U64(sizes + field * std::size_t(i), v);
        else
            w.U32(sizes + field * std::size_t(i), std::uint32_t(v));
    }
    // Skips the four-byte loader flags behind the sizes.
    const std::size_t count = sizes + 4 * field + 4;
    w.U32(count, 16);
    // The resource directory is number 2 in the list, after the four-byte count and two entries of
    // eight bytes.
    w.U32(count + 4 + 2 * 8, kRsrcRva); // the resource directory
    w.U32(count + 4 + 2 * 8 + 4, rsrcSize);

    // The section table starts where the declared size of the optional header ends, so
    // optionalSize must agree with the layout written above.
    const std::size_t section = oh + optionalSize;
    const char name[] = ".rsrc";
    // Leaves out the terminator; the rest of the eight-byte name field is already zero.
    for (std::size_t i = 0; i < sizeof name - 1; ++i)
        w.U8(section + i, std::uint8_t(name[i]));
    // The size in memory is the exact one, while the size in the file below is padded to the file
    // alignment.
    w.U32(section + 8, rsrcSize);
    w.U32(section + 12, kRsrcRva);
    w.U32(section + 16, rawSize);
    w.U32(section + 20, kFileAlignment);
    w.U32(section + 36, 0x40000040u); // initialised data, readable
    // Must go to the same position that the section header gives as the start of its file data.
    w.Bytes(kFileAlignment, rsrc);
    return w.Take();
}

} // namespace lc3
