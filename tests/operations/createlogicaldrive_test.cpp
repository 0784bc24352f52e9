// Creating a logical drive on a scripted controller: the number chosen, the configuration record
// sent for each RAID level and geometry, the accelerator switch, the first drive's defaults and
// the refusals; and the capability tree of the levels, groups, stripes and sizes offered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/capabilityfinder.h"
#include "operations/writecreatelogicaldrive.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
namespace CAP = Interface::KELMMod::Capability;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;
using Arguments = std::vector<std::pair<const char*, std::string>>;

// Each test runs the real create operation against a scripted controller and then reads back the
// requests it sent. Scenario builds the array, answers every command from the fields of Controller
// and records what was sent. A creation senses the record of the chosen number, writes the changed
// record, and only after a successful write goes on to the cache switch and the identify count.
// Tests set the Controller fields after construction but before create(), and then check the
// record's bytes and the returned attributes.
constexpr unsigned char kSense = 0x50, kSet = 0x51, kIdentify = 0x11, kCacheSense = 0xC1, kCacheSet = 0xC0;

// Values the sensed record carries where the creation must leave the controller's bytes alone.
constexpr unsigned int kKeptConsumed = 0x77, kKeptGroups = 0x55, kKeptBiosFlag = 0x01;
// The kept values are all distinct and non-zero, so a field left alone can be told from one that
// was cleared or newly written.
constexpr unsigned long long kKeptBigBlocks = 0x7777;

// What the scripted controller answers.
struct Controller {
    // Zero means that the number is free on the controller. Any assigned drives mean it is taken,
    // whatever the device tree says.
    unsigned int senseAssigned = 0;  // wAssignedDrives of the sensed record
    // Two means that another logical drive existed before. A test sets it to 1 to make the new
    // drive the controller's first.
    unsigned int configured = 2;     // the identify count after the write
    unsigned char cacheFlag = 0;     // bDisableFlag of the cache record
    // Bit n set means the cache is off for logical drive n, so 0xFFFFFFFE has it on for drive 0
    // alone.
    uint32_t cacheDisabled = 0;      // its cache-disabled map
    // The default of -1 equals none of the opcodes used here, so nothing fails unless a test asks
    // for it.
    int failOpcode = -1;             // a command that fails
};

// One scripted controller with one array, ready for a creation.
class Scenario {
public:
    explicit Scenario(unsigned int dataDrives, std::initializer_list<unsigned int> spares = {10}) {
        build(dataDrives, spares);
    }

    // Data drives are numbered from 0 and the default spare is drive 10, so a test has to stay at
    // ten data drives or fewer to keep the two apart.
    void build(unsigned int dataDrives, std::initializer_list<unsigned int> spares = {10}) {
        PhysicalDriveMap data(128u);
        for (unsigned int n = 0; n < dataDrives; ++n) data.set(n, true);
        tree.addArray(data, drives(spares), 1000000, 2048);
        // The record test expects this offset back in the written data offset field.
        publish(*tree.array, A::ATTR_NAME_NEXT_DATA_OFFSET, 4096u);
        publish(*tree.array, A::ATTR_NAME_FREE_BLOCKS, 1000000ull * dataDrives);
        // The lambda keeps a pointer to this Scenario, so the object must stay where it was built;
        // a copy or a move would leave the script answering from the old one.
        tree.unit().script.answer = [this](BMICDevice::BMICRequest& request, size_t) { return answer(request); };
    }

    bool answer(BMICDevice::BMICRequest& request) {
        // Tested before any buffer is filled, so a failing command hands back no data, only the
        // two statuses.
        if (request.command == controller.failOpcode) {
            request.scsiStatus = 2;
            request.commandStatus = 1;
            return false;
        }
        // A request can come without a buffer, which is why each branch below checks the pointer
        // before it writes.
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        if (request.command == kSense && bytes != nullptr) {
            // Fills in the ordinary record first. The lines after it overwrite single fields, so
            // turning the order round would lose them.
            senseConfiguration(request);
            put(bytes, 10, controller.senseAssigned, 2);
            put(bytes, 14, kKeptConsumed, 2);
            bytes[29] = kKeptGroups;
            bytes[73] = kKeptBiosFlag;
            put(bytes, 16, kKeptBigBlocks, 8);
            put(bytes, 256, 512, 4);
        } else if (request.command == kIdentify && bytes != nullptr) {
            // The count of logical drives is the first byte of the identify data.
            bytes[0] = static_cast<unsigned char>(controller.configured);
        } else if (request.command == kCacheSense && bytes != nullptr) {
            // The map is in bytes 0 to 3 and the flag in byte 8, the same offsets at which the
            // accelerator test reads the record sent back.
            put(bytes, 0, controller.cacheDisabled, 4);
            bytes[8] = controller.cacheFlag;
        }
        // Commands without a branch, such as both writes, simply succeed. Their content is checked
        // later from the recorded requests.
        return true;
    }

    // Arguments are passed as text, in the order given. The operation is run through the array's
    // perform and not called directly, so the array is the device it works on.
    Core::OperationReturn create(const Arguments& arguments) {
        Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteCreateLogicalDrive());
        for (const auto& argument : arguments)
            operation->SetArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::ACTION_SET,
                Core::Attribute(argument.first, Core::AttributeValue(argument.second.c_str()))));
        return tree.array->perform(operation);
    }

    // A valid set of arguments for any level: 16065000 blocks are exactly 1000 cylinders of 255
    // heads and 63 sectors. Without groups the parity argument is left out altogether, not sent
    // empty.
    static Arguments level(const char* raid, const char* groups = nullptr) {
        Arguments arguments = {{LD::ATTR_NAME_RAID, raid},
                               {LD::ATTR_NAME_STRIPE_SIZE, "128"},
                               {LD::ATTR_NAME_USEABLE_BLOCKS, "16065000"},
                               {LD::ATTR_NAME_SECTORS, "63"}};
        if (groups) arguments.push_back({LD::ATTR_NAME_PARITY_GROUP_COUNT, groups});
        return arguments;
    }

    // Returns copies in the order of sending, so front() is the first request with that opcode.
    std::vector<SentBmicRequest> sentWith(unsigned char opcode) {
        std::vector<SentBmicRequest> found;
        for (const SentBmicRequest& sent : tree.unit().script.sent())
            if (sent.command == opcode) found.push_back(sent);
        return found;
    }

    // The one configuration record written.
    std::vector<unsigned char> written() {
        // An ASSERT cannot be used in a function that returns a value. If nothing was written, the
        // check fails and a zeroed record of 512 bytes lets the caller's field reads go on without
        // running off the end.
        const std::vector<SentBmicRequest> sets = sentWith(kSet);
        EXPECT_EQ(sets.size(), 1u);
        return sets.empty() ? std::vector<unsigned char>(512, 0) : sets.front().bytes;
    }

    ArrayTree tree;
    // Read afresh for every request, so changes made after construction take effect.
    Controller controller;
};

// One row holds the level to create and the fields its record must carry. A kept constant in
// consumed or groupsField says that the level leaves the sensed bytes as they were.
struct LevelCase {
    const char* raid;
    unsigned int dataDrives;
    const char* groups;
    unsigned int mode;
    // In the rows below this is 7 for the levels built from parity groups, RAID 50 and 60, and 2
    // for the others.
    unsigned int distribution;
    // Parity drives over the whole logical drive: 2 for RAID 6, 2 x 1 for RAID 50 and 2 x 2 for
    // RAID 60 with two groups each.
    unsigned int consumed;
    unsigned int groupsField;
    // False only for RAID 0, which has no redundancy for a spare to restore.
    bool sparesWritten;
};

class RecordForLevel : public ::testing::TestWithParam<LevelCase> {};

// Checks the whole record for each level: the fields that depend on the level, those taken from
// the array and the unit, and the sensed bytes that must survive the change.
TEST_P(RecordForLevel, CarriesTheLevelsFieldsTheArraysDrivesAndTheKeptBytes) {
    const LevelCase& c = GetParam();
    Scenario s(c.dataDrives);
    const Core::OperationReturn result = s.create(Scenario::level(c.raid, c.groups));
    // Stops here on a refusal, since the checks below would otherwise compare a zeroed record and
    // bury the real status.
    ASSERT_TRUE(result) << text(result.getValueFor(OR::ATTR_NAME_STATUS));
    const std::vector<unsigned char> record = s.written();
    EXPECT_EQ(field(record, 12, 2), c.mode) << "wFaultToleranceMode";
    EXPECT_EQ(field(record, 6, 1), c.distribution) << "bDataDistributionMode";
    EXPECT_EQ(field(record, 14, 2), c.consumed) << "wDrivesConsumedForFaultTolerance";
    EXPECT_EQ(field(record, 29, 1), c.groupsField) << "bNumberOfParityGroups";
    EXPECT_EQ(field(record, 10, 2), c.dataDrives) << "wAssignedDrives";
    EXPECT_EQ(field(record, 4, 2), 2u) << "wCPCPort";
    // This counts the drives of the unit, 12 in every row, and so differs from the assigned drives
    // above it.
    EXPECT_EQ(field(record, 8, 2), 12u) << "wPhysicalDrives, the unit's count";
    EXPECT_EQ(field(record, 24, 2), 512u) << "wBlockSize";
    EXPECT_EQ(field(record, 50, 2), 128u) << "wDistribution, the stripe size";
    EXPECT_EQ(field(record, 66, 4), 4096u) << "dwDataOffset, the array's next offset";
    EXPECT_EQ(field(record, 72, 1), 4u) << "bParityShiftFactor";
    EXPECT_EQ(field(record, 131, 1), 0u) << "bDriveTypeMixFlag";
    EXPECT_EQ(field(record, 73, 1), kKeptBiosFlag) << "a byte the creation does not own";
    // Only the top four bits of the signature are fixed, so only they are compared.
    EXPECT_EQ(field(record, 0, 4) >> 28, 0xAu) << "a new signature";
    // 128 drives: the data drives in the 16-byte map, the 32-drive map cleared.
    EXPECT_EQ(field(record, 46, 4), 0u);
    // One bit for each data drive: four drives give (1 << 4) - 1 = 0xF.
    EXPECT_EQ(field(record, 98, 8), (1ull << c.dataDrives) - 1) << "data drives 0 to " << c.dataDrives - 1;
    if (c.sparesWritten)
        EXPECT_EQ(field(record, 114, 8), 1ull << 10) << "the array's spare, drive 10";
    else
        EXPECT_EQ(field(record, 114, 8), 0xFFFFFFFFFFFFFFFFull) << "the sensed spare map kept";
    // The tree has no logical drives yet, so the first free number is 0.
    EXPECT_EQ(text(result.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "0");
}

// Test names are the level text without its first 11 characters, "ATTR_VALUE_", which leaves names
// such as RAID_50. The drive counts are ones that each level accepts: an even number for the
// mirrored levels and a multiple of the groups for RAID 50 and 60.
INSTANTIATE_TEST_SUITE_P(
    Levels, RecordForLevel,
    ::testing::Values(LevelCase{"ATTR_VALUE_RAID_0", 3, nullptr, 0, 2, kKeptConsumed, kKeptGroups, false},
                      LevelCase{"ATTR_VALUE_RAID_1", 2, nullptr, 2, 2, kKeptConsumed, kKeptGroups, true},
                      LevelCase{"ATTR_VALUE_RAID_10", 4, nullptr, 2, 2, kKeptConsumed, kKeptGroups, true},
                      LevelCase{"ATTR_VALUE_RAID_5", 4, nullptr, 3, 2, kKeptConsumed, kKeptGroups, true},
                      LevelCase{"ATTR_VALUE_RAID_6", 5, nullptr, 5, 2, 2, kKeptGroups, true},
                      LevelCase{"ATTR_VALUE_RAID_50", 6, "2", 3, 7, 2, 2, true},
                      LevelCase{"ATTR_VALUE_RAID_60", 8, "2", 5, 7, 4, 2, true},
                      LevelCase{"ATTR_VALUE_RAID_51", 6, nullptr, 4, 2, kKeptConsumed, kKeptGroups, true},
                      LevelCase{"ATTR_VALUE_RAID_61", 8, nullptr, 4, 2, kKeptConsumed, kKeptGroups, true}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.raid + 11); });

// Cylinders are the blocks divided by 255 x sectors, rounded down, so 16065100 still gives 1000.
// With 32 sectors a cylinder is 8160 blocks: 534765600 makes 65535, the most a 16-bit field holds,
// while 534773760 makes 65536. That one is capped at 65535, flagged as large and has its exact
// size put in the 64-bit field.
TEST(CreateLogicalDrive, GeometryUsesWholeCylindersUnlessTheDriveIsLarge) {
    struct Case {
        const char* sectors;
        const char* blocks;
        unsigned int cylinders;
        bool large;
        unsigned long long bigBlocks;
        unsigned int os;
    } cases[] = {
        {"63", "16065000", 1000, false, kKeptBigBlocks, 0xFE00},
        {"63", "16065100", 1000, false, kKeptBigBlocks, 0xFE00},
        {"32", "534773760", 65535, true, 534773760, 0xFD00},
        {"32", "534765600", 65535, false, kKeptBigBlocks, 0xFD00},
    };
    for (const Case& c : cases) {
        Scenario s(2);
        const Core::OperationReturn result = s.create({{LD::ATTR_NAME_RAID, "ATTR_VALUE_RAID_1"},
                                                       {LD::ATTR_NAME_STRIPE_SIZE, "128"},
                                                       {LD::ATTR_NAME_USEABLE_BLOCKS, c.blocks},
                                                       {LD::ATTR_NAME_SECTORS, c.sectors}});
        ASSERT_TRUE(result) << c.blocks;
        const std::vector<unsigned char> record = s.written();
        EXPECT_EQ(field(record, 30, 2), c.cylinders) << c.blocks;
        EXPECT_EQ(field(record, 32, 1), 255u) << "heads";
        EXPECT_EQ(field(record, 44, 1), std::stoul(c.sectors)) << "sectors";
        // Only the lowest bit of this byte marks a large drive, so the others are masked off.
        EXPECT_EQ(field(record, 87, 1) & 1u, c.large ? 1u : 0u) << c.blocks;
        // A drive that is not large leaves the sensed 64-bit size in place.
        EXPECT_EQ(field(record, 16, 8), c.bigBlocks) << c.blocks;
        // In these rows the value follows the sector count, not the size: 0xFE00 for 63 and 0xFD00
        // for 32.
        EXPECT_EQ(field(record, 62, 2), c.os) << c.blocks;
    }
}

// The lowest gap is taken, not the number after the highest: 0, 1 and 3 give 2. The last row lists
// the same numbers in another order, so the choice cannot depend on the order in which drives were
// found.
TEST(CreateLogicalDrive, TakesTheFirstNumberTheUnitDoesNotUse) {
    struct Case {
        std::vector<unsigned short> existing;
        unsigned int chosen;
    } cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{0, 1, 2}, 3}, {{3, 0, 1}, 2}};
    for (const Case& c : cases) {
        Scenario s(2);
        for (unsigned short number : c.existing) {
            DevicePtr drive(new Schema::LogicalDrive(number, 0, false, ""));
            s.tree.unitPtr->receive(drive);
            publish(*drive, LD::ATTR_NAME_DRIVE_NUMBER, number);
        }
        const Core::OperationReturn result = s.create(Scenario::level("ATTR_VALUE_RAID_1"));
        ASSERT_TRUE(result);
        // The sense must address the same number as the write, or the record changed would belong
        // to another logical drive.
        EXPECT_EQ(s.sentWith(kSense).front().unit, c.chosen);
        EXPECT_EQ(s.sentWith(kSet).front().unit, c.chosen);
        EXPECT_EQ(text(result.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), std::to_string(c.chosen));
    }
}

}  // namespace

namespace {

// The tree shows no logical drives, so 0 is chosen, but the sensed record already has two drives
// assigned to it. The controller's view wins, which protects a drive the tree does not know of.
// The failure names no drive number because none was made.
TEST(CreateLogicalDrive, ANumberTheControllerAlreadyUsesIsRefusedWithoutAWrite) {
    Scenario s(2);
    s.controller.senseAssigned = 2;
    const Core::OperationReturn result = s.create(Scenario::level("ATTR_VALUE_RAID_1"));
    EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), OR::ATTR_VALUE_STATUS_FAILURE);
    EXPECT_TRUE(s.sentWith(kSet).empty());
    EXPECT_FALSE(result.hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER));
}

// Each row breaks one argument and expects the status together with the name of the argument at
// fault. An absent argument is reported as missing, but zero sectors are invalid, and so are
// parity groups left out for RAID 60. Three groups fail because they do not divide eight drives.
TEST(CreateLogicalDrive, ArgumentsTheArrayCannotTakeAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        unsigned int dataDrives;
        Arguments arguments;
        const char* status;
        const char* argument;
    } cases[] = {
        {"no level",
         2,
         {{LD::ATTR_NAME_STRIPE_SIZE, "128"},
          {LD::ATTR_NAME_USEABLE_BLOCKS, "16065000"},
          {LD::ATTR_NAME_SECTORS, "63"}},
         OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
         LD::ATTR_NAME_RAID},
        {"no size",
         2,
         {{LD::ATTR_NAME_RAID, "ATTR_VALUE_RAID_1"}, {LD::ATTR_NAME_STRIPE_SIZE, "128"}, {LD::ATTR_NAME_SECTORS, "63"}},
         OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
         LD::ATTR_NAME_USEABLE_BLOCKS},
        {"no sectors",
         2,
         {{LD::ATTR_NAME_RAID, "ATTR_VALUE_RAID_1"},
          {LD::ATTR_NAME_STRIPE_SIZE, "128"},
          {LD::ATTR_NAME_USEABLE_BLOCKS, "16065000"},
          {LD::ATTR_NAME_SECTORS, "0"}},
         OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         LD::ATTR_NAME_SECTORS},
        {"a mirror of three drives", 3, Scenario::level("ATTR_VALUE_RAID_1"), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         LD::ATTR_NAME_RAID},
        {"groups that do not divide the drives", 8, Scenario::level("ATTR_VALUE_RAID_50", "3"),
         OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, LD::ATTR_NAME_PARITY_GROUP_COUNT},
        {"parity groups left out", 8, Scenario::level("ATTR_VALUE_RAID_60"), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         LD::ATTR_NAME_PARITY_GROUP_COUNT},
    };
    for (const Case& c : cases) {
        Scenario s(c.dataDrives);
        const Core::OperationReturn result = s.create(c.arguments);
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), c.status) << c.what;
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), c.argument) << c.what;
        // Not even the sense goes out, so the checks are finished before the controller is
        // contacted.
        EXPECT_TRUE(s.tree.unit().script.sent().empty()) << c.what;
    }
}

// The accelerator argument is given on purpose: without it no cache command would be sent anyway,
// and its absence would prove nothing.
TEST(CreateLogicalDrive, AFailedWriteIsTheResultAndNothingFollowsIt) {
    Scenario s(2);
    s.controller.failOpcode = kSet;
    Arguments arguments = Scenario::level("ATTR_VALUE_RAID_1");
    arguments.push_back({LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED});
    const Core::OperationReturn result = s.create(arguments);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.hasAttribute(OR::ATTR_NAME_SCSI_STATUS)) << "the controller's status reaches the caller";
    EXPECT_TRUE(s.sentWith(kCacheSense).empty());
    EXPECT_TRUE(s.sentWith(kIdentify).empty());
}

// The new drive is number 0, so only bit 0 of the map may change. Switching off turns 0xFFFFFFFE
// into all ones, and with no drive left on the whole cache is disabled. Switching on turns
// 0xFFFFFFFD into 0xFFFFFFFC and keeps drive 1 on. If the whole cache was off, the old map is
// dropped and every other drive starts disabled, giving 0xFFFFFFFE.
TEST(CreateLogicalDrive, TheAcceleratorIsSwitchedForTheNewDriveOnly) {
    struct Case {
        const char* what;
        const char* setting;
        unsigned char flag;
        uint32_t disabled;
        unsigned int sentFlag;
        uint32_t sentDisabled;
    } cases[] = {
        {"off for the only drive with the cache on", LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, 0, 0xFFFFFFFE, 1,
         0xFFFFFFFF},
        {"on while the whole cache was off", LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, 1, 0x12345678, 0, 0xFFFFFFFE},
        {"on beside another drive that has it on", LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, 0, 0xFFFFFFFD, 0,
         0xFFFFFFFC},
    };
    for (const Case& c : cases) {
        Scenario s(2);
        s.controller.cacheFlag = c.flag;
        s.controller.cacheDisabled = c.disabled;
        Arguments arguments = Scenario::level("ATTR_VALUE_RAID_1");
        arguments.push_back({LD::ATTR_NAME_ARRAY_ACCELERATOR, c.setting});
        ASSERT_TRUE(s.create(arguments)) << c.what;
        const std::vector<SentBmicRequest> sets = s.sentWith(kCacheSet);
        // An ASSERT, because the next lines index the first element.
        ASSERT_EQ(sets.size(), 1u) << c.what;
        EXPECT_EQ(field(sets[0].bytes, 8, 1), c.sentFlag) << c.what;
        EXPECT_EQ(field(sets[0].bytes, 0, 4), c.sentDisabled) << c.what;
    }
    Scenario untouched(2);
    ASSERT_TRUE(untouched.create(Scenario::level("ATTR_VALUE_RAID_1")));
    EXPECT_TRUE(untouched.sentWith(kCacheSense).empty()) << "without the argument the cache is left alone";
}

// The cache sense still succeeds and only the cache write fails, by which time the configuration
// has been written. It is not undone, so the caller gets a failure together with a drive number.
TEST(CreateLogicalDrive, AFailedAcceleratorSwitchFailsTheCreationOfADriveThatExists) {
    Scenario s(2);
    s.controller.failOpcode = kCacheSet;
    Arguments arguments = Scenario::level("ATTR_VALUE_RAID_1");
    arguments.push_back({LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED});
    const Core::OperationReturn result = s.create(arguments);
    EXPECT_FALSE(result);
    EXPECT_EQ(s.sentWith(kSet).size(), 1u);
    // The drive exists: the failed return still names it, so the caller can say it was made.
    EXPECT_EQ(text(result.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "0");
}

// An identify count of 1 after the write means the new drive is the only one, which triggers the
// controller parameters operation. Its status becomes that of the creation, so the loop runs it
// once with success and once with failure.
TEST(CreateLogicalDrive, TheControllersFirstDriveRestoresItsDefaultsWhoseFailureIsTheResult) {
    for (const char* status : {OR::ATTR_VALUE_STATUS_SUCCESS, OR::ATTR_VALUE_STATUS_FAILURE}) {
        Scenario s(2);
        s.controller.configured = 1;
        std::vector<std::string> performed;
        // Stands in for the controller's own operation, noting each run in performed and returning
        // the given status.
        s.tree.unit().offer(Common::shared_ptr<Core::DeviceOperation>(
            new RecordedSetting("OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", status, performed)));
        const Core::OperationReturn result = s.create(Scenario::level("ATTR_VALUE_RAID_1"));
        EXPECT_EQ(performed.size(), 1u) << status;
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_STATUS)), status);
        // Made either way: a failure of the defaults still names the drive the controller took.
        EXPECT_EQ(text(result.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)), "0") << status;
    }
    // The default count of 2 applies here. The operation is offered all the same, so an empty list
    // shows that it was not called, rather than that it could not be found.
    Scenario second(2);
    std::vector<std::string> performed;
    second.tree.unit().offer(Common::shared_ptr<Core::DeviceOperation>(
        new RecordedSetting("OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", OR::ATTR_VALUE_STATUS_SUCCESS, performed)));
    ASSERT_TRUE(second.create(Scenario::level("ATTR_VALUE_RAID_1")));
    EXPECT_TRUE(performed.empty()) << "not the controller's first logical drive";
}

}  // namespace
