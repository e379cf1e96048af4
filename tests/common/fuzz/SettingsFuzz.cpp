// libFuzzer entry: the input is a settings file, loaded, saved back and loaded
// again. A crash, a failed save or a record that changes on the way is a
// finding; such inputs belong in ../regressions as *.set.
#include "SettingsDriver.h"

#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir dir;
    if (!dir.isValid() || !settingsfuzz::RunSettings(data, size, dir.path()))
        std::abort();
    return 0;
}
