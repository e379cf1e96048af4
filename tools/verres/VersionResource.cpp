/*
 * Builds a version resource as a tree of blocks and turns it into bytes. VersionInfo assembles the
 * tree from the facts, using the block makers, which set the value length in the unit its type
 * calls for. Write then serializes the tree recursively and knows nothing of what the blocks mean.
 * FromUtf8 stands apart and supplies UTF-16 text for keys and values.
 */
#include "VersionResource.h"

namespace verres {

namespace {

void PutWord(Bytes& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}

void PutDword(Bytes& out, std::uint32_t d) {
    PutWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
    PutWord(out, static_cast<std::uint16_t>(d >> 16));
}

// Pads relative to the start of `out`. Write gives each block a buffer of its own, so this matches
// the final position only because a child is inserted at a multiple of 4.
void Align(Bytes& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

} // namespace

// The length counts UTF-16 units and includes the terminating zero: "1.0" has length 4 and 8 bytes
// of value.
Block TextBlock(const std::u16string& key, const std::u16string& value) {
    Block b;
    b.key = key;
    b.text = true;
    for (char16_t c : value)
        PutWord(b.value, c);
    PutWord(b.value, 0);
    b.valueLength = static_cast<std::uint16_t>(value.size() + 1);
    return b;
}

// Here the length counts bytes, and no terminator is added.
Block BinaryBlock(const std::u16string& key, const Bytes& value) {
    Block b;
    b.key = key;
    b.value = value;
    b.valueLength = static_cast<std::uint16_t>(value.size());
    return b;
}

// Has no value, so its value length stays 0 and the children follow the key directly after
// padding.
Block ParentBlock(const std::u16string& key, std::vector<Block> children) {
    Block b;
    b.key = key;
    b.text = true;
    b.children = std::move(children);
    return b;
}

// The total length is known only at the end, so a placeholder is written first and patched. Key
// "A" with text "B" gives 6 bytes of header, 4 of key, 2 of padding and 4 of value: 16 in all. The
// field has 16 bits, so a block with its children must stay below 65536 bytes.
Bytes Write(const Block& block) {
    Bytes out;
    PutWord(out, 0); // length, set below
    PutWord(out, block.valueLength);
    PutWord(out, block.text ? 1 : 0);
    for (char16_t c : block.key)
        PutWord(out, c);
    PutWord(out, 0);
    Align(out);
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const Block& child : block.children) {
        // This padding counts towards the parent's length but not towards that of the child before
        // it.
        Align(out);
        const Bytes bytes = Write(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out[0] = static_cast<std::uint8_t>(out.size() & 0xFF);
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

Bytes FixedFileInfo(const std::uint16_t version[4]) {
    const std::uint32_t ms = (std::uint32_t{version[0]} << 16) | version[1];
    const std::uint32_t ls = (std::uint32_t{version[2]} << 16) | version[3];
    Bytes out;
    PutDword(out, 0xFEEF04BD); // signature
    PutDword(out, 0x00010000); // structure version
    PutDword(out, ms);         // file version
    PutDword(out, ls);
    PutDword(out, ms); // product version
    PutDword(out, ls);
    PutDword(out, 0x3F);    // flags mask
    PutDword(out, 0);       // flags
    PutDword(out, 0x40004); // NT, 32-bit windows
    PutDword(out, 1);       // application
    PutDword(out, 0);       // subtype
    PutDword(out, 0);       // date
    PutDword(out, 0);
    return out;
}

std::u16string TableKey(std::uint16_t language, std::uint16_t codePage) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    const std::uint32_t both = (std::uint32_t{language} << 16) | codePage;
    std::u16string key;
    // Takes four bits at a time from the top, which keeps leading zeros: language 0x0409 and code
    // page 1200 (0x04B0) give "040904B0".
    for (int shift = 28; shift >= 0; shift -= 4)
        key.push_back(digits[(both >> shift) & 0xF]);
    return key;
}

Block VersionInfo(const VersionFacts& facts) {
    std::vector<Block> tables;
    Bytes translations;
    // Each table gets its own copy of the same strings. The list of translations is built in the
    // same pass, so its pairs of words match the table keys in number and order.
    for (const auto& [language, codePage] : facts.translations) {
        std::vector<Block> strings;
        for (const auto& [name, value] : facts.strings)
            strings.push_back(TextBlock(name, value));
        tables.push_back(ParentBlock(TableKey(language, codePage), std::move(strings)));
        PutWord(translations, language);
        PutWord(translations, codePage);
    }
    Block root = BinaryBlock(u"VS_VERSION_INFO", FixedFileInfo(facts.fileVersion));
    root.children.push_back(ParentBlock(u"StringFileInfo", std::move(tables)));
    root.children.push_back(
        ParentBlock(u"VarFileInfo", {BinaryBlock(u"Translation", translations)}));
    return root;
}

std::u16string FromUtf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow; -1 marks a continuation byte (0x80 to 0xBF)
        // that can't start a character.
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        char32_t cp = extra == 0   ? lead
                      : extra == 1 ? lead & 0x1F
                      : extra == 2 ? lead & 0x0F
                                   : lead & 0x07;
        // The test for -1 must come first, because the cast would turn it into a huge number. The
        // second test keeps the loop below from reading past the end of the text.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only one byte is skipped, so the bytes after a bad lead are looked at again. E2 82 41
        // gives two U+FFFD and then "A": the letter that broke the sequence isn't lost.
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Values beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, whose upper bits give 0xD83D and whose lower ten bits give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace verres
