// libFuzzer entry: open arbitrary bytes as a resource module, look up the
// names the engine asks for and every name the module lists (also in lower
// case), and read each resource found. Crashing inputs belong in
// ../regressions as *.bin.
#include "ResModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto module = platform::TResModule::FromBytes(std::vector<std::uint8_t>(data, data + size));
    if (!module)
        return 0;
    std::vector<QString> names = {QStringLiteral("LCHEADE3"), QStringLiteral("65166"),
                                  QStringLiteral("TFRMMAIN"), QStringLiteral("#10"), QString()};
    for (const QString& name : module->Names()) {
        names.push_back(name);
        names.push_back(name.toLower());
    }
    volatile unsigned sum = 0;
    for (const QString& name : names)
        if (const platform::TResInfo* res = module->Find(name))
            for (std::uint32_t i = 0; i < res->size; ++i)
                sum = sum + res->data[i];
    return 0;
}
