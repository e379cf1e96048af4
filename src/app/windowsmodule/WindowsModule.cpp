// The windows module's entry. The windows' code takes the program's own
// functions and state from the program that opens the module.
#include "OnDemandWindows.h"

#include <cstring>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) const TOnDemandWindows*
klx45r_windows(const char* programVersion, QString* error) {
    if (std::strcmp(programVersion, KLX_VERSION) != 0) {
        *error = QStringLiteral("the windows module is of version %1, the program of %2; "
                                "reinstall klx45r-setup")
                     .arg(QLatin1String(KLX_VERSION), QLatin1String(programVersion));
        return nullptr;
    }
    return &LinkedWindows();
}

static_assert(std::is_same_v<decltype(&klx45r_windows), KlxOpenWindows>);
