// The state of each logical drive as its controller derives it from the drives: status, failed
// drives and the spares standing in, rebuild and expansion progress, erasing, media exchange,
// path failures; the original layout of an expanding drive; erase progress.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <algorithm>
#include <cstddef>

namespace {

#define AT(S, m) offsetof(S, m)
using Status = _LOGICAL_DRIVE_STATUS;
using Config = _LOGICAL_DRIVE_CONFIG;

constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kSenseConfiguration = 0x50;
constexpr uint8_t kSenseOriginalConfiguration = 0x55;
constexpr uint8_t kSenseEraseProgress = 0xE5;

class SimLogicalDriveStatus : public SimFixture {
protected:
    // The topology has to be loaded before the controller is looked up by serial number, as the
    // handle is for a controller of that topology.
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("variety");
        m_controller = controllerWithSerial("KDXC10001");
    }

    // Checks the outcome of the call and the SCSI status before handing the answer on, so a
    // refused command shows up here and not as a puzzling field value later. The checks are EXPECT
    // and not ASSERT because an ASSERT cannot stand in a function that returns a value.
    BmicAnswer read(uint8_t opcode, uint16_t unit, uint32_t length) {
        BmicAnswer a = bmic(m_controller, opcode, 0, unit, length);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0);
        return a;
    }

    // Collects the set bits of the 128-bit map that starts at byte offset map. They come out in
    // ascending order, so expected lists must be written in ascending order too.
    std::vector<unsigned> drivesIn(const BmicAnswer& a, size_t map) {
        std::vector<unsigned> drives;
        for (unsigned d = 0; d < 128; ++d)
            if (bitSet(a.data, map, d)) drives.push_back(d);
        return drives;
    }

    IMHANDLE m_controller = nullptr;
};

TEST_F(SimLogicalDriveStatus, EachLogicalDriveReportsTheStateItsDrivesLeaveIt) {
    struct Case {
        const char* what;
        uint16_t unit;
        uint8_t status, flags, mediaExchanged, cabling;
        std::vector<unsigned> failed, activeSpares;
        // Index of the drive being rebuilt, 0xFF when there is none.
        uint8_t rebuilding;
    };
    // In the first two rows drive 1 has failed and spare 4 stands in, and the rebuilding index
    // names the spare that is being written, not the failed drive. A failed path, an erase and
    // exchanged media leave the status at 0 and show in fields of their own. Status 2 marks a
    // number not in use.
    const Case cases[] = {
        {"RAID 6 rebuilding onto its spare", 0, 5, 0, 0, 0, {1}, {4}, 4},
        {"RAID 5 of the same array", 5, 5, 0, 0, 0, {1}, {4}, 4},
        {"RAID 60 with a failed path to a drive", 9, 0, 0, 0, 0x02, {}, {}, 0xFF},
        {"RAID 0 expanding onto a third drive", 10, 10, 0, 0, 0, {}, {}, 0xFF},
        {"RAID 1 with a predictive-failure drive", 11, 0, 0, 0, 0, {}, {}, 0xFF},
        {"RAID 1 being erased", 12, 0, 0x80, 0, 0, {}, {}, 0xFF},
        {"RAID 50 whose media were exchanged", 13, 0, 0, 1, 0, {}, {}, 0xFF},
        {"a number the controller does not use", 1, 2, 0, 0, 0, {}, {}, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmicAnswer a = read(kSenseLogicalDriveStatus, c.unit, sizeof(Status));
        EXPECT_EQ(a.data[AT(Status, bUnitStatus)], c.status);
        EXPECT_EQ(a.data[AT(Status, bUnitFlags)], c.flags);
        EXPECT_EQ(a.data[AT(Status, bMediaExchanged)], c.mediaExchanged);
        EXPECT_EQ(a.data[AT(Status, bRedundantCablingFlags)], c.cabling);
        EXPECT_EQ(drivesIn(a, AT(Status, pbBigDriveFailureMap)), c.failed);
        EXPECT_EQ(drivesIn(a, AT(Status, pbBigActiveSpareMap)), c.activeSpares);
        EXPECT_EQ(a.data[AT(Status, bBigDriveRebuilding)], c.rebuilding);
        // The word form is for drive indexes the byte cannot hold.
        EXPECT_EQ(field<uint16_t>(a.data, AT(Status, wExtendedDriveRebuilding)), 0xFFFF);
        // This map holds a byte per drive instead of a bit, indexed by the spare and holding the
        // drive it replaces: byte 4 holds 1. front() is reached only in rows with an active spare,
        // and those have a failed drive.
        for (unsigned spare : c.activeSpares)
            EXPECT_EQ(a.data[AT(Status, pbBigSpareToReplaceMap) + spare], c.failed.front());
    }
    // The two 9s are a unit and a drive: logical drive 9 has lost a path to physical drive 9.
    EXPECT_EQ(drivesIn(read(kSenseLogicalDriveStatus, 9, sizeof(Status)), AT(Status, pbBigRedundantPathFailureMap)),
              (std::vector<unsigned>{9}));
}

// Slot 3's mirror of drives 2 and 3: a new drive sits in drive 3's bay and works, no spare stands
// in, so the logical drive names the drive failed and replaced until its rebuild starts.
TEST_F(SimLogicalDriveStatus, AReplacedDriveStaysFailedUntilItsRebuildStarts) {
    m_controller = controllerWithSerial("KDXC10003");
    BmicAnswer a = read(kSenseLogicalDriveStatus, 1, sizeof(Status));
    // Status 4, where units already rebuilding report 5.
    EXPECT_EQ(a.data[AT(Status, bUnitStatus)], 4);
    EXPECT_EQ(drivesIn(a, AT(Status, pbBigDriveFailureMap)), (std::vector<unsigned>{3}));
    EXPECT_EQ(drivesIn(a, AT(Status, pbBigReplacementDriveMap)), (std::vector<unsigned>{3}));
    EXPECT_EQ(drivesIn(a, AT(Status, pbBigActiveSpareMap)), std::vector<unsigned>{});
    EXPECT_EQ(a.data[AT(Status, bBigDriveRebuilding)], 0xFF);
    EXPECT_EQ(field<uint64_t>(a.data, AT(Status, qwBigBlocksLeftToRecover)), 100000000u) << "the whole drive";
}

TEST_F(SimLogicalDriveStatus, BlocksLeftFollowTheRebuildAndTheExpansion) {
    struct Case {
        uint16_t unit;
        bool perDrive;  // a rebuild counts the blocks of one drive, an expansion those of the volume
    };
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{10, false}}) {
        SCOPED_TRACE(c.unit);
        BmicAnswer config = read(kSenseConfiguration, c.unit, sizeof(Config));
        const uint64_t whole = c.perDrive ? field<uint64_t>(config.data, AT(Config, qwExtendedBlocksPerDrive))
                                          : field<uint64_t>(config.data, AT(Config, qwBigBlocksInLogicalDrive));
        BmicAnswer status = read(kSenseLogicalDriveStatus, c.unit, sizeof(Status));
        const uint64_t left = field<uint64_t>(status.data, AT(Status, qwBigBlocksLeftToRecover));
        // Both bounds are strict: 0 would mean the work is done, and the whole amount that it has
        // not begun.
        EXPECT_GT(left, 0u);
        EXPECT_LT(left, whole);
        // The 32-bit field repeats the 64-bit count, which holds as long as the count fits in 32
        // bits, as it does for these units.
        EXPECT_EQ(field<uint32_t>(status.data, AT(Status, dwBlocksLeftToRecover)), left);
    }
    // Unit 9 has a failed path but nothing to rebuild or move, so no blocks are left.
    EXPECT_EQ(
        field<uint64_t>(read(kSenseLogicalDriveStatus, 9, sizeof(Status)).data, AT(Status, qwBigBlocksLeftToRecover)),
        0u);
}

TEST_F(SimLogicalDriveStatus, AnExpandingDriveKeepsItsOriginalLayoutBesideTheNewOne) {
    BmicAnswer now = read(kSenseConfiguration, 10, sizeof(Config));
    BmicAnswer before = read(kSenseOriginalConfiguration, 10, sizeof(Config));
    // The mask singles out the bit set while a change of layout is under way; other flags may be
    // set beside it.
    EXPECT_EQ(now.data[AT(Config, bConfigurationFlags)] & 0x02, 0x02);
    EXPECT_EQ(drivesIn(now, AT(Config, pbBigDriveAssignmentMap)), (std::vector<unsigned>{15, 16, 17}));
    EXPECT_EQ(drivesIn(before, AT(Config, pbBigDriveAssignmentMap)), (std::vector<unsigned>{15, 16}));
    // A drive that is not transforming has one layout only.
    BmicAnswer settled = read(kSenseOriginalConfiguration, 9, sizeof(Config));
    EXPECT_EQ(drivesIn(settled, AT(Config, pbBigDriveAssignmentMap)),
              drivesIn(read(kSenseConfiguration, 9, sizeof(Config)), AT(Config, pbBigDriveAssignmentMap)));
}

TEST_F(SimLogicalDriveStatus, ConfigurationShowsLevelsAndTheFlagsOfTheTopology) {
    struct Case {
        uint16_t unit;
        uint16_t faultTolerance, drives;
        uint8_t parityGroups, bootDisabled;
    };
    // Level and parity groups have to be read together: units 0 and 9 both report mode 5, but 0 is
    // RAID 6 with no groups, while 9 is RAID 60 with two, its 8 drives making 4 to a group. Unit
    // 13, RAID 50, has mode 3 and two groups of 3 drives.
    const Case cases[] = {{0, 5, 4, 0, 0}, {9, 5, 8, 2, 0}, {10, 0, 3, 0, 0}, {11, 2, 2, 0, 1}, {13, 3, 6, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        BmicAnswer a = read(kSenseConfiguration, c.unit, sizeof(Config));
        EXPECT_EQ(field<uint16_t>(a.data, AT(Config, wFaultToleranceMode)), c.faultTolerance);
        EXPECT_EQ(field<uint16_t>(a.data, AT(Config, wAssignedDrives)), c.drives);
        EXPECT_EQ(a.data[AT(Config, bNumberOfParityGroups)], c.parityGroups);
        EXPECT_EQ(a.data[AT(Config, bBIOSDisableFlag)], c.bootDisabled);
    }
}

// A controller of 128 physical and 32 logical drives has no room for erase words: its record is
// the fixed structure alone, whatever its drives' erase states.
TEST_F(SimLogicalDriveStatus, EraseProgressOfAClassicControllerIsTheFixedStructure) {
    using E = _ERASE_STATE;
    // Asks for 1024 bytes, more than the structure, so that the bytes behind it can be checked
    // too.
    BmicAnswer a = read(kSenseEraseProgress, 0, 1024);
    // An offset of 0 says that the area is absent.
    EXPECT_EQ(field<uint32_t>(a.data, AT(E, wOffsetToPhysicalDriveEraseState)), 0u);
    EXPECT_EQ(field<uint32_t>(a.data, AT(E, wOffsetToLogicalDriveEraseState)), 0u);
    EXPECT_EQ(field<uint32_t>(a.data, AT(E, dwTotalStructureLength)), sizeof(E));
    EXPECT_TRUE(std::all_of(a.data.begin() + sizeof(E), a.data.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(a.data[AT(E, bSupportFlags)], 1);
    // Without the erase feature the controller says so.
    BmicAnswer other = bmic(controllerWithSerial("KDXC10003"), kSenseEraseProgress, 0, 0, 1024);
    EXPECT_EQ(other.data[AT(E, bSupportFlags)], 0);
}

}  // namespace
