// Configuration writes that assign drives: creating logical drives (with the array their drives
// form or belong to), changing an existing drive's spares and boot flag, and the writes a
// controller refuses, which leave the state as it was.
#include "tests/sim/sim_configuration_fixture.h"

namespace {

using namespace SimConfiguration;

using SimLogicalDriveConfiguration = ConfigurationFixture;

// One row of the table below. capacityDrives is the number of drives' worth of blocks that hold
// data, so the rest is redundancy: RAID 5 on three drives has 2, and the record must then report 3
// - 2 = 1 drive consumed for fault tolerance.
struct CreateCase {
    const char* what;
    uint16_t unit;
    Layout layout;
    bool accepted;
    uint32_t capacityDrives;  // when accepted
};

const std::vector<unsigned> kSix = {5, 6, 7, 8, 9, 10};
// The small drive makes up the eighth, so rows that use this list also mix drive sizes.
const std::vector<unsigned> kEight = {5, 6, 7, 8, 9, 10, 11, kSmallDrive};

// The highest offset at which 1000 cylinders still end before the reserved blocks of the small
// drive. The table tries this value and the next one, so the limit is pinned to a single block.
const uint32_t kLastFit = static_cast<uint32_t>(kSmallDriveBlocks - kReservedBlocks - 1000 * kCylinder32);
constexpr uint32_t kEndOfB = 306000000;  // array B's logical drives end here on each drive

// After the drives, the layout arguments are parity groups, blocks, offset on each drive, spares
// and stripe. With two groups the redundancy is paid once per group: RAID 50 on six drives keeps 6
// - 2 = 4 drives of data, and RAID 60 on eight keeps 8 - 2 * 2 = 4. Refused rows carry 0 because
// their capacity is not looked at. Most rows ask for unit 1, which is free in the topology; unit 5
// is taken.
const CreateCase kCreateCases[] = {
    {"RAID 0 on one drive", 1, layout(0, {5}), true, 1},
    {"RAID 1 on two drives", 1, layout(2, {5, 6}), true, 1},
    {"mirroring on three drives", 1, layout(2, {5, 6, 7}), false, 0},
    {"RAID 1+0 on four drives", 1, layout(2, {5, 6, 7, 8}), true, 2},
    {"RAID 4 on three drives", 1, layout(1, {5, 6, 7}), true, 2},
    {"RAID 5 on two drives", 1, layout(3, {5, 6}), false, 0},
    {"RAID 5 on three drives", 1, layout(3, {5, 6, 7}), true, 2},
    {"RAID 6 on three drives", 1, layout(5, {5, 6, 7}), false, 0},
    {"RAID 6 on four drives", 1, layout(5, {5, 6, 7, 8}), true, 2},
    {"RAID 50 on six drives in two groups", 1, layout(3, kSix, 2), true, 4},
    {"RAID 50 on five drives in two groups", 1, layout(3, {5, 6, 7, 8, 9}, 2), false, 0},
    {"RAID 50 on six drives in three groups", 1, layout(3, kSix, 3), false, 0},
    {"RAID 60 on eight drives in two groups", 1, layout(5, kEight, 2), true, 4},
    {"RAID 60 on six drives in two groups", 1, layout(5, kSix, 2), false, 0},
    {"mirrored parity", 1, layout(4, kEight), false, 0},
    {"drives of three sizes", 1, layout(3, {11, kSmallDrive, kBigDrive}), true, 2},
    {"no drives", 1, layout(0, {}), false, 0},
    {"a failed drive", 1, layout(3, {5, 6, kFailedDrive}), false, 0},
    {"a spare as a data drive", 1, layout(3, {5, 6, kSpareOfB}), false, 0},
    {"part of an array", 1, layout(3, {4, 5, 6}), false, 0},
    {"part of an array only", 1, layout(2, {2, 3}), false, 0},
    {"ends at the configuration area", 1, layout(0, {kSmallDrive}, 0, 1000 * kCylinder32, kLastFit), true, 1},
    {"reaches into the configuration area", 1, layout(0, {kSmallDrive}, 0, 1000 * kCylinder32, kLastFit + 1), false, 0},
    {"larger than its drive", 1, layout(0, {kSmallDrive}, 0, 35141 * kCylinder32), false, 0},
    {"after the last logical drive of an array", 1, layout(3, {2, 3, 4}, 0, 1000 * kCylinder32, kEndOfB, {kSpareOfB}),
     true, 2},
    {"over the last logical drive of an array", 1,
     layout(3, {2, 3, 4}, 0, 1000 * kCylinder32, kEndOfB - 128, {kSpareOfB}), false, 0},
    {"with a spare", 1, layout(3, {5, 6, 7}, 0, 1000 * kCylinder32, 0, {8}), true, 2},
    {"with another array's data drive as a spare", 1, layout(3, {5, 6, 7}, 0, 1000 * kCylinder32, 0, {0}), false, 0},
    {"with a number in use", 5, layout(3, {5, 6, 7}), false, 0},
    {"a stripe of no blocks", 1, layout(3, {5, 6, 7}, 0, 1000 * kCylinder32, 0, {}, 0), false, 0},
    {"no size", 1, layout(3, {5, 6, 7}, 0, 0), false, 0},
    {"a size past the cylinders", 1, layout(3, {5, 6, 7}, 0, 100000 * kCylinder32), true, 2},
};

TEST_F(SimLogicalDriveConfiguration, CreatesWhatTheLevelAndTheDrivesAllow) {
    for (const CreateCase& c : kCreateCases) {
        SCOPED_TRACE(c.what);
        // Loading again for each row undoes what the row before created, so unit 1 and the drives
        // are free each time and the rows do not depend on their order.
        loadTopology("config");
        const std::vector<std::string> before = state();
        const uint8_t count = configuredCount();
        const BmicAnswer a = create(c.unit, c.layout);
        // A refusal does not show here: the library call itself succeeds, and the controller's
        // verdict is in the SCSI status.
        ASSERT_EQ(a.status, 0u);
        if (!c.accepted) {
            EXPECT_EQ(a.record.bScsiStatus, 2);
            EXPECT_EQ(a.senseKey(), 5);
            // A refusal must change nothing, so the whole state is compared and not just the count
            // of logical drives.
            EXPECT_EQ(state(), before);
            EXPECT_EQ(configuredCount(), count);
            continue;
        }
        ASSERT_TRUE(accepted(a));
        EXPECT_EQ(configuredCount(), count + 1);
        // From here on the record is sensed back from the controller, so the checks cover what it
        // stored and not what was sent.
        const std::vector<uint8_t> r = configuration(c.unit);
        const Layout& l = c.layout;
        EXPECT_EQ(field<uint16_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), l.drives.size());
        EXPECT_EQ(field<uint16_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode)), l.mode);
        // The comparison includes the order, so a row has to list its drives in the order in which
        // mapped returns them.
        EXPECT_EQ(mapped(r, offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap)), l.drives);
        EXPECT_EQ(field<uint32_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwDataOffset)), l.offset);
        // For RAID 1+0 on four drives this is 4 - 2 = 2, the two mirror halves.
        EXPECT_EQ(field<uint16_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, wDrivesConsumedForFaultTolerance)),
                  l.drives.size() - c.capacityDrives);
        // Whole stripes over the drives that carry the data.
        const uint64_t perDrive = field<uint32_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwBlocksPerDrive));
        EXPECT_GE(perDrive * c.capacityDrives, l.blocks);
        // Rounding up to whole stripes may add less than one stripe on each data drive. With a
        // stripe of 128 blocks and two data drives, for example, the surplus must stay below 256
        // blocks.
        EXPECT_LT(perDrive * c.capacityDrives, l.blocks + uint64_t{l.stripe} * c.capacityDrives);
        const BmicAnswer id = bmic(m_controller, kIdentifyLogicalDrive, 0, c.unit, sizeof(_IDENTIFY_LOGICAL_DRIVE));
        // The reported size is the one asked for, without the surplus from rounding.
        EXPECT_EQ(field<uint64_t>(id.data, offsetof(_IDENTIFY_LOGICAL_DRIVE, qwBigBlocksInLogicalDrive)), l.blocks);
        EXPECT_EQ(bmic(m_controller, kSenseStatus, 0, c.unit, sizeof(_LOGICAL_DRIVE_STATUS)).data[0], 0);
    }
}

TEST_F(SimLogicalDriveConfiguration, NewDrivesFormAnArrayAndAnArraysDrivesKeepTheirs) {
    // The query runs again at each call, so the same lambda shows the count before and after a
    // write.
    const auto arrays = [this] { return query("SELECT count(*) FROM arrays")[0]; };
    ASSERT_EQ(arrays(), "2");
    // Array A's first logical drive leaves space behind it.
    ASSERT_TRUE(accepted(create(1, layout(2, {0, 1}, 0, 1000 * kCylinder32, 204000000))));
    EXPECT_EQ(arrays(), "2");
    // One distinct array id for both numbers proves that the new drive joined the array of drive
    // 0; the unchanged array count alone would not show which array it joined.
    EXPECT_EQ(query("SELECT count(DISTINCT array_id) FROM logical_drives WHERE number IN (0, 1)")[0], "1");
    // Drives 5, 6 and 7 belong to no array yet, so this write has to form the third one and take
    // drive 8 in as its spare.
    ASSERT_TRUE(accepted(create(2, layout(3, {5, 6, 7}, 0, 1000 * kCylinder32, 0, {8}))));
    EXPECT_EQ(arrays(), "3");
    EXPECT_EQ(query("SELECT role FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                    " WHERE d.number = 8")[0],
              "spare");
    // A striped drive on an array with spares is written without them and keeps them.
    ASSERT_TRUE(accepted(create(3, layout(0, {5, 6, 7}, 0, 1000 * kCylinder32, 4096000))));
    EXPECT_EQ(mapped(configuration(3), offsetof(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap)),
              std::vector<unsigned>{8});
    // Three logical drives come from the topology and three were created here.
    EXPECT_EQ(configuredCount(), 6);
}

TEST_F(SimLogicalDriveConfiguration, ARecordTheControllerCannotReadIsRefused) {
    const std::vector<std::string> before = state();
    std::vector<uint8_t> r = record(1, layout(3, {5, 6, 7}));
    // The map still names three drives while the count now says two, so the record contradicts
    // itself.
    put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), 2);
    EXPECT_FALSE(accepted(send(kSetConfiguration, 1, r)));
    // This record is sound in itself; what is wrong is the unit it is sent to, 32.
    EXPECT_FALSE(accepted(send(kSetConfiguration, 32, record(1, layout(3, {5, 6, 7})))));
    EXPECT_EQ(state(), before);
}

TEST_F(SimLogicalDriveConfiguration, AFailedWriteLeavesNoLogicalDrive) {
    // The fault applies to one write of opcode 0x51, so the first send below fails and the second
    // goes through.
    ASSERT_EQ(runCli("fault bmic 0x51 1 command=4"), 0);
    const std::vector<std::string> before = state();
    const std::vector<uint8_t> r = record(1, layout(3, {5, 6, 7}));
    BmicAnswer failed = send(kSetConfiguration, 1, r);
    // The injected failure appears as a command status, unlike the refusals elsewhere, which come
    // as SCSI status 2.
    EXPECT_EQ(failed.record.wCommandStatus, 4);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(field<uint16_t>(configuration(1), offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), 0);
    // Sending the same bytes again shows that the record was good and that the failed write left
    // nothing behind to block it.
    EXPECT_TRUE(accepted(send(kSetConfiguration, 1, r)));
    EXPECT_EQ(field<uint16_t>(configuration(1), offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), 3);
}

TEST_F(SimLogicalDriveConfiguration, ANewDriveStartsEmptyWhereADeletedOneWas) {
    // Blocks written to the last row before it is deleted.
    std::vector<uint8_t> block(512, 0x5A);
    ASSERT_TRUE(accepted(send(0x30, 9, block)));
    std::vector<uint8_t> gone = configuration(9);
    // A record with no assigned drives is how a logical drive is deleted; the rest stays as it was
    // sensed.
    put16(gone, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), 0);
    ASSERT_TRUE(accepted(send(kSetConfiguration, 9, gone)));
    // Offset 204000000 lies below kEndOfB, so the new drive takes space that was occupied until
    // the deletion.
    ASSERT_TRUE(accepted(create(9, layout(3, {2, 3, 4}, 0, 1000 * kCylinder32, 204000000, {kSpareOfB}))));
    // Block 0 held 0x5A bytes under the old drive with the same number, so zeros here show that
    // the new one does not inherit them.
    EXPECT_EQ(bmic(m_controller, 0x20, 0, 9, 512).data, std::vector<uint8_t>(512, 0));
}

}  // namespace

namespace {

using namespace SimConfiguration;

using SimExtendedConfiguration = ConfigurationFixture;

// Above 128 drives the maps lie past the structure, where the sensed record's offsets say.
TEST_F(SimExtendedConfiguration, MapsPastTheStructureAreReadWhereTheRecordPlacesThem) {
    loadTopology("large");
    // The controller is looked up again because the handle from the set-up belongs to the topology
    // loaded before.
    m_controller = firstLocalController();
    const uint16_t unit = 36;  // the first unused number; drives 144 and 145 are unassigned
    std::vector<uint8_t> r = bmic(m_controller, kSenseConfiguration, 0, unit, 1024).data;
    // The read asks for 1024 bytes, and the record states its own length. Cutting it to that
    // length matters below, where an offset is placed relative to the end.
    r.resize(field<uint32_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwTotalStructureLength)));
    const uint16_t dataMap = field<uint16_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap));
    // Guards the premise of the test: the map has to start past the fixed structure.
    ASSERT_GE(dataMap, sizeof(_LOGICAL_DRIVE_CONFIG));
    put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), 2);
    put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode), 2);
    put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wDistribution), 128);
    const size_t table = offsetof(_LOGICAL_DRIVE_CONFIG, logicalDriveParamTable);
    // 1000 cylinders * 255 heads * 32 sectors ask for 8160000 blocks.
    put16(r, table + offsetof(_DRIVE_PARAM_TABLE, wMaxCylinders), 1000);
    r[table + offsetof(_DRIVE_PARAM_TABLE, bMaxHeads)] = 255;
    r[table + offsetof(_DRIVE_PARAM_TABLE, bSectorsPerTrack)] = 32;
    // Maps hold eight drives to a byte, lowest bit first: 144 / 8 = 18 and 144 % 8 = 0, so drives
    // 144 and 145 are bits 0 and 1 of byte 18.
    r[dataMap + 144 / 8] |= 1u << (144 % 8);
    r[dataMap + 145 / 8] |= 1u << (145 % 8);

    std::vector<uint8_t> outside = r;
    // Only 4 bytes, enough for 32 drives, remain after this offset, so byte 18 of the map would
    // lie beyond the record.
    put16(outside, offsetof(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap),
          static_cast<uint16_t>(r.size() - 4));
    const std::vector<std::string> before = state();
    // The bad copy goes first: were it accepted, the unit would be taken and the state comparison
    // would fail.
    EXPECT_FALSE(accepted(send(kSetConfiguration, unit, outside)));
    EXPECT_EQ(state(), before);

    ASSERT_TRUE(accepted(send(kSetConfiguration, unit, r)));
    const std::vector<uint8_t> now = bmic(m_controller, kSenseConfiguration, 0, unit, 1024).data;
    // The offset is taken from the new record and not reused from dataMap, since the controller
    // decides where it places the map.
    const uint16_t reported =
        field<uint16_t>(now, offsetof(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap));
    EXPECT_TRUE(bitSet(now, reported, 144));
    EXPECT_TRUE(bitSet(now, reported, 145));
    EXPECT_EQ(field<uint16_t>(now, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), 2);
    const std::vector<uint8_t> id = bmic(m_controller, kIdentifyController, 0, 0, sizeof(_IDENTIFY_CONTROLLER)).data;
    // With 37 logical drives configured the byte-wide count reads 0xFF, and the number itself is
    // in the 16-bit count. It is 37 because units 0 to 35 were in use before unit 36 was added.
    EXPECT_EQ(id[offsetof(_IDENTIFY_CONTROLLER, bConfiguredLogicalDrives)], 0xFF);
    EXPECT_EQ(field<uint16_t>(id, offsetof(_IDENTIFY_CONTROLLER, wExtendedLogicalUnitCount)), 37);
}

}  // namespace

namespace {

using namespace SimConfiguration;

constexpr size_t kBootFlag = offsetof(_LOGICAL_DRIVE_CONFIG, bBIOSDisableFlag);
constexpr size_t kSpareMap = offsetof(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap);

// These tests change an existing logical drive by sensing its record, altering one thing in it and
// writing it back. Because the layout fields return unchanged, acceptance or refusal depends on
// that one change.
class SimLogicalDriveSettings : public ConfigurationFixture {
protected:
    // The sensed record of `unit` with other spares, as the spare operation writes it.
    BmicAnswer writeSpares(uint16_t unit, const std::vector<unsigned>& spares) {
        std::vector<uint8_t> r = configuration(unit);
        // The list replaces the whole map, so a spare that should stay has to be named again, and
        // an empty list removes them all.
        setMap(r, kSpareMap, spares);
        return send(kSetConfiguration, unit, r);
    }
    std::vector<std::string> sparesOfB() {
        // The query picks rows by role and not by array, so it stands for array B only while array
        // A has no spares. Numbers are sorted as numbers but come back as text, so 8 precedes 14.
        return query(
            "SELECT d.number FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
            " WHERE m.role = 'spare' ORDER BY d.number");
    }
};

TEST_F(SimLogicalDriveSettings, NewSparesAreTheArraysForEachOfItsLogicalDrives) {
    ASSERT_TRUE(accepted(writeSpares(5, {8, kSpareOfB})));
    EXPECT_EQ(sparesOfB(), (std::vector<std::string>{"8", "14"}));
    // Written through drive 5 and read through drive 9: both lie on array B and have to show the
    // same spares.
    EXPECT_EQ(mapped(configuration(9), kSpareMap), (std::vector<unsigned>{8, kSpareOfB}));
    // Now the other way round, removing the spares through drive 9 and looking at drive 5.
    ASSERT_TRUE(accepted(writeSpares(9, {})));
    EXPECT_TRUE(sparesOfB().empty());
    EXPECT_TRUE(mapped(configuration(5), kSpareMap).empty());
    // Counts rows of any role, so drive 14 must have left the array altogether and not merely lost
    // its role as a spare.
    EXPECT_EQ(query("SELECT count(*) FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                    " WHERE d.number = 14")[0],
              "0")
        << "the old spare is unassigned";
}

TEST_F(SimLogicalDriveSettings, SparesThatCannotStandInAreRefused) {
    const std::vector<std::string> before = state();
    EXPECT_FALSE(accepted(writeSpares(5, {0})));  // array A's data
    EXPECT_FALSE(accepted(writeSpares(5, {2})));  // its own data
    EXPECT_FALSE(accepted(writeSpares(5, {100})));
    // One snapshot from before the first attempt covers all three refusals.
    EXPECT_EQ(state(), before);
}

TEST_F(SimLogicalDriveSettings, TheBootFlagFollowsTheRecord) {
    // Reads the flag from the logical drive's identity, a different structure from the
    // configuration record that is written, so the tests see the change arrive there too.
    const auto bootDisabled = [this] {
        return bmic(m_controller, kIdentifyLogicalDrive, 0, 0, sizeof(_IDENTIFY_LOGICAL_DRIVE))
            .data[offsetof(_IDENTIFY_LOGICAL_DRIVE, bBIOSDisableFlag)];
    };
    ASSERT_EQ(bootDisabled(), 0);
    std::vector<uint8_t> r = configuration(0);
    // Only bit 0 is touched, which leaves the other bits of the byte as the controller reported
    // them.
    r[kBootFlag] |= 1;
    ASSERT_TRUE(accepted(send(kSetConfiguration, 0, r)));
    EXPECT_EQ(configuration(0)[kBootFlag] & 1, 1);
    EXPECT_EQ(bootDisabled(), 1);
    r[kBootFlag] &= static_cast<uint8_t>(~1u);
    ASSERT_TRUE(accepted(send(kSetConfiguration, 0, r)));
    EXPECT_EQ(bootDisabled(), 0);
}

TEST_F(SimLogicalDriveSettings, AnActiveSpareStaysWhileItStandsIn) {
    loadTopology("variety");
    m_controller = controllerWithSerial("KDXC10001");
    std::vector<uint8_t> r = configuration(0);
    const std::vector<unsigned> spares = mapped(r, kSpareMap);
    // If no spare were listed, the empty map written below would change nothing and the refusal
    // would prove nothing.
    ASSERT_FALSE(spares.empty());
    // The unchanged record is accepted, so the refusal that follows can be due only to dropping
    // the spares.
    ASSERT_TRUE(accepted(send(kSetConfiguration, 0, r))) << "the same spares";
    const std::vector<std::string> before = state();
    setMap(r, kSpareMap, {});
    EXPECT_FALSE(accepted(send(kSetConfiguration, 0, r)));
    EXPECT_EQ(state(), before);
}

}  // namespace
