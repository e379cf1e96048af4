/*
 * Checks that translated texts reach the controls of the sensor, tag monitor and radio test
 * windows. SetUp() parses the language source into shipped, builds a binary language file from it
 * and loads that file for the locale under test, all before a window opens. Each test then shows
 * one window and calls ExpectTranslated(), which goes through the records of the window's class
 * and reads the matching control back through TextAt(). The expected texts come straight from the
 * parsed source, so a loss while building, loading or applying the file shows up as a difference.
 */
#include "LanguageFile.h"
#include "LcsSource.h"
#include "LiveWindowFixture.h"
#include "LookTags.h"
#include "RadioTest.h"
#include "Sensors.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QRegularExpression>

namespace {

// The live windows in every language of the shipped file: each text the file
// gives them lands on its control when the window is shown.
class LiveLanguageTest : public LiveWindowFixture,
                         public testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        LiveWindowFixture::SetUp();
        QFile source(QStringLiteral(KLX_SHIPPED_LCS));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QStringList problems;
        // A fatal failure in SetUp() keeps the test body from running, so no window is compared
        // against a half-read source.
        ASSERT_TRUE(lc3::ParseLcs(QString::fromUtf8(source.readAll()),
                                  QStringLiteral(KLX_SHIPPED_LCS), shipped, problems))
            << problems.join(QLatin1Char('\n')).toStdString();
        const std::vector<std::uint8_t> image =
            lc3::BuildLanguageFile(shipped, lc3::TImageKind::Pe32Plus);
        const QString path = WriteFile(QStringLiteral("live.lc3"),
                                       QByteArray(reinterpret_cast<const char*>(image.data()),
                                                  static_cast<qsizetype>(image.size())));
        ASSERT_EQ(LcLoadLanguage(path, GetParam(), nullptr, nullptr), 1);
    }

    // The text the record's path names on the window, if it names one.
    static std::optional<QString> TextAt(TForm* form, const QString& record) {
        // Only the first dash separates the component from the property path; later dashes stay in
        // the path. findChild() looks at descendants only, so the form's own name is compared
        // first.
        const QString name = record.section(QLatin1Char('-'), 0, 0);
        const QString path = record.section(QLatin1Char('-'), 1);
        QObject* component = name == form->objectName() ? form : form->findChild<QObject*>(name);
        if (component == nullptr)
            return std::nullopt;
        // Strings of a radio group are not Qt properties and are read by index: "Items(2).Strings"
        // gives index 2, the third item. Another kind of component or an index past the last item
        // gives no text.
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral(R"(^Items\((\d+)\)\.Strings$)")).match(path);
        if (line.hasMatch()) {
            auto* group = qobject_cast<TRadioGroup*>(component);
            const int index = line.captured(1).toInt();
            if (group == nullptr || index >= group->Items()->Count())
                return std::nullopt;
            return group->Items()->Get(index);
        }
        // property() returns an invalid value for a name the component does not have, which is
        // kept apart from an empty text.
        const QVariant value = component->property(path.toLatin1().constData());
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }

    void ExpectTranslated(TForm* form, const char* cls) {
        // The texts of a record stand in the order of shipped.locales, so the position of the
        // locale there selects the expected text.
        const std::size_t index = static_cast<std::size_t>(
            std::find(shipped.locales.begin(), shipped.locales.end(), GetParam()) -
            shipped.locales.begin());
        // Classes are keyed in upper case: "TfrmSensors" is looked up as "TFRMSENSORS".
        const auto found = shipped.classes.find(QString::fromLatin1(cls).toUpper());
        ASSERT_NE(found, shipped.classes.end()) << cls;
        // An empty optional never equals a text, so a record that names no control of the window
        // fails here too.
        for (const lc3::TRecord& r : found->second.records)
            EXPECT_EQ(TextAt(form, r.path), r.texts.at(index)) << r.path.toStdString();
    }

    lc3::TLanguageFile shipped;
};

TEST_P(LiveLanguageTest, SensorsAreTranslatedWhenShown) {
    // Set before RunFor(), and checked at pause 1 only, while the window is open. The status panel
    // and lblDC1 are compared with resource strings instead of records.
    duringPause = [this](std::size_t n) {
        if (n == 1) {
            ExpectTranslated(frmSensors, "TfrmSensors");
            EXPECT_EQ(
                frmSensors->findChild<TStatusBar*>(QStringLiteral("sbrStatus"))->Panel(0)->Text(),
                ResText(STestInProgress));
            EXPECT_EQ(frmSensors->findChild<TLabel*>(QStringLiteral("lblDC1"))->Caption(),
                      PickWord(platform::LoadResString(&SSensorStates), 0));
        }
    };
    RunFor("actTestSensors", frmSensors, 10);
}

TEST_P(LiveLanguageTest, TagMonitorIsTranslatedWhenShown) {
    duringPause = [this](std::size_t n) {
        if (n == 1)
            ExpectTranslated(frmLookTags, "TfrmLookTags");
    };
    RunFor("actLookTagsInStack", frmLookTags, 20);
}

TEST_P(LiveLanguageTest, RadioTestIsTranslatedWhenShown) {
    // This window is modal, so the check is registered before Run() and has to close the window
    // itself. The edit's accessible name must follow the translated caption of its label.
    WhenModal(frmRadioTest, [this] {
        ExpectTranslated(frmRadioTest, "TfrmRadioTest");
        auto* edit = frmRadioTest->findChild<TEdit*>(QStringLiteral("edtEtalonTag"));
        auto* label = frmRadioTest->findChild<TLabel*>(QStringLiteral("lblEtalonTag"));
        EXPECT_EQ(AccessibleName(edit), label->Caption());
        frmRadioTest->findChild<TButton*>(QStringLiteral("btnClose"))->click();
    });
    Run("actRadioTest");
}

// Each locale listed here must also be in the shipped source, or ExpectTranslated() has no text to
// compare with. The generated names, such as Locale1049, show in the test output which language
// failed.
INSTANTIATE_TEST_SUITE_P(Locales, LiveLanguageTest, testing::Values(1049u, 1031u, 1033u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return "Locale" + std::to_string(info.param);
                         });

} // namespace
