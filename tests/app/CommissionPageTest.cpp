// The base of the wizard's pages: the time limit, the installer's skip, a
// step ending once, and the settings that shape a run.
#include "CommissionPage.h"
#include "IniFile.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWizard>

#include <gtest/gtest.h>

namespace {

// Two steps, both watched from the start of the visit.
class ProbePage : public TCommissionPage {
public:
    using TCommissionPage::FailStep;
    using TCommissionPage::PassStep;
    using TCommissionPage::TCommissionPage;

    // Step indices in the order StepEnded reports them. A step reported twice would stand here
    // twice, so a test compares the whole list.
    std::vector<std::size_t> ended;

protected:
    void BeginPage() override {
        // Steps are indexed from 0 and channels from 1: this one is index 0 for channel 1, and its
        // line on the page is lblStepResult1.
        StartStep(AddStep(fleet::StepKind::Radio, 1));
        StartStep(AddStep(fleet::StepKind::Radio, 2));
    }
    void StepEnded(std::size_t step) override { ended.push_back(step); }
};

class CommissionPage : public ::testing::Test {
protected:
    void SetUp() override {
        run.stepTimeLimitS = 1;
        // addPage makes the wizard the page's parent, so the fixture keeps a plain pointer and
        // must not delete it.
        page = new ProbePage(run);
        wizard.addPage(page);
        // With a page after it the probe page is not the last one, so the wizard offers Next on it
        // rather than Finish.
        wizard.addPage(new QWizardPage);
        wizard.show();
    }

    // Counts from 1, so step index 1 is Line(2). A missing label gives an empty string, which
    // fails the comparison instead of crashing.
    QString Line(int n) const {
        auto* l = page->findChild<TLabel*>(QStringLiteral("lblStepResult%1").arg(n));
        return l != nullptr ? l->Caption() : QString();
    }

    TCommissionRun run;
    QWizard wizard;
    ProbePage* page = nullptr;
};

TEST_F(CommissionPage, AStepWithoutAResultFailsAtTheTimeLimitAndEndsOnce) {
    EXPECT_FALSE(page->isComplete());
    EXPECT_EQ(Line(2), QStringLiteral("Radio, channel 2: waiting"));
    page->PassStep(0);
    EXPECT_FALSE(page->isComplete());
    // qWaitFor keeps the event loop running, without which the limit could not expire. 5000 ms
    // leaves ample room over the limit of 1 s.
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->isComplete(); }, 5000));
    EXPECT_EQ(page->Steps()[0].result, fleet::StepResult::Passed);
    EXPECT_EQ(page->Steps()[1].result, fleet::StepResult::Failed);
    EXPECT_EQ(page->Steps()[1].reason, QStringLiteral("No result came within 1 s."));
    EXPECT_EQ(Line(2), QStringLiteral("Radio, channel 2: failed (No result came within 1 s.)"));
    // A late answer changes nothing.
    page->PassStep(1);
    EXPECT_EQ(page->Steps()[1].result, fleet::StepResult::Failed);
    EXPECT_EQ(page->ended, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
}

TEST_F(CommissionPage, SkipNeedsAReasonAndSkipsOnlyTheUnendedSteps) {
    page->FailStep(0, QStringLiteral("No antenna"));
    EXPECT_FALSE(page->btnSkip->isEnabled());
    page->edtSkipReason->setFocus();
    // Blanks alone do not enable the button. They stay in the input while the real reason is typed
    // after them, yet the reason stored has none of them in front.
    QTest::keyClicks(page->edtSkipReason, QStringLiteral("   "));
    EXPECT_FALSE(page->btnSkip->isEnabled());
    QTest::keyClicks(page->edtSkipReason, QStringLiteral("no test tag on site"));
    ASSERT_TRUE(page->btnSkip->isEnabled());
    QTest::mouseClick(page->btnSkip, Qt::LeftButton);
    EXPECT_EQ(page->Steps()[0].result, fleet::StepResult::Failed);
    EXPECT_EQ(page->Steps()[1].result, fleet::StepResult::Skipped);
    EXPECT_EQ(page->Steps()[1].reason, QStringLiteral("no test tag on site"));
    EXPECT_TRUE(page->Steps()[1].finished.isValid());
    EXPECT_TRUE(page->isComplete());
    EXPECT_FALSE(page->btnSkip->isEnabled());
    // The time limit of the skipped step no longer fails it.
    QTest::qWait(1300);
    EXPECT_EQ(page->Steps()[1].result, fleet::StepResult::Skipped);
}

// Back forgets the visit's steps; its armed time limits do nothing later.
TEST_F(CommissionPage, BackEndsTheWatchesAndANewVisitStartsAfresh) {
    wizard.next();
    wizard.back();
    page->PassStep(0);
    page->PassStep(1);
    // 1300 ms outlasts the limit of 1 s that the first visit armed.
    QTest::qWait(1300);
    for (const fleet::CommissioningStep& s : page->Steps())
        EXPECT_EQ(s.result, fleet::StepResult::Passed);
}

struct SettingsCase {
    const char* text;
    int timeLimit;
    int passPercent;
};

class CommissionSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(CommissionSettings, KeysGiveTheRunOrTheirDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.set"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().text);
    // Closing flushes the buffered text to disk before NewCommissionRun reads the file.
    f.close();
    const TCommissionRun run = NewCommissionRun(file);
    EXPECT_EQ(run.stepTimeLimitS, GetParam().timeLimit);
    EXPECT_EQ(run.radioPassPercent, GetParam().passPercent);
}

// A value that cannot be used falls back to its own default, 120 or 80: zero seconds, 101 or -5
// percent, the word ten, and 99999999999, which does not fit in 32 bits. Section and key names
// match in either case, and blanks around the equals sign do no harm.
INSTANTIATE_TEST_SUITE_P(
    Values, CommissionSettings,
    ::testing::Values(
        SettingsCase{"", 120, 80},
        SettingsCase{"[COMMISSIONING]\nSTEP_TIME_LIMIT_S=30\nRADIO_PASS_PERCENT=95\n", 30, 95},
        SettingsCase{"[commissioning]\nstep_time_limit_s = 5\n", 5, 80},
        SettingsCase{"[COMMISSIONING]\nSTEP_TIME_LIMIT_S=0\nRADIO_PASS_PERCENT=101\n", 120, 80},
        SettingsCase{"[COMMISSIONING]\nSTEP_TIME_LIMIT_S=ten\nRADIO_PASS_PERCENT=-5\n", 120, 80},
        SettingsCase{"[COMMISSIONING]\nSTEP_TIME_LIMIT_S=99999999999\n", 120, 80}));

} // namespace
