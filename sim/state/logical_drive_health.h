// The state of a logical drive as its controller derives it from the drives: which data drives
// failed, which spares stand in for them, whether the data survives, what is being rebuilt and
// how much of it is left. A state the topology names explicitly wins.
#pragma once

#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

constexpr uint8_t kUnitOk = 0;
constexpr uint8_t kUnitFailed = 1;
constexpr uint8_t kUnitNotConfigured = 2;
constexpr uint8_t kUnitInterimRecovery = 3;
constexpr uint8_t kUnitReadyForRecovery = 4;
constexpr uint8_t kUnitRecovering = 5;
constexpr uint8_t kUnitExpanding = 10;
constexpr uint8_t kUnitQueuedForExpansion = 12;
constexpr uint8_t kUnitFlagErasing = 0x80;
constexpr int64_t kNoDrive = -1;

struct LogicalDriveHealth {
    uint8_t unitStatus = kUnitOk;
    uint8_t unitFlags = 0;
    std::vector<int64_t> failedDrives;        // data drives that failed, or were replaced and not yet rebuilt
    std::vector<int64_t> replacedDrives;      // new drives in failed ones' bays, awaiting their rebuild
    std::map<int64_t, int64_t> activeSpares;  // spare -> the data drive it stands in for
    int64_t rebuildingDrive = kNoDrive;       // the drive being written, when recovering
    uint64_t blocksLeft = 0;
    bool pathFailure = false;
};

// `drives` hold at least the logical drive's data drives.
LogicalDriveHealth healthOf(const LogicalDriveRow& ld, const std::vector<PhysicalDriveRow>& drives);

}  // namespace Sim
