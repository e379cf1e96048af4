/*
 * Checks how the main window looks and behaves while no reader answers. The fixture takes the
 * simulated reader off the bus before the windows are created, so the read-out at start-up has
 * nothing to put over the values set in the form. The tests find controls by object name and
 * compare ranges, texts, ticks, page order and menu order with tables written out here. The table
 * of number fields serves two tests: one for ranges and defaults, one for the key filter of the
 * edits.
 */
#include "MainWindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Without a reader nothing is read, so the controls keep their form values.
class LayoutTest : public MainWindowFixture {
protected:
    // The order matters. The base set-up resets the simulated library to its defaults, which would
    // bring the reader at address 1 back, so the removal follows it. Start comes last because
    // creating the windows is what triggers the first read-out.
    void SetUp() override {
        MainWindowFixture::SetUp();
        klx45r::test::RemoveReader(1);
        Start();
    }
};

// One up-down control and the edit it drives, by object name, with the inclusive range and the
// position expected before a reader has been read.
struct NumberField {
    const char* upDown;
    const char* edit;
    int min, max, position;
};

// Builds 30 rows: 5 pages times 2 channels times 2 fields gives 20, and the access times add 10.
std::vector<NumberField> NumberFields() {
    std::vector<NumberField> fields;
    // The four tables run in parallel: the row is the page and the column the channel, so a page
    // must keep the same row in all of them. Row 3, column 1 pairs udMemTimeNoGt2 with Edit3 and
    // udDumpingNoGt2 with Edit4.
    const char* const memEdits[][2] = {{"edtMemTimeMon1", "edtMemTimeMon2"},
                                       {"edtMemTimeOne1", "edtMemTimeOne2"},
                                       {"edtMemTimeFly1", "edtMemTimeFly2"},
                                       {"Edit1", "Edit3"},
                                       {"Edit5", "Edit7"}};
    const char* const dumpEdits[][2] = {{"edtDumpinMon1", "edtDumpinMon2"},
                                        {"edtDumpinOne1", "edtDumpinOne2"},
                                        {"edtDumpinFly1", "edtDumpinFly2"},
                                        {"Edit2", "Edit4"},
                                        {"Edit6", "Edit8"}};
    const char* const memUds[][2] = {{"udMemTimeMon1", "udMemTimeMon2"},
                                     {"udMemTimeOne1", "udMemTimeOne2"},
                                     {"udMemTimeFly1", "udMemTimeFly2"},
                                     {"udMemTimeNoGt1", "udMemTimeNoGt2"},
                                     {"udMemTimeStd1", "udMemTimeStd2"}};
    const char* const dumpUds[][2] = {{"udDumpingMon1", "udDumpingMon2"},
                                      {"udDumpingOne1", "udDumpingOne2"},
                                      {"udDumpingFly1", "udDumpingFly2"},
                                      {"udDumpingNoGt1", "udDumpingNoGt2"},
                                      {"udDumpingStd1", "udDumpingStd2"}};
    for (int page = 0; page < 5; ++page)
        for (int ch = 0; ch < 2; ++ch) {
            fields.push_back({memUds[page][ch], memEdits[page][ch], 1, 511, 3});
            fields.push_back({dumpUds[page][ch], dumpEdits[page][ch], 0, 31, 0});
        }
    // These ranges and defaults differ from row to row, so they are written out. The names must
    // match the form's object names letter for letter, edtWaiTagOne1 included.
    const NumberField access[] = {
        {"udWaitTagOne1", "edtWaiTagOne1", 1, 127, 5},
        {"udWaitTagOne2", "edtWaiTagOne2", 1, 127, 5},
        {"udCarWaitTimeStd1", "Edit9", 1, 511, 10},
        {"udAccWaitTimeStd1", "Edit10", 1, 511, 5},
        {"udGateWaitTimeStd1", "Edit11", 1, 511, 30},
        {"udAccDefaultTimeStd1", "Edit12", 1, 511, 20},
        {"udCarWaitTimeStd2", "Edit13", 1, 511, 10},
        {"udAccWaitTimeStd2", "Edit14", 1, 511, 5},
        {"udGateWaitTimeStd2", "Edit15", 1, 511, 30},
        {"udAccDefaultTimeStd2", "Edit16", 1, 511, 20},
    };
    fields.insert(fields.end(), std::begin(access), std::end(access));
    return fields;
}

TEST_F(LayoutTest, NumberFieldsAreNamedRangedAndDefaulted) {
    const std::vector<NumberField> fields = NumberFields();
    // Guards the loop below, which would pass just as well over a table that had lost rows.
    ASSERT_EQ(fields.size(), 30u);
    for (const NumberField& f : fields) {
        SCOPED_TRACE(f.upDown);
        TUpDown* ud = Find<TUpDown>(f.upDown);
        // Ends the test at a missing control, as the checks after it would go through a null
        // pointer. The trace above names the row.
        ASSERT_NE(ud, nullptr);
        EXPECT_EQ(ud->Associate(), Find<TEdit>(f.edit));
        EXPECT_EQ(ud->Min(), f.min);
        EXPECT_EQ(ud->Max(), f.max);
        EXPECT_EQ(ud->Position(), f.position);
        // The position and the text are separate states; this shows that the edit displays the
        // number the up-down control holds.
        EXPECT_EQ(ud->Associate()->Text(), QString::number(f.position));
    }
}

TEST_F(LayoutTest, EveryPageEditSharesTheKeyFilter) {
    for (const NumberField& f : NumberFields()) {
        TEdit* edit = Find<TEdit>(f.edit);
        edit->setText(QStringLiteral("1"));
        // With the cursor behind the "1" the accepted digit is appended and gives "12"; at the
        // start it would give "21". A letter let through would give "1x2". 12 lies within the
        // narrowest range, 0 to 31, so no limit interferes.
        edit->setCursorPosition(1);
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // Sent straight to the edit and handled before the call returns, so neither focus nor a
        // visible page is needed.
        QApplication::sendEvent(edit, &letter);
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(edit, &digit);
        EXPECT_EQ(edit->Text(), QStringLiteral("12")) << f.edit;
    }
}

TEST_F(LayoutTest, CheckBoxesStartAsDesigned) {
    for (const char* page : {"Mon", "One", "NoGt", "Std"})
        for (const char* ch : {"1", "2"})
            EXPECT_TRUE(
                Find<TCheckBox>((std::string("cbxChanActive") + page + ch).c_str())->Checked());
    // Looked up without Find, which would record a failure for the null pointer expected here.
    EXPECT_EQ(frmMain->findChild<TCheckBox*>(QStringLiteral("cbxChanActiveFly1")), nullptr);
    const char* const checked[] = {"cbxCarSensorStd", "cbxGateSensStd"};
    // The channel number is appended to these names in the loop below, so cbxUseButtonStd stands
    // for cbxUseButtonStd1 and cbxUseButtonStd2.
    const char* const unchecked[] = {
        "cbxCheckOppositOne", "cbxCarSensInvOne",      "cbxUseButtonOne",
        "cbxDelProcessedOne", "cbxCheckOppositNoGate", "cbxUseButtonNoGate",
        "cbxCheckOppositStd", "cbxCarSensInvStd",      "cbxGateSensInvStd",
        "cbxUseButtonStd",    "cbxLockWhileAccessStd", "cbxResetByDcStd"};
    for (const char* ch : {"1", "2"}) {
        for (const char* name : checked)
            EXPECT_TRUE(Find<TCheckBox>((std::string(name) + ch).c_str())->Checked()) << name;
        for (const char* name : unchecked)
            EXPECT_FALSE(Find<TCheckBox>((std::string(name) + ch).c_str())->Checked()) << name;
    }
    EXPECT_TRUE(Find<TCheckBox>("cbxAutoStoreSettings")->Checked());
}

TEST_F(LayoutTest, PagesAndLabelsBeforeTheFirstReadOut) {
    const char* const pages[] = {"tbsMonitoring", "tbsOneTouch", "tbsOnTheFly",
                                 "tbsNoGate",     "tbsStandard", "tbsProgOption"};
    TPageControl* pgc = Find<TPageControl>("pgcScreens");
    // Stops on a wrong page count, so that the loop does not ask for a page that is not there.
    ASSERT_EQ(pgc->PageCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pgc->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    EXPECT_EQ(pgc->ActivePageIndex(), 0);
    // Nothing the reader gives is known; the addresses in use come from the settings.
    for (const char* label :
         {"lblReaderMode", "lblReaderVersion", "lblReaderSerial", "lblChActive1", "lblChMemTime1",
          "lblChDumping1", "lblChActive2", "lblChMemTime2", "lblChDumping2"})
        EXPECT_EQ(Label(label), QStringLiteral("--")) << label;
    EXPECT_EQ(Label("lblReaderIp"), QStringLiteral("192.168.0.198"));
    EXPECT_EQ(Label("lblHostIp"), QStringLiteral("192.168.0.72"));
    EXPECT_EQ(Label("lblReaderRs485"), QStringLiteral("1"));
}

TEST_F(LayoutTest, MenusHoldTheirCommandsInOrder) {
    // Turns a menu into a list of object names with "-" for a separator, so one comparison covers
    // the commands, their order and their grouping.
    const auto entries = [this](const char* menu) {
        QStringList names;
        for (QAction* a : Find<TMenuItem>(menu)->menu()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names;
    };
    EXPECT_EQ(entries("miFile"),
              QStringList({"miProgramOptions", "miLoadSettings", "miSaveSettings", "-",
                           "miSaveReaderConfig", "miApplyReaderConfig", "miFleetInventory", "-",
                           "miFileExit"}));
    EXPECT_EQ(entries("miModes"),
              QStringList({"miModeMonitoring", "miModeOnTheFly", "miModeOneTouch", "miModeNoGate",
                           "miModeStandard"}));
    EXPECT_EQ(
        entries("miActions"),
        QStringList({"miAudit", "miSetDateTime", "miFindReaders", "miReadReader", "miTestSensors",
                     "miRadioTest", "miCommission", "miClearWEBpassword", "miSetWEBpassword",
                     "miSetRelayParams", "miDefaultParams", "miLookTags"}));
    EXPECT_EQ(entries("N3"), QStringList({"miHelpAbout"}));
    // The shortcut is read from the action itself and not through a menu entry.
    EXPECT_EQ(Find<TAction>("actSetRadioParamsHidden")->shortcut(),
              QKeySequence(Qt::SHIFT | Qt::Key_F12));
}

} // namespace
