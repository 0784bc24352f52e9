/*
 * Writes the state behind a configuration record that assigns drives. The record is parsed first,
 * then the addressed unit number picks the path: a number not in use creates a logical drive, a
 * number in use changes that drive's settings. Both paths finish their checks before the first
 * database write, so a refused record leaves the state as it was. Spares hang on the array row, so
 * a write for one logical drive can change them for its neighbours on the same array.
 */
#include "sim/bmic/logical_drive_configuration_writes.h"

#include "sim/bmic/logical_drive_placement.h"
#include "sim/bmic/written_configuration.h"

namespace Sim {

namespace {

constexpr uint16_t kStriping = 0;

// The new array goes behind the owner's existing ones. Gaps are not filled: positions 0 and 2 give
// 3. Without arrays max() is null, and ifnull turns that into 0.
int64_t newArray(Database& db, int64_t owner) {
    Statement position(db, "SELECT ifnull(max(position) + 1, 0) FROM arrays WHERE controller_id = ?");
    position.bind(1, owner).step();
    Statement(db, "INSERT INTO arrays(controller_id, position) VALUES(?,?)")
        .bind(1, owner)
        .bind(2, position.integer(0))
        .run();
    return db.lastInsertId();
}

void insertLogicalDrive(Database& db, int64_t owner, int64_t arrayId, int64_t number, const WrittenLayout& layout,
                        const Placement& placement) {
    // Bind indexes count only the placeholders, not the literals between them: 11 is data_offset,
    // while 12, 13 and 14 are config_version, boot_disabled and sectors. Moving a column between
    // literal and placeholder shifts the later indexes.
    Statement(db,
              "INSERT INTO logical_drives(id, controller_id, array_id, number, fault_tolerance, distribution,"
              " parity_groups, consumed_drives, stripe_blocks, blocks, data_offset, label, access_name, in_use,"
              " media_exchanged, expand_failure, path_failure, erase_word, cache_disabled, surface_status,"
              " surface_pass_time, surface_pass_count, surface_reassigned, config_version, boot_disabled,"
              " original_drives, sectors) VALUES(?,?,?,?,?,?,?,?,?,?,?,'','',0,0,0,0,0,0,0,0,0,0,?,?,'',?)")
        .bind(1, unusedLogicalDriveRow(db))
        .bind(2, owner)
        .bind(3, arrayId)
        .bind(4, number)
        .bind(5, layout.faultTolerance)
        .bind(6, layout.distribution)
        .bind(7, layout.parityGroups)
        .bind(8, placement.consumedDrives)
        .bind(9, layout.stripeBlocks)
        .bind(10, static_cast<int64_t>(layout.blocks))
        .bind(11, static_cast<int64_t>(layout.dataOffset))
        .bind(12, layout.configVersion)
        .bind(13, layout.bootDisabled ? 1 : 0)
        .bind(14, layout.sectors)
        .run();
}

bool arrayTransforming(Database& db, const ControllerRow& c, int64_t arrayId) {
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        if (ld.arrayId == arrayId && ld.transforming()) return true;
    return false;
}

// The drives form a new array, or the logical drive joins the array they are, unless that
// array's layout is still being changed. A striped drive is written without spares: it leaves
// an existing array's spares alone.
ControlOutcome createLogicalDrive(Database& db, const ControllerRow& c, int64_t number, const WrittenLayout& layout) {
    auto placement = placeLayout(db, c, layout, nullptr);
    // An array id of 0 means that the drives form no array yet, so there is no layout change to
    // wait for.
    if (!placement || (placement->arrayId != 0 && arrayTransforming(db, c, placement->arrayId))) return refusedRecord();
    int64_t arrayId = placement->arrayId;
    if (arrayId == 0) {
        arrayId = newArray(db, c.configOwner);
        setArrayDataDrives(db, c.configOwner, arrayId, layout.dataDrives);
        setArraySpares(db, c.configOwner, arrayId, layout.spareDrives);
    } else if (layout.faultTolerance != kStriping) {
        setArraySpares(db, c.configOwner, arrayId, layout.spareDrives);
    }
    // Comes last because the row needs the array id, which for a new array exists only after
    // newArray.
    insertLogicalDrive(db, c.configOwner, arrayId, number, layout, *placement);
    return {};
}

// The drive lists are compared element by element, so their order counts too. Distribution,
// sectors and config version are not compared, and changeSettings does not store them either.
bool sameLayout(const LogicalDriveRow& ld, const WrittenLayout& layout) {
    return layout.dataDrives == ld.dataDrives && layout.faultTolerance == ld.faultTolerance &&
           layout.parityGroups == ld.parityGroups && layout.stripeBlocks == ld.stripeBlocks &&
           layout.blocks == ld.blocks && layout.dataOffset == ld.dataOffset;
}

// An existing logical drive takes new spares (its array's, which every logical drive of the
// array shares) and a new boot flag; its layout changes only through a change command.
ControlOutcome changeSettings(Database& db, const ControllerRow& c, const LogicalDriveRow& ld,
                              const WrittenLayout& layout) {
    if (!sameLayout(ld, layout)) return refusedRecord();
    if (!usableAsSpares(db, c.configOwner, layout.spareDrives, ld.dataDrives)) return refusedRecord();
    if (dropsAnActiveSpare(ld, layout.spareDrives)) return refusedRecord();
    // The record's list replaces the array's spares rather than adding to them. Unlike creation,
    // this path makes no exception for striped drives.
    setArraySpares(db, c.configOwner, ld.arrayId, layout.spareDrives);
    Statement(db, "UPDATE logical_drives SET boot_disabled = ? WHERE id = ?")
        .bind(1, layout.bootDisabled ? 1 : 0)
        .bind(2, ld.id)
        .run();
    return {};
}

}  // namespace

int64_t unusedLogicalDriveRow(Database& db) {
    // Takes one more than the highest id in four tables: highest ids of 4, 7, 6 and 5 give 8, and
    // four empty tables give 1. Each ifnull is needed because SQLite's max() with several
    // arguments is null as soon as one of them is. The id is not reserved, so a second call before
    // the insert returns the same one.
    Statement q(db,
                "SELECT max(ifnull((SELECT max(id) FROM logical_drives), 0),"
                " ifnull((SELECT max(id) FROM removed_logical_drives), 0),"
                " ifnull((SELECT max(logical_drive_id) FROM logical_drive_blocks), 0),"
                " ifnull((SELECT max(logical_drive_id) FROM host_dropped_logical_drives), 0)) + 1");
    q.step();
    return q.integer(0);
}

ControlOutcome configureLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    auto layout = readWrittenLayout(c, command.dataOut);
    if (!layout) return refusedRecord();
    // The unit's range is not checked here; setConfiguration compares it with maxLogical before
    // calling.
    auto existing = logicalDriveByNumber(db, c.configOwner, command.unit);
    return existing ? changeSettings(db, c, *existing, *layout) : createLogicalDrive(db, c, command.unit, *layout);
}

}  // namespace Sim
