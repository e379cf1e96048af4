// Readers at RS-485 addresses 3, 5 and 7 on a fresh simulated bus, a manual
// clock (time-outs cost nothing), every call recorded, and a folder for files.
#pragma once

#include "Cli.h"
#include "Interrupt.h"
#include "Klx45Test.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace cli_tests {

constexpr const char* kBus = "[bus]\ntimeout_ms = 300\ntraffic_interval_s = 0\n"
                             "[reader1]\naddress = 3\nip = 192.168.0.3\nname = North gate\n"
                             "[reader2]\naddress = 5\nip = 192.168.0.5\nmode = 4\n"
                             "[reader3]\naddress = 7\nip = 192.168.0.7\nversion = 2.1\n";

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
    QJsonObject Json() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
};

// Standard output that takes `room` bytes and then fails, as a full disk or a
// closed pipe does.
class FullOutput : public std::streambuf {
public:
    explicit FullOutput(std::size_t room) : room_(room) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (taken.size() >= room_)
            return traits_type::eof();
        taken.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const auto fits = static_cast<std::streamsize>(std::min<std::size_t>(
            static_cast<std::size_t>(n), room_ - std::min(room_, taken.size())));
        taken.append(s, static_cast<std::size_t>(fits));
        return fits;
    }

private:
    std::size_t room_;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // What the runs record goes to the test's own inventory.
        qputenv("KLX45R_FLEET_DB", dir_.filePath(QStringLiteral("fleet.sqlite")).toUtf8());
        klx45r::test::UseManualClock(1415178423000);
        ASSERT_TRUE(klx45r::test::ResetFromIni(kBus).empty());
        klx45r::test::SetRecording(true);
        cli::SetInterrupted(false);
    }
    void TearDown() override {
        cli::SetInterrupted(false);
        qunsetenv("KLX45R_FLEET_DB");
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

    static RunResult Run(const std::vector<std::string>& args, const std::string& input = {}) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        RunResult r;
        r.status = cli::Run(args, {in, out, err});
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // A run whose standard output takes `room` bytes and then fails.
    static RunResult RunIntoFull(const std::vector<std::string>& args, std::size_t room,
                                 const std::string& input = {}) {
        std::istringstream in(input);
        FullOutput full(room);
        std::ostream out(&full);
        std::ostringstream err;
        RunResult r;
        r.status = cli::Run(args, {in, out, err});
        r.out = full.taken;
        r.err = err.str();
        return r;
    }
    std::string Path(const char* name) const {
        return dir_.filePath(QLatin1String(name)).toStdString();
    }

    // The operations called, in order, whose name starts with `prefix`.
    static std::vector<std::string> CallsOf(const std::string& prefix) {
        std::vector<std::string> out;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation.rfind(prefix, 0) == 0)
                out.push_back(c.text);
        return out;
    }

    QTemporaryDir dir_;
};

} // namespace cli_tests
