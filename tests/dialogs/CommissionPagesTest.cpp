/*
 * Drives the commissioning pages for sensors, radio and vehicle inside a real wizard against a
 * simulated reader. A test scripts the reader or injects a fault, shows a page, serves events
 * until its steps end, and then looks at step results, measured values, labels and the reader
 * calls made. Time matters throughout: the simulated clock is tied to real time, so vehicles come
 * while the test waits. The run record is shared with the page and is set up before the page is
 * built. Further tests cover leaving a page in the middle of its work, translated layouts, and the
 * plot widget by itself.
 */
#include "CommissionRadioPage.h"
#include "CommissionSensorsPage.h"
#include "CommissionVehiclePage.h"
#include "LanguageFile.h"
#include "LcsSource.h"
#include "LiveWindowFixture.h"
#include "RadioPlotView.h"
#include "TxtConst.h"

#include <QElapsedTimer>
#include <QWizard>

namespace {

using fleet::StepKind;
using fleet::StepResult;

// The simulated reader's clock runs ten times as fast as the test's, so
// a vehicle every six seconds comes every 600 ms, its inputs ON for 300 ms
// (longer than a poll).
constexpr std::int64_t kClockSpeed = 10;

// Gives each test a reader with a fast clock, a wizard holding the page, and helpers to wait,
// click and read results.
class CommissionPagesTest : public LiveWindowFixture {
protected:
    void SetUp() override {
        LiveWindowFixture::SetUp();
        // The timer must run before the clock is installed, because the clock reads it: 600 ms of
        // real time add 6000 ms to the origin.
        elapsed.start();
        const std::int64_t origin = klx45r::test::Now();
        klx45r::test::UseClock([this, origin] { return origin + elapsed.elapsed() * kClockSpeed; });
    }
    void TearDown() override {
        // The wizard and its page go first, while the fixture they work against still stands.
        wizard.reset();
        LiveWindowFixture::TearDown();
    }

    // The page alone in a wizard, shown as the installer meets it.
    template <class Page> Page* Show() {
        // A second call destroys the previous wizard together with its page, so page pointers from
        // an earlier call are no longer valid.
        wizard = std::make_unique<QWizard>();
        auto* page = new Page(run);
        // The wizard takes ownership of the page, which is why the pointer returned is a plain
        // one.
        wizard->addPage(page);
        wizard->show();
        return page;
    }

    // A KLX45R.ini of vehicles every six (simulated) seconds and `reader`'s
    // keys, put in place and connected.
    void Script(const std::string& reader) {
        // The text may hold several keys separated by line feeds; all of them land in the section
        // of the first reader.
        WriteReaderConfig(QByteArray::fromStdString(
            "[bus]\ntimeout_ms = 20\ntraffic_interval_s = 6\n[reader1]\n" + reader + "\n"));
        Reconnect();
    }

    // Waits, serving events, until `done` or `ms` milliseconds have passed.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 8000) {
        QElapsedTimer t;
        t.start();
        // qWait runs the event loop, so the timers and queued events of the page work during the
        // wait.
        while (!done() && t.elapsed() < ms)
            QTest::qWait(10);
        // The condition is asked once more, so a result that arrived during the last wait still
        // counts.
        return done();
    }

    static std::vector<StepResult> Results(const TCommissionPage* page) {
        std::vector<StepResult> r;
        for (const fleet::CommissioningStep& s : page->Steps())
            r.push_back(s.result);
        return r;
    }
    // A key that is not there gives an empty text, so callers can test for presence with isEmpty.
    static QString Value(const fleet::CommissioningStep& s, const char* key) {
        for (const fleet::Measurement& m : s.values)
            if (m.key == QLatin1String(key))
                return m.value;
        return {};
    }
    static void Click(QWidget* page, const char* name) {
        auto* b = page->findChild<TButton*>(QString::fromLatin1(name));
        // A failed assertion here leaves only this helper; the calling test goes on to its next
        // statement.
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QElapsedTimer elapsed;
    // Declared before the wizard and so destroyed after it, because the page is built on this
    // object.
    TCommissionRun run;
    std::unique_ptr<QWizard> wizard;
};

TEST_F(CommissionPagesTest, SensorsPassWhenEachInputGoesOnAndOffWithTrafficOnBothChannels) {
    Script("");
    auto* page = Show<TCommissionSensorsPage>();
    ASSERT_TRUE(WaitUntil([page] { return page->isComplete(); }));
    // There are four steps, one for each pair of channel and input; a passed one has recorded both
    // the ON and the OFF it saw.
    EXPECT_EQ(Results(page), std::vector<StepResult>(4, StepResult::Passed));
    std::vector<std::pair<StepKind, int>> steps;
    for (const fleet::CommissioningStep& s : page->Steps()) {
        steps.emplace_back(s.kind, s.channel);
        EXPECT_FALSE(Value(s, fleet::kMeasureSeenOn).isEmpty());
        EXPECT_FALSE(Value(s, fleet::kMeasureSeenOff).isEmpty());
    }
    // Other tests rely on this order when they take a step by its index: index 1 is the gate
    // sensor of channel 1.
    EXPECT_EQ(steps, (std::vector<std::pair<StepKind, int>>{{StepKind::CarSensor, 1},
                                                            {StepKind::GateSensor, 1},
                                                            {StepKind::CarSensor, 2},
                                                            {StepKind::GateSensor, 2}}));
    EXPECT_EQ(page->findChild<TLabel*>(QStringLiteral("lblProgressGate2"))->Caption(),
              QStringLiteral("passed"));
}

// Gate 1 held open (bit 0) and frozen: it never goes off again.
TEST_F(CommissionPagesTest, SensorsFailAFrozenGateInputAtTheTimeLimit) {
    Script("inputs = 1\nfrozen_inputs = 1");
    // Set before the page is built. At one vehicle every 600 ms, three seconds have room for about
    // five, enough for the inputs that are not frozen.
    run.stepTimeLimitS = 3;
    auto* page = Show<TCommissionSensorsPage>();
    ASSERT_TRUE(WaitUntil([page] { return page->isComplete(); }));
    EXPECT_EQ(Results(page), (std::vector<StepResult>{StepResult::Passed, StepResult::Failed,
                                                      StepResult::Passed, StepResult::Passed}));
    EXPECT_EQ(page->Steps()[1].reason, QStringLiteral("No result came within 3 s."));
    EXPECT_EQ(page->findChild<TLabel*>(QStringLiteral("lblProgressGate1"))->Caption(),
              QStringLiteral("failed"));
    // The state label still shows the frozen input as it was last read, next to the failed result.
    EXPECT_EQ(page->findChild<TLabel*>(QStringLiteral("lblStateGate1"))->Caption(),
              QStringLiteral("ON"));
}

TEST_F(CommissionPagesTest, SensorsFailEveryWaitingInputWithTheStatusOfAFailedRead) {
    klx45r::test::InjectFault("GetInputsState", dsTimeout, 0);
    auto* page = Show<TCommissionSensorsPage>();
    ASSERT_TRUE(WaitUntil([page] { return page->isComplete(); }));
    EXPECT_EQ(Results(page), std::vector<StepResult>(4, StepResult::Failed));
    for (const fleet::CommissioningStep& s : page->Steps()) {
        EXPECT_EQ(s.reason, QStringLiteral("Reading the sensor inputs failed: Timeout"));
        EXPECT_EQ(Value(s, fleet::kMeasureStatus), QStringLiteral("Timeout"));
    }
    // One read serves all four inputs, so a single failure ends every step and no second attempt
    // is made.
    EXPECT_EQ(Count("GetInputsState"), 1u) << "a failed read ends the readings";
}

// One share used for both channels, with the result it must lead to.
struct RadioRow {
    const char* name;
    const char* share; // the test tag's receptions, % of the etalon's
    StepResult result;
};

class RadioShares : public CommissionPagesTest, public testing::WithParamInterface<RadioRow> {};

TEST_P(RadioShares, TheLastCycleAgainstThePassShareDecidesEachChannel) {
    const std::string share = GetParam().share;
    Script("radio_share1 = " + share + "\nradio_share2 = " + share);
    auto* page = Show<TCommissionRadioPage>();
    // Short cycles keep the test quick.
    page->SetCycleMs(150);
    const auto* plot = page->findChild<TRadioPlotView*>();
    for (int channel : {1, 2}) {
        // Channels count from 1 and steps from 0. The reference stays in use while cycles are
        // added, so the page must keep its steps in place during a run.
        const fleet::CommissioningStep& step = page->Steps()[static_cast<std::size_t>(channel - 1)];
        Click(page, "btnStartCycles");
        // Two finished cycles are awaited, so the channel has an earlier one besides the last,
        // from which the values below are taken.
        ASSERT_TRUE(WaitUntil([&] { return step.cycles.size() >= 2; }));
        EXPECT_EQ(plot->Cycles(), step.cycles) << "each cycle is drawn as it ends";
        // Pressing Finish only asks for the end; the step counts as over when its finish time is
        // valid.
        Click(page, "btnFinishChannel");
        ASSERT_TRUE(WaitUntil([&] { return step.finished.isValid(); })) << channel;
    }
    ASSERT_TRUE(page->isComplete());
    EXPECT_EQ(Results(page), std::vector<StepResult>(2, GetParam().result));
    for (const fleet::CommissioningStep& s : page->Steps()) {
        const fleet::RadioCycle last = s.cycles.back();
        // Guards the division below.
        ASSERT_GT(last.etalon, 0);
        EXPECT_EQ(Value(s, fleet::kMeasureEtalon), QString::number(last.etalon));
        EXPECT_EQ(Value(s, fleet::kMeasureTest), QString::number(last.test));
        // Multiplying first keeps the whole-number division useful: 38 of 40 gives 3800 / 40 = 95,
        // where 38 / 40 would give 0.
        EXPECT_EQ(Value(s, fleet::kMeasureSharePercent),
                  QString::number(last.test * 100 / last.etalon));
        // With a limit of 80, the row with 95 percent passes and the one with 40 fails.
        EXPECT_EQ(Value(s, fleet::kMeasurePassPercent), QStringLiteral("80"));
    }
    EXPECT_EQ(Count("StartRadioTest"), Count("StopRadioTest")) << "no test left running";
}

INSTANTIATE_TEST_SUITE_P(Shares, RadioShares,
                         testing::Values(RadioRow{"Share95Passes", "95", StepResult::Passed},
                                         RadioRow{"Share40Fails", "40", StepResult::Failed}),
                         [](const testing::TestParamInfo<RadioRow>& info) {
                             // The name becomes part of the test's name, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// The call that fails, the status it returns and the reason the step must then show.
struct CallFaultRow {
    const char* name;
    const char* operation;
    DeviceStatus status;
    const char* reason;
};

class RadioCallFaults : public CommissionPagesTest,
                        public testing::WithParamInterface<CallFaultRow> {};

TEST_P(RadioCallFaults, FailTheChannelWithTheCallAndItsStatus) {
    // The fault is in place before the page exists, so the first call of that kind already meets
    // it.
    klx45r::test::InjectFault(GetParam().operation, GetParam().status, 0);
    auto* page = Show<TCommissionRadioPage>();
    page->SetCycleMs(50);
    for (std::size_t channel : {0u, 1u}) {
        // Finish is not pressed: the failed call ends the channel by itself, and the next pass can
        // start the other one.
        Click(page, "btnStartCycles");
        ASSERT_TRUE(WaitUntil([&] { return page->Steps()[channel].finished.isValid(); }));
    }
    EXPECT_EQ(Results(page), std::vector<StepResult>(2, StepResult::Failed));
    for (const fleet::CommissioningStep& s : page->Steps()) {
        EXPECT_EQ(s.reason, QString::fromUtf8(GetParam().reason));
        // A start that fails measures nothing, and a cycle whose stop fails is not counted either.
        EXPECT_TRUE(s.cycles.empty());
    }
    EXPECT_EQ(
        page->findChild<TLabel*>(QStringLiteral("lblStepResult1"))->Caption(),
        QStringLiteral("Radio, channel 1: failed (%1)").arg(QString::fromUtf8(GetParam().reason)));
}

INSTANTIATE_TEST_SUITE_P(Faults, RadioCallFaults,
                         testing::Values(CallFaultRow{"Stop", "StopRadioTest", dsBadCrc,
                                                      "Stopping the radio test failed: Bad CRC"},
                                         CallFaultRow{"Start", "StartRadioTest", dsTimeout,
                                                      "Starting the radio test failed: Timeout"}),
                         [](const testing::TestParamInfo<CallFaultRow>& info) {
                             return std::string(info.param.name);
                         });

struct CutShortRow {
    const char* name;
    bool skip; // else the time limit
    StepResult result;
    const char* reason;
};

class RadioCutShort : public CommissionPagesTest,
                      public testing::WithParamInterface<CutShortRow> {};

// A channel ended while its cycle runs leaves no test running in the reader.
TEST_P(RadioCutShort, StopsTheRunningTest) {
    // The limit of 1 s ends well before the cycle of 5 s, so the channel is cut off during its
    // first cycle.
    run.stepTimeLimitS = 1;
    auto* page = Show<TCommissionRadioPage>();
    page->SetCycleMs(5000);
    Click(page, "btnStartCycles");
    // The reader is called within the click, so the count is already right without a wait.
    ASSERT_EQ(Count("StartRadioTest"), 1u);
    if (GetParam().skip) {
        // The reason is typed before Skip is pressed, since it becomes the reason of the step.
        QTest::keyClicks(page->edtSkipReason, QStringLiteral("antenna not mounted"));
        QTest::mouseClick(page->btnSkip, Qt::LeftButton);
    }
    ASSERT_TRUE(WaitUntil([page] { return page->Steps()[0].finished.isValid(); }));
    EXPECT_EQ(page->Steps()[0].result, GetParam().result);
    EXPECT_EQ(page->Steps()[0].reason, QString::fromUtf8(GetParam().reason));
    // The start above is matched by one stop, whether the time limit or Skip ended the channel.
    EXPECT_EQ(Count("StopRadioTest"), 1u);
    EXPECT_TRUE(page->Steps()[0].cycles.empty()) << "a cycle cut short is no cycle";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RadioCutShort,
    testing::Values(CutShortRow{"TimeLimit", false, StepResult::Failed,
                                "No result came within 1 s."},
                    CutShortRow{"Skip", true, StepResult::Skipped, "antenna not mounted"}),
    [](const testing::TestParamInfo<CutShortRow>& info) { return std::string(info.param.name); });

// Back and Next while cycles run: no test is left running in the reader and
// each visit starts with steps of its own.
TEST_F(CommissionPagesTest, RadioPageLeftAndEnteredAgainWhileCyclesRun) {
    wizard = std::make_unique<QWizard>();
    // An empty first page, with id 0, gives Back somewhere to go.
    wizard->addPage(new QWizardPage);
    auto* page = new TCommissionRadioPage(run);
    // Cycles of 1 ms make starts and stops follow each other closely, so leaving can fall on
    // different moments between them.
    page->SetCycleMs(1);
    wizard->addPage(page);
    wizard->show();
    for (int i = 0; i < 20; ++i) {
        wizard->next();
        Click(page, "btnStartCycles");
        // The wait varies from 0 to 4 ms, so Back does not meet the same stage of a cycle on each
        // visit.
        QTest::qWait(i % 5);
        // Back is queued and runs from the event loop during the next wait, as a user's click
        // would.
        QTimer::singleShot(0, wizard.get(), [this] { wizard->back(); });
        QTest::qWait(5);
        ASSERT_EQ(wizard->currentId(), 0);
        // Leaving discards the steps, so the next visit cannot go on with old ones.
        EXPECT_TRUE(page->Steps().empty());
    }
    EXPECT_EQ(Count("StartRadioTest"), Count("StopRadioTest")) << "no test left running";
}

TEST_F(CommissionPagesTest, VehicleSeesATransactionPerChannelAndLogsEveryOneWithTheLogOff) {
    // Turned off to show that the commissioning page writes its transactions to the log whatever
    // this setting says.
    AppSettings.AuditToFile = false;
    Script("");
    auto* page = Show<TCommissionVehiclePage>();
    ASSERT_TRUE(WaitUntil([page] { return page->isComplete(); }));
    EXPECT_EQ(Results(page), std::vector<StepResult>{StepResult::Passed});
    const QStringList log =
        QString::fromUtf8(ReadFile(dir.filePath(QStringLiteral("klx45r-setup.log"))))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Indexed by channel number, so element 0 is spare; it would also take lines whose second
    // field is no number.
    int perChannel[3] = {};
    for (const QString& line : log)
        ++perChannel[line.section(QLatin1Char('\t'), 1, 1).toInt()];
    EXPECT_GT(perChannel[1], 0);
    EXPECT_GT(perChannel[2], 0);
    const auto* list = page->findChild<TListView*>(QStringLiteral("lvTransactions"));
    // Equal counts rule out both a row shown without being logged and a line logged without being
    // shown.
    EXPECT_EQ(list->model()->rowCount(), log.size()) << "every transaction taken is logged";
    EXPECT_TRUE(
        Value(page->Steps()[0], fleet::kMeasureTransaction).startsWith(QStringLiteral("tag ")));
}

TEST_F(CommissionPagesTest, VehicleStepWhoseTransactionReadFailsIsFailedWithItsStatus) {
    // The fault hits the read itself, so the step fails without any transaction and carries the
    // status in its reason.
    klx45r::test::InjectFault("AskTransaction", dsInterfaceError, 0);
    auto* page = Show<TCommissionVehiclePage>();
    ASSERT_TRUE(WaitUntil([page] { return page->isComplete(); }));
    EXPECT_EQ(Results(page), std::vector<StepResult>{StepResult::Failed});
    EXPECT_EQ(page->Steps()[0].reason,
              QStringLiteral("Reading a transaction failed: Interface Error"));
}

TEST_F(CommissionPagesTest, RadioPageReadsInOrderAndNamesItsInputsByTheirLabels) {
    auto* page = Show<TCommissionRadioPage>();
    auto* etalon = page->findChild<TEdit*>(QStringLiteral("edtEtalonTag"));
    EXPECT_EQ(AccessibleName(etalon), QStringLiteral("Etalon tag"));
    EXPECT_EQ(AccessibleName(page->findChild<TEdit*>(QStringLiteral("edtTestTag"))),
              QStringLiteral("Test tag"));
    EXPECT_EQ(etalon->Text(), AppSettings.EtalonTag) << "prefilled as the radio test window does";
    wizard->activateWindow();
    // Focus moves by keyboard only in the active window, and activation may take a while.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    etalon->setFocus();
    std::vector<QString> order;
    for (int i = 0; i < 3; ++i) {
        // The key goes to whichever widget has the focus at that moment, so three presses walk
        // three places on from the etalon field.
        QTest::keyClick(wizard->focusWidget(), Qt::Key_Tab);
        order.push_back(wizard->focusWidget()->objectName());
    }
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("edtTestTag"), QStringLiteral("btnStartCycles"),
                                    QStringLiteral("edtSkipReason")}));
}

TEST_F(CommissionPagesTest, SensorReadingsAreNamedByChannelAndInput) {
    auto* page = Show<TCommissionSensorsPage>();
    // The state label shows just a state, so its accessible name has to supply the channel and the
    // input.
    EXPECT_EQ(AccessibleName(page->findChild<TLabel*>(QStringLiteral("lblStateGate2"))),
              QStringLiteral("Channel 2, Gate sensor"));
}

// The pages in each language of the shipped file: translated, and no text
// that does not wrap is cut off.
class CommissionPagesLanguage : public CommissionPagesTest,
                                public testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        // The base set-up comes first because it prepares the folder the language file is written
        // to.
        CommissionPagesTest::SetUp();
        QFile source(QStringLiteral(KLX_SHIPPED_LCS));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        WriteLanguageFile(QString::fromUtf8(source.readAll()));
        // The language is loaded before a page is built, so the page takes its texts from it from
        // the start.
        ASSERT_EQ(LcLoadLanguage(dir.filePath(QStringLiteral("klx45r-setup.lc3")), GetParam(),
                                 nullptr, nullptr),
                  1);
    }
    static void ExpectNothingCutOff(QWidget* page) {
        for (const TLabel* label : page->findChildren<TLabel*>()) {
            // A wrapping label may be narrower than its size hint without losing text, and a
            // hidden one shows none, so both are left out.
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << label->Caption().toStdString();
            }
        }
        for (const TButton* button : page->findChildren<TButton*>()) {
            if (button->isVisible()) {
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->text().toStdString();
            }
        }
    }
};

TEST_P(CommissionPagesLanguage, ShowTheirTextsWhole) {
    Script("");
    // The lambda uses the wizard member and not a copy of the pointer, because each Show puts a
    // new wizard there.
    const auto check = [this](QWizardPage* page, const platform::TResStringRec& title,
                              const char* english) {
        // The check is made at the size the wizard itself asks for, not at one that happens to be
        // large enough.
        wizard->resize(wizard->sizeHint());
        QTest::qWait(300);
        EXPECT_EQ(page->title(), ResText(title));
        // If the language had not been applied, both sides of the comparison above would be
        // English and still agree; this one would fail.
        EXPECT_NE(page->title(), QString::fromLatin1(english)) << "translated";
        ExpectNothingCutOff(page);
    };
    check(Show<TCommissionSensorsPage>(), SCmsSensorsTitle, "Sensors");
    auto* radio = Show<TCommissionRadioPage>();
    radio->SetCycleMs(100);
    // Started cycles bring the page into its working state, so the texts shown then are measured
    // as well.
    Click(radio, "btnStartCycles");
    check(radio, SCmsRadioTitle, "Radio");
    check(Show<TCommissionVehiclePage>(), SCmsVehicleTitle, "Vehicle");
}

INSTANTIATE_TEST_SUITE_P(Languages, CommissionPagesLanguage, testing::Values(1031u, 1049u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return info.param == 1031 ? std::string("German")
                                                       : std::string("Russian");
                         });

// Back pressed while the status of a delivered transaction is shown (the
// click is queued from inside the library call): the page was left, yet the
// transaction it took off the reader still reaches the audit log.
TEST_F(CommissionPagesTest, VehicleTransactionTakenAsThePageIsLeftIsStillLogged) {
    klx45r::test::SetTrafficInterval(0);
    wizard = std::make_unique<QWizard>();
    wizard->addPage(new QWizardPage);
    auto* page = new TCommissionVehiclePage(run);
    wizard->addPage(page);
    wizard->show();
    wizard->next();
    // The braces set the fields not assigned below to zero.
    TTransactionRec t{};
    t.Channel = 1;
    t.EventCode = 0x10;
    t.TagCode = 0x00A3F1C2;
    t.Year = 2014;
    t.Month = 12;
    t.Day = 8;
    bool armed = false;
    const std::int64_t origin = klx45r::test::Now();
    // The library reads the clock during its calls, which lets the test act in the middle of one.
    // The flag is cleared first, so Back is queued once even if the clock is read again.
    klx45r::test::UseClock([&] {
        if (armed) {
            armed = false;
            QTimer::singleShot(0, wizard.get(), [this] { wizard->back(); });
        }
        return origin;
    });
    // The push may read the clock as well, so the flag is raised only after it.
    ASSERT_TRUE(klx45r::test::PushTransaction(1, t));
    armed = true; // the next call, the one that delivers it
    ASSERT_TRUE(WaitUntil([this] { return wizard->currentId() == 0; }, 3000));
    // The clock above refers to local variables of this test; this one carries its own copy of the
    // origin and can outlast them.
    klx45r::test::UseClock([origin] { return origin; });
    // The page has dropped its steps, so the log is the place where the transaction can still be
    // found.
    EXPECT_TRUE(page->Steps().empty());
    const QByteArray log = ReadFile(dir.filePath(QStringLiteral("klx45r-setup.log")));
    EXPECT_TRUE(log.contains("0x00A3F1C2")) << log.toStdString();
}

// Pixels of the colour the report gives a series.
int PixelsOf(const QImage& image, QRgb colour) {
    // The match is exact, so blended pixels at the edges of a line do not count.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

TEST(RadioPlotView, DrawsBothSeriesOfTheCyclesItIsGiven) {
    TRadioPlotView view;
    view.resize(480, 200);
    const QRgb etalon = qRgb(0x1f, 0x5f, 0xa8), test = qRgb(0xd0, 0x6a, 0x10);
    // A drawing without cycles is the baseline. RGB32 gives pixels full opacity, as qRgb does, so
    // the two can be compared directly.
    const QImage empty = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    view.SetCycles({{40, 36}, {42, 20}, {41, 39}}, 80);
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The legend shows both colours either way; the lines come with the cycles.
    EXPECT_GT(PixelsOf(drawn, etalon), PixelsOf(empty, etalon) + 20);
    // The margin of 20 pixels asks for a visible line and not a few stray points.
    EXPECT_GT(PixelsOf(drawn, test), PixelsOf(empty, test) + 20);
}

} // namespace
