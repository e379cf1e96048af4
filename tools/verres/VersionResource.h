// Writes a version resource in the Windows layout: nested blocks of a length,
// a value length, a type, a UTF-16 key and a value, each on a 4-byte boundary.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace verres {

using Bytes = std::vector<std::uint8_t>;

struct Block {
    std::u16string key;
    bool text = false; // a text value counts its length in UTF-16 units
    Bytes value;       // the value's bytes as stored
    std::uint16_t valueLength = 0;
    std::vector<Block> children;
};

Block TextBlock(const std::u16string& key, const std::u16string& value);
Block BinaryBlock(const std::u16string& key, const Bytes& value);
Block ParentBlock(const std::u16string& key, std::vector<Block> children);

Bytes Write(const Block& block);

struct VersionFacts {
    std::uint16_t fileVersion[4] = {0, 0, 0, 0};
    // language id and code page of each string table, the first one first
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    std::vector<std::pair<std::u16string, std::u16string>> strings; // of every table
};

// The fixed file information (52 bytes) for a file version.
Bytes FixedFileInfo(const std::uint16_t version[4]);

// VS_VERSION_INFO with the fixed information, one string table per
// translation and the list of translations.
Block VersionInfo(const VersionFacts& facts);

// The key of a string table: language id and code page, four upper-case
// hexadecimal digits each.
std::u16string TableKey(std::uint16_t language, std::uint16_t codePage);

// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::u16string FromUtf8(const std::string& text);

} // namespace verres
