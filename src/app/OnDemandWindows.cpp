#include "OnDemandWindows.h"

#include "PrivateModule.h"

namespace {

const TOnDemandWindows* linkedWindows = nullptr;

} // namespace

void UseLinkedWindows(const TOnDemandWindows* windows) {
    linkedWindows = windows;
}

const TOnDemandWindows* OnDemandWindows(QString& error) {
    if (linkedWindows != nullptr)
        return linkedWindows;
    // Once opened the module stays: a library is unloaded only when asked.
    common::PrivateModule module{QString::fromLatin1(kWindowsModuleFile)};
    const auto open = module.Load() ? module.Resolve<KlxOpenWindows>(kWindowsEntry) : nullptr;
    if (open == nullptr) {
        error = module.Error();
        return nullptr;
    }
    return open(KLX_VERSION, &error);
}
