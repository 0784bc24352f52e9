/*
 * Decides whether a written layout can be placed on a controller's drives and keeps the rows that
 * tie drives to arrays. placeLayout works from the layout's numbers to an extent per drive, then
 * checks that extent against array membership, changes in progress, drive state and the other
 * logical drives; it only reads, so a refusal leaves nothing to undo. The setters below it do the
 * writing: setArrayDataDrives and setArraySpares replace one role's rows through setMembers, and
 * regroupArrayDrives derives an array's data drives from its logical drives.
 */
#include "sim/bmic/logical_drive_placement.h"

#include "sim/base/configuration_area.h"
#include "sim/base/raid_layout.h"

#include <algorithm>
#include <map>
#include <set>

namespace Sim {

namespace {

using DriveSet = std::set<int64_t>;

// The data drives of every array of the controller, by array.
std::map<int64_t, DriveSet> arrayDataDrives(Database& db, int64_t owner) {
    // Spares are filtered out, so an array without data rows has no entry in the result.
    Statement q(db,
                "SELECT m.array_id, d.number FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                " WHERE d.controller_id = ? AND m.role = 'data'");
    q.bind(1, owner);
    std::map<int64_t, DriveSet> arrays;
    while (q.step()) arrays[q.integer(0)].insert(q.integer(1));
    return arrays;
}

bool intersects(const DriveSet& a, const std::vector<int64_t>& b) {
    return std::any_of(b.begin(), b.end(), [&](int64_t d) { return a.count(d) != 0; });
}

// The array the drives belong to: 0 for drives of no array, std::nullopt when they are part of
// another array's, or only part of one array's.
std::optional<int64_t> arrayOf(const std::map<int64_t, DriveSet>& arrays, const std::vector<int64_t>& drives,
                               const LogicalDriveRow* replacing) {
    // As a set, the order in which the layout names its drives does not matter when it is compared
    // with an array.
    const DriveSet wanted(drives.begin(), drives.end());
    // A change may add or drop drives, so the sets need not be equal here; touching a different
    // array is what rules it out.
    if (replacing) {
        for (const auto& array : arrays)
            if (array.first != replacing->arrayId && intersects(array.second, drives)) return std::nullopt;
        return replacing->arrayId;
    }
    // With array 1 on drives 0 to 3, a layout on 0 to 3 gives 1, one on 0 and 1 gives
    // std::nullopt, and one on 4 and 5 gives 0.
    for (const auto& array : arrays) {
        if (array.second == wanted) return array.first;
        if (intersects(array.second, drives)) return std::nullopt;
    }
    return 0;
}

// Drives a change in progress is still moving data off: in the layout a change started from but
// in no array any more. They are free only once the change is done.
DriveSet drivesBeingReleased(Database& db, const ControllerRow& c, const std::map<int64_t, DriveSet>& arrays) {
    DriveSet releasing;
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner)) {
        if (ld.originalRecord.empty()) continue;
        const auto original = readWrittenLayout(c, ld.originalRecord);
        if (original) releasing.insert(original->dataDrives.begin(), original->dataDrives.end());
    }
    // Membership wins over the old layout: a drive that some array still uses is not being
    // released, so a change from 0,1 to 1,2 releases only 0 once no array lists it.
    for (const auto& array : arrays)
        for (int64_t number : array.second) releasing.erase(number);
    return releasing;
}

// Both extents are half open, so neighbours may touch: 0 to 100 and 100 to 150 do not overlap,
// while 0 to 101 and 100 to 150 do.
bool overlaps(uint64_t offset, uint64_t length, uint64_t otherOffset, uint64_t otherLength) {
    return offset < otherOffset + otherLength && otherOffset < offset + length;
}

}  // namespace

std::optional<Placement> placeLayout(Database& db, const ControllerRow& c, const WrittenLayout& layout,
                                     const LogicalDriveRow* replacing) {
    // Zeros are turned away before any arithmetic; geometryFor in the replies, for one, divides by
    // a product of the sector count.
    if (layout.dataDrives.empty() || layout.blocks == 0 || layout.stripeBlocks == 0 || layout.sectors == 0)
        return std::nullopt;
    const auto drives = static_cast<unsigned>(layout.dataDrives.size());
    const auto capacity = capacityDrivesFor(layout.faultTolerance, layout.distribution, layout.parityGroups, drives);
    if (!capacity) return std::nullopt;
    Placement placement;
    // What does not count as capacity is consumed by fault tolerance: 4 drives with a capacity of
    // 3 give 1.
    placement.consumedDrives = static_cast<uint16_t>(drives - *capacity);
    placement.blocksPerDrive = stripeFit(layout.blocks, layout.stripeBlocks, *capacity);
    // The first block after the extent, the same on each drive because the extent starts at one
    // common offset.
    const uint64_t end = layout.dataOffset + placement.blocksPerDrive;

    std::map<int64_t, PhysicalDriveRow> byNumber;
    for (PhysicalDriveRow& d : physicalDrives(db, c.configOwner)) byNumber.emplace(d.number, std::move(d));
    const auto arrays = arrayDataDrives(db, c.configOwner);
    const auto array = arrayOf(arrays, layout.dataDrives, replacing);
    if (!array) return std::nullopt;
    // Drives already in the chosen array; empty for a new array, so there each data drive has to
    // be without a role.
    const DriveSet own = *array ? arrays.at(*array) : DriveSet();
    const DriveSet releasing = drivesBeingReleased(db, c, arrays);
    auto inUse = [&](int64_t number) { return releasing.count(number) != 0; };
    // Such drives have no membership row any more and would pass the role check below, although
    // their old data is still being read.
    if (std::any_of(layout.dataDrives.begin(), layout.dataDrives.end(), inUse) ||
        std::any_of(layout.spareDrives.begin(), layout.spareDrives.end(), inUse))
        return std::nullopt;
    for (int64_t number : layout.dataDrives) {
        auto drive = byNumber.find(number);
        if (drive == byNumber.end() || !drive->second.works()) return std::nullopt;
        // The extent may end exactly where the configuration area starts, but not reach into it.
        if (end > configurationAreaStart(drive->second.blocks)) return std::nullopt;
        // A drive new to the array must be free: neither a spare nor another array's.
        if (!own.count(number) && !drive->second.role.empty()) return std::nullopt;
    }
    if (!usableAsSpares(db, c.configOwner, layout.spareDrives, layout.dataDrives)) return std::nullopt;
    // Logical drives of one array may share drives as long as their extents are apart, so a
    // collision needs both a common drive and overlapping blocks.
    for (const LogicalDriveRow& other : logicalDrives(db, c.configOwner)) {
        if (replacing && other.id == replacing->id) continue;
        const DriveSet shared(other.dataDrives.begin(), other.dataDrives.end());
        if (intersects(shared, layout.dataDrives) &&
            overlaps(layout.dataOffset, placement.blocksPerDrive, other.dataOffset, other.blocksPerDrive()))
            return std::nullopt;
    }
    // A value of 0 is passed on as it is: no array row is created here, that is left to the
    // caller.
    placement.arrayId = *array;
    return placement;
}

bool usableAsSpares(Database& db, int64_t owner, const std::vector<int64_t>& spares, const std::vector<int64_t>& data) {
    // A drive that is already a spare passes, so arrays can share one. The check against `data`
    // catches drives that the same layout is about to use and that have no data role yet.
    for (int64_t number : spares) {
        auto drive = physicalDriveByNumber(db, owner, number);
        if (!drive || drive->role == "data") return false;
        if (std::count(data.begin(), data.end(), number)) return false;
    }
    return true;
}

namespace {

// Turns a drive number into its row id, or 0 when the controller has no such drive; membership
// rows refer to ids, not numbers.
int64_t driveRow(Database& db, int64_t owner, int64_t number) {
    Statement q(db, "SELECT id FROM physical_drives WHERE controller_id = ? AND number = ?");
    q.bind(1, owner).bind(2, number);
    return q.step() ? q.integer(0) : 0;
}

// Replaces the rows of one role and leaves the other role's alone, so data drives and spares can
// be rewritten separately. `standingIn` maps a spare's number to its `replaces` value; drives not
// in it get null.
void setMembers(Database& db, int64_t owner, int64_t arrayId, const char* role, const std::vector<int64_t>& drives,
                const std::map<int64_t, int64_t>& standingIn) {
    Statement(db, "DELETE FROM array_drives WHERE array_id = ? AND role = ?")
        .bind(1, arrayId)
        .bind(2, std::string(role))
        .run();
    for (int64_t number : drives) {
        Statement insert(db, "INSERT INTO array_drives(array_id, drive_id, role, replaces) VALUES(?,?,?,?)");
        insert.bind(1, arrayId).bind(2, driveRow(db, owner, number)).bind(3, std::string(role));
        auto replaced = standingIn.find(number);
        replaced == standingIn.end() ? insert.bindNull(4) : insert.bind(4, replaced->second);
        insert.run();
    }
}

}  // namespace

void setArrayDataDrives(Database& db, int64_t owner, int64_t arrayId, const std::vector<int64_t>& data) {
    setMembers(db, owner, arrayId, "data", data, {});
}

void setArraySpares(Database& db, int64_t owner, int64_t arrayId, const std::vector<int64_t>& spares) {
    // This has to be read before setMembers deletes the rows that hold it. A spare missing from
    // the new list drops out with its entry.
    std::map<int64_t, int64_t> standingIn;
    Statement q(db,
                "SELECT d.number, m.replaces FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                " WHERE m.array_id = ? AND m.role = 'spare' AND m.replaces IS NOT NULL");
    q.bind(1, arrayId);
    while (q.step()) standingIn[q.integer(0)] = q.integer(1);
    setMembers(db, owner, arrayId, "spare", spares, standingIn);
}

void regroupArrayDrives(Database& db, const ControllerRow& c, int64_t arrayId, int64_t changed,
                        const std::vector<int64_t>& drives) {
    // `changed` counts with its new drives even though its row still holds the old ones. If A and
    // B share 0,1 and A moves to 2,3, both keep their own list and the array has 0 to 3; when B
    // follows, the lists are emptied and the array has 2,3.
    std::map<int64_t, std::vector<int64_t>> byLogicalDrive;
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        if (ld.arrayId == arrayId) byLogicalDrive[ld.id] = ld.id == changed ? drives : ld.dataDrives;
    // An array without logical drives keeps its members instead of being emptied.
    if (byLogicalDrive.empty()) return;
    DriveSet all;
    const std::vector<int64_t>& first = byLogicalDrive.begin()->second;
    bool same = true;
    for (const auto& ld : byLogicalDrive) {
        all.insert(ld.second.begin(), ld.second.end());
        // The vectors are compared, so the same drives in another order count as different.
        same = same && ld.second == first;
    }
    for (const auto& ld : byLogicalDrive)
        Statement(db, "UPDATE logical_drives SET data_drives = ? WHERE id = ?")
            .bind(1, same ? std::string() : joinNumbers(ld.second))
            .bind(2, ld.first)
            .run();
    setArrayDataDrives(db, c.configOwner, arrayId, std::vector<int64_t>(all.begin(), all.end()));
}

// The first of each active pair is the spare's number: with spare 5 active, the list 5,6 is fine
// and the list 6 is not.
bool dropsAnActiveSpare(const LogicalDriveRow& drive, const std::vector<int64_t>& spares) {
    return std::any_of(drive.activeSpares.begin(), drive.activeSpares.end(), [&](const auto& active) {
        return std::find(spares.begin(), spares.end(), active.first) == spares.end();
    });
}

}  // namespace Sim
