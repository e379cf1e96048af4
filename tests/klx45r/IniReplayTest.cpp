// The seeds and the saved inputs of the KLX45R.ini fuzzer, replayed: each is
// read and put in place, and the bus still answers afterwards.
#include "Klx45rFixture.h"

#include <QDir>
#include <QFile>

#include <string>

namespace klx45r_tests {
namespace {

class IniReplayTest : public Klx45rTest {
protected:
    static void ReplayAll(const QString& folder) {
        const QDir saved(folder);
        const QStringList files = saved.entryList({QStringLiteral("*.ini")}, QDir::Files);
        ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            QFile file(saved.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ::testing::internal::CaptureStderr();
            klx45r::test::ResetFromIni(std::string(bytes.constData(), std::size_t(bytes.size())));
            ::testing::internal::GetCapturedStderr();
        }
        klx45r::test::ResetFromIni("[reader1]\naddress=4\n");
        StartRs485();
        std::uint16_t mode = 0;
        EXPECT_EQ(GetDeviceMode(4, &mode), dsOK);
    }
};

TEST_F(IniReplayTest, SeedsAreRead) {
    ReplayAll(QStringLiteral(KLX_SOURCE_DIR "/tests/klx45r/fuzz/seeds"));
}

TEST_F(IniReplayTest, SavedInputsAreRead) {
    ReplayAll(QStringLiteral(KLX_SOURCE_DIR "/tests/klx45r/regressions"));
}

} // namespace
} // namespace klx45r_tests
