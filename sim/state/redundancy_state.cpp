/*
 * Reads how paired controllers share their work out of the database, and writes changes to it
 * back. redundancyOf combines the storage system's row and the rows of its controllers with the
 * asking controller's own role and slot; for a logical drive, a slot stored in the database goes
 * before one worked out from the topology's lists. storeActiveActiveSettings and disableController
 * write columns that later calls of redundancyOf depend on, so the database is the state they
 * share.
 */
#include "sim/state/redundancy_state.h"

#include "sim/state/controller_state_rows.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kStatusActive = 0x04;

bool holds(const std::vector<int64_t>& numbers, int64_t number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Every controller of a storage system, a switched-off one included, by position.
std::vector<ControllerRow> controllersOf(Database& db, int64_t storageSystem) {
    Statement q(db, "SELECT id FROM controllers WHERE storage_system_id = ? ORDER BY position");
    q.bind(1, storageSystem);
    std::vector<int64_t> ids;
    while (q.step()) ids.push_back(q.integer(0));
    std::vector<ControllerRow> pair;
    for (int64_t id : ids)
        if (auto row = controllerRow(db, id)) pair.push_back(*row);
    return pair;
}

// The slot the topology gives a logical drive: the first controller whose list names it, where a
// controller without a list takes the numbers that leave its position as the remainder.
uint8_t topologySlot(const std::vector<ControllerRow>& pair, int64_t number, bool preferred) {
    // In a pair without lists, logical drive 3 gives 3 % 2 = 1 and goes to the controller at
    // position 1. The remainder is compared with the position, but the result is that controller's
    // slot bit, which may differ from it.
    for (const ControllerRow& c : pair) {
        const std::vector<int64_t>& list =
            preferred && !c.preferredOwnership.empty() ? c.preferredOwnership : c.lunOwnership;
        const bool claims =
            list.empty() ? number % static_cast<int64_t>(pair.size()) == c.position : holds(list, number);
        if (claims) return c.slotFlag & 1;
    }
    // A number that no controller claims falls to the first controller by position.
    return pair.empty() ? 0 : pair.front().slotFlag & 1;
}

struct OwnershipRow {
    int64_t number;
    bool ownerSet, preferredSet;  // unset: as the topology gives it
    uint8_t owner, preferred;
};

// The query puts each value right after its own "is set" column, while the struct holds both flags
// first; hence the column order 0, 1, 3, 2, 4 below. ifnull turns a missing slot into 0, so the
// flag alone tells it from a stored slot 0.
std::vector<OwnershipRow> ownershipRows(Database& db, int64_t owner) {
    Statement q(db,
                "SELECT number, owner_slot IS NOT NULL, ifnull(owner_slot, 0), preferred_slot IS NOT NULL,"
                " ifnull(preferred_slot, 0) FROM logical_drives WHERE controller_id = ? ORDER BY number");
    q.bind(1, owner);
    std::vector<OwnershipRow> rows;
    while (q.step())
        rows.push_back({q.integer(0), q.integer(1) != 0, q.integer(3) != 0, static_cast<uint8_t>(q.integer(2)),
                        static_cast<uint8_t>(q.integer(4))});
    return rows;
}

}  // namespace

RedundancyState redundancyOf(Database& db, const ControllerRow& c) {
    RedundancyState state;
    if (!c.remote()) return state;
    auto system = storageSystemRow(db, c.storageSystemId);
    if (!system) return state;
    const std::vector<ControllerRow> pair = controllersOf(db, c.storageSystemId);
    // A controller whose partner it switched off works alone, as the active one, and says why.
    const bool partnerOff =
        std::any_of(pair.begin(), pair.end(), [&](const ControllerRow& o) { return o.id != c.id && o.disabled; });
    state.supportedModes = system->redundancySupported;
    state.currentMode = system->redundancyMode;
    const bool active = partnerOff || c.role == "active" || c.role == "primary";
    // In a mode with bit 0x08 or 0x10 set, both controllers report themselves active, whatever
    // their role.
    state.status = active || (state.currentMode & 0x18) ? kStatusActive : 0;
    state.failureReason = partnerOff ? kFailureOtherNotPresent : c.redundancyFailure;
    state.slotFlags = c.slotFlag & 1;
    state.moreSlotFlags = system->explicitSubmode ? 1 : 0;
    if (state.currentMode & kModeAsymmetricActiveActive) {
        for (const OwnershipRow& ld : ownershipRows(db, c.configOwner)) {
            uint8_t owner = ld.ownerSet ? ld.owner : topologySlot(pair, ld.number, false);
            // With the partner off, this controller's slot overrides even a stored owner. The
            // preference stays as it was.
            if (partnerOff) owner = state.slotFlags;
            const uint8_t preferred = ld.preferredSet ? ld.preferred : topologySlot(pair, ld.number, true);
            if (owner == 1) state.ownedLogicalDrives.push_back(ld.number);
            if (preferred == 1) state.preferredLogicalDrives.push_back(ld.number);
        }
    }
    return state;
}

void storeActiveActiveSettings(Database& db, const ControllerRow& c, bool explicitSubmode,
                               const std::vector<int64_t>& ownedBySlotOne,
                               const std::vector<int64_t>& preferredBySlotOne) {
    Statement(db, "UPDATE storage_systems SET explicit_submode = ? WHERE id = ?")
        .bind(1, explicitSubmode ? 1 : 0)
        .bind(2, c.storageSystemId)
        .run();
    // A drive missing from a list is stored as slot 0, not as unset, so from here on the
    // topology's lists no longer decide for these drives. The rows are read in full before the
    // first update runs.
    for (const OwnershipRow& ld : ownershipRows(db, c.configOwner))
        Statement(db,
                  "UPDATE logical_drives SET owner_slot = ?, preferred_slot = ? WHERE controller_id = ? AND number = ?")
            .bind(1, holds(ownedBySlotOne, ld.number) ? 1 : 0)
            .bind(2, holds(preferredBySlotOne, ld.number) ? 1 : 0)
            .bind(3, c.configOwner)
            .bind(4, ld.number)
            .run();
}

// The row stays in the table, and the partner's next redundancyOf finds the flag there.
void disableController(Database& db, int64_t controller) {
    Statement(db, "UPDATE controllers SET disabled = 1 WHERE id = ?").bind(1, controller).run();
}

}  // namespace Sim
