// Joining striped logical drives of two arrays into a mirror and splitting a mirror into two
// striped logical drives, as the join and split operations write them; and the joins and splits
// a controller refuses, which change nothing.
#include "tests/sim/sim_configuration_fixture.h"

namespace {

using namespace SimConfiguration;

constexpr uint8_t kJoinSplit = 0x5E;
constexpr uint8_t kMirrorPairs = 0x5D;
constexpr uint8_t kReadBlock = 0x20;
constexpr uint8_t kWriteBlock = 0x30;
constexpr uint8_t kSplit = 1, kJoin = 2;

// Each request is a read, an edit and a write back: joinOrSplit takes the unit's sensed record,
// changes the fields the operation uses and sends it with kJoinSplit. The tests then check the
// outcome through mode, drives and partnerOf, which sense the controller afresh on each call.
class SimLogicalDriveJoinSplit : public ConfigurationFixture {
protected:
    // The sensed record of `unit` with the fields the operations change.
    BmicAnswer joinOrSplit(uint16_t unit, uint8_t flags, uint16_t mode, const std::vector<unsigned>& drives,
                           uint16_t other) {
        std::vector<uint8_t> r = configuration(unit);
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wOtherVolumeDriveNumber), other);
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode), mode);
        // The count comes from the list, so it agrees with the map below: {5, 6, 7, 8} sends 4 and
        // bits 5 to 8.
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), static_cast<uint16_t>(drives.size()));
        setMap(r, offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap), drives);
        // A split sends an empty spare map whatever the unit had, while a join sends the spare map
        // back as it was sensed.
        if (flags == kSplit) setMap(r, offsetof(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap), {});
        r[offsetof(_LOGICAL_DRIVE_CONFIG, bBreakUpFlags)] = flags;
        return send(kJoinSplit, unit, r);
    }

    uint16_t mode(uint16_t unit) {
        return field<uint16_t>(configuration(unit), offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode));
    }
    std::vector<unsigned> drives(uint16_t unit) {
        return mapped(configuration(unit), offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap));
    }
    // The answer is read as an array of 16-bit words indexed by drive number, so the partner of
    // drive 5 stands at byte 10.
    uint16_t partnerOf(uint16_t unit, unsigned drive) {
        return field<uint16_t>(bmic(m_controller, kMirrorPairs, 0, unit, 1024).data, 2 * drive);
    }

    // Two striped logical drives of the same shape on arrays of two drives each.
    void twoStripedArrays() {
        // Equal sizes matter, because a join with a drive of another size is refused.
        ASSERT_TRUE(accepted(create(1, layout(0, {5, 6}))));
        ASSERT_TRUE(accepted(create(2, layout(0, {7, 8}))));
    }

    static std::vector<uint8_t> pattern(uint8_t seed) { return std::vector<uint8_t>(512, seed); }
};

TEST_F(SimLogicalDriveJoinSplit, TwoStripedDrivesBecomeOneMirror) {
    twoStripedArrays();
    ASSERT_TRUE(accepted(bmicWrite(m_controller, kWriteBlock, 3, 1, pattern(0x11))));
    const std::string arrays = query("SELECT count(*) FROM arrays")[0];

    ASSERT_TRUE(accepted(joinOrSplit(1, kJoin, 2, {5, 6, 7, 8}, 2)));
    EXPECT_EQ(mode(1), 2);
    EXPECT_EQ(drives(1), (std::vector<unsigned>{5, 6, 7, 8}));
    EXPECT_EQ(field<uint16_t>(configuration(2), offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), 0);
    EXPECT_EQ(std::stoi(query("SELECT count(*) FROM arrays")[0]), std::stoi(arrays) - 1);
    // Pairs run across the two former units in drive order: the first drive of unit 1 mirrors the
    // first of unit 2, the second the second.
    EXPECT_EQ(partnerOf(1, 5), 7);
    EXPECT_EQ(partnerOf(1, 6), 8);
    // The same size over twice the drives.
    EXPECT_EQ(field<uint64_t>(bmic(m_controller, kIdentifyLogicalDrive, 0, 1, sizeof(_IDENTIFY_LOGICAL_DRIVE)).data,
                              offsetof(_IDENTIFY_LOGICAL_DRIVE, qwBigBlocksInLogicalDrive)),
              1000 * kCylinder32);
    EXPECT_EQ(bmic(m_controller, kReadBlock, 3, 1, 512).data, pattern(0x11));
}

TEST_F(SimLogicalDriveJoinSplit, AMirrorSplitsIntoTwoCopies) {
    ASSERT_TRUE(accepted(bmicWrite(m_controller, kWriteBlock, 42, 0, pattern(0x42))));
    // Unit 0 keeps drive 0, and its partner, drive 1, becomes the new unit 1. Both sides end up in
    // mode 0, so each must hold block 42 by itself.
    ASSERT_TRUE(accepted(joinOrSplit(0, kSplit, 0, {0}, 1)));
    EXPECT_EQ(mode(0), 0);
    EXPECT_EQ(drives(0), std::vector<unsigned>{0});
    EXPECT_EQ(mode(1), 0);
    EXPECT_EQ(drives(1), std::vector<unsigned>{1});
    EXPECT_EQ(bmic(m_controller, kReadBlock, 42, 0, 512).data, pattern(0x42));
    EXPECT_EQ(bmic(m_controller, kReadBlock, 42, 1, 512).data, pattern(0x42));
    EXPECT_EQ(query("SELECT count(DISTINCT array_id) FROM logical_drives WHERE number IN (0, 1)")[0], "2");

    // The halves join again.
    ASSERT_TRUE(accepted(joinOrSplit(0, kJoin, 2, {0, 1}, 1)));
    EXPECT_EQ(mode(0), 2);
    EXPECT_EQ(drives(0), (std::vector<unsigned>{0, 1}));
}

TEST_F(SimLogicalDriveJoinSplit, ASplitOfEveryDriveOfAnArrayKeepsTheReleasedHalvesTogether) {
    ASSERT_TRUE(accepted(create(1, layout(2, {5, 6, 7, 8}))));
    // A second mirror on the same four drives, starting 4,080,000 blocks into each, so the array
    // carries two logical drives that are split one after the other.
    ASSERT_TRUE(accepted(create(2, layout(2, {5, 6, 7, 8}, 0, 1000 * kCylinder32, 4080000))));
    ASSERT_TRUE(accepted(joinOrSplit(1, kSplit, 0, {5, 6}, 3)));
    // Units 1 and 3 are already apart here while unit 2 still spans all four drives; its released
    // half must join unit 3's array rather than open a third.
    ASSERT_TRUE(accepted(joinOrSplit(2, kSplit, 0, {5, 6}, 4)));
    EXPECT_EQ(drives(3), (std::vector<unsigned>{7, 8}));
    EXPECT_EQ(drives(4), (std::vector<unsigned>{7, 8}));
    EXPECT_EQ(query("SELECT count(DISTINCT array_id) FROM logical_drives WHERE number IN (3, 4)")[0], "1");
    EXPECT_EQ(query("SELECT count(DISTINCT array_id) FROM logical_drives WHERE number IN (1, 2, 3)")[0], "2");
    // Drives 7 and 8 may each be a data member just once: two rows, where an array per released
    // half would give four.
    EXPECT_EQ(query("SELECT count(*) FROM array_drives WHERE role = 'data' AND drive_id IN"
                    " (SELECT id FROM physical_drives WHERE number IN (7, 8))")[0],
              "2");
}

struct Refusal {
    const char* what;
    uint16_t unit;
    uint8_t flags;
    uint16_t mode;
    std::vector<unsigned> drives;
    uint16_t other;
};

TEST_F(SimLogicalDriveJoinSplit, JoinsAndSplitsTheControllerCannotMakeChangeNothing) {
    // Units 1, 2 and 3 are made below; 0 and 5 come from the topology. Number 4 is free, so the
    // splits into it have to be refused for the drives they name and not for their target.
    const Refusal refusals[] = {
        {"a join of a drive with itself", 1, kJoin, 2, {5, 6}, 1},
        {"a join with a drive of another size", 1, kJoin, 2, {5, 6, 9, 10}, 3},
        {"a join with a parity drive", 1, kJoin, 2, {2, 3, 4, 5, 6}, 5},
        {"a join naming other drives", 1, kJoin, 2, {5, 6, 7}, 2},
        {"a join into another level", 1, kJoin, 3, {5, 6, 7, 8}, 2},
        {"a split of a striped drive", 1, kSplit, 0, {5}, 4},
        {"a split keeping both drives of a pair", 0, kSplit, 0, {0, 1}, 4},
        {"a split keeping no drive", 0, kSplit, 0, {}, 4},
        {"a split into a number in use", 0, kSplit, 0, {0}, 5},
        {"a split into a number beyond the controller", 0, kSplit, 0, {0}, 32},
        {"neither a join nor a split", 1, 0, 2, {5, 6, 7, 8}, 2},
    };
    twoStripedArrays();
    ASSERT_TRUE(accepted(create(3, layout(0, {9, 10}, 0, 2000 * kCylinder32))));
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // One configuration serves all rows, since a refusal has to leave it as it was.
        const std::vector<std::string> before = state();
        const BmicAnswer a = joinOrSplit(r.unit, r.flags, r.mode, r.drives, r.other);
        // The command itself completes; the refusal arrives as SCSI status 2, CHECK CONDITION.
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 2);
        EXPECT_EQ(state(), before);
    }
}

}  // namespace
