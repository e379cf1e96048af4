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

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Where the text of an entry lies: `length` bytes from `data`.
struct TLcSpan {
    const std::uint8_t* data;
    std::int32_t length;
};

// The text of entry `index` of the 8-byte entry table that starts `table`
// bytes into `resource`; its offsets count from the table's start and may
// reach back before it. nullopt for a negative length and for an entry or
// text outside the resource.
std::optional<TLcSpan> LcEntrySpan(const TLcBytes& resource, std::size_t table, std::size_t index);
QString LcSpanText(const TLcSpan& span);
std::optional<QString> LcEntryText(const TLcBytes& resource, std::size_t table, std::size_t index);
// The same for a table at the start of the resource (string resources).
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

// A property resource: the text behind its length field and where its
// records start, in record-table order. Records whose offset lies outside the
// resource are left out; several entries may name one record.
struct TLcPropResource {
    QString text;
    std::vector<std::size_t> records;
};
TLcPropResource LcReadPropResource(const TLcBytes& bytes);

} // namespace lang
