// How a command prints: aligned text for people, one JSON document for
// machines; messages go to standard error, results to standard output.
// Text for a terminal never carries a control character as it is.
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
    // What the run said and printed, for the JSON document of a failure.
    mutable QStringList messages;
    mutable bool documentPrinted = false;
    // A record of the fleet inventory was not written.
    mutable bool notRecorded = false;
};

// Text as UTF-8.
std::ostream& operator<<(std::ostream& stream, const QString& text);

// The text with each control character (C0, DEL, C1) written as \xHH; line
// ends too unless kept.
QString Printable(const QString& text, bool keepLineEnds = false);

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
void PrintJson(const Io& io, const QJsonObject& document);

// The JSON document of a failed command: {"error": ..., "exit_status": ...}.
void PrintJsonError(const Io& io, int exitStatus);

// Flushes standard output; false when anything written to it was lost.
bool OutputWritten(const Io& io);

} // namespace cli
