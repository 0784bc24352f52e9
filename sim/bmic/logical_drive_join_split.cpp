/*
 * Merges two striped logical drives into one mirror, or breaks a mirror into two striped logical
 * drives. The record is read and checked for a refusal first, then its break-up flag picks the
 * operation. Both operations edit the addressed logical drive's row in place, so it keeps its id,
 * number and blocks; the partner's row is deleted by a join and newly made by a split. All
 * refusals come before the first write. Array membership is reworked afterwards to match the
 * logical drives.
 */
#include "sim/bmic/logical_drive_join_split.h"

#include "sim/state/host_volumes.h"
#include "sim/bmic/logical_drive_configuration_writes.h"
#include "sim/bmic/logical_drive_placement.h"
#include "sim/bmic/written_configuration.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kSplit = 1;
constexpr uint8_t kJoin = 2;
constexpr uint16_t kStriping = 0;
constexpr uint16_t kMirroring = 2;

// A number without a physical drive counts as not working. An empty list passes.
bool drivesWork(Database& db, int64_t owner, const std::vector<int64_t>& drives) {
    return std::all_of(drives.begin(), drives.end(), [&](int64_t number) {
        auto drive = physicalDriveByNumber(db, owner, number);
        return drive && drive->works();
    });
}

// An array that no logical drive uses any more ceases to exist; its drives are unassigned.
void dropArrayIfEmpty(Database& db, const ControllerRow& c, int64_t arrayId) {
    // The caller must have deleted the logical drive's row already, or the count would still
    // include it and the array would stay.
    Statement rest(db, "SELECT count(*) FROM logical_drives WHERE array_id = ?");
    rest.bind(1, arrayId).step();
    if (rest.integer(0) != 0) {
        regroupArrayDrives(db, c, arrayId, 0, {});
        return;
    }
    Statement(db, "DELETE FROM array_drives WHERE array_id = ?").bind(1, arrayId).run();
    Statement(db, "DELETE FROM arrays WHERE id = ?").bind(1, arrayId).run();
}

// The mirror keeps the addressed drive's geometry, so the other half must match it in size,
// stripe, offset and sectors. Equal drive counts give each drive a partner: two drives against two
// can pair, two against three cannot.
bool pairsForAMirror(const LogicalDriveRow& a, const LogicalDriveRow& b) {
    return a.arrayId != b.arrayId && a.faultTolerance == kStriping && b.faultTolerance == kStriping &&
           !a.transforming() && !b.transforming() && a.blocks == b.blocks && a.stripeBlocks == b.stripeBlocks &&
           a.dataOffset == b.dataOffset && a.sectors == b.sectors && a.dataDrives.size() == b.dataDrives.size();
}

// The logical drive addressed becomes the mirror, over its drives and the other's; the other
// one goes, as a deleted drive does (its data is overwritten by the mirror).
ControlOutcome join(Database& db, const ControllerRow& c, const LogicalDriveRow& ld, const WrittenLayout& layout) {
    auto other = logicalDriveByNumber(db, c.configOwner, layout.otherVolume);
    if (!other || other->id == ld.id || !pairsForAMirror(ld, *other)) return refusedRecord();
    std::vector<int64_t> both = ld.dataDrives;
    both.insert(both.end(), other->dataDrives.begin(), other->dataDrives.end());
    // Sorting serves both checks that follow: adjacent_find sees duplicates only when they are
    // neighbours, and the record's drive list is compared in ascending order. Drives {0,2} and
    // {1,3} must be written as {0,1,2,3}.
    std::sort(both.begin(), both.end());
    // A physical drive used by both logical drives cannot hold both copies.
    if (std::adjacent_find(both.begin(), both.end()) != both.end()) return refusedRecord();
    if (layout.faultTolerance != kMirroring || layout.dataDrives != both) return refusedRecord();
    if (!drivesWork(db, c.configOwner, both)) return refusedRecord();
    keepVolumeUntilRescan(db, *other, c.configOwner);
    // The order matters: the other drive's row goes first so that dropArrayIfEmpty does not count
    // it, and its old array is settled before regroupArrayDrives gives the physical drives to the
    // mirror.
    Statement(db, "DELETE FROM logical_drives WHERE id = ?").bind(1, other->id).run();
    dropArrayIfEmpty(db, c, other->arrayId);
    // Consumed drives are the half that holds the second copy: joining two drives with two gives
    // 2. Blocks, stripe and offset need no update because pairsForAMirror required them to be
    // equal.
    Statement(db,
              "UPDATE logical_drives SET fault_tolerance = ?, distribution = 2, parity_groups = 0, consumed_drives = ?"
              " WHERE id = ?")
        .bind(1, kMirroring)
        .bind(2, static_cast<int64_t>(ld.dataDrives.size()))
        .bind(3, ld.id)
        .run();
    regroupArrayDrives(db, c, ld.arrayId, ld.id, both);
    return {};
}

// The named drives hold one drive of each mirror pair (the first half of the drives pairs with
// the second).
bool oneOfEachPair(const std::vector<int64_t>& drives, const std::vector<int64_t>& named) {
    // For drives {0,1,2,3} the pairs are 0 with 2 and 1 with 3. Naming {0,3} passes; {0,2} fails
    // because it takes both of one pair and none of the other. Since the count must be exactly
    // half, a repeated or foreign number always leaves some pair without a named drive.
    const size_t half = drives.size() / 2;
    if (named.size() != half || drives.size() % 2 != 0) return false;
    for (size_t i = 0; i < half; ++i) {
        const bool first = std::count(named.begin(), named.end(), drives[i]) != 0;
        const bool second = std::count(named.begin(), named.end(), drives[i + half]) != 0;
        if (first == second) return false;
    }
    return true;
}

// The array the released drives form: the one an earlier split of the same mirror array made,
// or a new one.
int64_t arrayForReleasedDrives(Database& db, const ControllerRow& c, int64_t from, const std::vector<int64_t>& drives) {
    // Lets several logical drives of one mirror array be split one after another: if the first
    // split released {2,3} into a new array, the next one releasing {2,3} finds that array and
    // joins it.
    Statement q(db, "SELECT id FROM arrays WHERE controller_id = ? AND id <> ?");
    q.bind(1, c.configOwner).bind(2, from);
    std::vector<int64_t> arrays;
    while (q.step()) arrays.push_back(q.integer(0));
    for (int64_t id : arrays) {
        // Only data members are compared, so spares do not spoil a match. The numbers come in
        // ascending order, and the released list has to be in that order to be equal.
        Statement members(db,
                          "SELECT d.number FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                          " WHERE m.array_id = ? AND m.role = 'data' ORDER BY d.number");
        members.bind(1, id);
        std::vector<int64_t> numbers;
        while (members.step()) numbers.push_back(members.integer(0));
        if (numbers == drives) return id;
    }
    // No array matched, so one is added behind the owner's others, at position 0 if there are
    // none.
    Statement position(db, "SELECT ifnull(max(position) + 1, 0) FROM arrays WHERE controller_id = ?");
    position.bind(1, c.configOwner).step();
    Statement(db, "INSERT INTO arrays(controller_id, position) VALUES(?,?)")
        .bind(1, c.configOwner)
        .bind(2, position.integer(0))
        .run();
    const int64_t id = db.lastInsertId();
    setArrayDataDrives(db, c.configOwner, id, drives);
    return id;
}

// The released half as a new striped logical drive, with the mirror's data.
void insertReleasedHalf(Database& db, const LogicalDriveRow& ld, int64_t arrayId, uint16_t number) {
    // Fetched once and used for both inserts; after the first insert another call would return a
    // different id.
    const int64_t row = unusedLogicalDriveRow(db);
    // Geometry, label, cache setting, surface status and boot flag are copied from the mirror's
    // row. The access name, erase word, failure fields and surface counters start empty. The
    // update made earlier in split touches none of the copied columns.
    Statement(db,
              "INSERT INTO logical_drives(id, controller_id, array_id, number, fault_tolerance, distribution,"
              " parity_groups, consumed_drives, stripe_blocks, blocks, data_offset, label, access_name, in_use,"
              " media_exchanged, expand_failure, path_failure, erase_word, cache_disabled, surface_status,"
              " surface_pass_time, surface_pass_count, surface_reassigned, config_version, boot_disabled,"
              " original_drives, sectors)"
              " SELECT ?, controller_id, ?, ?, 0, 2, 0, 0, stripe_blocks, blocks, data_offset, label, '', 0, 0, 0, 0,"
              " 0, cache_disabled, surface_status, 0, 0, 0, config_version, boot_disabled, '', sectors"
              " FROM logical_drives WHERE id = ?")
        .bind(1, row)
        .bind(2, arrayId)
        .bind(3, number)
        .bind(4, ld.id)
        .run();
    // Copies only blocks that have been written; the others have no row and read as zeros on both
    // halves. From here on the two logical drives hold separate data.
    Statement(db,
              "INSERT INTO logical_drive_blocks(logical_drive_id, block, data)"
              " SELECT ?, block, data FROM logical_drive_blocks WHERE logical_drive_id = ?")
        .bind(1, row)
        .bind(2, ld.id)
        .run();
}

// The addressed mirror becomes striped over the named drives, without spares; the other drives
// carry a copy as the logical drive the record names.
ControlOutcome split(Database& db, const ControllerRow& c, const LogicalDriveRow& ld, const WrittenLayout& layout) {
    const uint16_t newNumber = layout.otherVolume;
    if (ld.faultTolerance != kMirroring || ld.parityGroups != 0 || ld.transforming()) return refusedRecord();
    if (layout.faultTolerance != kStriping || !oneOfEachPair(ld.dataDrives, layout.dataDrives)) return refusedRecord();
    // The released half needs a number of its own, within the controller's range and not in use.
    if (newNumber >= c.maxLogical || logicalDriveByNumber(db, c.configOwner, newNumber)) return refusedRecord();
    // Covers the released drives as well as the named ones: after the split neither half has a
    // second copy to fall back on.
    if (!drivesWork(db, c.configOwner, ld.dataDrives)) return refusedRecord();
    // Keeps the mirror's drive order. With {0,1,2,3} and {0,1} named this gives {2,3};
    // oneOfEachPair has ensured that it is exactly the other half. The list comes from ld, which
    // was read before the update.
    std::vector<int64_t> released;
    for (int64_t d : ld.dataDrives)
        if (!std::count(layout.dataDrives.begin(), layout.dataDrives.end(), d)) released.push_back(d);
    Statement(db,
              "UPDATE logical_drives SET fault_tolerance = 0, distribution = 2, parity_groups = 0, consumed_drives = 0"
              " WHERE id = ?")
        .bind(1, ld.id)
        .run();
    // The array comes first because the new logical drive's row refers to it.
    const int64_t releasedArray = arrayForReleasedDrives(db, c, ld.arrayId, released);
    insertReleasedHalf(db, ld, releasedArray, newNumber);
    regroupArrayDrives(db, c, ld.arrayId, ld.id, layout.dataDrives);
    // Spares belong to the array, so clearing them takes them from any other logical drive on it
    // too.
    setArraySpares(db, c.configOwner, ld.arrayId, {});
    return {};
}

}  // namespace

ControlOutcome joinOrSplitLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command,
                                       std::vector<uint8_t>&) {
    const DriveWrite write = readDriveWrite(db, c, command.unit, command.dataOut);
    // Tested before the drive and layout are used, as both operations rely on them being filled
    // in.
    if (write.refusal) return *write.refusal;
    // The whole value is compared, not single bits, so 0 and 3 are refused like any other value
    // besides 1 and 2.
    switch (write.layout.breakUpFlags) {
        case kJoin:
            return join(db, c, write.drive, write.layout);
        case kSplit:
            return split(db, c, write.drive, write.layout);
        default:
            return refusedRecord();
    }
}

}  // namespace Sim
