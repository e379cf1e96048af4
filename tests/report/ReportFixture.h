// The poppler tools that read the report back.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace reporttest {

// Output of a poppler tool (pdffonts, pdfinfo) on `pdf`; empty with a test
// failure when it did not run.
QString Poppler(const QString& tool, const QString& pdf);
// The text of `pdf` as pdftotext -layout gives it: a table row on one line.
QString PdfText(const QString& pdf);

// The language engine serves `lcid` from the shipped language file while it
// lives, as the desktop program's does.
class Language {
public:
    explicit Language(std::uint32_t lcid);
    ~Language();
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

} // namespace reporttest
