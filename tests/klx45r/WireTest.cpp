// The frame writer and reader both ends share, the answer reader of the
// library, and where the library may connect.
#include "Wire.h"
#include "AnswerReader.h"
#include "Endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::wire::Frame;
using klx45r::wire::FrameReader;
using Result = klx45r::wire::FrameReader::Result;

// Each call builds the same frame, so tests can encode it, change a copy and still compare with a
// fresh one. The status keeps its default, as no request here needs one.
Frame SampleRequest() {
    Frame frame;
    frame.kind = klx45r::wire::Kind::Request;
    frame.sequence = 0x01020304;
    frame.operation = 7;
    frame.route = klx45r::wire::kHasAddress;
    frame.address = 0x1234;
    frame.readerIp = 0xC0A800C6;
    frame.payload = {1, 0, 30, 0};
    return frame;
}

// EXPECT is used throughout, so one run reports all the fields that differ instead of stopping at
// the first.
void ExpectSameFrame(const Frame& a, const Frame& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.operation, b.operation);
    EXPECT_EQ(a.route, b.route);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.readerIp, b.readerIp);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.payload, b.payload);
}

TEST(Wire, CrcIsTheStandardCrc32) {
    const std::string check = "123456789";
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. A different
    // polynomial, bit order, start value or final inversion would give another number.
    EXPECT_EQ(
        klx45r::wire::Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
        0xCBF43926u);
}

TEST(Wire, FramesArriveWholeFromPiecesOfAnySize) {
    Frame second = SampleRequest();
    second.kind = klx45r::wire::Kind::Answer;
    second.sequence = 9;
    second.status = 4;
    // A payload of exactly the largest size must still pass, so the limit is inclusive.
    second.payload.assign(klx45r::wire::kMaxPayload, 0xAB);
    std::vector<std::uint8_t> stream = klx45r::wire::Encode(SampleRequest());
    // Kept in a variable because both iterators of the insert must come from the same vector.
    const std::vector<std::uint8_t> more = klx45r::wire::Encode(second);
    stream.insert(stream.end(), more.begin(), more.end());
    // One byte at a time stops at every possible place inside a frame, seven cuts at odd places,
    // and the full size hands over both frames in one Feed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        FrameReader reader;
        std::vector<Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            Frame frame;
            // One Feed can complete more than one frame, so Next is called until it has no further
            // frame to give.
            while (reader.Next(frame) == Result::Frame) {
                frames.push_back(frame);
            }
        }
        ASSERT_EQ(frames.size(), 2u);
        ExpectSameFrame(frames[0], SampleRequest());
        ExpectSameFrame(frames[1], second);
        // Nothing may be left in the reader once both frames are out.
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

struct DamageCase {
    const char* name;
    // An offset past the end of the frame stands for its last byte.
    std::size_t offset; // of the byte changed
    std::uint8_t flip;  // the bits flipped
    Result result;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class WireDamageTest : public ::testing::TestWithParam<DamageCase> {};

// A damaged frame is known as soon as its bytes show it, and a stream that
// lost its framing stays lost.
TEST_P(WireDamageTest, DamagedFramesAreRecognised) {
    std::vector<std::uint8_t> bytes = klx45r::wire::Encode(SampleRequest());
    // The table can't easily know how long the encoded frame is, so ChangedCrc gives 1000 and
    // lands on the last byte, which belongs to the checksum.
    const std::size_t offset =
        GetParam().offset < bytes.size() ? GetParam().offset : bytes.size() - 1;
    bytes[offset] ^= GetParam().flip;
    const std::vector<std::uint8_t> good = klx45r::wire::Encode(SampleRequest());
    // A sound frame follows the damaged one to show whether the reader finds its place again.
    bytes.insert(bytes.end(), good.begin(), good.end());
    FrameReader reader;
    reader.Feed(bytes.data(), bytes.size());
    Frame frame;
    EXPECT_EQ(reader.Next(frame), GetParam().result);
    // After a damaged frame of sound length the next one reads well.
    const Result after = GetParam().result == Result::BadCrc ? Result::Frame : Result::Malformed;
    EXPECT_EQ(reader.Next(frame), after);
}

const DamageCase kDamages[] = {
    {"BadMagic", 0, 0x20, Result::Malformed},
    {"BadVersion", 2, 0x08, Result::Malformed},
    {"BadKind", 3, 0x07, Result::Malformed},
    {"LengthOverAnyOperation", 5, 0x10, Result::Malformed},
    {"ChangedSequence", 6, 0xFF, Result::BadCrc},
    {"ChangedPayload", klx45r::wire::kHeaderSize, 0x99, Result::BadCrc},
    {"ChangedCrc", 1000, 0x01, Result::BadCrc},
};

INSTANTIATE_TEST_SUITE_P(Wire, WireDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wire, GarbageIsRejectedBeforeAWholeHeaderComes) {
    FrameReader reader;
    // Two bytes are fewer than a header, yet the answer must be Malformed and not a wait for more.
    const std::uint8_t garbage[] = {'G', 'E'};
    reader.Feed(garbage, sizeof garbage);
    Frame frame;
    EXPECT_EQ(reader.Next(frame), Result::Malformed);
    // Whatever comes after is not held.
    const std::vector<std::uint8_t> good = klx45r::wire::Encode(SampleRequest());
    reader.Feed(good.data(), good.size());
    // A reader that has given up drops what it is fed, so a broken stream can't make its buffer
    // grow.
    EXPECT_EQ(reader.Pending(), 0u);
}

struct AnswerCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(Frame&);
    DeviceStatus status;
    std::size_t payloadSize;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerReaderTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerReaderTest, AnswerIsCheckedAgainstItsRequest) {
    const Frame request = SampleRequest();
    // Starting from a copy of the request makes the sequence, operation, route and address match.
    // The change runs last, so each case spoils one thing in an answer that otherwise fits, and it
    // can even undo the kind set here.
    Frame answer = request;
    answer.kind = klx45r::wire::Kind::Answer;
    answer.payload = {30, 0};
    GetParam().change(answer);
    const klx45r::Reply reply = klx45r::ReplyToRequest(request, answer);
    EXPECT_EQ(reply.status, GetParam().status);
    EXPECT_EQ(reply.data.size(), GetParam().payloadSize);
}

// The payload of 2 bytes survives only with dsOK. A known error status is passed on but its
// payload is dropped, and an answer that doesn't fit the request, or has an unknown status, turns
// into dsDataError.
const AnswerCase kAnswers[] = {
    {"Fitting", [](Frame&) {}, dsOK, 2},
    {"StatusPassedOnWithoutPayload", [](Frame& a) { a.status = dsInvalidParam; }, dsInvalidParam,
     0},
    {"OtherOperation", [](Frame& a) { a.operation = 8; }, dsDataError, 0},
    {"OtherAddress", [](Frame& a) { a.address = 1; }, dsDataError, 0},
    {"OtherRoute", [](Frame& a) { a.route = klx45r::wire::kEthernet; }, dsDataError, 0},
    {"UnknownStatus", [](Frame& a) { a.status = 77; }, dsDataError, 0},
    {"RequestInsteadOfAnswer", [](Frame& a) { a.kind = klx45r::wire::Kind::Request; }, dsDataError,
     0},
};

INSTANTIATE_TEST_SUITE_P(Wire, AnswerReaderTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndpointCase {
    const char* name;
    // A std::string and not a plain pointer, since the overlong path is put together at run time.
    std::string text;
    bool accepted;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name;
}

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointTest, OnlyASocketPathOrTheLoopbackIsAccepted) {
    const auto endpoint = klx45r::ParseEndpoint(GetParam().text);
    // ASSERT ends the test on a mismatch, so the text is compared only for an endpoint that was
    // meant to be accepted.
    ASSERT_EQ(endpoint.has_value(), GetParam().accepted);
    if (endpoint) {
        // Turning the endpoint back into text must give the input again, which shows that no part
        // of the path or port was lost.
        EXPECT_EQ(klx45r::EndpointText(*endpoint), GetParam().text);
    }
}

// The overlong path has 109 characters, while a Linux socket address has room for 108 bytes with
// the closing zero. Ports run from 1 to 65535, and 50x must be refused as a whole instead of being
// read as 50. The name localhost is refused too: the loopback has to be given as a number.
const EndpointCase kEndpoints[] = {
    {"SocketPath", "/run/user/1000/klx45r-sim.sock", true},
    {"LoopbackPort", "127.0.0.1:5020", true},
    {"HighestPort", "127.0.0.1:65535", true},
    {"RelativePath", "klx45r-sim.sock", false},
    {"PathTooLongForASocket", "/" + std::string(108, 'a'), false},
    {"OtherHost", "192.168.0.198:5020", false},
    {"HostName", "localhost:5020", false},
    {"LoopbackWithoutPort", "127.0.0.1:", false},
    {"PortZero", "127.0.0.1:0", false},
    {"PortTooHigh", "127.0.0.1:65536", false},
    {"PortNotANumber", "127.0.0.1:50x", false},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Wire, EndpointTest, ::testing::ValuesIn(kEndpoints),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace klx45r_tests
