#include "sim/redundancy_state.h"

#include "sim/controller_state_rows.h"

namespace Sim {

namespace {

constexpr uint8_t kStatusActive = 0x04;

// Without a topology's choice, the controllers of an asymmetric pair share the logical drives
// by number: each owns those whose number leaves its position as the remainder.
std::vector<int64_t> defaultOwnership(Database& db, const ControllerRow& c, int64_t controllers) {
    std::vector<int64_t> owned;
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        if (controllers > 0 && ld.number % controllers == c.position) owned.push_back(ld.number);
    return owned;
}

}  // namespace

RedundancyState redundancyOf(Database& db, const ControllerRow& c) {
    RedundancyState state;
    if (!c.remote()) return state;
    auto system = storageSystemRow(db, c.storageSystemId);
    if (!system) return state;
    state.supportedModes = system->redundancySupported;
    state.currentMode = system->redundancyMode;
    const bool active = c.role == "active" || c.role == "primary";
    state.status = active || (state.currentMode & 0x18) ? kStatusActive : 0;
    state.failureReason = c.redundancyFailure;
    state.slotFlags = c.slotFlag & 1;
    state.moreSlotFlags = system->explicitSubmode ? 1 : 0;
    if (state.currentMode & kModeAsymmetricActiveActive) {
        state.ownedLogicalDrives =
            c.lunOwnership.empty() ? defaultOwnership(db, c, system->controllerCount) : c.lunOwnership;
        state.preferredLogicalDrives = c.preferredOwnership.empty() ? state.ownedLogicalDrives : c.preferredOwnership;
    }
    return state;
}

}  // namespace Sim
