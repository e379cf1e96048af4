// The shipped language file against the network, reader search and clock
// windows: every record names a text of its window, and each language
// applies in full when the window is shown (the clock also when created).
#include "ToolWindowFixture.h"

#include "FindReaders.h"
#include "LanguageFile.h"
#include "LcsSource.h"
#include "NetConfig.h"
#include "SincClock.h"

namespace {

class NetTranslationTest : public MainWindowFixture,
                           public testing::WithParamInterface<std::uint32_t> {
protected:
    // Puts the shipped file, built, beside the program; answers its contents.
    lc3::TLanguageFile InstallShippedFile() {
        QFile source(QStringLiteral(KLX_SHIPPED_LCS));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        lc3::TLanguageFile file;
        QStringList problems;
        EXPECT_TRUE(
            lc3::ParseLcs(QString::fromUtf8(source.readAll()), source.fileName(), file, problems))
            << problems.join(QLatin1Char('\n')).toStdString();
        const std::vector<std::uint8_t> bytes =
            lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
        WriteFile(QStringLiteral("klx45r-setup.lc3"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
        return file;
    }

    // Every record of the window's class names a component of the window and
    // a text that shows the language's translation.
    static void ExpectTranslated(const lc3::TLanguageFile& file, const char* cls, TForm* window,
                                 std::size_t language) {
        const auto found = file.classes.find(QString::fromLatin1(cls));
        ASSERT_NE(found, file.classes.end()) << cls;
        for (const lc3::TRecord& r : found->second.records) {
            const QString name = r.path.section(QLatin1Char('-'), 0, 0);
            const QObject* component = name.compare(window->objectName(), Qt::CaseInsensitive) == 0
                                           ? window
                                           : platform::FindComponent(window, name);
            ASSERT_NE(component, nullptr) << r.path.toStdString();
            const QByteArray property = r.path.section(QLatin1Char('-'), 1).toLatin1();
            EXPECT_EQ(component->property(property.constData()).toString(),
                      r.texts.at(language).value_or(QString()))
                << r.path.toStdString() << "." << file.locales[language];
        }
    }

    void ShowAndClose(TForm* form, const char* action) {
        WhenWaiting(form, [form] { form->close(); });
        Run(action);
    }
};

TEST_P(NetTranslationTest, TheShippedFileTranslatesTheThreeWindows) {
    const lc3::TLanguageFile file = InstallShippedFile();
    const auto language = static_cast<std::size_t>(
        std::find(file.locales.begin(), file.locales.end(), GetParam()) - file.locales.begin());
    ASSERT_LT(language, file.locales.size());
    WriteSettings(QStringLiteral("[COMMON]\nLANGUAGE=%1\n[INTERFACE]\nINT_RS_485=1\n")
                      .arg(GetParam())
                      .toUtf8());
    Start();
    ExpectTranslated(file, "TFRMSINCCLOCK", frmSincClock, language); // on creation

    ShowAndClose(frmSincClock, "actSetDateTime");
    ExpectTranslated(file, "TFRMSINCCLOCK", frmSincClock, language);
    ShowAndClose(frmFindReaders, "actFindReaders");
    ExpectTranslated(file, "TFRMFINDREADERS", frmFindReaders, language);
    ShowAndClose(frmNetConfig, "actAddressSetup");
    ExpectTranslated(file, "TFRMNETCONFIG", frmNetConfig, language);
}

INSTANTIATE_TEST_SUITE_P(Languages, NetTranslationTest, testing::Values(1049u, 1031u, 1033u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return std::to_string(info.param);
                         });

} // namespace
