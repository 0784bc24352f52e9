// What a logical-drive configuration record written to a controller asks for, read as the
// controller reads it: the maps of a controller above 128 drives where the record's offset
// fields place them, every other field from the fixed structure.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

struct WrittenLayout {
    uint16_t faultTolerance = 0;
    uint8_t distribution = 0, parityGroups = 0;
    uint16_t stripeBlocks = 0;
    uint64_t blocks = 0;  // the usable size: whole cylinders, or the big field
    uint8_t sectors = 0;
    uint32_t blocksPerCylinder = 0;
    uint64_t dataOffset = 0;
    bool bootDisabled = false;
    uint8_t configVersion = 0;
    uint8_t breakUpFlags = 0;                      // a join or split
    uint16_t otherVolume = 0;                      // the logical drive joined with, or the one a split makes
    std::vector<int64_t> dataDrives, spareDrives;  // drive numbers, ascending
};

// std::nullopt when the record is shorter than its structure, places a map outside itself or
// counts other drives than its map assigns.
std::optional<WrittenLayout> readWrittenLayout(const ControllerRow& controller, const std::vector<uint8_t>& record);

// A record written to an existing logical drive: the drive and what the record asks of it, or,
// in `refusal`, the controller's answer to a record too short, to a unit without a logical
// drive or to a record it cannot read.
struct DriveWrite {
    LogicalDriveRow drive;
    WrittenLayout layout;
    std::optional<ControlOutcome> refusal;
};
DriveWrite readDriveWrite(Database& db, const ControllerRow& controller, uint16_t unit,
                          const std::vector<uint8_t>& record);

// How the controller refuses a record it cannot carry out.
ControlOutcome refusedRecord();
ControlOutcome shortRecord();

}  // namespace Sim
