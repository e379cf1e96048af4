// Helpers for the language-file tests: write bytes into a temporary folder
// and build language files with the tools' own library.
#pragma once

#include "LanguageFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace langtest {

// The QFile closes when the function returns, so the bytes are on disk before a caller loads the
// path. A failed open is only recorded as a test failure; the path is returned all the same.
inline QString WriteBytes(const QTemporaryDir& dir, const QString& name,
                          const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

// An unreadable file and an empty one give the same empty vector.
inline std::vector<std::uint8_t> ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// Low byte first and no terminator: "И" (U+0418) becomes 18 04.
inline std::vector<std::uint8_t> Utf16(const QString& text) {
    std::vector<std::uint8_t> bytes;
    for (QChar c : text) {
        bytes.push_back(std::uint8_t(c.unicode()));
        bytes.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return bytes;
}

// T("") is a text that is present but empty, which the tests keep apart from kNone.
inline lc3::TText T(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline const lc3::TText kNone = std::nullopt;

} // namespace langtest
