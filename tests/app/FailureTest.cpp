// Failures of the reader as the main window tells them: the status bar ends
// with the first failing call's status, a message names what was not done,
// and a value the reader did not give is never shown as one.
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "WebPassword.h"

#include <QTest>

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
    QString message; // the whole message, with "%1" for the status word
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.page << "_" << c.operation << "_" << c.status;
}

// The message names the first write that failed, then what was not sent
// and what was sent after it, exactly as the calls went.
std::vector<ActivationCase> ActivationCases() {
    const QString activity = QStringLiteral("Activity of channel 1 was not written: %1");
    const QString memTime = QStringLiteral("Tag memory time of channel 1 was not written: %1");
    const QString dumping = QStringLiteral("Dumping of channel 1 was not written: %1");
    const QString mode = QStringLiteral("Reader mode was not written: %1");
    const QString access = QStringLiteral("Access configuration of channel 1 was not written: %1");
    const QString laterNotSent = QStringLiteral("\nWhat was to follow it was not sent.");
    const QString afterActivity = QStringLiteral(
        "\nNot sent: Activity of channel 2; Tag memory time of channel 1; Tag memory time of "
        "channel 2; Dumping of channel 1; Dumping of channel 2.");
    const QString afterMemTime = QStringLiteral(
        "\nNot sent: Tag memory time of channel 2; Dumping of channel 1; Dumping of channel 2.");
    const QString afterDumping = QStringLiteral("\nNot sent: Dumping of channel 2.");
    const QString sentMode = QStringLiteral("\nSent after it: Reader mode.");
    const QString sentAccess = QStringLiteral(
        "\nSent after it: Access configuration of channel 1; Access configuration of channel 2; "
        "Reader mode.");
    std::vector<ActivationCase> cases;
    for (int status : {dsTimeout, dsDataError}) {
        const auto add = [&](const char* page, const char* operation, const QString& message) {
            cases.push_back({page, operation, status, message});
        };
        add("actMonitoring", "SetChannelActivity", activity + laterNotSent);
        add("actMonitoring", "SetTagMemTime", memTime + laterNotSent);
        add("actMonitoring", "SetDumping", dumping + laterNotSent);
        add("actMonitoring", "SetDeviceMode", mode);
        add("actOnTheFly", "SetChannelActivity", activity + afterActivity + sentMode);
        add("actOnTheFly", "SetTagMemTime", memTime + afterMemTime + sentMode);
        add("actOnTheFly", "SetDumping", dumping + afterDumping + sentMode);
        add("actOnTheFly", "SetDeviceMode", mode);
        for (const char* page : {"actOneTouch", "actNoGate", "actExtended"}) {
            add(page, "SetChannelActivity", activity + afterActivity + sentAccess);
            add(page, "SetTagMemTime", memTime + afterMemTime + sentAccess);
            add(page, "SetDumping", dumping + afterDumping + sentAccess);
            add(page, "SetAccessConfig",
                access + QStringLiteral("\nNot sent: Access configuration of channel 2.") +
                    sentMode);
            add(page, "SetDeviceMode", mode);
        }
    }
    return cases;
}

class ActivationFailureTest : public FailureTest,
                              public testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationFailureTest, EndsWithTheFirstFailureAndSaysWhatWasAndWasNotSent) {
    const ActivationCase& c = GetParam();
    WriteFault(c.operation, c.status);
    Start();
    Run(c.page);
    MessageRecorder messages;
    Run("actActivate");
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
    EXPECT_EQ(messages.texts, std::vector<QString>{c.message.arg(Word(c.status))});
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
    // The read-out that follows a started library does not hide the failure.
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
    if (std::string(c.operation) == "DllStart")
        EXPECT_EQ(Operations().back(), "DllStarted"); // no read-out of a stopped library
    else
        EXPECT_EQ(Operations().back(), "GetAccessConfig");
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, StartFailureTest,
    testing::Values(StartCase{"SetServerIp", dsTimeout, "Setting the host IP address failed"},
                    StartCase{"SetReaderIp", dsDataError, "Setting the reader IP address failed"},
                    StartCase{"DllStart", dsTimeout, "Start of the interface failed"}));

// An access record the read-out could not get is not written without a
// question; No sends nothing at all.
struct UnreadAccessCase {
    const char* page;
    int answer;
};

void PrintTo(const UnreadAccessCase& c, std::ostream* os) {
    *os << c.page << (c.answer == mrYes ? "_Yes" : "_No");
}

class UnreadAccessTest : public FailureTest,
                         public testing::WithParamInterface<UnreadAccessCase> {};

TEST_P(UnreadAccessTest, ActivateAsksBeforeWritingIt) {
    const UnreadAccessCase& c = GetParam();
    WriteFault("GetAccessConfig", dsTimeout, "once"); // channel 1 at the start's read-out
    Start();
    ASSERT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
    Run(c.page);
    MessageRecorder messages(c.answer);
    Mark();
    QTest::keyClick(Find<TButton>("btnSave"), Qt::Key_Space);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].buttons, mbYesNo);
    EXPECT_EQ(messages.requests[0].defaultResult, mrNo);
    const std::vector<std::string> ops = Operations();
    if (c.answer == mrYes) {
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "SetAccessConfig"), 2);
        EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    } else {
        EXPECT_TRUE(ops.empty()) << testing::PrintToString(ops);
    }
}

INSTANTIATE_TEST_SUITE_P(EachAccessPage, UnreadAccessTest,
                         testing::Values(UnreadAccessCase{"actOneTouch", mrNo},
                                         UnreadAccessCase{"actNoGate", mrNo},
                                         UnreadAccessCase{"actExtended", mrNo},
                                         UnreadAccessCase{"actOneTouch", mrYes}));

TEST_F(FailureTest, AccessRecordsReadAtLastAreWrittenWithoutAQuestion) {
    WriteFault("GetAccessConfig", dsTimeout, "once");
    Start();
    Run("actReadReader");
    Run("actOneTouch");
    MessageRecorder messages;
    Run("actActivate");
    EXPECT_TRUE(messages.texts.empty());
}

// Setting and clearing the web password: a failure is told in a message.
struct WebPasswordCase {
    const char* action;
    const char* operation;
    int status;
    const char* message;
};

void PrintTo(const WebPasswordCase& c, std::ostream* os) {
    *os << c.operation;
}

class WebPasswordFailureTest : public FailureTest,
                               public testing::WithParamInterface<WebPasswordCase> {};

TEST_P(WebPasswordFailureTest, IsToldInAMessage) {
    const WebPasswordCase& c = GetParam();
    WriteFault(c.operation, c.status);
    Start();
    if (std::string(c.action) == "actSetWebPwd")
        WhenModal(frmWebPassword, [] {
            auto* edit = frmWebPassword->findChild<TEdit*>(QStringLiteral("edtPassword"));
            QTest::keyClicks(edit, QStringLiteral("secret"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
    MessageRecorder messages;
    Run(c.action);
    EXPECT_EQ(messages.texts,
              std::vector<QString>{QString::fromLatin1(c.message) + Word(c.status)});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + Word(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    SetAndClear, WebPasswordFailureTest,
    testing::Values(WebPasswordCase{"actSetWebPwd", "SetWebPassword", dsTimeout,
                                    "Setting the WEB password failed: "},
                    WebPasswordCase{"actClearWebPwd", "ClearWebPassword", dsDataError,
                                    "Clearing the WEB password failed: "}));

} // namespace
