/*
 * Provides the two functions that open the commissioning wizard and the fleet inventory, handed
 * out through one table built on first use.
 */
#include "Commission.h"
#include "FleetInventory.h"
#include "OnDemandWindows.h"

namespace {

bool Commission(const reader::Connection& connection, const QString& settingsFile,
                QWidget* parent) {
    TfrmCommission wizard(connection, settingsFile, parent);
    wizard.exec();
    return wizard.ConfigurationApplied();
}

QWidget* ShowFleetInventory(QWidget* window, FleetRecorder& recorder, QWidget* parent) {
    auto* inventory = static_cast<TfrmFleetInventory*>(window);
    // A null window means none exists yet; the pointer returned lets a later call reuse the same
    // window.
    if (inventory == nullptr)
        inventory = new TfrmFleetInventory(recorder, parent);
    inventory->ShowInventory();
    return inventory;
}

} // namespace

const TOnDemandWindows& LinkedWindows() {
    static const TOnDemandWindows windows{Commission, ShowFleetInventory};
    return windows;
}
