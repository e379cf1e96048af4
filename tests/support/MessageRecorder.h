// Answers the message boxes shown while it lives and keeps their texts;
// afterwards any message box fails the test again.
#pragma once

#include "Forms.h"

#include <gtest/gtest.h>

#include <vector>

class MessageRecorder {
public:
    explicit MessageRecorder(int answer = mrOk) {
        platform::Application()->SetMessageHook([this, answer](const TMessageRequest& r) {
            texts.push_back(r.text);
            requests.push_back(r);
            return answer;
        });
    }
    ~MessageRecorder() { platform::Application()->SetMessageHook(FailOnMessage); }

    static int FailOnMessage(const TMessageRequest& r) {
        ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
        return mrCancel;
    }

    std::vector<QString> texts;
    std::vector<TMessageRequest> requests;
};
