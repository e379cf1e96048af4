// The desktop program's inventory module: FleetStore over fleet::Inventory.
// Everything it takes from the static libraries stays inside; only its entry
// is exported.
#include "FleetStore.h"

#include "Inventory.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// Owns one fleet::Inventory and passes each call on with its arguments unchanged. It adds no
// checks, caching or locking, so results and errors are those of the inventory. Its code, the
// destructor included, lies in this module, which is why a store has to be deleted while the
// module is still loaded.
class InventoryStore final : public FleetStore {
public:
    // Takes over the inventory, which must not be null: the forwarding methods use the pointer
    // without a test.
    explicit InventoryStore(std::unique_ptr<fleet::Inventory> inventory)
        : inventory_(std::move(inventory)) {}

    fleet::Outcome RecordSeen(const fleet::SeenReader& reader) override {
        return inventory_->RecordSeen(reader);
    }
    fleet::Result<fleet::RecordedVersion> RecordConfiguration(const reader::ReaderConfig& config,
                                                              const QString& cause) override {
        return inventory_->RecordConfiguration(config, cause);
    }
    fleet::Outcome RecordEvent(const fleet::Event& event) override {
        return inventory_->RecordEvent(event);
    }
    fleet::Result<int> RecordCommissioning(const fleet::Commissioning& c,
                                           const QString& pdfSha256) override {
        return inventory_->RecordCommissioning(c, pdfSha256);
    }
    fleet::Outcome SetLabels(const fleet::Serial& serial, const fleet::Labels& labels) override {
        return inventory_->SetLabels(serial, labels);
    }

    // The default for `site` is declared on FleetStore only. Defaults follow the static type, so a
    // call through a FleetStore pointer may omit it, while one on InventoryStore may not. The same
    // holds for `version` below.
    fleet::Result<std::vector<fleet::ReaderRow>> List(const std::optional<QString>& site) override {
        return inventory_->List(site);
    }
    fleet::Result<fleet::ReaderHistory> Show(const fleet::Serial& serial) override {
        return inventory_->Show(serial);
    }
    fleet::Result<fleet::StoredVersion> Version(const fleet::Serial& serial, int version) override {
        return inventory_->Version(serial, version);
    }
    fleet::Result<fleet::VersionDiff> DiffVersions(const fleet::Serial& serial,
                                                   std::optional<int> before,
                                                   std::optional<int> after) override {
        return inventory_->DiffVersions(serial, before, after);
    }
    fleet::Result<fleet::VersionDiff> DiffReaders(const fleet::Serial& first,
                                                  const fleet::Serial& second) override {
        return inventory_->DiffReaders(first, second);
    }

private:
    std::unique_ptr<fleet::Inventory> inventory_;
};

} // namespace

// C linkage keeps the symbol unmangled, so the name here must stay equal to kFleetStoreEntry; no
// compile-time check ties the two together.
extern "C" __attribute__((visibility("default"))) FleetStore*
klx45r_open_fleet_store(const char* programVersion, const fleet::Location* where, QString* error) {
    // The texts must match exactly: "1.2" and "1.2.0" count as different versions. The test stands
    // before the first use of `where`, whose layout is only known to agree when the versions do.
    if (std::strcmp(programVersion, KLX_VERSION) != 0) {
        *error = QStringLiteral("the fleet inventory module is of version %1, the program of "
                                "%2; reinstall klx45r-setup")
                     .arg(QLatin1String(KLX_VERSION), QLatin1String(programVersion));
        return nullptr;
    }
    fleet::Result<std::unique_ptr<fleet::Inventory>> opened = fleet::Inventory::Open(*where);
    // `value` is moved from only after this test; a failed opening passes its own message on.
    if (!opened.Ok()) {
        *error = opened.error;
        return nullptr;
    }
    // Ownership leaves as a raw pointer. *error is not touched on success, so the caller judges by
    // the null pointer and not by the text.
    return new InventoryStore(std::move(opened.value));
}

// A symbol looked up by name carries no type, so a changed signature has to fail here, at build
// time.
static_assert(std::is_same_v<decltype(&klx45r_open_fleet_store), KlxOpenFleetStore>);
