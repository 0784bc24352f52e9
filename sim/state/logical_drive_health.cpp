/*
 * Works out the condition of a logical drive from its row and the rows of the physical drives.
 * healthOf first collects the failed, replaced and covered data drives, then settles the unit
 * status, and last names the drive being rebuilt and the blocks left, since these two depend on
 * the status. The helpers before it judge the failed set by the level's layout and turn it into a
 * status.
 */
#include "sim/state/logical_drive_health.h"

#include <algorithm>
#include <set>

namespace Sim {

namespace {

constexpr uint16_t kStriping = 0;
constexpr uint16_t kMirroring = 2;
constexpr uint16_t kDoubleParity = 5;
constexpr uint8_t kParityGroupDistribution = 7;
constexpr uint16_t kEraseStateMask = 0x7;

// Whether the data survives the failed drives, by the level's layout: mirrors pair the first
// half of the data drives with the second half, parity groups split them into equal runs.
bool dataSurvives(const LogicalDriveRow& ld, const std::set<int64_t>& failed) {
    if (failed.empty()) return true;
    const std::vector<int64_t>& data = ld.dataDrives;
    if (ld.faultTolerance == kStriping) return false;
    if (ld.faultTolerance == kMirroring) {
        // With four data drives half is 2, so drive 0 pairs with 2 and 1 with 3: losing 0 and 1 is
        // survived, losing 0 and 2 is not.
        const size_t half = data.size() / 2;
        for (size_t i = 0; i < half; ++i)
            if (failed.count(data[i]) && failed.count(data[i + half])) return false;
        return true;
    }
    const size_t tolerated = ld.faultTolerance == kDoubleParity ? 2 : 1;
    // A group count of zero falls back to one group, which also keeps the division below from
    // dividing by zero.
    const size_t groups = ld.distribution == kParityGroupDistribution && ld.parityGroups ? ld.parityGroups : 1;
    const size_t perGroup = data.size() / groups;
    // Losses are counted per group. Eight drives in two groups make runs 0-3 and 4-7; with one
    // loss tolerated, losing 1 and 5 is survived, losing 1 and 2 is not.
    for (size_t g = 0; g < groups; ++g) {
        size_t lost = 0;
        for (size_t i = g * perGroup; i < (g + 1) * perGroup && i < data.size(); ++i) lost += failed.count(data[i]);
        if (lost > tolerated) return false;
    }
    return true;
}

uint8_t derivedStatus(const LogicalDriveRow& ld, const LogicalDriveHealth& health, const std::set<int64_t>& failed) {
    if (!dataSurvives(ld, failed)) return kUnitFailed;
    if (!failed.empty()) {
        bool spareInUse = false;
        for (int64_t drive : failed) {
            // A replaced drive waits for its rebuild to start.
            if (std::count(health.replacedDrives.begin(), health.replacedDrives.end(), drive)) continue;
            const bool covered = std::any_of(health.activeSpares.begin(), health.activeSpares.end(),
                                             [&](const auto& spare) { return spare.second == drive; });
            // One failed drive with neither a replacement nor a spare settles the status for the
            // whole unit.
            if (!covered) return kUnitInterimRecovery;
            spareInUse = true;
        }
        return spareInUse ? kUnitRecovering : kUnitReadyForRecovery;
    }
    return ld.transforming() ? kUnitExpanding : kUnitOk;
}

uint64_t defaultBlocksLeft(const LogicalDriveRow& ld, uint8_t status) {
    switch (status) {
        case kUnitRecovering:
            return ld.blocksPerDrive() / 2;
        case kUnitReadyForRecovery:
            return ld.blocksPerDrive();
        case kUnitExpanding:
            return ld.blocks / 2;
        case kUnitQueuedForExpansion:
            return ld.blocks;
        default:
            return 0;
    }
}

}  // namespace

LogicalDriveHealth healthOf(const LogicalDriveRow& ld, const std::vector<PhysicalDriveRow>& drives) {
    LogicalDriveHealth health;
    std::set<int64_t> failed;
    for (const PhysicalDriveRow& d : drives) {
        if (std::find(ld.dataDrives.begin(), ld.dataDrives.end(), d.number) == ld.dataDrives.end()) continue;
        // A replaced drive counts as failed even if it works, because its data is not rebuilt yet.
        if (!d.works() || d.replaced()) failed.insert(d.number);
        if (d.replaced()) health.replacedDrives.push_back(d.number);
        for (const DrivePath& path : d.paths) health.pathFailure = health.pathFailure || path.failed;
    }
    health.failedDrives.assign(failed.begin(), failed.end());
    for (const auto& spare : ld.activeSpares)
        if (failed.count(spare.second)) health.activeSpares.insert(spare);
    health.pathFailure = health.pathFailure || ld.pathFailure;
    // A negative status in the row means none was given. The derivation reads replacedDrives and
    // activeSpares, so both must be filled before this.
    health.unitStatus = ld.unitStatus >= 0 ? static_cast<uint8_t>(ld.unitStatus) : derivedStatus(ld, health, failed);
    // Until it is given back to use, an erased drive stays in its erase state, whatever that is.
    if (ld.eraseWord & kEraseStateMask) health.unitFlags |= kUnitFlagErasing;
    if (health.unitStatus == kUnitRecovering) {
        if (!health.activeSpares.empty()) {
            // The map is ordered, so with several active spares the lowest-numbered one is
            // reported.
            health.rebuildingDrive = health.activeSpares.begin()->first;
        } else if (!health.failedDrives.empty()) {
            health.rebuildingDrive = health.failedDrives.front();  // a replaced drive rebuilt in place
        }
    }
    health.blocksLeft =
        ld.blocksLeft >= 0 ? static_cast<uint64_t>(ld.blocksLeft) : defaultBlocksLeft(ld, health.unitStatus);
    return health;
}

}  // namespace Sim
