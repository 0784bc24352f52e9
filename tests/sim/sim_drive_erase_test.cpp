// Erasing drives (0xE4 with its record read by 0xE5) and renumbering logical drives (0x56) on a
// controller that keeps erase words: the lifecycle of an erase over the drive's status reads, the
// requests the controller refuses, and what follows a logical drive to its new number.
#include "tests/sim/sim_write_fixture.h"

#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <cstddef>

namespace sim_drive_erase_test {

#define AT(S, m) offsetof(S, m)

constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kReorder = 0x56;
constexpr uint8_t kErase = 0xE4;
constexpr uint8_t kEraseProgress = 0xE5;
// Request and state words share one layout: the action or state in the lowest bits, a value from
// bit 5 up that the state hands back, a percentage from bit 8 up in states, and bit 15 in requests
// to delete the logical drive afterwards. A start with value 1 and delete is 1 + 0x20 + 0x8000 =
// 0x8021; erasing with value 2 at 33 percent is 2 + 0x40 + 0x2100 = 0x2142.
constexpr uint16_t kStart = 1, kStop = 2, kDeleteAfter = 0x8000;
constexpr uint16_t kQueued = 1, kErasing = 2, kCompleted = 3, kAborted = 5;
constexpr uint16_t kEraseStateKept = 0x10;  // identify physical drive, byte 1222
constexpr uint8_t kUnitErasing = 0x80;      // logical-drive status, byte 538
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscInvalidField = 0x24;

class SimDriveErase : public SimWriteFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the topology, and the handle last, because it
        // belongs to a controller of that topology.
        SimWriteFixture::SetUp();
        // Drives 0-1 hold logical drives 0 and 1, drive 2 is their idle spare, 3 and 4 are unassigned.
        useTopology("erase");
        m_controller = controllerWithSerial("KDXC00601");
    }

    std::vector<uint8_t> progress() { return bmic(m_controller, kEraseProgress, 0, 0, 4096).data; }

    // The record holds the position of its table of 16-bit words, one per drive: drive 3 is 6
    // bytes past that position. Each call reads the record anew, and that reading does not move an
    // erase on.
    uint16_t physicalWord(unsigned drive) {
        const std::vector<uint8_t> p = progress();
        return field<uint16_t>(p, field<uint32_t>(p, AT(_ERASE_STATE, wOffsetToPhysicalDriveEraseState)) + 2 * drive);
    }
    uint16_t logicalWord(unsigned unit) {
        const std::vector<uint8_t> p = progress();
        return field<uint16_t>(p, field<uint32_t>(p, AT(_ERASE_STATE, wOffsetToLogicalDriveEraseState)) + 2 * unit);
    }

    // The sensed record with every word cleared and one request placed, as the operations send it.
    std::vector<uint8_t> request(bool physical, unsigned number, uint16_t word) {
        std::vector<uint8_t> r = progress();
        const uint32_t physicalAt = field<uint32_t>(r, AT(_ERASE_STATE, wOffsetToPhysicalDriveEraseState));
        const uint32_t logicalAt = field<uint32_t>(r, AT(_ERASE_STATE, wOffsetToLogicalDriveEraseState));
        // Clears the tables but keeps the head, whose offsets say where the tables are. With
        // everything else 0, a single request stands in the record.
        std::fill(r.begin() + sizeof(_ERASE_STATE), r.end(), 0);
        const uint32_t at = (physical ? physicalAt : logicalAt) + 2 * number;
        // Low byte first: 0x8021 is stored as 21 80. The number must lie within the table the
        // record holds, since the index is not checked.
        r[at] = static_cast<uint8_t>(word);
        r[at + 1] = static_cast<uint8_t>(word >> 8);
        return r;
    }
    BmicAnswer erase(bool physical, unsigned number, uint16_t word) {
        return bmicWrite(m_controller, kErase, 0, 0, request(physical, number, word));
    }

    // One status read of a drive, which is what moves its erase on.
    uint16_t extraFlagsOf(unsigned drive) {
        BmicAnswer a = deviceBmic(m_controller, kIdentifyPhysicalDrive, drive, sizeof(_PHYSICAL_DRIVE_STATUS));
        return field<uint16_t>(a.data, AT(_PHYSICAL_DRIVE_STATUS, wExtraDeviceFlags));
    }
    // Reading the status of a logical drive is also what moves its erase on, so some tests call
    // this for that effect and ignore the answer.
    BmicAnswer statusOf(uint16_t unit) {
        return bmic(m_controller, kSenseLogicalDriveStatus, 0, unit, sizeof(_LOGICAL_DRIVE_STATUS));
    }

    // Changes the database over a connection of its own. The result of sqlite3_exec is checked
    // with EXPECT and not ASSERT, so sqlite3_close still runs after a failed statement.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static bool accepted(const BmicAnswer& a) { return a.status == 0 && a.record.bScsiStatus == 0; }
    // A refusal is a successful call with a SCSI error in it: a.status is 0, the SCSI status is 2
    // (check condition) and the sense key is 5 (illegal request). The asc tells an unsupported
    // command, 0x20, from a bad field in a supported one, 0x24.
    static bool refused(const BmicAnswer& a, uint8_t asc) {
        return a.status == 0 && a.record.bScsiStatus == 2 && a.senseKey() == 5 && a.asc() == asc;
    }

    IMHANDLE m_controller = nullptr;
};

TEST_F(SimDriveErase, AnUnassignedDriveIsQueuedErasedOverItsReadsAndGivenBackToUse) {
    // The shift binds tighter than the OR, so this is 1 | (2 << 5) = 0x41.
    ASSERT_TRUE(accepted(erase(true, 3, kStart | 2 << 5)));
    EXPECT_EQ(physicalWord(3), kQueued | 2 << 5);
    EXPECT_EQ(physicalWord(4), 0);
    // Three reads of the drive: two thirds of the way, then done.
    EXPECT_EQ(extraFlagsOf(3), kEraseStateKept);
    EXPECT_EQ(physicalWord(3), kErasing | 2 << 5 | 33 << 8);
    EXPECT_EQ(extraFlagsOf(3), kEraseStateKept);
    EXPECT_EQ(physicalWord(3), kErasing | 2 << 5 | 66 << 8);
    EXPECT_EQ(extraFlagsOf(3), kEraseStateKept);
    EXPECT_EQ(physicalWord(3), kCompleted | 2 << 5);
    EXPECT_EQ(extraFlagsOf(3), kEraseStateKept) << "a completed erase stays until the drive is enabled";
    EXPECT_EQ(physicalWord(3), kCompleted | 2 << 5);
    // Another read of the progress record moves nothing.
    EXPECT_EQ(extraFlagsOf(4), 0);

    // Stop on a completed erase clears the word to 0 and the flag with it; on a running one it
    // leaves the aborted state, as the next test shows.
    ASSERT_TRUE(accepted(erase(true, 3, kStop)));
    EXPECT_EQ(physicalWord(3), 0);
    EXPECT_EQ(extraFlagsOf(3), 0);
}

TEST_F(SimDriveErase, StopAbortsARunningEraseWhichMayThenStartAgain) {
    ASSERT_TRUE(accepted(erase(true, 2, kStart | 3 << 5)));  // the idle spare
    // The answer is ignored; this one read takes the erase from queued to running.
    extraFlagsOf(2);
    ASSERT_TRUE(accepted(erase(true, 2, kStop)));
    EXPECT_EQ(physicalWord(2), kAborted | 3 << 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(extraFlagsOf(2), kEraseStateKept);
    EXPECT_EQ(physicalWord(2), kAborted | 3 << 5) << "an aborted erase does not run on";
    // The new start carries no value, so the state must come back without the 3 << 5 of the
    // aborted erase.
    ASSERT_TRUE(accepted(erase(true, 2, kStart)));
    EXPECT_EQ(physicalWord(2), kQueued);
}

TEST_F(SimDriveErase, RefusesRequestsItCannotCarryOutAndChangesNothing) {
    // Puts drive 4 under erase for two of the cases. It gets no status read, so it must still be
    // queued at the end.
    ASSERT_TRUE(accepted(erase(true, 4, kStart)));
    struct Case {
        const char* what;
        bool physical;
        unsigned number;
        uint16_t word;
    };
    const Case cases[] = {
        {"a drive holding array data", true, 0, kStart},
        {"a drive the controller does not have", true, 200, kStart},
        {"a drive being erased", true, 4, kStart},
        {"stopping a drive that is not erased", true, 3, kStop},
        {"an unknown request", true, 3, 3},
        {"a reported percentage written back", true, 4, kStop | 10 << 8},
        {"a logical drive the controller does not have", false, 7, kStart},
        {"deleting a logical drive that another follows", false, 0, kStart | kDeleteAfter},
    };
    for (const Case& c : cases) {
        BmicAnswer a = erase(c.physical, c.number, c.word);
        EXPECT_TRUE(refused(a, kAscInvalidField)) << c.what;
    }
    EXPECT_EQ(physicalWord(4), kQueued);
    EXPECT_EQ(physicalWord(0), 0);
    EXPECT_EQ(logicalWord(0), 0);
    // A record naming no drive at all is no request either.
    EXPECT_TRUE(refused(erase(true, 3, 0), kAscInvalidField));
    // A controller without the erase feature has no erase command.
    IMHANDLE other = controllerWithSerial("KDXC00602");
    std::vector<uint8_t> record = bmic(other, kEraseProgress, 0, 0, 4096).data;
    EXPECT_TRUE(refused(bmicWrite(other, kErase, 0, 0, record), kAscInvalidOpcode));
}

TEST_F(SimDriveErase, ALogicalDriveErasedWithDeleteIsGoneWhenItsEraseCompletes) {
    // Gives each logical drive a block of data, so blocks left behind by the deleted one would be
    // counted below.
    execute("INSERT INTO logical_drive_blocks(logical_drive_id, block, data) SELECT id, 0, x'AA' FROM logical_drives");
    // Drive 1 has the highest number, so the delete is accepted here, while the test above has it
    // refused for drive 0.
    ASSERT_TRUE(accepted(erase(false, 1, kStart | 1 << 5 | kDeleteAfter)));
    EXPECT_EQ(logicalWord(1), kQueued | 1 << 5);
    // This read reports the erasing flag and also moves the word to 33 percent, which the next
    // check sees. Two more reads finish the erase.
    EXPECT_EQ(statusOf(1).data[AT(_LOGICAL_DRIVE_STATUS, bUnitFlags)], kUnitErasing);
    EXPECT_EQ(logicalWord(1), kErasing | 1 << 5 | 33 << 8);
    statusOf(1);
    BmicAnswer last = statusOf(1);
    EXPECT_EQ(last.data[AT(_LOGICAL_DRIVE_STATUS, bUnitStatus)], 2) << "not configured";
    EXPECT_EQ(query("SELECT label FROM logical_drives"), std::vector<std::string>{"first"});
    EXPECT_EQ(query("SELECT count(*) FROM logical_drive_blocks WHERE logical_drive_id NOT IN"
                    " (SELECT id FROM logical_drives)"),
              std::vector<std::string>{"0"});
}

TEST_F(SimDriveErase, ALogicalDriveErasedWithoutDeleteStaysErasedUntilEnabled) {
    ASSERT_TRUE(accepted(erase(false, 0, kStart)));
    for (int i = 0; i < 3; ++i) statusOf(0);
    EXPECT_EQ(logicalWord(0), kCompleted);
    EXPECT_EQ(statusOf(0).data[AT(_LOGICAL_DRIVE_STATUS, bUnitFlags)], kUnitErasing);
    ASSERT_TRUE(accepted(erase(false, 0, kStop)));
    EXPECT_EQ(logicalWord(0), 0);
    EXPECT_EQ(statusOf(0).data[AT(_LOGICAL_DRIVE_STATUS, bUnitFlags)], 0);
    EXPECT_EQ(query("SELECT count(*) FROM logical_drives"), std::vector<std::string>{"2"});
}

// The extended table: one 16-bit entry per logical drive at the offset the record names.
std::vector<uint8_t> reorderTable(const std::vector<uint16_t>& table) {
    // Fixed head first, then the table: 64 entries add 128 bytes.
    std::vector<uint8_t> r(sizeof(_REORDER_LOGICAL_DRIVES) + 2 * table.size(), 0);
    const uint16_t offset = sizeof(_REORDER_LOGICAL_DRIVES);
    std::memcpy(r.data() + AT(_REORDER_LOGICAL_DRIVES, wOffsetToExtendedUnitNumber), &offset, 2);
    for (size_t n = 0; n < table.size(); ++n) std::memcpy(r.data() + offset + 2 * n, &table[n], 2);
    return r;
}

std::vector<uint16_t> identity(size_t count) {
    std::vector<uint16_t> table(count);
    for (size_t n = 0; n < count; ++n) table[n] = static_cast<uint16_t>(n);
    return table;
}

TEST_F(SimDriveErase, RenumberingTakesTheDrivesStateAndOwnershipAlong) {
    ASSERT_TRUE(accepted(erase(false, 1, kStart)));
    // 64 entries, since this controller takes numbers 0 to 63; the test below has 64 refused.
    std::vector<uint16_t> swap = identity(64);
    std::swap(swap[0], swap[1]);
    ASSERT_TRUE(accepted(bmicWrite(m_controller, kReorder, 0, 0, reorderTable(swap))));
    EXPECT_EQ(query("SELECT label FROM logical_drives ORDER BY number"), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(query("SELECT cache_disabled FROM logical_drives ORDER BY number"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(logicalWord(0), kQueued);
    EXPECT_EQ(logicalWord(1), 0);
    // The ownership columns name logical drives by number, so they have to follow the swap too.
    EXPECT_EQ(query("SELECT lun_ownership || '|' || preferred_ownership FROM controllers WHERE serial = 'KDXC00601'"),
              std::vector<std::string>{"0|0,1"});
}

TEST_F(SimDriveErase, RefusesARenumberingThatIsNotAPermutation) {
    std::vector<uint16_t> twice = identity(64);
    // Entries 0 and 1 are now both 0, and no drive gets number 1.
    twice[1] = 0;
    std::vector<uint16_t> beyond = identity(64);
    beyond[1] = 64;
    std::vector<uint8_t> outside = reorderTable(identity(64));
    // The last entry now lies past the end, while the offset and the other entries stay right.
    outside.resize(outside.size() - 2);
    std::vector<uint8_t> inHead = reorderTable(identity(64));
    // Sets the offset to 40, low byte first, which puts the table inside the fixed head.
    inHead[AT(_REORDER_LOGICAL_DRIVES, wOffsetToExtendedUnitNumber)] = 40;
    inHead[AT(_REORDER_LOGICAL_DRIVES, wOffsetToExtendedUnitNumber) + 1] = 0;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"a number given twice", reorderTable(twice)},
        {"a number beyond the controller", reorderTable(beyond)},
        {"a table past the record", outside},
        {"a table over the record's head", inHead}};
    for (const auto& c : cases)
        EXPECT_TRUE(refused(bmicWrite(m_controller, kReorder, 0, 0, c.second), kAscInvalidField)) << c.first;
    EXPECT_EQ(query("SELECT label FROM logical_drives ORDER BY number"), (std::vector<std::string>{"first", "second"}));
    IMHANDLE other = controllerWithSerial("KDXC00602");
    EXPECT_TRUE(refused(bmicWrite(other, kReorder, 0, 0, reorderTable(identity(64))), kAscInvalidOpcode));
}

// Up to 32 logical drives the table is the record's first 32 bytes, one per drive.
class SimReorderFixedTable : public SimWriteFixture {};

TEST_F(SimReorderFixedTable, SwapsTwoLogicalDrivesOfAClassicController) {
    useTopology("variety");
    std::vector<uint8_t> r(sizeof(_REORDER_LOGICAL_DRIVES), 0);
    for (uint8_t n = 0; n < 32; ++n) r[n] = n;
    // Entry 0 is now 5 and entry 5 is 0, while the rest name themselves. Drive 9 serves below to
    // show that a drive outside the swap keeps its number.
    std::swap(r[0], r[5]);
    ASSERT_EQ(writeInChild("KDXC10001", kReorder, 0, 0, r), 0);
    EXPECT_EQ(query("SELECT number FROM logical_drives WHERE label = 'rebuild6'"), std::vector<std::string>{"5"});
    EXPECT_EQ(query("SELECT number FROM logical_drives WHERE label = 'rebuild5'"), std::vector<std::string>{"0"});
    EXPECT_EQ(query("SELECT number FROM logical_drives WHERE label = 'archive'"), std::vector<std::string>{"9"});
    r[5] = 6;  // two drives would take number 6
    // Entry 5 now equals entry 6, and number 0 is given to no drive. The numbers must stay as the
    // first, accepted table left them.
    EXPECT_EQ(writeInChild("KDXC10001", kReorder, 0, 0, r), kRefused);
    EXPECT_EQ(query("SELECT number FROM logical_drives WHERE label = 'rebuild6'"), std::vector<std::string>{"5"});
}

}  // namespace sim_drive_erase_test
