#include "ReaderConfigFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace reader_tests {
namespace {

using namespace reader;

// Every input the fuzzer once found, and every seed: read without harm, and
// a file that reads cleanly writes back to the same values.
TEST(ConfigFileReplay, SavedInputsAndSeedsReadAndRoundTrip) {
    int files = 0;
    for (const char* folder : {"/tests/reader/regressions", "/tests/reader/fuzz/seeds"}) {
        const QDir dir(QStringLiteral(KLX_SOURCE_DIR) + QString::fromLatin1(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
            ++files;
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const ParsedFile parsed = ParseConfigText(f.readAll());
            if (!parsed.Ok())
                continue;
            const ParsedFile again = ParseConfigText(WriteConfigText(parsed.config));
            ASSERT_TRUE(again.Ok())
                << name.toStdString() << ": " << again.ProblemsText().toStdString();
            EXPECT_EQ(again.config.values, parsed.config.values) << name.toStdString();
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace reader_tests
