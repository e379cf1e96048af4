/*
 * Writes a command's results to io.out and its messages to io.err, turning QString into UTF-8 on
 * the way. Message also keeps each text in io.messages, from which PrintJsonError later builds the
 * error document. Both JSON printers set documentPrinted, so a caller can tell that a document has
 * already gone out.
 */
#include "Output.h"

#include <QJsonDocument>

#include <algorithm>

namespace cli {

std::ostream& operator<<(std::ostream& stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return stream.write(bytes.constData(), bytes.size());
}

QString Printable(const QString& text, bool keepLineEnds) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The escape byte 0x1B becomes the four characters \x1B; a tab becomes \x09 even when line
        // ends are kept.
        if ((u < 0x20 || (u >= 0x7F && u <= 0x9F)) && !(keepLineEnds && u == '\n'))
            out += QStringLiteral("\\x") +
                   QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

void Message(const Io& io, const QString& text) {
    // The list keeps the text unescaped, as the JSON writer does its own escaping.
    io.messages << text;
    io.err << QStringLiteral("klx45r: ") << Printable(text, true) << '\n';
    io.err.flush();
}

void Table::Print(std::ostream& out, const QString& indent) const {
    std::vector<QStringList> rows;
    std::vector<int> widths;
    for (const QStringList& raw : rows_) {
        QStringList row;
        for (const QString& cell : raw)
            row << Printable(cell);
        for (int i = 0; i < row.size(); ++i) {
            if (static_cast<int>(widths.size()) <= i)
                widths.push_back(0);
            // Measured after escaping, since a control character grows to four. Cells of 3 and 5
            // characters give width 5, and Print pads both to 7.
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], static_cast<int>(row[i].size()));
        }
        rows.push_back(row);
    }
    for (const QStringList& row : rows) {
        QString line = indent;
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size()
                        ? row[i].leftJustified(widths[static_cast<std::size_t>(i)] + 2)
                        : row[i];
        out << line << '\n';
    }
}

void PrintJson(const Io& io, const QJsonObject& document) {
    io.out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    io.out.flush();
    io.documentPrinted = true;
}

void PrintJsonError(const Io& io, int exitStatus) {
    // One line: after the JSON lines of an audit it is one more of them.
    io.out << QString::fromUtf8(
                  QJsonDocument(
                      QJsonObject{{QStringLiteral("error"), io.messages.join(QStringLiteral("; "))},
                                  {QStringLiteral("exit_status"), exitStatus}})
                      .toJson(QJsonDocument::Compact))
           << '\n';
    io.out.flush();
    io.documentPrinted = true;
}

bool OutputWritten(const Io& io) {
    // A write may sit in the buffer without an error; only the flush brings a failure into the
    // stream's state.
    io.out.flush();
    return io.out.good();
}

} // namespace cli
