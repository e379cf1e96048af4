// libFuzzer entry: the input is a KLX45R.ini; the library reads it and puts
// the bus it describes in place. Run with -close_fd_mask=2: every bad line is
// reported on standard error. Inputs that once failed belong in
// ../regressions as *.ini.
#include "Klx45Test.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    klx45r::test::ResetFromIni(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
