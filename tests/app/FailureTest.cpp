// Failures of the reader as the main window tells them: the status bar ends
// with the first failing call's status, a message names what was not done,
// and a value the reader did not give is never shown as one.
#include "MainWindowFixture.h"
#include "MessageRecorder.h"

#include <ostream>

namespace {

using FailureTest = MainWindowFixture;

QString Word(int status) {
    return status == dsTimeout ? QStringLiteral("Timeout") : QStringLiteral("Data Error");
}

// A page's activation against a reader whose `operation` always fails.
struct ActivationCase {
    const char* page;      // the action that brings the page to the front
    const char* operation; // always answers `status`
    int status;
    const char* message; // the message's first line, before ": <status>"
    bool later;          // a line says that what was to follow was not sent
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.page << "_" << c.operation << "_" << c.status;
}

std::vector<ActivationCase> ActivationCases() {
    struct Write {
        const char* operation;
        const char* message;
        bool later;
    };
    const Write channelWrites[] = {
        {"SetChannelActivity", "Activity of channel 1 was not written", true},
        {"SetTagMemTime", "Tag memory time of channel 1 was not written", true},
        {"SetDumping", "Dumping of channel 1 was not written", true},
        {"SetDeviceMode", "Reader mode was not written", false}};
    const Write accessWrite = {"SetAccessConfig",
                               "Access configuration of channel 1 was not written", true};
    std::vector<ActivationCase> cases;
    for (const char* page :
         {"actMonitoring", "actOnTheFly", "actOneTouch", "actNoGate", "actExtended"}) {
        const bool access =
            std::string(page) != "actMonitoring" && std::string(page) != "actOnTheFly";
        for (int status : {dsTimeout, dsDataError}) {
            for (const Write& w : channelWrites)
                cases.push_back({page, w.operation, status, w.message, w.later});
            if (access)
                cases.push_back(
                    {page, accessWrite.operation, status, accessWrite.message, accessWrite.later});
        }
    }
    return cases;
}

class ActivationFailureTest : public FailureTest,
                              public testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationFailureTest, EndsWithTheFirstFailureAndNamesWhatWasNotWritten) {
    const ActivationCase& c = GetParam();
    WriteFault(c.operation, c.status);
    Start();
    Run(c.page);
    MessageRecorder messages;
    Run("actActivate");
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
    QString expected = QString::fromLatin1(c.message) + QStringLiteral(": ") + Word(c.status);
    if (c.later)
        expected += QStringLiteral("\nWhat was to follow it was not sent.");
    EXPECT_EQ(messages.texts, std::vector<QString>{expected});
}

INSTANTIATE_TEST_SUITE_P(EachPageAndWrite, ActivationFailureTest,
                         testing::ValuesIn(ActivationCases()));

TEST_F(FailureTest, AnActivationThatWroteEverythingButCouldNotReadBackEndsWithTheReadFailure) {
    Start();
    Run("actExtended");
    WriteFault("GetDeviceMode", dsTimeout, "once");
    Reconnect();
    Run("actActivate");                                // no message: the writes went through
    EXPECT_EQ(Operations().back(), "GetAccessConfig"); // the access read answered
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("--"));
}

// The read-out against a reader whose `operation` always fails.
struct ReadOutCase {
    const char* operation;
    int status;
    int known; // calls of the read-out made before the failing one
};

void PrintTo(const ReadOutCase& c, std::ostream* os) {
    *os << c.operation << "_" << c.status;
}

class ReadOutFailureTest : public FailureTest, public testing::WithParamInterface<ReadOutCase> {
protected:
    // What the left panel shows of the values the read-out reaches in turn.
    std::vector<QString> Values() const {
        return {Label("lblReaderMode"), Label("lblReaderVersion"), Label("lblChActive1"),
                Label("lblChMemTime1"), Label("lblChMemTime2"),    Label("lblChDumping1"),
                Label("lblChDumping2")};
    }
    // The same for a default reader read up to `known` calls.
    static std::vector<QString> Expected(int known) {
        const QString u = QStringLiteral("--");
        return {
            known >= 1 ? QStringLiteral("Monitoring") : u, known >= 2 ? QStringLiteral("1.12") : u,
            known >= 5 ? QStringLiteral("Yes") : u,        known >= 6 ? QStringLiteral("3") : u,
            known >= 7 ? QStringLiteral("3") : u,          known >= 8 ? QStringLiteral("0") : u,
            known >= 9 ? QStringLiteral("0") : u};
    }
};

TEST_P(ReadOutFailureTest, AtStartShowsWhatWasNotReadAsUnknownAndEndsWithTheFailure) {
    const ReadOutCase& c = GetParam();
    WriteFault(c.operation, c.status);
    Start();
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
    EXPECT_EQ(Values(), Expected(c.known));
}

TEST_P(ReadOutFailureTest, ReadReaderReplacesWhatItCouldNotReadWithUnknown) {
    const ReadOutCase& c = GetParam();
    Start();
    ASSERT_EQ(Values(), Expected(9));
    WriteFault(c.operation, c.status);
    Reconnect();
    Run("actReadReader");
    EXPECT_EQ(Operations().back(), "GetAccessConfig"); // the access is still read
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
    EXPECT_EQ(Values(), Expected(c.known));
}

INSTANTIATE_TEST_SUITE_P(EachRead, ReadOutFailureTest,
                         testing::Values(ReadOutCase{"GetDeviceMode", dsTimeout, 0},
                                         ReadOutCase{"GetVersion", dsDataError, 1},
                                         ReadOutCase{"ReadSerial", dsTimeout, 2},
                                         ReadOutCase{"GetReaderAddr", dsDataError, 3},
                                         ReadOutCase{"GetRfChannelsStat", dsTimeout, 4},
                                         ReadOutCase{"GetTagMemTime", dsDataError, 5},
                                         ReadOutCase{"GetDumping", dsTimeout, 7}));

TEST_F(FailureTest, AFailedResetToDefaultsIsShownAndNamed) {
    WriteFault("ResetReaderParams", dsTimeout);
    Start();
    MessageRecorder messages(mrYes);
    Run("actSetDefaultParams");
    ASSERT_EQ(messages.texts.size(), 2u); // the question, then the failure
    EXPECT_EQ(messages.texts[1], QStringLiteral("Reset to the default parameters failed: Timeout"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

// The connection start against a library whose `operation` always fails.
struct StartCase {
    const char* operation;
    int status;
    const char* message;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.operation;
}

class StartFailureTest : public FailureTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartFailureTest, NamesTheCallThatFailedWithItsOwnStatus) {
    const StartCase& c = GetParam();
    WriteFault(c.operation, c.status);
    MessageRecorder messages;
    CreateProgramWindows(); // the connection start and the read-out, as the program starts
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0],
              QString::fromLatin1(c.message) + QStringLiteral(": ") + Word(c.status));
    if (std::string(c.operation) == "DllStart") {
        EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
        EXPECT_EQ(Operations().back(), "DllStarted"); // no read-out of a stopped library
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, StartFailureTest,
    testing::Values(StartCase{"SetServerIp", dsTimeout, "Setting the host IP address failed"},
                    StartCase{"SetReaderIp", dsDataError, "Setting the reader IP address failed"},
                    StartCase{"DllStart", dsTimeout, "Start of the interface failed"}));

} // namespace
