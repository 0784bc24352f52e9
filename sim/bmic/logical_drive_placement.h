// Where a controller puts a logical drive that a configuration write describes, or why it
// cannot: the rules a create and a change of layout share.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"
#include "sim/bmic/written_configuration.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

struct Placement {
    int64_t arrayId = 0;  // 0: the drives are unassigned and form a new array
    uint16_t consumedDrives = 0;
    uint64_t blocksPerDrive = 0;
};

// std::nullopt when the controller refuses the layout: no drives, no size, stripe or geometry;
// a drive count the level cannot use; a drive that is missing or failed, or too small for the
// extent below its configuration area; drives that are part of another array's (or only part of
// one array's), or that a change in progress is still moving data off; spares that carry data;
// an extent that overlaps another logical drive's on a shared drive. `replacing` is the logical drive whose layout a
// change replaces: it keeps its array, and its own extent is no obstacle.
std::optional<Placement> placeLayout(Database& db, const ControllerRow& controller, const WrittenLayout& layout,
                                     const LogicalDriveRow* replacing);

// Spares the controller accepts beside `data`: drives it has that carry no array's data.
bool usableAsSpares(Database& db, int64_t owner, const std::vector<int64_t>& spares, const std::vector<int64_t>& data);

// The array's membership rows, rewritten: its data drives become `data` (drives left out are
// unassigned unless they are spares), its spares `spares`. A spare that stays keeps the drive it
// stands in for.
void setArrayDataDrives(Database& db, int64_t owner, int64_t arrayId, const std::vector<int64_t>& data);
void setArraySpares(Database& db, int64_t owner, int64_t arrayId, const std::vector<int64_t>& spares);

// The array's data drives are those of its logical drives (`changed`, when not 0, now on
// `drives`). While they differ (a change moves the logical drives one by one) each logical drive
// keeps its own; a drive none of them uses any more leaves the array.
void regroupArrayDrives(Database& db, const ControllerRow& controller, int64_t arrayId, int64_t changed,
                        const std::vector<int64_t>& drives);

// An active spare that a new spare map leaves out: the array would lose the drive rebuilding
// its data.
bool dropsAnActiveSpare(const LogicalDriveRow& drive, const std::vector<int64_t>& spares);

}  // namespace Sim
