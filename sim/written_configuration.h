// What a logical-drive configuration record written to a controller asks for, read as the
// controller reads it: the maps of a controller above 128 drives where the record's offset
// fields place them, every other field from the fixed structure.
#pragma once

#include "sim/state_rows.h"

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
    std::vector<int64_t> dataDrives, spareDrives;  // drive numbers, ascending
};

// std::nullopt when the record is shorter than its structure or places a map outside itself.
std::optional<WrittenLayout> readWrittenLayout(const ControllerRow& controller, const std::vector<uint8_t>& record);

}  // namespace Sim
