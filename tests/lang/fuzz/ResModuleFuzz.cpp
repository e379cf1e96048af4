// libFuzzer entry: open arbitrary bytes as a resource module and read every
// resource it names. Crashing inputs belong in ../regressions.
#include "ResModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto module = platform::TResModule::FromBytes(std::vector<std::uint8_t>(data, data + size));
    if (!module)
        return 0;
    volatile unsigned sum = 0;
    for (const QString& name : module->Names())
        if (const platform::TResInfo* res = module->Find(name))
            for (std::uint32_t i = 0; i < res->size; ++i)
                sum = sum + res->data[i];
    return 0;
}
