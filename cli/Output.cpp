#include "Output.h"

#include <QJsonDocument>

#include <algorithm>

namespace cli {

std::ostream& operator<<(std::ostream& stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return stream.write(bytes.constData(), bytes.size());
}

void Message(const Io& io, const QString& text) {
    io.err << QStringLiteral("klx45r: ") << text << '\n';
    io.err.flush();
}

void Table::Print(std::ostream& out, const QString& indent) const {
    std::vector<int> widths;
    for (const QStringList& row : rows_)
        for (int i = 0; i < row.size(); ++i) {
            if (static_cast<int>(widths.size()) <= i)
                widths.push_back(0);
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], static_cast<int>(row[i].size()));
        }
    for (const QStringList& row : rows_) {
        QString line = indent;
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size()
                        ? row[i].leftJustified(widths[static_cast<std::size_t>(i)] + 2)
                        : row[i];
        out << line << '\n';
    }
}

void PrintJson(std::ostream& out, const QJsonObject& document) {
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    out.flush();
}

} // namespace cli
