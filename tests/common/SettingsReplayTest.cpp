// The seeds and the saved inputs of the settings fuzzer, replayed through the
// same driver: each loads, saves and loads again to the same record.
#include "fuzz/SettingsDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void ReplayAll(const QString& folder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir saved(folder);
    const QStringList files = saved.entryList({QStringLiteral("*.set")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(saved.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(settingsfuzz::RunSettings(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              std::size_t(bytes.size()), dir.path()));
    }
}

TEST(SettingsReplay, SeedsRoundTrip) {
    ReplayAll(QStringLiteral(KLX_SOURCE_DIR "/tests/common/fuzz/seeds"));
}

TEST(SettingsReplay, SavedInputsRoundTrip) {
    ReplayAll(QStringLiteral(KLX_SOURCE_DIR "/tests/common/regressions"));
}

} // namespace
