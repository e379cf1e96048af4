/*
 * Decodes the resources of a language file from raw little-endian bytes into numbers, texts and
 * positions. Whatever reads a number goes through I32, whose bounds test tells the table lookups
 * and the property reader where the data ends. An entry lookup yields a span first and a QString
 * only on request, so a caller can use the position as a cache key before paying for the copy.
 */
#include "LcFormat.h"

#include <QtEndian>

#include <cstring>

namespace lang {

bool TLcBytes::I32(std::size_t offset, std::int32_t& value) const {
    // Testing offset > size_ first keeps the subtraction from wrapping; offset + 4 could wrap for
    // a huge offset.
    if (offset > size_ || size_ - offset < 4)
        return false;
    const std::uint32_t u = std::uint32_t(data_[offset]) | std::uint32_t(data_[offset + 1]) << 8 |
                            std::uint32_t(data_[offset + 2]) << 16 |
                            std::uint32_t(data_[offset + 3]) << 24;
    value = std::int32_t(u);
    return true;
}

std::optional<QString> TLcBytes::Text(std::size_t offset, std::int32_t length) const {
    if (length < 0 || offset > size_ || size_ - offset < std::size_t(length))
        return std::nullopt;
    // Half a code unit is dropped: a length of 7 gives 3 units.
    QString text(qsizetype(length / 2), Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data_ + offset, text.size(), text.data());
    return text;
}

std::optional<TLcSpan> LcEntrySpan(const TLcBytes& resource, std::size_t table, std::size_t index) {
    std::int32_t offset = 0, length = 0;
    // Dividing bounds index before it is multiplied, so index * 8 cannot wrap. With 20 bytes and
    // table 4, index 2 still passes here, but its entry would start at 20 and I32 refuses it.
    if (table > resource.Size() || index > (resource.Size() - table) / 8 ||
        !resource.I32(table + index * 8, offset) || !resource.I32(table + index * 8 + 4, length) ||
        length < 0)
        return std::nullopt;
    // Offsets are signed: a text may lie before its table, but not before
    // the resource.
    const std::int64_t at = std::int64_t(table) + offset;
    if (at < 0 || std::uint64_t(at) > resource.Size() ||
        resource.Size() - std::size_t(at) < std::size_t(length))
        return std::nullopt;
    return TLcSpan{resource.Data() + at, length};
}

QString LcSpanText(const TLcSpan& span) {
    QString text(qsizetype(span.length / 2), Qt::Uninitialized);
    qFromLittleEndian<char16_t>(span.data, text.size(), text.data());
    return text;
}

std::optional<QString> LcEntryText(const TLcBytes& resource, std::size_t table, std::size_t index) {
    const std::optional<TLcSpan> span = LcEntrySpan(resource, table, index);
    if (!span)
        return std::nullopt;
    return LcSpanText(*span);
}

std::optional<QString> LcEntryText(const TLcBytes& table, std::size_t index) {
    return LcEntryText(table, 0, index);
}

bool TLcHeader::Assign(const TLcBytes& bytes) {
    options_ = 0;
    locales_.clear();
    std::int32_t count = 0;
    if (bytes.Size() < kLcHeaderSize || std::memcmp(bytes.Data(), kLcSignature, 8) != 0)
        return false;
    // The size test above covers both reads, so their results need no check.
    bytes.I32(8, options_);
    bytes.I32(12, count);
    // A count beyond the resource's end announces ids that are not there.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        if (!bytes.I32(kLcHeaderSize + std::size_t(i) * 4, id))
            break;
        locales_.push_back(std::uint32_t(id));
    }
    return true;
}

TLcPropResource LcReadPropResource(const TLcBytes& bytes) {
    TLcPropResource res;
    std::int32_t textLength = 0, count = 0;
    if (!bytes.I32(0, textLength) || textLength < 0)
        return res;
    res.text = bytes.Text(4, textLength).value_or(QString());
    // A textLength of 10 puts the count at 14 and the record table at 18.
    const std::size_t countAt = 4 + std::size_t(textLength);
    if (!bytes.I32(countAt, count))
        return res;
    const std::size_t table = countAt + 4;
    for (std::int32_t j = 0; j < count; ++j) {
        std::int32_t offset = 0;
        // Entries are 8 bytes apart, but only the offset in the first four is used.
        if (!bytes.I32(table + std::size_t(j) * 8, offset))
            break;
        const std::size_t at = table + std::uint32_t(offset);
        if (at < bytes.Size())
            res.records.push_back(at);
    }
    return res;
}

} // namespace lang
