// libFuzzer entry: arbitrary bytes as the contents of the header, a string
// resource and property resources of a language file, run through the
// engine. Inputs that break it belong in ../regressions as *.engine.
#include "EngineDriver.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir* fuzzDir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole process: the controls need it, and libFuzzer ends
    // with exit().
    new QApplication(*argc, *argv);
    fuzzDir = new QTemporaryDir;
    if (!fuzzDir->isValid())
        std::abort();
    // Qt sets up fonts and styles on first use; done here, those allocations
    // are not charged to the first input by the leak check.
    const std::vector<std::uint8_t> seed = langfuzz::SeedInputs().front();
    langfuzz::RunEngine(seed.data(), seed.size(), fuzzDir->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    langfuzz::RunEngine(data, size, fuzzDir->path());
    return 0;
}
