// Changes of a logical drive's layout: the new layout at once, carried out over the following
// status reads (one logical drive of an array at a time) with the replaced layout as the
// original configuration meanwhile; the data kept; and the changes a controller refuses.
#include "tests/sim/sim_configuration_fixture.h"

namespace sim_logical_drive_transformation_test {

using namespace SimConfiguration;

constexpr uint8_t kChangeConfiguration = 0x54;
constexpr uint8_t kSenseOriginalConfiguration = 0x55;
constexpr uint8_t kReadBlock = 0x20;
constexpr uint8_t kWriteBlock = 0x30;
constexpr uint8_t kUnitOk = 0;
constexpr uint8_t kUnitExpanding = 10;
constexpr uint8_t kUnitQueued = 12;
constexpr int kReadsPerChange = 8;  // config.json leaves the controller's pace at its default
// Array B of config.json: logical drives 5 (408,000,000 blocks) and 9 (204,000,000) in RAID 5
// over drives 2 to 4, 204,000,000 and 102,000,000 blocks on each.
constexpr uint64_t kBlocks5 = 408000000, kBlocks9 = 204000000;
// Expanded by drive 5: three drives' worth of capacity.
constexpr uint32_t kExpandedPerDrive5 = 136000000;

// change sends a complete new record built from a Layout, and status both reports on the change
// and drives it: the simulator carries the work on as the status is read, so the number and order
// of status calls are part of what each test does.
class SimLogicalDriveTransformation : public ConfigurationFixture {
protected:
    BmicAnswer change(uint16_t unit, const Layout& l) { return send(kChangeConfiguration, unit, record(unit, l)); }

    uint8_t status(uint16_t unit, uint64_t* blocksLeft = nullptr) {
        const std::vector<uint8_t> s = bmic(m_controller, kSenseStatus, 0, unit, sizeof(_LOGICAL_DRIVE_STATUS)).data;
        if (blocksLeft) *blocksLeft = field<uint64_t>(s, offsetof(_LOGICAL_DRIVE_STATUS, qwBigBlocksLeftToRecover));
        return s[offsetof(_LOGICAL_DRIVE_STATUS, bUnitStatus)];
    }

    std::vector<uint8_t> original(uint16_t unit) {
        return bmic(m_controller, kSenseOriginalConfiguration, 0, unit, sizeof(_LOGICAL_DRIVE_CONFIG)).data;
    }

    static uint16_t assigned(const std::vector<uint8_t>& r) {
        return field<uint16_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives));
    }
    static uint32_t perDrive(const std::vector<uint8_t>& r) {
        return field<uint32_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwBlocksPerDrive));
    }
    static uint32_t offset(const std::vector<uint8_t>& r) {
        return field<uint32_t>(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwDataOffset));
    }

    static std::vector<uint8_t> pattern(uint8_t seed) {
        std::vector<uint8_t> bytes(512);
        // The cast wraps at 256: seed 5 starts at 155 and passes from 255 to 0 at byte 101, seed 9
        // starts at 23. The two patterns differ at every byte, so blocks of the two units cannot
        // be taken for each other.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i);
        return bytes;
    }

    // Reads the status until the change ends; returns the reads that showed it expanding, with
    // the blocks left at each.
    std::vector<uint64_t> expandingReads(uint16_t unit) {
        std::vector<uint64_t> left;
        // The limit of twice the usual pace, 16 reads, turns a change that never ends into a
        // failure instead of an endless loop.
        for (int read = 0; read < 2 * kReadsPerChange; ++read) {
            uint64_t blocks = 0;
            const uint8_t s = status(unit, &blocks);
            // The read that finds the unit OK is not recorded, so a change of 8 reads gives 7
            // entries.
            if (s == kUnitOk) return left;
            // A queued unit fails here, so the unit whose turn it is has to be read to its end
            // first.
            EXPECT_EQ(s, kUnitExpanding);
            left.push_back(blocks);
        }
        ADD_FAILURE() << "the change of " << unit << " never ends";
        return left;
    }
};

const Layout kExpand5 = layout(3, {2, 3, 4, 5}, 0, kBlocks5, 0, {kSpareOfB});
// Unit 9 moves down to block 136,000,000 of each drive, right behind the expanded unit 5, into
// room that unit 5 frees by shrinking from 204,000,000 blocks per drive. Its change therefore has
// to follow that of unit 5.
const Layout kExpand9 = layout(3, {2, 3, 4, 5}, 0, kBlocks9, kExpandedPerDrive5, {kSpareOfB});

TEST_F(SimLogicalDriveTransformation, AnExpandedArrayCarriesItsDrivesOneByOne) {
    // One block near the start of unit 5 and the last block of unit 9 are written, to be read back
    // by the same block numbers after both have moved.
    ASSERT_TRUE(accepted(bmicWrite(m_controller, kWriteBlock, 7, 5, pattern(5))));
    ASSERT_TRUE(accepted(bmicWrite(m_controller, kWriteBlock, kBlocks9 - 1, 9, pattern(9))));
    const std::vector<uint8_t> before5 = configuration(5), before9 = configuration(9);

    ASSERT_TRUE(accepted(change(5, kExpand5)));
    // The new layout at once; the replaced one as the original; drive 5 now carries data.
    std::vector<uint8_t> now5 = configuration(5);
    EXPECT_EQ(assigned(now5), 4);
    EXPECT_EQ(perDrive(now5), kExpandedPerDrive5);
    EXPECT_TRUE(now5[offsetof(_LOGICAL_DRIVE_CONFIG, bConfigurationFlags)] & 0x02);
    EXPECT_EQ(original(5), before5);
    EXPECT_EQ(query("SELECT m.role FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                    " WHERE d.number = 5")[0],
              "data");
    // Drive 9 keeps its own drives until its own change.
    EXPECT_EQ(configuration(9), before9);

    ASSERT_TRUE(accepted(change(9, kExpand9)));
    EXPECT_EQ(offset(configuration(9)), kExpandedPerDrive5);
    EXPECT_EQ(original(9), before9);

    uint64_t left = 0;
    // Unit 9 waits for unit 5, so its whole volume is still to be moved. This read does not count
    // towards the change of unit 5, which still shows its 7 expanding reads below.
    EXPECT_EQ(status(9, &left), kUnitQueued);
    EXPECT_EQ(left, kBlocks9);
    const std::vector<uint64_t> reads5 = expandingReads(5);
    EXPECT_EQ(reads5.size(), kReadsPerChange - 1u);
    for (size_t i = 1; i < reads5.size(); ++i) EXPECT_LT(reads5[i], reads5[i - 1]);
    EXPECT_EQ(original(5), configuration(5));
    EXPECT_EQ(expandingReads(9).size(), kReadsPerChange - 1u);
    EXPECT_EQ(original(9), configuration(9));
    EXPECT_EQ(query("SELECT count(*) FROM logical_drives WHERE ifnull(data_drives, '') <> ''")[0], "0");

    EXPECT_EQ(bmic(m_controller, kReadBlock, 7, 5, 512).data, pattern(5));
    EXPECT_EQ(bmic(m_controller, kReadBlock, kBlocks9 - 1, 9, 512).data, pattern(9));
}

struct ChangeCase {
    const char* what;
    uint16_t unit;
    Layout layout;
    bool accepted;
};

// Unit 5 lies at the start of drives 2 to 4 and unit 9 begins at block 204,000,000 of each. On two
// drives without parity unit 9 still needs 204,000,000 / 2 = 102,000,000 blocks on each, just as
// before, so it fits; unit 5 on drive 2 alone would need 408,000,000 and run into unit 9.
const ChangeCase kChangeCases[] = {
    {"grows into unused space", 9, layout(3, {2, 3, 4}, 0, 36000 * kCylinder32, 204000000, {kSpareOfB}), true},
    {"grows over the next logical drive", 5, layout(3, {2, 3, 4}, 0, 51000 * kCylinder32, 0, {kSpareOfB}), false},
    {"grows past the configuration area", 9, layout(3, {2, 3, 4}, 0, 800000000, 204000000, {kSpareOfB}), false},
    {"shrinks", 9, layout(3, {2, 3, 4}, 0, 20000 * kCylinder32, 204000000, {kSpareOfB}), false},
    {"moves onto fewer of its drives", 9, layout(0, {2, 3}, 0, kBlocks9, 204000000, {}), true},
    {"moves onto fewer drives than its data fit on", 9, layout(0, {2}, 0, kBlocks9, 408000000, {}), false},
    {"moves onto fewer drives, over the next logical drive", 5, layout(0, {2}, 0, kBlocks5, 0, {}), false},
    {"takes another array's drive", 5, layout(3, {0, 2, 3, 4}, 0, kBlocks5, 0, {kSpareOfB}), false},
    {"takes a failed drive", 5, layout(3, {2, 3, 4, kFailedDrive}, 0, kBlocks5, 0, {kSpareOfB}), false},
    {"takes its array's spare", 5, layout(3, {2, 3, 4, kSpareOfB}, 0, kBlocks5, 0, {}), false},
    {"a level its drives cannot hold", 5, layout(5, {2, 3, 4}, 0, kBlocks5, 0, {kSpareOfB}), false},
    {"migrates to another level and stripe", 0, layout(0, {0, 1}, 0, 204000000, 0, {}, 512), true},
    {"a logical drive that does not exist", 3, layout(3, {5, 6, 7}), false},
};

TEST_F(SimLogicalDriveTransformation, ChangesTheControllerCannotCarryOutChangeNothing) {
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.what);
        // Reloaded for each row, because an accepted change alters the configuration the next row
        // would start from.
        loadTopology("config");
        const std::vector<std::string> before = state();
        const BmicAnswer a = change(c.unit, c.layout);
        ASSERT_EQ(a.status, 0u);
        if (c.accepted) {
            EXPECT_TRUE(accepted(a));
            const std::vector<uint8_t> now = configuration(c.unit);
            EXPECT_EQ(field<uint16_t>(now, offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode)), c.layout.mode);
            EXPECT_EQ(field<uint16_t>(now, offsetof(_LOGICAL_DRIVE_CONFIG, wDistribution)), c.layout.stripe);
            EXPECT_EQ(field<uint64_t>(
                          bmic(m_controller, kIdentifyLogicalDrive, 0, c.unit, sizeof(_IDENTIFY_LOGICAL_DRIVE)).data,
                          offsetof(_IDENTIFY_LOGICAL_DRIVE, qwBigBlocksInLogicalDrive)),
                      c.layout.blocks);
            continue;
        }
        EXPECT_EQ(a.record.bScsiStatus, 2);
        // Sense key 5 is ILLEGAL REQUEST: the controller objects to the request itself.
        EXPECT_EQ(a.senseKey(), 5);
        EXPECT_EQ(state(), before);
    }
}

TEST_F(SimLogicalDriveTransformation, AnArrayBeingChangedTakesNoOtherChangeOrLogicalDrive) {
    ASSERT_TRUE(accepted(change(5, kExpand5)));
    // The snapshot is taken with the change under way, and no status read follows before the
    // comparison, since one would carry the change on.
    const std::vector<std::string> during = state();
    EXPECT_FALSE(accepted(change(5, layout(3, {2, 3, 4, 5, 6}, 0, kBlocks5, 0, {kSpareOfB}))));
    EXPECT_FALSE(accepted(create(1, layout(3, {2, 3, 4, 5}, 0, 1000 * kCylinder32, 400000000, {kSpareOfB}))));
    EXPECT_EQ(state(), during);
}

TEST_F(SimLogicalDriveTransformation, ADriveTheArrayGivesUpIsFreeOnlyOnceTheChangeIsDone) {
    // Both logical drives of array B move onto drives 2 and 3: drive 4 leaves the array.
    ASSERT_TRUE(accepted(change(9, layout(0, {2, 3}, 0, kBlocks9, 204000000, {}))));
    // The unit keeps its place: without parity two drives hold 408,000,000 / 2 = 204,000,000
    // blocks each, which is what unit 5 took on each of three drives with it.
    ASSERT_TRUE(accepted(change(5, layout(0, {2, 3}, 0, kBlocks5, 0, {}))));
    // The membership row goes at once, so the refusals below cannot rest on it; the drive stays
    // taken until the data have left.
    EXPECT_EQ(query("SELECT count(*) FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                    " WHERE d.number = 4")[0],
              "0");
    const Layout onDrive4 = layout(0, {4}, 0, 1000 * kCylinder32);
    const std::vector<std::string> during = state();
    EXPECT_FALSE(accepted(create(1, onDrive4))) << "its data is still being moved off";
    EXPECT_FALSE(accepted(create(1, layout(0, {5}, 0, 1000 * kCylinder32, 0, {4})))) << "nor a spare";
    EXPECT_EQ(state(), during);
    // In the order the changes were asked for: reading unit 5 first would find it queued, which
    // expandingReads reports as a failure.
    expandingReads(9);
    expandingReads(5);
    EXPECT_TRUE(accepted(create(1, onDrive4)));
    EXPECT_EQ(bmic(m_controller, kReadBlock, 0, 1, 512).status, 0u);
}

TEST_F(SimLogicalDriveTransformation, ASizeRoundedDownToCylindersKeepsTheDrivesSize) {
    // The last logical drive of default.json's second array takes what its drives leave, which is
    // no whole number of cylinders.
    loadTopology("default");
    const uint64_t blocks = std::stoull(query("SELECT blocks FROM logical_drives WHERE number = 2")[0]);
    // Guards the premise: with a whole number of cylinders the request below would equal the
    // present size and show nothing.
    ASSERT_NE(blocks % kCylinder32, 0u);
    const uint32_t start = offset(configuration(2));
    // Integer division drops the part cylinder, as with 1,050 blocks and cylinders of 100, which
    // become 1,000. The request is smaller than the drive, yet it is accepted and the size stays,
    // unlike the shrinking case in the table.
    ASSERT_TRUE(accepted(change(2, layout(2, {2, 3, 4, 5}, 0, blocks / kCylinder32 * kCylinder32, start, {6}))));
    EXPECT_EQ(std::stoull(query("SELECT blocks FROM logical_drives WHERE number = 2")[0]), blocks);
}

}  // namespace sim_logical_drive_transformation_test
