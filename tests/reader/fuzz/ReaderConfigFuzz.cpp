// One input: a reader configuration file. It is read; a file that reads
// cleanly is written back and read again, and must give the same values.
#include "ReaderConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const reader::ParsedFile parsed = reader::ParseConfigText(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!parsed.Ok()) {
        (void)parsed.ProblemsText();
        return 0;
    }
    const reader::ParsedFile again =
        reader::ParseConfigText(reader::WriteConfigText(parsed.config));
    if (!again.Ok() || again.config.values != parsed.config.values)
        std::abort();
    return 0;
}
