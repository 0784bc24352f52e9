// Block reads and writes of simulated logical drives, their deletion through
// a configuration write, and the host's view of a deleted volume until the
// bus is rescanned.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <cstddef>

namespace {

constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kReadBlock = 0x20;
constexpr uint8_t kWriteBlock = 0x30;
constexpr uint8_t kSenseConfiguration = 0x50;
constexpr uint8_t kSetConfiguration = 0x51;
constexpr uint32_t kBlock = 512;
// Set in bMoreDeviceFlags while a physical drive holds data for an array.
constexpr uint8_t kDataDriveFlag = 0x20;

// The tests act through the controller's own commands and check the outcome from three sides: the
// controller's answers, the handles the library lists for the host, and the rows in the
// simulator's database. The helpers return answers without judging them, so the same ones serve
// accepted and refused commands.
class SimLogicalDriveData : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("default");
        m_controller = firstLocalController();
        // A fatal failure in SetUp keeps the test body from running, so no test starts with a null
        // controller.
        ASSERT_NE(m_controller, nullptr);
    }

    BmicAnswer send(uint8_t opcode, uint32_t detail, uint16_t unit, const std::vector<uint8_t>& bytes) {
        return bmicWrite(m_controller, opcode, detail, unit, bytes);
    }

    BmicAnswer writeBlock(uint16_t unit, uint32_t block, const std::vector<uint8_t>& bytes) {
        // The block number travels in the detail argument of the command.
        return send(kWriteBlock, block, unit, bytes);
    }
    BmicAnswer readBlock(uint16_t unit, uint32_t block) { return bmic(m_controller, kReadBlock, block, unit, kBlock); }

    std::vector<uint8_t> configuration(uint16_t unit) {
        return bmic(m_controller, kSenseConfiguration, 0, unit, sizeof(_LOGICAL_DRIVE_CONFIG)).data;
    }
    uint16_t assignedDrives(uint16_t unit) {
        return field<uint16_t>(configuration(unit), offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives));
    }

    // The configuration as the controller reports it, with no drives assigned.
    BmicAnswer deleteDrive(uint16_t unit) {
        // The record is sensed anew on each call, so a second deletion sends what the controller
        // reports for a unit that is no longer configured.
        std::vector<uint8_t> config = configuration(unit);
        // The count is 16 bits wide, so both of its bytes are cleared.
        config[offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)] = 0;
        config[offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives) + 1] = 0;
        return send(kSetConfiguration, 0, unit, config);
    }

    uint32_t blocksOf(uint16_t unit) {
        // Taken from the database and not from the controller, which gives the limit tests an
        // independent figure. The result must fit in 32 bits, as block numbers do here.
        return static_cast<uint32_t>(
            std::stoull(query("SELECT blocks FROM logical_drives WHERE number = " + std::to_string(unit))[0]));
    }

    uint8_t configuredCount() {
        return bmic(m_controller, kIdentifyController, 0, 0, sizeof(_IDENTIFY_CONTROLLER))
            .data[offsetof(_IDENTIFY_CONTROLLER, bConfiguredLogicalDrives)];
    }

    IMSTATUS rescan() {
        uint8_t zeros[10] = {};
        uint32_t size = sizeof(zeros);
        return m_lib.set(m_controller, InfoMgr::kSetRescanScsiBus, 0, zeros, &size);
    }

    uint8_t hostAccessFlags(IMHANDLE volume) {
        _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
        EXPECT_EQ(read(volume, InfoMgr::kInfoLogicalDriveHostAccess, access), 0u);
        return access.bFlags;
    }

    static std::vector<uint8_t> pattern(uint8_t seed) {
        std::vector<uint8_t> bytes(kBlock);
        // Each byte is 7 more than the one before, modulo 256, so pattern(5) begins 5, 12, 19, 26.
        // Different seeds differ at every position, which keeps one test's blocks from being
        // mistaken for another's.
        for (uint32_t i = 0; i < kBlock; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
        return bytes;
    }

    // A refusal has a fixed shape: the library call succeeds, the SCSI status is 2 (CHECK
    // CONDITION) and the sense key is 5 (ILLEGAL REQUEST). Only the additional code varies: 0x21
    // for a block out of range, 0x24 for an invalid field in the command, 0x26 for one in the data
    // sent, and 0x1A for a wrong data length.
    static void expectRefused(const BmicAnswer& a, uint8_t asc, const char* what) {
        EXPECT_EQ(a.status, 0u) << what;
        EXPECT_EQ(a.record.bScsiStatus, 2) << what;
        EXPECT_EQ(a.senseKey(), 5) << what;
        EXPECT_EQ(a.asc(), asc) << what;
    }

    IMHANDLE m_controller = nullptr;
};

TEST_F(SimLogicalDriveData, WrittenBlocksReadBackPerDriveAndBlock) {
    ASSERT_EQ(writeBlock(1, 5, pattern(3)).record.bScsiStatus, 0);
    ASSERT_EQ(writeBlock(1, 6, pattern(9)).record.bScsiStatus, 0);
    ASSERT_EQ(writeBlock(1, 5, pattern(4)).record.bScsiStatus, 0);  // rewrites replace

    BmicAnswer same = readBlock(1, 5);
    ASSERT_EQ(same.record.bScsiStatus, 0);
    // The second write to block 5 wins, and block 6, written in between, keeps its own bytes.
    EXPECT_EQ(same.data, pattern(4));
    EXPECT_EQ(readBlock(1, 6).data, pattern(9));
    // Block 7 was never written, and block 5 was written on unit 1 alone, so a store that mixed up
    // blocks or units would show in these three reads.
    EXPECT_EQ(readBlock(1, 7).data, std::vector<uint8_t>(kBlock, 0));
    EXPECT_EQ(readBlock(0, 5).data, std::vector<uint8_t>(kBlock, 0));
    EXPECT_EQ(readBlock(2, 5).data, std::vector<uint8_t>(kBlock, 0));
}

TEST_F(SimLogicalDriveData, LastBlockIsTheDrivesEnd) {
    const uint32_t blocks = blocksOf(1);
    // Block numbers start at 0, so the last valid one is 838860799, and 838860800 is already
    // refused.
    ASSERT_EQ(blocks, 838860800u);
    EXPECT_EQ(writeBlock(1, blocks - 1, pattern(1)).record.bScsiStatus, 0);
    EXPECT_EQ(readBlock(1, blocks - 1).data, pattern(1));
    expectRefused(readBlock(1, blocks), 0x21, "read past the end");
    expectRefused(writeBlock(1, blocks, pattern(1)), 0x21, "write past the end");
    // A range check that added 1 to this number in 32 bits would wrap to 0 and let it through.
    expectRefused(readBlock(1, 0xFFFFFFFFu), 0x21, "largest block number");
}

TEST_F(SimLogicalDriveData, RefusesWhatNoDriveCouldDo) {
    // The topology configures units 0, 1 and 2, so 3 is the first free one.
    expectRefused(readBlock(3, 0), 0x24, "read of an unconfigured unit");
    expectRefused(writeBlock(3, 0, pattern(0)), 0x24, "write to an unconfigured unit");
    expectRefused(readBlock(32, 0), 0x24, "unit beyond the controller");
    expectRefused(writeBlock(1, 0, std::vector<uint8_t>(100, 0xAA)), 0x1A, "write shorter than a block");
    // The opcode and the direction of the transfer have to agree; this call and the next each get
    // one of them wrong.
    expectRefused(bmic(m_controller, kWriteBlock, 0, 1, kBlock, InfoMgr::kDirectionFromDevice), 0x24,
                  "write asked as a read");
    expectRefused(send(kReadBlock, 0, 1, pattern(0)), 0x24, "read asked as a write");
    // None of the refused writes to unit 1 may have stored anything, not even the 100 bytes of the
    // short one.
    EXPECT_EQ(readBlock(1, 0).data, std::vector<uint8_t>(kBlock, 0));
}

TEST_F(SimLogicalDriveData, DeletionLeavesTheUnitNotConfigured) {
    // Gives the deleted drive some data, which the query at the end looks for.
    ASSERT_EQ(writeBlock(2, 0, pattern(5)).record.bScsiStatus, 0);
    ASSERT_EQ(configuredCount(), 3);
    ASSERT_EQ(assignedDrives(2), 4);

    BmicAnswer deleted = deleteDrive(2);
    ASSERT_EQ(deleted.status, 0u);
    EXPECT_EQ(deleted.record.bScsiStatus, 0);

    EXPECT_EQ(assignedDrives(2), 0);
    EXPECT_EQ(configuredCount(), 2);
    const BmicAnswer status = bmic(m_controller, 0x12, 0, 2, sizeof(_LOGICAL_DRIVE_STATUS));
    EXPECT_EQ(status.data[offsetof(_LOGICAL_DRIVE_STATUS, bUnitStatus)], 2) << "not configured";
    EXPECT_EQ(assignedDrives(1), 4);  // the other drive of the array is untouched
    expectRefused(readBlock(2, 0), 0x24, "block read of the deleted drive");
    // Deleting twice is an error and not a silent success, because the unit no longer exists for
    // the controller.
    expectRefused(deleteDrive(2), 0x24, "second deletion");
    // The data stays on the disks, out of the controller's reach.
    EXPECT_EQ(query("SELECT hex(substr(data, 1, 4)) FROM logical_drive_blocks WHERE block = 0"),
              (std::vector<std::string>{"050C131A"}));
}

TEST_F(SimLogicalDriveData, OnlyTheLastDriveOfAnArrayIsDeleted) {
    // Drive 1 lies before drive 2 on the second array.
    expectRefused(deleteDrive(1), 0x26, "drive 1 before drive 2");
    EXPECT_EQ(assignedDrives(1), 4);
    ASSERT_EQ(deleteDrive(2).record.bScsiStatus, 0);
    // The same request succeeds once drive 2 is gone, so the order was the sole obstacle.
    EXPECT_EQ(deleteDrive(1).record.bScsiStatus, 0);
    EXPECT_EQ(configuredCount(), 1);
}

TEST_F(SimLogicalDriveData, OtherConfigurationChangesAreRefused) {
    std::vector<uint8_t> unchanged = configuration(1);
    std::vector<uint8_t> moved = unchanged;
    // Flipping a bit guarantees a value that differs from the current one, whatever that is.
    moved[offsetof(_LOGICAL_DRIVE_CONFIG, dwDataOffset)] ^= 0x80;
    expectRefused(send(kSetConfiguration, 0, 1, moved), 0x26, "a layout changed by a configuration write");
    expectRefused(send(kSetConfiguration, 0, 1, std::vector<uint8_t>(100, 0)), 0x1A, "short record");
    // A record of zeros has no assigned drives and so asks for a deletion; its length is right,
    // which leaves the unit as the reason for the refusal.
    expectRefused(send(kSetConfiguration, 0, 7, std::vector<uint8_t>(sizeof(_LOGICAL_DRIVE_CONFIG), 0)), 0x24,
                  "deletion of an unconfigured unit");
    EXPECT_EQ(configuration(1), unchanged);
    EXPECT_EQ(configuredCount(), 3);
}

TEST_F(SimLogicalDriveData, DrivesOfAnArrayWithoutLogicalDrivesAreUnassigned) {
    auto roleFlags = [this](uint32_t number) {
        // This command takes the drive number in the top byte of the detail argument, so drive 2
        // becomes 0x02000000.
        return bmic(m_controller, kIdentifyPhysicalDrive, number << 24, 0, sizeof(_PHYSICAL_DRIVE_STATUS))
                   .data[offsetof(_PHYSICAL_DRIVE_STATUS, bMoreDeviceFlags)] &
               kDataDriveFlag;
    };
    // The flag must be set beforehand, or finding it clear after the deletion would show nothing.
    ASSERT_NE(roleFlags(0), 0);
    ASSERT_EQ(deleteDrive(0).record.bScsiStatus, 0);  // the first array's only drive
    EXPECT_EQ(roleFlags(0), 0);
    EXPECT_EQ(roleFlags(1), 0);
    EXPECT_NE(roleFlags(2), 0);  // the second array keeps its drives
}

TEST_F(SimLogicalDriveData, HostListsADeletedVolumeUntilTheRescan) {
    std::vector<IMHANDLE> before = children(m_controller, InfoMgr::kEnumLogicalDrives);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(deleteDrive(2).record.bScsiStatus, 0);

    // The controller has already dropped the drive, but the host keeps its list, handles and order
    // included, until it rescans.
    EXPECT_EQ(children(m_controller, InfoMgr::kEnumLogicalDrives), before);
    _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
    ASSERT_EQ(read(before[2], InfoMgr::kInfoLogicalDriveAddress, address), 0u);
    EXPECT_EQ(address.bLogicalDriveNumber, 2);

    ASSERT_EQ(rescan(), 0u);
    // The two remaining drives must keep the handles they had, so callers can go on using them
    // after a rescan.
    EXPECT_EQ(children(m_controller, InfoMgr::kEnumLogicalDrives), (std::vector<IMHANDLE>{before[0], before[1]}));
    // The old handle now fails for reads, and below for settings as well, instead of leading to
    // another drive.
    EXPECT_NE(read(before[2], InfoMgr::kInfoLogicalDriveAddress, address), 0u);
    uint8_t zeros[2] = {};
    uint32_t size = sizeof(zeros);
    EXPECT_NE(m_lib.set(before[2], InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
}

TEST_F(SimLogicalDriveData, DroppedDeviceIsNotInUseUntilTheRescan) {
    // Changes the database directly so that each volume counts as in use, which lets the test tell
    // a dropped device from one that was idle anyway.
    query("UPDATE logical_drives SET in_use = 1");
    std::vector<IMHANDLE> volumes = children(m_controller, InfoMgr::kEnumLogicalDrives);
    ASSERT_EQ(volumes.size(), 3u);
    ASSERT_EQ(hostAccessFlags(volumes[1]) & 1, 1);

    uint8_t zeros[2] = {};
    uint32_t size = sizeof(zeros);
    ASSERT_EQ(m_lib.set(volumes[1], InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
    // Dropping the device clears the bit for this volume alone; its neighbour stays in use.
    EXPECT_EQ(hostAccessFlags(volumes[1]) & 1, 0);
    EXPECT_EQ(hostAccessFlags(volumes[0]) & 1, 1);
    EXPECT_EQ(children(m_controller, InfoMgr::kEnumLogicalDrives), volumes);  // the controller still has it

    ASSERT_EQ(rescan(), 0u);
    // The database still says in use, so the bit returns as soon as the rescan restores the
    // device.
    EXPECT_EQ(hostAccessFlags(volumes[1]) & 1, 1);
}

TEST_F(SimLogicalDriveData, DropNeedsAVolumeAndItsTwoByteValue) {
    IMHANDLE volume = children(m_controller, InfoMgr::kEnumLogicalDrives)[0];
    uint8_t zeros[4] = {};
    // Each of the next three calls has one thing wrong: the size, then the missing value, then a
    // handle that is a controller. The last call corrects them all.
    uint32_t size = 4;
    EXPECT_NE(m_lib.set(volume, InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
    size = 2;
    EXPECT_NE(m_lib.set(volume, InfoMgr::kSetRemoveLogicalDrive, 0, nullptr, &size), 0u);
    EXPECT_NE(m_lib.set(m_controller, InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
    EXPECT_EQ(m_lib.set(volume, InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
    // The log must hold all four calls, the three refused ones included.
    EXPECT_EQ(query("SELECT count(*) FROM request_log WHERE call = 'set' AND code = 24578"),
              (std::vector<std::string>{"4"}));
}

TEST_F(SimLogicalDriveData, LoadingATopologyForgetsBlocksAndDeletions) {
    ASSERT_EQ(writeBlock(0, 1, pattern(2)).record.bScsiStatus, 0);
    ASSERT_EQ(deleteDrive(2).record.bScsiStatus, 0);
    // The same topology is loaded again, and the test goes on using m_controller from before the
    // load.
    ASSERT_EQ(runCli(std::string("load ") + KDXSIM_TOPOLOGY_DIR + "/default.json"), 0);
    EXPECT_EQ(readBlock(0, 1).data, std::vector<uint8_t>(kBlock, 0));
    // The deleted drive is back, both in the controller's count and, without a rescan, in the
    // host's list.
    EXPECT_EQ(configuredCount(), 3);
    EXPECT_EQ(children(m_controller, InfoMgr::kEnumLogicalDrives).size(), 3u);
}

}  // namespace
