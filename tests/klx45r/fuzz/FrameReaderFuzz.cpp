// libFuzzer entry: the input is what a client sends the emulator. It is fed
// to the emulator's frame reader in pieces whose sizes the input's first
// byte chooses, and every whole frame is handled by an emulator on the
// default bus, as a connection of the server would. Inputs that once failed
// belong in ../regressions, with a test that replays them.
#include "Bus.h"
#include "Emulator.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static klx45r::sim::Emulator emulator(klx45r::DefaultBusConfig());
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    klx45r::sim::Session session;
    klx45r::wire::FrameReader reader;
    klx45r::wire::Frame frame;
    for (std::size_t at = 1; at < size; at += piece) {
        reader.Feed(data + at, std::min(piece, size - at));
        for (;;) {
            const auto result = reader.Next(frame);
            if (result == klx45r::wire::FrameReader::Result::Frame) {
                emulator.Handle(session, frame, nullptr);
            } else if (result != klx45r::wire::FrameReader::Result::BadCrc) {
                break;
            }
        }
        // What the reader holds stays within one frame and the piece.
        if (reader.Pending() > klx45r::wire::kMaxFrame + piece) {
            __builtin_trap();
        }
    }
    return 0;
}
