/*
 * Turns connections and event kinds into the inventory's texts, and a stored kind name back into
 * its value through the same table.
 */
#include "InventoryRecords.h"

namespace fleet {

namespace {

// Indexed by the numeric value of EventKind, so the order here must match the enum's.
const char* const kEventNames[] = {"apply",      "factory_reset",      "address_change",
                                   "clock_set",  "web_password_set",   "web_password_cleared",
                                   "activate",   "default_params",     "network_change",
                                   "relays_set", "radio_channels_set", "check"};

} // namespace

QString ConnectionText(const reader::Connection& c) {
    return c.ethernet ? QStringLiteral("Ethernet %1").arg(c.readerIp)
                      : QStringLiteral("RS-485 address %1").arg(c.address);
}

QString EventKindName(EventKind kind) {
    return QString::fromLatin1(kEventNames[static_cast<int>(kind)]);
}

std::optional<EventKind> EventKindFromName(const QString& name) {
    // The loop stops at Check, so a kind declared after it would not be found.
    for (int i = 0; i <= static_cast<int>(EventKind::Check); ++i)
        if (name == QLatin1String(kEventNames[i]))
            return static_cast<EventKind>(i);
    return std::nullopt;
}

} // namespace fleet
