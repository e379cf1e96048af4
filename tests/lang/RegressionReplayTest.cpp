// The saved engine inputs of the fuzzer, replayed through the same driver;
// the module inputs (*.bin) are replayed in ResModuleTest.
#include "LangFiles.h"
#include "fuzz/EngineDriver.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int RunInput(const std::vector<std::uint8_t>& input, const QTemporaryDir& dir) {
    return langfuzz::RunEngine(input.data(), input.size(), dir.path());
}

std::size_t PartCount(const std::vector<std::uint8_t>& input) {
    const std::string text(input.begin(), input.end());
    std::size_t parts = 1;
    for (std::size_t at = text.find(langfuzz::kPartSeparator); at != std::string::npos;
         at = text.find(langfuzz::kPartSeparator, at + 1))
        ++parts;
    return parts;
}

// The driver must reach the translation, or replaying proves nothing.
TEST(EngineDriver, SeedsAreTranslated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::vector<std::uint8_t>> seeds = langfuzz::SeedInputs();
    ASSERT_FALSE(seeds.empty());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(i);
        // Two locales, each without and with the per-fetch hook, then the global
        // engine; the seeds without property resources translate nothing.
        EXPECT_EQ(RunInput(seeds[i], dir), PartCount(seeds[i]) == 4 ? 5 : 0);
    }
}

TEST(EngineDriver, UnusableInputsTranslateNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* input : {"", "|LC|", "LCHEADER", "LCHEADER|LC||LC||LC|"}) {
        SCOPED_TRACE(input);
        const std::string text(input);
        EXPECT_EQ(RunInput(std::vector<std::uint8_t>(text.begin(), text.end()), dir), 0);
    }
}

TEST(EngineRegression, SavedInputsAreHandled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir saved(QStringLiteral(KLX_LANG_REGRESSION_DIR));
    for (const QString& file : saved.entryList({QStringLiteral("*.engine")}, QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_NO_THROW(RunInput(langtest::ReadBytes(saved.filePath(file)), dir));
    }
}

} // namespace
