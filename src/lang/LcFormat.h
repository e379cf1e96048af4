// Reading the resources of a language file. The engine and the tools read
// them through these views only; every count, offset and length is checked
// against its resource, and what lies outside reads as "no text".
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lang {

inline constexpr char kLcHeaderName[] = "LCHEADE3";
inline constexpr char kLcSignature[] = "LCHEADER"; // eight bytes, no terminator
inline constexpr std::size_t kLcHeaderSize = 16;

// The bytes of one resource (or of one record inside it).
class TLcBytes {
public:
    TLcBytes() = default;
    TLcBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool I32(std::size_t offset, std::int32_t& value) const;
    // length / 2 UTF-16 code units at offset; nullopt when outside.
    std::optional<QString> Text(std::size_t offset, std::int32_t length) const;
    // The bytes from offset to the end; empty when offset is outside.
    TLcBytes From(std::size_t offset) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Text of entry `index` of the 8-byte entry table at the start of `table`,
// whose offsets count from that start. nullopt for a negative length and
// for an entry or text outside the bytes.
std::optional<QString> LcEntryText(const TLcBytes& table, std::size_t index);

// The header resource "LCHEADE3".
class TLcHeader {
public:
    // False when shorter than 16 bytes or not signed "LCHEADER".
    bool Assign(const TLcBytes& bytes);

    std::int32_t Options() const { return options_; }
    bool HasLeadingEntry() const { return (options_ & 1) != 0; }
    // The locale ids that the header announces and that the resource holds.
    const std::vector<std::uint32_t>& Locales() const { return locales_; }

private:
    std::int32_t options_ = 0;
    std::vector<std::uint32_t> locales_;
};

// A property resource: the text behind its length field and its records,
// each seen from its own start, in record-table order. Records whose offset
// lies outside the resource are left out.
struct TLcPropResource {
    QString text;
    std::vector<TLcBytes> records;
};
TLcPropResource LcReadPropResource(const TLcBytes& bytes);

} // namespace lang
