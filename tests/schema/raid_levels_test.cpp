/*
 * Holds Schema::isPlainMirror and Schema::hasParityGroups to one table of expected answers,
 * walking the table once and asking both predicates about the level string in each row.
 */
#include "schema/raid_levels.h"

#include <gtest/gtest.h>

#include "schema/storagemodnames.h"

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

struct LevelFamily {
    const char* level;
    bool plainMirror;
    bool parityGroups;
};

// Mirrors with parity (RAID 51, 61) and the unmeasured RAID 1E are no plain mirrors; only the
// grouped parity levels keep parity groups.
const LevelFamily kFamilies[] = {
    {LD::ATTR_VALUE_RAID_0, false, false},  {LD::ATTR_VALUE_RAID_1, true, false},
    {LD::ATTR_VALUE_RAID_10, true, false},  {LD::ATTR_VALUE_RAID_1E, false, false},
    {LD::ATTR_VALUE_RAID_4, false, false},  {LD::ATTR_VALUE_RAID_5, false, false},
    {LD::ATTR_VALUE_RAID_50, false, true},  {LD::ATTR_VALUE_RAID_51, false, false},
    {LD::ATTR_VALUE_RAID_6, false, false},  {LD::ATTR_VALUE_RAID_60, false, true},
    {LD::ATTR_VALUE_RAID_61, false, false}, {"", false, false},
    {"ATTR_VALUE_RAID_", false, false},
};

// EXPECT_EQ does not end the loop at a mismatch, so one run reports the wrong rows together, with
// the streamed level naming the row. The bare prefix in the last row has no level after it and
// must get false from both.
TEST(RaidLevelFamilies, PlainMirrorsAndParityGroupsByTheLevelTable) {
    for (const LevelFamily& family : kFamilies) {
        EXPECT_EQ(family.plainMirror, Schema::isPlainMirror(family.level)) << family.level;
        EXPECT_EQ(family.parityGroups, Schema::hasParityGroups(family.level)) << family.level;
    }
}

}  // namespace
