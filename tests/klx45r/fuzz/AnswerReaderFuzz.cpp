// libFuzzer entry: the input is what the emulator sends back to the library
// for a GetTagMemTime call. The library's frame reader takes it and its
// answer reader judges every frame against the request; an OK reply must
// carry exactly the bytes of an OK answer to that request.
#include "AnswerReader.h"
#include "Protocol.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    klx45r::wire::Frame request;
    request.sequence = 1;
    request.operation = static_cast<std::uint8_t>(klx45r::Command::GetTagMemTime);
    request.route = klx45r::wire::kHasAddress;
    request.address = 1;
    request.payload = {1, 0};
    klx45r::wire::FrameReader reader;
    reader.Feed(data, size);
    klx45r::wire::Frame answer;
    for (;;) {
        const auto result = reader.Next(answer);
        if (result == klx45r::wire::FrameReader::Result::BadCrc) {
            continue;
        }
        if (result != klx45r::wire::FrameReader::Result::Frame) {
            break;
        }
        const klx45r::Reply reply = klx45r::ReplyToRequest(request, answer);
        if (reply.status > dsDataError ||
            (reply.status == dsOK &&
             (answer.operation != request.operation || reply.data != answer.payload))) {
            __builtin_trap();
        }
    }
    return 0;
}
