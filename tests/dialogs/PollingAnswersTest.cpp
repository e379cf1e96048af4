// While a window polls the reader, the program answers in the pauses between
// the polls: a screen reader's requests, each sent when the previous one is
// answered, are all answered before the window's next call.
#include "Audit.h"
#include "LiveWindowFixture.h"
#include "LookTags.h"
#include "Sensors.h"

#include <QPointer>

namespace {

const QEvent::Type kRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

// A main-window object that answers requests and asks the next at once, as
// an accessibility client walks a window; notes the library calls made so far
// at each answer.
class TRequester : public QObject {
public:
    TRequester(QObject* parent, int requests, std::function<void()> done)
        : QObject(parent), requests_(requests), done_(std::move(done)) {}

    void Ask() { QCoreApplication::postEvent(this, new QEvent(kRequest)); }

    std::vector<std::size_t> callsAtAnswer;

protected:
    bool event(QEvent* e) override {
        if (e->type() != kRequest)
            return QObject::event(e);
        callsAtAnswer.push_back(klx45r::test::Calls().size());
        if (static_cast<int>(callsAtAnswer.size()) < requests_)
            Ask();
        else
            done_();
        return true;
    }

private:
    int requests_;
    std::function<void()> done_;
};

struct PollingRow {
    const char* action;
    const char* window;
    const char* closeButton;
};

std::ostream& operator<<(std::ostream& os, const PollingRow& row) {
    return os << row.window;
}

class PollingAnswersTest : public LiveWindowFixture,
                           public testing::WithParamInterface<PollingRow> {};

TEST_P(PollingAnswersTest, RequestsAreAnsweredInThePauseBetweenTwoPolls) {
    auto* form = frmMain->findChild<TForm*>(QString::fromLatin1(GetParam().window));
    ASSERT_NE(form, nullptr);
    auto* close = form->findChild<TButton*>(QString::fromLatin1(GetParam().closeButton));
    ASSERT_NE(close, nullptr);
    platform::SetSleepFunction(nullptr); // real pauses
    constexpr int kRequests = 30;
    QPointer<TRequester> requester = new TRequester(
        frmMain, kRequests, [close] { QTimer::singleShot(0, close, &TButton::click); });
    WhenModal(form, [requester] { requester->Ask(); });
    Run(GetParam().action);
    ASSERT_FALSE(form->isVisible());
    ASSERT_EQ(requester->callsAtAnswer.size(), static_cast<std::size_t>(kRequests));
    EXPECT_GT(requester->callsAtAnswer.front(), 0u) << "asked before the first poll";
    EXPECT_EQ(requester->callsAtAnswer.back(), requester->callsAtAnswer.front())
        << "the answers waited for polls: " << testing::PrintToString(requester->callsAtAnswer);
    delete requester;
}

INSTANTIATE_TEST_SUITE_P(PollingWindows, PollingAnswersTest,
                         testing::Values(PollingRow{"actAudit", "frmAudit", "btnAuditClose"},
                                         PollingRow{"actTestSensors", "frmSensors", "btnCancel"},
                                         PollingRow{"actLookTagsInStack", "frmLookTags",
                                                    "btnCancel"}),
                         [](const testing::TestParamInfo<PollingRow>& info) {
                             return std::string(info.param.window + 3);
                         });

} // namespace
