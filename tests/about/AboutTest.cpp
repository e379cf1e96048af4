/*
 * Tests the About box through the main window: the version facts it takes from the program file,
 * its resistance to translation, and its layout. Files and settings a test depends on are written
 * before Start, because the window takes them in as it comes up. ShowAndPressEnter then opens the
 * box as a user would, and the captions are compared as strings.
 */
#include "About.h"
#include "ElfImage.h"
#include "LanguageFile.h"
#include "LcsSource.h"
#include "MainWindowFixture.h"

#include <QAccessible>
#include <QTest>

namespace {

class AboutTest : public MainWindowFixture {
protected:
    // The program file in the test's folder: a copy of the real program, or
    // a file of the given bytes.
    void ProgramFile(const QByteArray& bytes) { WriteFile(QStringLiteral("klx45r-setup"), bytes); }
    QStringList Values() const {
        return {frmAbout->lblProductName->Caption(), frmAbout->lblFileVersion->Caption(),
                frmAbout->lblCopyRight->Caption(), frmAbout->lblComments->Caption()};
    }
    // Shows the box from its menu action and closes it with Enter.
    void ShowAndPressEnter() {
        // Set up before the action runs: the box is modal, so the key press has to be waiting when
        // it opens.
        WhenModal(frmAbout, [] { QTest::keyClick(frmAbout, Qt::Key_Return); });
        Run("actHelpAbout");
        EXPECT_EQ(frmAbout->ModalResult(), mrOk);
        EXPECT_FALSE(frmAbout->isVisible());
    }
};

TEST_F(AboutTest, ShowsTheProjectsOwnVersionFacts) {
    ProgramFile(ReadFile(QString::fromUtf8(KLX_PROGRAM_FILE)));
    Start();
    const QStringList expected = {
        QString::fromUtf8(KLX_PRODUCT_NAME), QString::fromUtf8(KLX_VERSION),
        QString::fromUtf8(KLX_LEGAL_COPYRIGHT), QString::fromUtf8(KLX_COMMENTS)};
    // Compared before the box was ever opened, so the captions must be filled by then.
    EXPECT_EQ(Values(), expected);
    ShowAndPressEnter();
    // Read once: a changed program file does not change the box.
    ProgramFile(QByteArray());
    ShowAndPressEnter();
    EXPECT_EQ(Values(), expected);
}

TEST_F(AboutTest, AProgramFileWithoutAVersionResourceKeepsTheDesignCaptions) {
    // A well-formed program file whose only content is a .text section, so there is nothing to
    // read the facts from. The captions left are the names of the labels.
    ProgramFile(elf_image::Build({{".text", QByteArray(16, '\x90')}}));
    Start();
    EXPECT_EQ(Values(),
              (QStringList{"lblProductName", "lblFileVersion", "lblCopyRight", "lblComments"}));
}

TEST_F(AboutTest, IsNotTranslated) {
    // The file does translate both texts, and the settings below choose its language. Without
    // that, finding them in English would prove nothing.
    lc3::TLanguageFile file;
    QStringList problems;
    ASSERT_TRUE(lc3::ParseLcs(QStringLiteral("[Header]\nOptions = 0\nLocales = 1049\n"
                                             "[TfrmAbout]\nfrmAbout-Caption.1049 = О программе\n"
                                             "OKButton-Caption.1049 = Хорошо\n"),
                              QStringLiteral("about.lcs"), file, problems));
    const std::vector<std::uint8_t> bytes = lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
    WriteFile(QStringLiteral("klx45r-setup.lc3"),
              QByteArray(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<qsizetype>(bytes.size())));
    WriteSettings("[COMMON]\nLANGUAGE=1049\n");
    Start();
    ShowAndPressEnter();
    EXPECT_EQ(frmAbout->Caption(), QStringLiteral("About"));
    EXPECT_EQ(frmAbout->OKButton->Caption(), QStringLiteral("OK"));
}

TEST_F(AboutTest, LaidOutAsDesigned) {
    Start();
    EXPECT_EQ(frmAbout->size(), QSize(377, 236));
    EXPECT_TRUE(frmAbout->OKButton->Default());
    EXPECT_EQ(frmAbout->ProductName->Caption(), QStringLiteral("Product Name:"));
    EXPECT_EQ(frmAbout->Comments->Caption(), QStringLiteral("Comments:"));
    // The name that assistive technology reads must be the plain caption.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(frmAbout->OKButton)->text(QAccessible::Name),
              QStringLiteral("OK"));
}

} // namespace
