// Deleting logical drives against the simulated library: the order of the
// drives, the labels erased before each deletion, the host told to drop the
// device, the controller's deletion, the bus rescan, and what is left when a
// drive cannot be deleted.
#include "tests/support/simulated_state_fixture.h"
#include "tests/schema/simulated_blocks.h"
#include "tests/schema/simulated_storage_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;

// Three logical drives on the first array, laid out against their numbers
// (drive 2 first, drive 1 last), and one on the second array.
const char* const kTopology = R"({
  "name": "deletion",
  "controllers": [{
    "slot": 2, "model_code": "0x4A2B1A7C", "serial": "DELCTRL1", "firmware": "2.50", "sas": true,
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "D1"},
      {"location": "1I:1:2", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "D2"},
      {"location": "1I:1:3", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "D3"},
      {"location": "1I:1:4", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "D4"}],
    "arrays": [
      {"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [
        {"number": 2, "raid": "1", "blocks": 100000},
        {"number": 0, "raid": "1", "blocks": 100000},
        {"number": 1, "raid": "1", "blocks": 100000}]},
      {"drives": ["1I:1:3", "1I:1:4"], "logical_drives": [{"number": 3, "raid": "0", "blocks": 50000}]}]
  }]
})";

// Blocks count from 0, so a drive of 100000 blocks ends at 99999. Drive 3 has 50000 blocks, so
// this number does not fit it.
const unsigned int kLastBlock = 99999;  // of each drive of the first array

// One request as comparable text: entry("write", 1, 2) gives "write u1 b2". trace() and the
// expected lists both build their entries here, so a change of format keeps them in step.
std::string entry(const char* opcode, unsigned int unit, unsigned int detail) {
    char text[48];
    std::snprintf(text, sizeof(text), "%s u%u b%u", opcode, unit, detail);
    return text;
}

// Every request for one drive, in the order deleteLuns sends them when the
// drive carries all three labels.
std::vector<std::string> labelledDeletion(unsigned int unit) {
    // The order carries the meaning: the configuration is read before the first write, so a
    // failure there costs no label, and the host drops the device before set-config removes the
    // drive. Blocks 1 and 2 are read twice because the pool search looks at both before the
    // erasing steps read them again.
    return {entry("sense-config", unit, 0),
            entry("read", unit, 0),
            entry("write", unit, 0),  // boot record
            entry("read", unit, 1),
            entry("read", unit, 2),  // pool search: area A
            entry("read", unit, 2),
            entry("write", unit, 2),  // pool home block
            entry("read", unit, 1),
            entry("write", unit, 1),  // primary GPT header
            entry("read", unit, kLastBlock),
            entry("write", unit, kLastBlock),  // backup GPT header
            "drop-host-device u" + std::to_string(unit),
            entry("set-config", unit, 0)};
}

// Gives every test a freshly built tree whose first three drives carry all the labels. A test
// calls deleteLuns, compares trace() with the expected requests, and then looks at the stored
// blocks and at the controller's configuration.
class SimLogicalDriveDeletion : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyText(kTopology);
        tree.build();
        // The later lines and firstArray() look drives up by number, so a topology that was not
        // built as expected has to stop here.
        ASSERT_EQ(4u, tree.logicalDrives.size());
        for (unsigned short n = 0; n < 4; ++n) rows[n] = logicalDriveRow(n);
        // Drive 3 gets no labels: its last block is 49999, below the kLastBlock that writeLabels
        // uses.
        for (unsigned short n = 0; n < 3; ++n) writeLabels(n);
        // Taken last, so that the requests made while building the tree and writing the labels
        // stay out of trace().
        m_mark = requestLog().size();
    }

    Schema::ArrayController& controller() { return static_cast<Schema::ArrayController&>(*tree.controller); }
    Schema::DevicePtr firstArray() { return tree.logicalDrives.at(0)->pParent(); }

    // The two bytes 0x55 0xAA at the end of the 512-byte block mark it as a boot record.
    static Block bootRecord() {
        Block b = patternBlock();
        b[510] = 0x55;
        b[511] = 0xAA;
        return b;
    }
    static Block primaryHeader() {
        Block b = patternBlock("EFI PART", 11);
        // A GPT header holds the block number of its other copy at offset 32, as eight bytes with
        // the lowest first: 99999 is 0x1869F, stored as 9F 86 01 and five zeros. The widening cast
        // is needed because shifting a 32-bit value by 32 or more is undefined.
        for (int i = 0; i < 8; ++i)
            b[32 + i] = static_cast<unsigned char>(static_cast<unsigned long long>(kLastBlock) >> (8 * i));
        return b;
    }
    static Block backupHeader() { return patternBlock("EFI PART", 17); }
    static Block homeBlock() { return patternBlock("HBlk", 23); }

    void writeLabels(unsigned short n) {
        writeBlock(controller(), n, 0, bootRecord());
        writeBlock(controller(), n, 1, primaryHeader());
        writeBlock(controller(), n, 2, homeBlock());
        writeBlock(controller(), n, kLastBlock, backupHeader());
    }

    // Works on a copy of the block, so the expected result equals the original in every byte
    // outside the range given. The range must fit in the block, as std::copy does not check it.
    static Block overwritten(Block b, const char* bytes, size_t count, size_t at = 0) {
        std::copy(bytes, bytes + count, b.begin() + at);
        return b;
    }

    // Whole blocks are compared, so a write that changed more than the mark fails too. The counts
    // 9 and 5 take in the literal's closing zero: "DEADDEAD" is eight characters, and the ninth
    // byte of the header must become 0.
    void expectLabelsErased(unsigned short n) {
        SCOPED_TRACE("drive " + std::to_string(n));
        EXPECT_EQ(overwritten(bootRecord(), "\xDE\xAD", 2, 510), storedBlock(rows[n], 0));
        EXPECT_EQ(overwritten(primaryHeader(), "DEADDEAD", 9), storedBlock(rows[n], 1));
        EXPECT_EQ(overwritten(homeBlock(), "DBlk", 5), storedBlock(rows[n], 2));
        EXPECT_EQ(overwritten(backupHeader(), "DEADDEAD", 9), storedBlock(rows[n], kLastBlock));
    }
    void expectLabelsKept(unsigned short n) {
        SCOPED_TRACE("drive " + std::to_string(n));
        EXPECT_EQ(bootRecord(), storedBlock(rows[n], 0));
        EXPECT_EQ(primaryHeader(), storedBlock(rows[n], 1));
        EXPECT_EQ(homeBlock(), storedBlock(rows[n], 2));
        EXPECT_EQ(backupHeader(), storedBlock(rows[n], kLastBlock));
    }

    // The requests deleteLuns sent, named; the rescan's two requests end it.
    std::vector<std::string> trace() {
        std::vector<std::string> names;
        // The log's size serves as a sequence number here, which holds as long as seq counts up
        // from 1 without gaps: with 40 requests logged during setup, the first one listed is 41.
        for (const LoggedRequest& r : requestLog("seq > " + std::to_string(m_mark))) {
            if (r.call == "bmic") {
                // An opcode outside these four becomes "other" instead of being skipped, so an
                // unexpected request breaks the comparison with the expected list.
                const char* name = r.opcode == 0x50   ? "sense-config"
                                   : r.opcode == 0x51 ? "set-config"
                                   : r.opcode == 0x20 ? "read"
                                   : r.opcode == 0x30 ? "write"
                                                      : "other";
                names.push_back(entry(name, r.unit, r.detail));
                if (r.opcode == 0x20 || r.opcode == 0x30) {
                    EXPECT_EQ(1u, r.extra) << "path through the host's controller";
                }
            } else if (r.call == "set" && r.code == 0x6002) {
                // The host is told a handle, not a drive number, so it is translated back. A
                // handle outside the tree yields a text that matches no expected entry.
                const Schema::LogicalDrive* drive = driveWithHandle(r.handle);
                names.push_back(drive == nullptr ? std::string("drop-host-device of an unknown handle")
                                                 : "drop-host-device u" + std::to_string(drive->logicalDriveNumber()));
            } else if (r.call == "set" && r.code == 0x6001) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(tree.controllerHandle), r.handle);
                names.push_back("rescan");
            } else if (r.call == "scsi" && r.cdb.compare(0, 2, "02") == 0) {
                // The cdb is compared as text, and just its first two characters count; the rest
                // of the command may vary.
                names.push_back("controller-scan");
            } else {
                names.push_back(r.call + " other");
            }
        }
        return names;
    }

    // Searches the tree built in SetUp, not a new enumeration, so a drive can still be named after
    // its deletion. Returns nullptr when no drive has the handle; otherwise the tree keeps
    // ownership of the result.
    const Schema::LogicalDrive* driveWithHandle(uintptr_t handle) {
        for (auto& drive : tree.logicalDrives)
            if (reinterpret_cast<uintptr_t>(
                    static_cast<Schema::LogicalDrive&>(*drive.second).ConcreteSCSIDevice::handle()) == handle)
                return static_cast<Schema::LogicalDrive*>(drive.second.get());
        return nullptr;
    }

    // Asks the controller afresh instead of reading the tree: an intact drive here reports its
    // array's 2 physical drives, a deleted one 0. The question is a request of its own, so call
    // trace() first, and inject a sense-config fault only after it.
    uint16_t assignedDrives(unsigned short n) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(n, 0, 0);
        EXPECT_TRUE(sense(controller()));
        return sense.result()->wAssignedDrives;
    }

    // The logical drives a fresh enumeration of the controller finds.
    std::vector<unsigned short> enumerated() {
        std::vector<unsigned short> numbers;
        LogicalDriveIterator drives(tree.controllerHandle);
        for (LogicalDriveIterator::iterator it = drives.begin(); it != drives.end(); ++it)
            numbers.push_back(drives.getLogicalDriveNumber(*it));
        return numbers;
    }

    // Makes one request with this opcode fail, since remaining is 1; later ones succeed again,
    // which lets assignedDrives work after a failed sense-config. Status 2, sense key 5 and asc 36
    // are the values the tests expect back as text in the operation's result.
    void injectFault(int opcode) {
        execute(
            "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
            " asc, ascq) VALUES('bmic', " +
            std::to_string(opcode) + ", 1, 0, 2, 0, 5, 36, 0)");
    }

    static std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // The root decides which drives go: the tests pass an array, the whole controller or a single
    // logical drive.
    Core::OperationReturn deleteLuns(Core::Device& root) {
        return Schema::LogicalDrive::deleteLuns(root, controller());
    }

    SimulatedStorageTree tree;
    // Drive number to storage row, filled in SetUp. The rows are kept because blocks are also
    // inspected after their drive has been deleted.
    std::map<unsigned short, long long> rows;
    // Number of requests already logged when the part under test begins; a test with a second part
    // moves it forward.
    size_t m_mark = 0;
};

TEST_F(SimLogicalDriveDeletion, ArrayLosesItsDrivesLastDataOffsetFirstWithTheirLabels) {
    Core::OperationReturn result = deleteLuns(*firstArray());
    EXPECT_TRUE(result);
    EXPECT_EQ(Common::string(OR::ATTR_VALUE_STATUS_SUCCESS), result.getValueFor(OR::ATTR_NAME_STATUS));

    // The array was filled in the order 2, 0, 1, so drive 1 lies furthest back and goes first,
    // then 0, then 2. Neither the drive numbers nor their reverse would give this order. The
    // rescan comes once, after the last drive.
    EXPECT_EQ(concat({labelledDeletion(1), labelledDeletion(0), labelledDeletion(2), {"rescan", "controller-scan"}}),
              trace());
    for (unsigned short n = 0; n < 3; ++n) {
        expectLabelsErased(n);
        EXPECT_EQ(0, assignedDrives(n)) << n;
    }
    // Drive 3 belongs to the other array and must keep its configuration.
    EXPECT_EQ(2, assignedDrives(3));
    EXPECT_EQ(std::vector<unsigned short>{3}, enumerated());
}

TEST_F(SimLogicalDriveDeletion, ControllerLosesEveryDrive) {
    EXPECT_TRUE(deleteLuns(*tree.controller));
    const std::vector<std::string> sent = trace();
    ASSERT_FALSE(sent.empty());
    const std::vector<std::string> firstTwo = concat({labelledDeletion(1), labelledDeletion(0)});
    // Guards the iterator arithmetic below: two labelled deletions make 26 entries, and a shorter
    // trace would send begin() + 26 past the end. It also covers the end() - 2 further down.
    ASSERT_GE(sent.size(), firstTwo.size());
    EXPECT_EQ(firstTwo, std::vector<std::string>(sent.begin(), sent.begin() + firstTwo.size()));
    // Drives 2 and 3 share data offset 0; both go, then the bus is rescanned.
    const std::vector<std::string> ends = {"rescan", "controller-scan"};
    EXPECT_EQ(ends, std::vector<std::string>(sent.end() - 2, sent.end()));
    // With equal offsets the order between these two is left open, so their deletions are counted
    // and not placed.
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), entry("set-config", 2, 0)));
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), entry("set-config", 3, 0)));
    EXPECT_TRUE(enumerated().empty());
}

// The fault hits set-config, the last request for drive 1, so its label writes and the host's drop
// have already happened and its full sequence is in the trace. Drives 0 and 2 are not tried, and
// all four drives are still enumerated.
TEST_F(SimLogicalDriveDeletion, RefusedDeletionStopsTheLoopAndStillRescans) {
    injectFault(0x51);
    Core::OperationReturn result = deleteLuns(*firstArray());
    EXPECT_FALSE(result);
    EXPECT_EQ(Common::string("2"), result.getValueFor(OR::ATTR_NAME_SCSI_STATUS));
    EXPECT_EQ(Common::string("5"), result.getValueFor(OR::ATTR_NAME_SCSI_SENSE_KEY));
    EXPECT_EQ(Common::string("36"), result.getValueFor(OR::ATTR_NAME_SCSI_ASC));

    EXPECT_EQ(concat({labelledDeletion(1), {"rescan", "controller-scan"}}), trace());
    expectLabelsKept(0);
    expectLabelsKept(2);
    EXPECT_EQ(2, assignedDrives(1));
    EXPECT_EQ((std::vector<unsigned short>{0, 1, 2, 3}), enumerated());
}

// Reading the configuration is the first request for a drive. When it fails, no label has been
// written and the host still has the device; the loop ends there, leaving drives 0 and 2 alone as
// well.
TEST_F(SimLogicalDriveDeletion, UnreadableConfigurationLeavesTheLabels) {
    injectFault(0x50);
    EXPECT_FALSE(deleteLuns(*firstArray()));
    EXPECT_EQ((std::vector<std::string>{entry("sense-config", 1, 0), "rescan", "controller-scan"}), trace());
    for (unsigned short n = 0; n < 3; ++n) expectLabelsKept(n);
}

// The refusal comes from the published attribute, before a request for the drive is sent. Drive 1
// is first in line, so the loop ends with nothing but the rescan.
TEST_F(SimLogicalDriveDeletion, DriveInUseByTheHostIsNotTouched) {
    SimulatedStorageTree::publish(tree.logicalDrive(1), LD::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                  LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
    EXPECT_FALSE(deleteLuns(*firstArray()));
    EXPECT_EQ((std::vector<std::string>{"rescan", "controller-scan"}), trace());
    expectLabelsKept(1);
    EXPECT_EQ(2, assignedDrives(1));
}

TEST_F(SimLogicalDriveDeletion, DriveBeforeAnotherOfItsArrayIsNotTouched) {
    // Drive 0 alone, while drive 1 still lies behind it on the array.
    EXPECT_FALSE(deleteLuns(tree.logicalDrive(0)));
    EXPECT_EQ((std::vector<std::string>{"rescan", "controller-scan"}), trace());
    expectLabelsKept(0);
    EXPECT_EQ(2, assignedDrives(0));

    // Drive 1 is the last on its array, so the same call that was refused for drive 0 succeeds
    // here.
    EXPECT_TRUE(deleteLuns(tree.logicalDrive(1)));
    EXPECT_EQ(0, assignedDrives(1));
}

// A failed drive skips the label steps, going from sense-config straight to the host's drop and
// set-config. Unlike a refusal this does not stop the loop, so drives 0 and 2 follow with their
// full sequences.
TEST_F(SimLogicalDriveDeletion, DriveWithoutReadableDataKeepsItsBlocksButGoes) {
    SimulatedStorageTree::publish(tree.logicalDrive(1), LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_FAILED);
    EXPECT_TRUE(deleteLuns(*firstArray()));
    const std::vector<std::string> unlabelled = {entry("sense-config", 1, 0), "drop-host-device u1",
                                                 entry("set-config", 1, 0)};
    EXPECT_EQ(concat({unlabelled, labelledDeletion(0), labelledDeletion(2), {"rescan", "controller-scan"}}), trace());
    expectLabelsKept(1);
    expectLabelsErased(0);
}

struct StatusCase {
    const char* status;
    bool erased;
};
// GoogleTest finds this overload by argument type and prints the status in its messages instead of
// the struct's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.status; }

class SimLogicalDriveDeletionByStatus : public SimLogicalDriveDeletion,
                                        public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SimLogicalDriveDeletionByStatus, OnlyDrivesThatMayHoldDataHaveTheirLabelsErased) {
    // Published after SetUp has written the labels, so in every case there is something to erase
    // or to keep.
    SimulatedStorageTree::publish(tree.logicalDrive(1), LD::ATTR_NAME_STATUS, GetParam().status);
    EXPECT_TRUE(deleteLuns(tree.logicalDrive(1)));
    if (GetParam().erased) {
        EXPECT_EQ(concat({labelledDeletion(1), {"rescan", "controller-scan"}}), trace());
        expectLabelsErased(1);
    } else {
        EXPECT_EQ((std::vector<std::string>{entry("sense-config", 1, 0), "drop-host-device u1",
                                            entry("set-config", 1, 0), "rescan", "controller-scan"}),
                  trace());
        expectLabelsKept(1);
    }
    // The status decides about the labels alone; the drive is deleted in either case.
    EXPECT_EQ(0, assignedDrives(1));
}

INSTANTIATE_TEST_SUITE_P(Statuses, SimLogicalDriveDeletionByStatus,
                         ::testing::Values(StatusCase{"ATTR_VALUE_STATUS_NOT_CONFIGURED", false},
                                           StatusCase{"ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED", false},
                                           StatusCase{"ATTR_VALUE_STATUS_NOT_YET_AVAILABLE", false},
                                           StatusCase{"ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED", false},
                                           // Degraded, its data still readable.
                                           StatusCase{"ATTR_VALUE_STATUS_INTERIM_RECOVERY", true}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             // Skips the 18 characters of the prefix, so the first case is named
                             // NOT_CONFIGURED. Every status listed must begin with that prefix, or
                             // the pointer lands in the wrong place, and the remainders must
                             // differ, as test names have to be unique.
                             return std::string(info.param.status + std::strlen("ATTR_VALUE_STATUS_"));
                         });

}  // namespace

namespace {

// bmicDelete is the controller's step by itself: no label is touched, the host is not told and no
// rescan follows, all of which deleteLuns adds around it.
TEST_F(SimLogicalDriveDeletion, ControllerDeletionAloneReadsAndWritesTheConfiguration) {
    EXPECT_TRUE(Schema::bmicDelete(tree.logicalDrive(1)));
    EXPECT_EQ((std::vector<std::string>{entry("sense-config", 1, 0), entry("set-config", 1, 0)}), trace());
    EXPECT_EQ(0, assignedDrives(1));
    expectLabelsKept(1);

    injectFault(0x50);
    // Moves the mark past the first deletion and the request assignedDrives made, so the next
    // trace shows the failed sense-config alone. No set-config may follow it.
    m_mark = requestLog().size();
    Core::OperationReturn result = Schema::bmicDelete(tree.logicalDrive(0));
    EXPECT_FALSE(result);
    EXPECT_EQ(Common::string("36"), result.getValueFor(OR::ATTR_NAME_SCSI_ASC));
    EXPECT_EQ(std::vector<std::string>{entry("sense-config", 0, 0)}, trace());
    EXPECT_EQ(2, assignedDrives(0));
}

}  // namespace
