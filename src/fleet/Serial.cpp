/*
 * Converts a 7-byte serial to spaced hex and back, and passes it to SerialToText for the
 * read-out's form, which can't be parsed back here.
 */
#include "Serial.h"

#include "RUtils.h"

#include <QRegularExpression>
#include <QStringList>

namespace fleet {

QString SerialHex(const Serial& serial) {
    QStringList parts;
    for (std::uint8_t b : serial)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

std::optional<Serial> ParseSerialHex(const QString& text) {
    // \1 demands the first separator throughout, so mixed blanks and colons fail; 1 + 1 + 5 pairs
    // make 7 bytes.
    static const QRegularExpression spaced(
        QStringLiteral(R"(^[0-9A-Fa-f]{2}(?:([ :])[0-9A-Fa-f]{2})(?:\1[0-9A-Fa-f]{2}){5}$)"));
    static const QRegularExpression packed(QStringLiteral(R"(^[0-9A-Fa-f]{14}$)"));
    QString digits = text.trimmed();
    if (spaced.match(digits).hasMatch())
        digits.remove(QRegularExpression(QStringLiteral("[ :]")));
    else if (!packed.match(digits).hasMatch())
        return std::nullopt;
    // Exactly 14 hex digits remain, so toUInt can't fail; byte 2 comes from digits 4 and 5.
    Serial s{};
    for (int i = 0; i < 7; ++i)
        s[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(digits.mid(i * 2, 2).toUInt(nullptr, 16));
    return s;
}

QString SerialReadOutText(const Serial& serial) {
    return SerialToText(serial.data());
}

} // namespace fleet
