// The reader search against a simulated bus: the addresses asked, the lines
// of the readers found, the locked window while it searches, the range reset
// at each opening.
#include "ToolWindowFixture.h"

#include "FindReaders.h"

#include <QSpinBox>

namespace {

// A test that needs its own readers calls Bus() before Start(). Faults and a replaced sleep
// function are set after Start() but before the window opens, so that they are in place when the
// first address is asked.
class FindReadersTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        WriteSettings("[INTERFACE]\nINT_RS_485=1\n");
    }

    // A bus with readers at these addresses only, each with version 2.<address>.
    static void Bus(std::initializer_list<std::uint16_t> addresses) {
        // The simulated bus has a reader at address 1 unless it is removed here; tests that skip
        // Bus() still find that one.
        klx45r::test::RemoveReader(1);
        for (const std::uint16_t a : addresses) {
            klx45r::ReaderState r = klx45r::test::DefaultReader();
            r.address = a;
            r.network.ReaderIp[3] = static_cast<std::uint8_t>(a);
            r.version.Bytes[5] = 2;
            // The address doubles as the minor version, so each found line shows which reader
            // answered: address 7 gives "Version 2.7". The value must fit in one byte.
            r.version.Bytes[6] = static_cast<std::uint8_t>(a);
            ASSERT_TRUE(klx45r::test::AddReader(r)) << a;
        }
    }

    // Opens the window from its menu action, sets the range by typing, starts
    // the search with its button and closes the window with "Close".
    void Search(
        int first, int last, std::function<void()> afterwards = [] {}) {
        // The callback is registered before Run() opens the window. The click returns only when
        // the search is over, so afterwards() sees the final state with the window still open.
        // Mark() stands after the typing and just before the click, because the tests take Lines()
        // and Operations() as the requests of this search alone.
        WhenWaiting(frmFindReaders, [=] {
            TypeInto(frmFindReaders->sedStartAddr, first);
            TypeInto(frmFindReaders->sedEndAddr, last);
            Mark();
            frmFindReaders->btnStartFind->click();
            afterwards();
            frmFindReaders->btnClose->click();
        });
        Run("actFindReaders");
    }

    static void TypeInto(QSpinBox* box, int value) {
        box->setFocus();
        // Without the selection the digits would be added to the old value: typing 3 into a box
        // holding 10 must give 3, not a mix of both. Tab then leaves the box as a user would.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Tab);
    }

    static QStringList Found() { return frmFindReaders->memReaders->Lines()->Lines(); }
};

TEST_F(FindReadersTest, ReadersAt3And7AreListedInOrder) {
    Bus({3, 7});
    Start();
    Search(1, 10, [] {
        EXPECT_EQ(Found(), (QStringList{QStringLiteral("Addr=03 [Version 2.3]"),
                                        QStringLiteral("Addr=07 [Version 2.7]")}));
    });
    const std::vector<std::string> lines = Lines();
    // Fatal on a wrong count, since the loop below indexes lines[0] to lines[9].
    ASSERT_EQ(lines.size(), 10u);
    for (int a = 1; a <= 10; ++a) {
        const std::string& line = lines[static_cast<std::size_t>(a - 1)];
        // rfind with position 0 tests for a prefix. The space after the number keeps address 1
        // from matching a line for address 10.
        EXPECT_EQ(line.rfind("GetVersion " + std::to_string(a) + " ", 0), 0u) << line;
        const std::string status = a == 3 || a == 7 ? "-> 0" : "-> 4";
        EXPECT_EQ(line.substr(line.size() - 4), status) << line;
    }
    // One pause of 50 for each address asked, whether or not a reader answered there.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 50u), 10);
    EXPECT_EQ(AppSettings.Rs485Addr, 1); // the search asks addresses directly
}

// Only a time-out means that no reader is there: an address that answers
// with an error is listed with its status and counted apart.
TEST_F(FindReadersTest, AddressesThatAnswerWithAnErrorAreListedAndCounted) {
    Bus({3, 7});
    Start();
    klx45r::test::InjectFault("GetVersion", dsBadCrc, 0, 7);
    // The bus has no reader at 9; the injected status alone makes that address count as one that
    // answered. The reader at 7 is listed with its error instead of its version, so only address 3
    // counts as found.
    klx45r::test::InjectFault("GetVersion", dsInvalidCommand, 0, 9);
    Search(1, 10, [] {
        EXPECT_EQ(Found(), (QStringList{QStringLiteral("Addr=03 [Version 2.3]"),
                                        QStringLiteral("Addr=07 [Error: Bad CRC]"),
                                        QStringLiteral("Addr=09 [Error: Invalid Command]")}));
        EXPECT_EQ(frmFindReaders->lblSearchState->text(),
                  QStringLiteral("Search finished: 1 reader(s) found; 2 address(es) answered "
                                 "with an error."));
    });
}

// A failing interface ends the search; one that is not started asks nothing.
TEST_F(FindReadersTest, AFailingInterfaceEndsTheSearchAndSaysSo) {
    Bus({3});
    Start();
    klx45r::test::InjectFault("GetVersion", dsInterfaceError, 0, 5);
    Search(1, 10, [] {
        EXPECT_EQ(Found(), QStringList{QStringLiteral("Addr=03 [Version 2.3]")});
        EXPECT_EQ(frmFindReaders->lblSearchState->text(),
                  QStringLiteral("Search stopped at address 5: Interface Error. 1 reader(s) "
                                 "found."));
        EXPECT_TRUE(frmFindReaders->btnStartFind->isEnabled());
    });
    // Addresses 1 to 5 were asked and 6 to 10 were not. The reader at 3, found before the failure,
    // stays in the list.
    EXPECT_EQ(Operations().size(), 5u);
}

TEST_F(FindReadersTest, WithTheInterfaceNotStartedNothingIsAskedAndTheWindowSaysSo) {
    Start();
    // Stopped after Start(), so the window opens normally and the search itself has to notice that
    // the interface is down.
    DllStop();
    Search(1, 10, [] {
        EXPECT_TRUE(Found().isEmpty());
        EXPECT_EQ(frmFindReaders->lblSearchState->text(),
                  QStringLiteral("The interface is not started: no address was asked."));
    });
    EXPECT_TRUE(Operations().empty());
}

// Two digits are a minimum width: 3 is shown as 03, while 200 keeps its three digits. The version
// byte must also read as unsigned, 2.200.
TEST_F(FindReadersTest, AddressesAbove99AreNotPadded) {
    Bus({200});
    Start();
    Search(199, 201,
           [] { EXPECT_EQ(Found(), QStringList{QStringLiteral("Addr=200 [Version 2.200]")}); });
}

// A range to type and the operations it should cause. The entries in asked are names without
// addresses, so they fix how many requests are made.
struct Range {
    int first, last;
    std::vector<std::string> asked;
};

// A class of its own, so that only this suite runs once per Range and the plain tests stay without
// a parameter.
class FindReadersRangeTest : public FindReadersTest, public testing::WithParamInterface<Range> {};

TEST_P(FindReadersRangeTest, AsksEachAddressOfTheRangeOnce) {
    Start();
    Search(GetParam().first, GetParam().last, [] {
        EXPECT_TRUE(frmFindReaders->btnStartFind->isEnabled());
        EXPECT_TRUE(frmFindReaders->sedStartAddr->isEnabled());
        EXPECT_FALSE(frmFindReaders->InProgress);
    });
    EXPECT_EQ(Operations(), GetParam().asked);
}

// The edges of the range: a single address, a start above the end, which asks nothing and still
// leaves the controls enabled, and the two highest addresses, after which the search must stop.
INSTANTIATE_TEST_SUITE_P(Ranges, FindReadersRangeTest,
                         testing::Values(Range{1, 1, {"GetVersion"}}, Range{10, 1, {}},
                                         Range{253, 254, {"GetVersion", "GetVersion"}}));

TEST_F(FindReadersTest, TheAddressFieldsHold1To254) {
    Start();
    for (QSpinBox* box : {static_cast<QSpinBox*>(frmFindReaders->sedStartAddr),
                          static_cast<QSpinBox*>(frmFindReaders->sedEndAddr)}) {
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 254);
    }
}

// While it searches the window cannot be closed and shows the address asked.
TEST_F(FindReadersTest, WhileSearchingTheWindowIsLockedAndShowsTheAddressAsked) {
    Bus({2});
    Start();
    // A snapshot of the window taken in the middle of the search; rangeEnabled is true if even one
    // of the two address fields is still enabled.
    struct Seen {
        bool visible, closeEnabled, startEnabled, rangeEnabled, inProgress;
        int position;
        QString state;
    };
    std::vector<Seen> seen;
    // The search sleeps once per address, so this function runs while it is in progress. Both ways
    // of closing are tried before the snapshot, so visible == true means that neither worked.
    platform::SetSleepFunction([&](unsigned) {
        frmFindReaders->close();
        QTest::keyClick(frmFindReaders, Qt::Key_Escape);
        TfrmFindReaders* f = frmFindReaders;
        seen.push_back({f->isVisible(), f->btnClose->isEnabled(), f->btnStartFind->isEnabled(),
                        f->sedStartAddr->isEnabled() || f->sedEndAddr->isEnabled(), f->InProgress,
                        f->pgbFindProgress->Position(), f->lblSearchState->text()});
    });
    // Taken inside the callback, before Search() clicks "Close" itself, so it shows that close()
    // alone works again once the search is over.
    bool closedAfterwards = false;
    Search(1, 3, [&] {
        frmFindReaders->close();
        closedAfterwards = !frmFindReaders->isVisible();
    });
    EXPECT_TRUE(closedAfterwards);
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].visible);
        EXPECT_FALSE(seen[i].closeEnabled || seen[i].startEnabled || seen[i].rangeEnabled);
        EXPECT_TRUE(seen[i].inProgress);
        // With the range 1 to 3 the bar stands at 1, 2 and 3 in turn, the same number as in the
        // state text. After the search it is back at 1.
        EXPECT_EQ(seen[i].position, static_cast<int>(i) + 1);
        EXPECT_EQ(seen[i].state, QStringLiteral("Asking address %1...").arg(i + 1));
    }
    EXPECT_EQ(frmFindReaders->pgbFindProgress->Position(), 1);
    EXPECT_EQ(frmFindReaders->lblSearchState->text(),
              QStringLiteral("Search finished: 1 reader(s) found."));
}

TEST_F(FindReadersTest, EachOpeningStartsEmptyWithTheRange1To10) {
    Start();
    Search(1, 3);
    // The reader at address 1 is still listed after the window has closed, so the empty list below
    // is the work of the next opening.
    ASSERT_EQ(Found().size(), 1);
    WhenWaiting(frmFindReaders, [] {
        EXPECT_TRUE(Found().isEmpty());
        EXPECT_TRUE(frmFindReaders->memReaders->toPlainText().isEmpty());
        EXPECT_EQ(frmFindReaders->sedStartAddr->Value(), 1);
        // The first search left 3 in this field, so 10 can only come from the reset.
        EXPECT_EQ(frmFindReaders->sedEndAddr->Value(), 10);
        QTest::keyClick(frmFindReaders->sedStartAddr, Qt::Key_Escape);
    });
    Run("actFindReaders");
    EXPECT_FALSE(frmFindReaders->isVisible());
}

TEST_F(FindReadersTest, ReturnStartsTheSearchAndEveryControlIsNamed) {
    Start();
    // Filled while the window is open and compared after Run() has returned.
    QList<QWidget*> chain;
    WhenWaiting(frmFindReaders, [&] {
        TfrmFindReaders* f = frmFindReaders;
        EXPECT_EQ(AccessibleName(f->memReaders), QStringLiteral("Readers found:"));
        EXPECT_EQ(AccessibleName(f->sedStartAddr), QStringLiteral("Start address"));
        EXPECT_EQ(AccessibleName(f->sedEndAddr), QStringLiteral("End address"));
        EXPECT_EQ(AccessibleName(f->btnStartFind), QStringLiteral("Start find..."));
        EXPECT_EQ(AccessibleName(f->btnClose), QStringLiteral("Close"));
        chain = TabChain(f->memReaders);
        TypeInto(f->sedEndAddr, 2);
        Mark();
        // Return goes to the address field, not to the button. The start address was not touched
        // and is 1 from the opening, so the range 1 to 2 gives two requests.
        QTest::keyClick(f->sedEndAddr, Qt::Key_Return);
        f->btnClose->click();
    });
    Run("actFindReaders");
    EXPECT_EQ(Operations(), (std::vector<std::string>{"GetVersion", "GetVersion"}));
    TfrmFindReaders* f = frmFindReaders;
    EXPECT_EQ(chain, (QList<QWidget*>{f->memReaders, f->sedStartAddr, f->sedEndAddr,
                                      f->btnStartFind, f->btnClose}));
}

} // namespace
