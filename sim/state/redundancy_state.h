// How a controller of a storage system works with its partner: the redundancy mode of the
// storage system, this controller's role in it, why redundancy failed, and which logical drives
// the controller in I/O slot 1 owns in an asymmetric active-active pair (the pair shares one
// ownership; a logical drive whose bit is clear belongs to slot 0).
#pragma once

#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

struct RedundancyState {
    uint8_t supportedModes = 0;  // 0x04 can disable the other; 0x01, 0x02, 0x08, 0x10 the modes
    uint8_t currentMode = 0;     // 0: the controller works alone
    uint8_t status = 0;          // 0x04: the active (primary) controller
    uint8_t failureReason = 0;
    uint8_t slotFlags = 0;       // bit 0: the I/O slot
    uint16_t moreSlotFlags = 0;  // bit 0: the explicit active-active submode
    // Logical-drive numbers of slot 1: those it works on now, and those it is preferred for.
    std::vector<int64_t> ownedLogicalDrives, preferredLogicalDrives;
};

constexpr uint8_t kModeAsymmetricActiveActive = 0x08;
constexpr uint8_t kModeCanDisableOther = 0x04;
constexpr uint8_t kFailureOtherNotPresent = 1;

// A controller in the host works alone.
RedundancyState redundancyOf(Database& db, const ControllerRow& controller);

// What SET REDUNDANT PARAMETERS changes in an asymmetric active-active pair: the submode, and per
// logical drive of the pair whether slot 1 owns it and whether it is preferred for it.
void storeActiveActiveSettings(Database& db, const ControllerRow& controller, bool explicitSubmode,
                               const std::vector<int64_t>& ownedBySlotOne,
                               const std::vector<int64_t>& preferredBySlotOne);

// Holds a controller in reset: it no longer answers, and its partner carries on alone.
void disableController(Database& db, int64_t controller);

}  // namespace Sim
