// The version facts of a program file: its version resource, in the Windows
// layout, read from a section of its own in the ELF file. Every offset and
// length read from the file is checked against the bytes that back it; a file
// without a readable resource is simply not Valid.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class TVersionInfo {
public:
    explicit TVersionInfo(const QString& fileName);

    bool Valid() const { return valid_; }

    // String values of the first translation the resource lists; empty when
    // there is no such value.
    QString ProductName() const { return StringValue(QStringLiteral("ProductName")); }
    QString LegalCopyright() const { return StringValue(QStringLiteral("LegalCopyright")); }
    QString Comments() const { return StringValue(QStringLiteral("Comments")); }
    // The "FileVersion" string, or else the fixed file version as "a.b.c.d".
    QString FileVersion() const;

    QString StringValue(const QString& name) const;

private:
    QByteArray resource_;
    bool valid_ = false;
};
