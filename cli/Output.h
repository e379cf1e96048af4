// How a command prints: aligned text for people, one JSON document for
// machines; messages go to standard error, results to standard output.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <istream>
#include <ostream>
#include <vector>

namespace cli {

struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    bool errIsTerminal = false; // progress is shown only on a terminal
    bool inIsTerminal = false;  // questions are asked only on a terminal
};

// Text as UTF-8.
std::ostream& operator<<(std::ostream& stream, const QString& text);

// "klx45r: " and the message, on its own line of standard error.
void Message(const Io& io, const QString& text);

// Rows printed in columns, each as wide as its widest cell plus two blanks;
// the last column is not padded.
class Table {
public:
    void Add(const QStringList& row) { rows_.push_back(row); }
    bool Empty() const { return rows_.empty(); }
    void Print(std::ostream& out, const QString& indent = QString()) const;

private:
    std::vector<QStringList> rows_;
};

// The document, indented, and a newline.
void PrintJson(std::ostream& out, const QJsonObject& document);

} // namespace cli
