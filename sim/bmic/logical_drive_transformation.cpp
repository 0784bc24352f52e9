#include "sim/bmic/logical_drive_transformation.h"

#include "sim/bmic/bmic_replies.h"
#include "sim/state/logical_drive_health.h"
#include "sim/bmic/logical_drive_placement.h"
#include "sim/bmic/written_configuration.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint16_t kStriping = 0;

int64_t transformationReads(Database& db, int64_t controller) {
    Statement q(db, "SELECT reads FROM transformation_pace WHERE controller_id = ?");
    q.bind(1, controller);
    return q.step() ? q.integer(0) : 1;
}

// The configuration the controller reports for the drive now, kept as the original of the change.
std::vector<uint8_t> currentRecord(Database& db, const ControllerRow& c, const BmicCommand& command) {
    std::vector<uint8_t> record;
    senseLogicalDriveConfiguration(db, c, command, record);
    return record;
}

void startTransformation(Database& db, const ControllerRow& c, const LogicalDriveRow& ld, const WrittenLayout& layout,
                         const Placement& placement, const std::vector<uint8_t>& original) {
    Statement order(db, "SELECT ifnull(max(transformation_order), 0) + 1 FROM logical_drives");
    order.step();
    Statement(db,
              "UPDATE logical_drives SET fault_tolerance = ?, distribution = ?, parity_groups = ?,"
              " consumed_drives = ?, stripe_blocks = ?, blocks = ?, data_offset = ?, sectors = ?,"
              " original_record = ?, transformation_reads = ?, transformation_order = ?, unit_status = NULL,"
              " blocks_left = NULL WHERE id = ?")
        .bind(1, layout.faultTolerance)
        .bind(2, layout.distribution)
        .bind(3, layout.parityGroups)
        .bind(4, placement.consumedDrives)
        .bind(5, layout.stripeBlocks)
        .bind(6, static_cast<int64_t>(layout.blocks))
        .bind(7, static_cast<int64_t>(layout.dataOffset))
        .bind(8, layout.sectors)
        .bindBlob(9, original)
        .bind(10, transformationReads(db, c.id))
        .bind(11, order.integer(0))
        .bind(12, ld.id)
        .run();
    regroupArrayDrives(db, c, ld.arrayId, ld.id, layout.dataDrives);
    // A striped drive is written without spares; the array keeps its own.
    if (layout.faultTolerance != kStriping) setArraySpares(db, c.configOwner, ld.arrayId, layout.spareDrives);
}

}  // namespace

// A logical drive already being changed, or one that would shrink and lose data, keeps its
// layout; so does one whose new layout the controller could not place.
ControlOutcome changeLogicalDriveConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command,
                                               std::vector<uint8_t>&) {
    DriveWrite write = readDriveWrite(db, c, command.unit, command.dataOut);
    if (write.refusal) return *write.refusal;
    const LogicalDriveRow& ld = write.drive;
    WrittenLayout& layout = write.layout;
    if (ld.transforming()) return refusedRecord();
    // A size the cylinders cannot hold exactly comes back rounded down to whole cylinders: the
    // drive keeps its size.
    if (layout.blocks < ld.blocks && ld.blocks - layout.blocks < layout.blocksPerCylinder) layout.blocks = ld.blocks;
    if (layout.blocks < ld.blocks) return refusedRecord();
    auto placement = placeLayout(db, c, layout, &ld);
    if (!placement) return refusedRecord();
    startTransformation(db, c, ld, layout, *placement, currentRecord(db, c, command));
    return {};
}

void advanceTransformation(Database& db, const ControllerRow& c, LogicalDriveRow& ld) {
    if (ld.originalRecord.empty()) return;
    // The array's changes run in the order they were asked for.
    Statement first(db,
                    "SELECT id, transformation_reads FROM logical_drives WHERE array_id = ?"
                    " AND original_record IS NOT NULL ORDER BY transformation_order LIMIT 1");
    first.bind(1, ld.arrayId).step();
    if (first.integer(0) != ld.id) {
        ld.unitStatus = kUnitQueuedForExpansion;
        ld.blocksLeft = static_cast<int64_t>(ld.blocks);
        return;
    }
    const int64_t left = first.integer(1) - 1;
    if (left <= 0) {
        Statement(db,
                  "UPDATE logical_drives SET original_record = NULL, transformation_reads = NULL,"
                  " transformation_order = NULL WHERE id = ?")
            .bind(1, ld.id)
            .run();
        ld.originalRecord.clear();
        return;
    }
    Statement(db, "UPDATE logical_drives SET transformation_reads = ? WHERE id = ?").bind(1, left).bind(2, ld.id).run();
    const auto reads = static_cast<uint64_t>(std::max(transformationReads(db, c.id), left));
    ld.unitStatus = kUnitExpanding;
    ld.blocksLeft = static_cast<int64_t>(ld.blocks / reads * static_cast<uint64_t>(left));
}

}  // namespace Sim
