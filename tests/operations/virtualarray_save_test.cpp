// Writing the array model: the sense and change commands a scripted controller receives,
// their records field by field, and the models that send nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "operations/transformation/virtualarray.h"
#include "tests/operations/array_model_tree.h"

namespace {

using namespace ArrayModelTesting;
using Operations::VirtualArray;
using Request = BMICDevice::BMICRequest;
namespace KOR = Interface::KELMMod::OperationReturn;

// The two commands of a save. The sense reads a logical drive's configuration record, and the
// change writes the edited record back, so each change follows a sense of the same unit.
const uint8_t kSense = 0x50;
const uint8_t kChange = 0x54;

// The opcode and unit of every request sent, in order.
std::vector<std::pair<uint8_t, uint16_t>> commandsOf(const ScriptedBmicController& script) {
    // Drops everything but opcode and unit, so that a whole save can be compared with one list.
    // Both the order and the absence of further commands are checked that way.
    std::vector<std::pair<uint8_t, uint16_t>> commands;
    for (const SentBmicRequest& sent : script.sent()) commands.push_back({sent.command, sent.unit});
    return commands;
}

// The scripted controller fills in a record for each sense and accepts everything else. Tests of
// refusals replace the answer before they save.
class ArraySave : public ::testing::Test {
protected:
    ArraySave() {
        tree.unit().script.answer = [](Request& request, size_t) {
            if (request.command == kSense) senseConfiguration(request);
            return true;
        };
    }

    const ScriptedBmicController& script() { return tree.unit().script; }
    // Returns the last request whatever its opcode. A test that reads the record's fields from it
    // checks the command as well, since a save that stopped early may end on a sense.
    const SentBmicRequest& lastChange() {
        EXPECT_FALSE(script().sent().empty());
        return script().sent().back();
    }

    ArrayTree tree;
};

// A save edits the sensed record and does not build a new one, so both halves matter: the fields
// that describe the new array, and the bytes that must come back as they were read.
TEST_F(ArraySave, ChangeRecordCarriesTheNewGeometryAndKeepsTheRest) {
    tree.addArray(drives({0, 1, 2}), drives({9}), 100000, 2048);
    // 24,480 blocks hold 191 full stripes of 128. Over two data drives that is 95 rows and one
    // stripe more, so 96 x 128 = 12,288 blocks on each drive.
    tree.addLogicalDrive({4, LD::ATTR_VALUE_RAID_5, 0, 12288, 24480, 128, 1});
    VirtualArray model(tree.array);
    model.Expand(drives({3}), false);
    Core::OperationReturn result = model.save();

    EXPECT_TRUE(result);
    // An assertion, because the lines below index the two requests. The unit is the logical
    // drive's number 4, not its position in the array.
    ASSERT_EQ((std::vector<std::pair<uint8_t, uint16_t>>{{kSense, 4}, {kChange, 4}}), commandsOf(script()));
    const SentBmicRequest& sense = script().sent()[0];
    EXPECT_EQ(Request::READ, sense.transferType);
    EXPECT_EQ(0u, sense.detail);
    EXPECT_EQ(0u, sense.extra);
    const SentBmicRequest& change = script().sent()[1];
    EXPECT_EQ(Request::WRITE, change.transferType);
    EXPECT_EQ(0u, change.detail);
    EXPECT_EQ(0u, change.extra);
    ASSERT_EQ(512u, change.bufferLength);

    struct Expected {
        const char* name;
        unsigned int offset;
        unsigned int width;
        unsigned long long value;
    };
    // The maps hold one bit per drive, lowest bit first: drives 0 to 3 give 0x0F in byte 0, and
    // spare 9 is bit 1 of byte 1, so 0x02. The cylinders are 24,480 / (255 x 32) = 3. The older
    // four-byte maps at 46 and 52 are written as 0, and the drives stand only in the big maps.
    const Expected written[] = {
        {"bDataDistributionMode", 6, 1, 2},
        {"wPhysicalDrives", 8, 2, 12},
        {"wAssignedDrives", 10, 2, 4},
        {"wFaultToleranceMode", 12, 2, 3},
        {"wDrivesConsumedForFaultTolerance", 14, 2, 1},
        {"qwBigBlocksInLogicalDrive", 16, 8, 0},
        {"bNumberOfParityGroups", 29, 1, 0},
        {"wMaxCylinders", 30, 2, 3},  // 24,480 blocks of 255 heads x 32 sectors
        {"bMaxHeads", 32, 1, 255},
        {"wPreCompCylinder", 35, 2, 0xFFFF},
        {"bDriveControl", 38, 1, 8},
        {"wLandingZone", 42, 2, 3},
        {"bSectorsPerTrack", 44, 1, 32},
        {"dwDriveAssignmentMap", 46, 4, 0},
        {"wDistribution", 50, 2, 128},
        {"dwSpareAssignmentMap", 52, 4, 0},
        {"dwDataOffset", 66, 4, 0},
        {"bConfigModMajorVer", 82, 1, 4},
        {"bGUIMajorVer", 84, 1, 0},
        {"bGUIMinorVer", 85, 1, 0},
        {"bGUIOptions", 86, 1, 8},
        {"pbBigDriveAssignmentMap[0]", 98, 1, 0x0F},
        {"pbBigDriveAssignmentMap[1..8]", 99, 8, 0},
        {"pbBigDriveAssignmentMap[9..15]", 107, 7, 0},
        {"pbBigSpareAssignmentMap[0]", 114, 1, 0},
        {"pbBigSpareAssignmentMap[1]", 115, 1, 0x02},
        {"pbBigSpareAssignmentMap[2..9]", 116, 8, 0},
        {"pbBigSpareAssignmentMap[10..15]", 124, 6, 0},
    };
    // Reads each field by its offset and width in the raw bytes, so the check does not depend on
    // how the code under test declares the record.
    for (const Expected& e : written) EXPECT_EQ(e.value, field(change.bytes, e.offset, e.width)) << e.name;
    for (const KeptField& kept : keptFields())
        EXPECT_EQ(kept.value, field(change.bytes, kept.offset, kept.width)) << "offset " << kept.offset;
}

// Six drives in two groups of three take three more and become three groups of three. Each group
// gives up one drive, so 3 of the 9 are consumed. The fault tolerance mode is 3, the same as for
// RAID 5, and the group count is what sets the levels apart.
TEST_F(ArraySave, GroupedLevelsAreWrittenInParityGroups) {
    tree.addArray(drives({0, 1, 2, 3, 4, 5}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_50, 0, 1536, 6000, 128, 2, 2});
    VirtualArray model(tree.array);
    model.Expand(drives({6, 7, 8}), true);
    EXPECT_TRUE(model.save());
    const SentBmicRequest& change = lastChange();
    EXPECT_EQ(kChange, change.command);
    EXPECT_EQ(7u, field(change.bytes, 6, 1));   // bDataDistributionMode
    EXPECT_EQ(3u, field(change.bytes, 12, 2));  // wFaultToleranceMode
    EXPECT_EQ(3u, field(change.bytes, 14, 2));  // wDrivesConsumedForFaultTolerance
    EXPECT_EQ(3u, field(change.bytes, 29, 1));  // bNumberOfParityGroups
    EXPECT_EQ(9u, field(change.bytes, 10, 2));  // wAssignedDrives
}

// Drive 0 has 6 stripes. On RAID 5 with three data drives they take 2 rows, 256 blocks; on RAID
// 1+0 with two they take 3 rows, 384 blocks. It would grow over the start of drive 1 at 256, so
// drive 1 has to move to 384 first. Written in number order, the save would overwrite drive 1's
// data.
TEST_F(ArraySave, ChangedDrivesGoOutInScheduleOrder) {
    tree.addArray(drives({0, 1, 2, 3}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 768, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 256, 256, 768, 128, 1});
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_10, 0, 128);
    EXPECT_TRUE(model.save());
    ASSERT_EQ((std::vector<std::pair<uint8_t, uint16_t>>{{kSense, 1}, {kChange, 1}, {kSense, 0}, {kChange, 0}}),
              commandsOf(script()));
    const SentBmicRequest& moved = script().sent()[1];
    EXPECT_EQ(384u, field(moved.bytes, 66, 4));  // dwDataOffset
    EXPECT_EQ(3u, field(moved.bytes, 12, 2));    // still RAID 5
    const SentBmicRequest& migrated = script().sent()[3];
    // The migrated drive stays at offset 0 and grows into the room that the first change made.
    EXPECT_EQ(0u, field(migrated.bytes, 66, 4));
    EXPECT_EQ(2u, field(migrated.bytes, 12, 2));  // RAID 1+0
    EXPECT_EQ(2u, field(migrated.bytes, 14, 2));
}

struct MigrationCase {
    const char* level;
    unsigned long long mode;
    unsigned long long consumed;  // eight drives less the level's data drives
};

// ArraySave already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class MigrationRecord : public ArraySave, public ::testing::WithParamInterface<MigrationCase> {};

// The change record names the level migrated to by its own mode, never the one it leaves.
TEST_P(MigrationRecord, CarriesTheModeOfTheNewLevel) {
    const MigrationCase& c = GetParam();
    // Eight drives suit each level in the table. 1,792 blocks are 14 stripes, which over RAID 5's
    // seven data drives make 2 rows, or 256 blocks.
    tree.addArray(drives({0, 1, 2, 3, 4, 5, 6, 7}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 256, 1792, 128, 1});
    VirtualArray model(tree.array);
    model.Migrate(0, c.level, 0, 128);
    ASSERT_TRUE(model.save());
    const SentBmicRequest& change = lastChange();
    ASSERT_EQ(kChange, change.command);
    EXPECT_EQ(c.mode, field(change.bytes, 12, 2)) << c.level;      // wFaultToleranceMode
    EXPECT_EQ(c.consumed, field(change.bytes, 14, 2)) << c.level;  // wDrivesConsumedForFaultTolerance
}

// RAID 51 and 61 share mode 4, and only the consumed drives differ: 8 - (8 / 2 - 1) = 5 for one
// parity drive in a half, and 8 - (8 / 2 - 2) = 6 for two.
INSTANTIATE_TEST_SUITE_P(Levels, MigrationRecord,
                         ::testing::Values(MigrationCase{LD::ATTR_VALUE_RAID_0, 0, 0},
                                           MigrationCase{LD::ATTR_VALUE_RAID_6, 5, 2},
                                           MigrationCase{LD::ATTR_VALUE_RAID_51, 4, 5},
                                           MigrationCase{LD::ATTR_VALUE_RAID_61, 4, 6}));

// The array has spares, but RAID 0 has no redundancy to rebuild from, so its record must not name
// them. The mirrored drive of the same array does carry them, which shows that the choice is made
// for each logical drive and not for the array.
TEST_F(ArraySave, RaidZeroIsWrittenWithoutSpares) {
    tree.addArray(drives({0, 1}), drives({9}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_0, 0, 500, 1000, 100, 0});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_1, 500, 1000, 1000, 100, 1});
    VirtualArray model(tree.array);
    model.Replace(drives({2, 3}), drives({9, 10}));
    EXPECT_TRUE(model.save());
    // A sense and a change for each of two drives, so the changes are at index 1 and 3.
    ASSERT_EQ(4u, script().sent().size());
    const SentBmicRequest& striped = script().sent()[1];
    // Together these two reads cover all 16 bytes of the spare map, 114 to 129.
    EXPECT_EQ(0u, field(striped.bytes, 114, 8));
    EXPECT_EQ(0u, field(striped.bytes, 122, 8));
    EXPECT_EQ(4u, field(striped.bytes, 82, 1));  // format level without spares
    const SentBmicRequest& mirrored = script().sent()[3];
    // Drives 9 and 10 are bits 1 and 2 of the map's second byte: 0x02 + 0x04 = 0x06.
    EXPECT_EQ(0x06u, field(mirrored.bytes, 115, 1));  // drives 9 and 10
    EXPECT_EQ(7u, field(mirrored.bytes, 82, 1));      // format level with two spares
}

// Drive 0 is already changed when drive 1 is refused. Going on to drive 2 could write it where
// drive 1 still has its data, so the save ends there and hands back the controller's error.
TEST_F(ArraySave, AFailedChangeStopsBeforeTheNextDrive) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1});
    tree.addLogicalDrive({2, LD::ATTR_VALUE_RAID_5, 896, 384, 768, 128, 1});
    tree.unit().script.answer = [](Request& request, size_t) {
        if (request.command == kSense) senseConfiguration(request);
        if (request.command != kChange || request.unit != 1) return true;
        request.scsiStatus = 2;
        request.commandStatus = 1;
        // Fixed-format SCSI sense data: the key is in byte 2 and the additional sense code in byte
        // 12. The result gives them in decimal, so 0x24 is expected as "36".
        request.sense[0] = 0x70;
        request.sense[2] = 5;
        request.sense[12] = 0x24;
        request.senseLength = 18;
        return false;
    };
    VirtualArray model(tree.array);
    model.Expand(drives({3}), false);
    Core::OperationReturn result = model.save();

    EXPECT_FALSE(result);
    EXPECT_EQ((std::vector<std::pair<uint8_t, uint16_t>>{{kSense, 0}, {kChange, 0}, {kSense, 1}, {kChange, 1}}),
              commandsOf(script()));
    EXPECT_EQ("5", text(result.getValueFor(KOR::ATTR_NAME_SCSI_SENSE_KEY)));
    EXPECT_EQ("36", text(result.getValueFor(KOR::ATTR_NAME_SCSI_ASC)));
}

using Commands = std::vector<std::pair<uint8_t, uint16_t>>;

// A refusal of the change of `unit` the first `times` times it is asked for.
std::function<bool(Request&, size_t)> refusingChange(uint16_t unit, int times) {
    // Shared, because a std::function and its closure may be copied. A counter held by value would
    // start anew in each copy, and the refusals could go on past the limit.
    auto refused = std::make_shared<int>(0);
    return [=](Request& request, size_t) {
        if (request.command == kSense) senseConfiguration(request);
        // Once the limit is reached the change succeeds like any other, so with a limit of 1 the
        // second request for the unit goes through.
        if (request.command != kChange || request.unit != unit || *refused == times) return true;
        ++*refused;
        request.commandStatus = 4;
        return false;
    };
}

// Two logical drives moved onto other drives: a whole save that stops after the first asks for the
// second once more, sensed afresh, and a second refusal stands.
TEST_F(ArraySave, AWholeSaveAsksOnceMoreForWhatAPartWayStopLeft) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1});
    // The list is the same for one refusal and for two: the second attempt is the last, whatever
    // comes of it. Drive 0 is not sent again, since its change was accepted.
    const Commands askedAgain = {{kSense, 0}, {kChange, 0}, {kSense, 1}, {kChange, 1}, {kSense, 1}, {kChange, 1}};
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        tree.unit().script.answer = refusingChange(1, refusals);
        // The script's log runs on through both rounds, so only what was added since this point
        // belongs to the current save.
        const size_t before = script().sent().size();
        VirtualArray model(tree.array);
        model.Replace(drives({3, 4, 5}), drives({}));
        // After one refusal the repeated change completes the save; after two it has failed for
        // good.
        EXPECT_EQ(refusals == 1, static_cast<bool>(model.saveWhole()));
        const Commands sent = commandsOf(script());
        EXPECT_EQ(askedAgain, Commands(sent.begin() + before, sent.end()));
    }
}

// Nothing moved when the first change is refused: the array is whole, and nothing more is sent.
TEST_F(ArraySave, AWholeSaveRefusedAtItsFirstDriveSendsNothingMore) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 512, 384, 768, 128, 1});
    // Refuses just once, so a repeated request would be accepted. The failure therefore shows that
    // none was made.
    tree.unit().script.answer = refusingChange(0, 1);
    VirtualArray model(tree.array);
    model.Replace(drives({3, 4, 5}), drives({}));
    EXPECT_FALSE(model.saveWhole());
    EXPECT_EQ((Commands{{kSense, 0}, {kChange, 0}}), commandsOf(script()));
}

// The change is made from the sensed record. Without one there is nothing sound to write, so no
// change may follow a failed sense.
TEST_F(ArraySave, AFailedSenseChangesNothing) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.unit().script.answer = [](Request& request, size_t) {
        // The value does not fit a positive int32_t, hence the cast from unsigned. It has to come
        // out in the result, which tells this failure from one that save decides itself.
        request.lowLevelStatus = static_cast<int32_t>(0x80000004u);
        return false;
    };
    VirtualArray model(tree.array);
    model.Expand(drives({3}), false);
    Core::OperationReturn result = model.save();
    EXPECT_FALSE(result);
    EXPECT_EQ((std::vector<std::pair<uint8_t, uint16_t>>{{kSense, 0}}), commandsOf(script()));
    EXPECT_TRUE(result.hasAttribute(KOR::ATTR_NAME_LOW_LEVEL_STATUS));
}

// A failure that save decides itself: the status alone.
void expectBareFailure(const Core::OperationReturn& result) {
    // Takes a result without sense data or a low-level status, which would suggest that the
    // controller had answered.
    EXPECT_FALSE(result);
    EXPECT_EQ(KOR::ATTR_VALUE_STATUS_FAILURE, text(result.getValueFor(KOR::ATTR_NAME_STATUS)));
    unsigned int attributes = 0;
    // Attributes are reached through iterators, so they are counted one by one. Exactly one means
    // the status and nothing else.
    for (Core::AttributeSource::const_iterator it = result.beginAttribute(); it != result.endAttribute(); ++it)
        ++attributes;
    EXPECT_EQ(1u, attributes);
}

// The level stays RAID 5 and only the stripe size goes from 128 to 256. The model is judged before
// the first sense, so the log stays empty.
TEST_F(ArraySave, AnInvalidModelSendsNothing) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    model.Migrate(0, LD::ATTR_VALUE_RAID_5, 0, 256);  // no transformation cache
    expectBareFailure(model.save());
    EXPECT_TRUE(script().sent().empty());
}

// RAID 1E gives no count of data drives, so drive 1 has no layout. Drive 0 could be laid out but
// is not sent either: all layouts must stand before the first command, or the array would be left
// half changed.
TEST_F(ArraySave, AModelThatCannotBeLaidOutSendsNothing) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_1E, 512, 700, 1000, 128, 1});
    VirtualArray model(tree.array);
    model.Expand(drives({3}), false);
    expectBareFailure(model.save());
    EXPECT_TRUE(script().sent().empty());
}

// The order of writing is also settled in full beforehand. If no order is found, the save fails
// before drive 0 or 1 is touched and logs why.
TEST_F(ArraySave, AScheduleThatStaysBlockedSendsNothing) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 0, 0, 128, 1});
    tree.addLogicalDrive({1, LD::ATTR_VALUE_RAID_5, 10, 512, 1000, 128, 1});
    VirtualArray model(tree.array);
    model.Extend(1, 8160);
    // Made before the save, so that it is in place when the message is logged.
    LoggedLines log;
    expectBareFailure(model.save());
    EXPECT_TRUE(script().sent().empty());
    EXPECT_TRUE(log.contains("Logical drives cannot be written without overwriting a neighbour"));
}

// An empty array and an unchanged one both count as success. The drive's 512 blocks are what the
// layout gives for 1,000 blocks on two data drives, so the model finds no difference to write.
TEST_F(ArraySave, NothingChangedOrNothingToChangeSucceedsWithoutACommand) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    VirtualArray empty(tree.array);
    EXPECT_TRUE(empty.save());
    tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    VirtualArray unchanged(tree.array);
    EXPECT_TRUE(unchanged.save());
    EXPECT_TRUE(script().sent().empty());
}

// A model may be made from a device that is not an array, or from none, without failing at once.
// The refusal comes from save, as a bare failure.
TEST_F(ArraySave, OnlyAnArrayIsWritten) {
    tree.addArray(drives({0, 1, 2}), drives({}), 100000, 2048);
    DevicePtr drive = tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    VirtualArray onDrive(drive);
    expectBareFailure(onDrive.save());
    // Braces, because with parentheses this line would declare a function.
    VirtualArray onNothing{DevicePtr()};
    EXPECT_FALSE(onNothing.hasValidDevicePtr());
    expectBareFailure(onNothing.save());
    EXPECT_TRUE(script().sent().empty());
}

// A controller of 256 physical drives keeps the maps past the fixed record.
class ExtendedArraySave : public ::testing::Test {
protected:
    // The maps passed in are sized for 256 drives as well, since numbers such as 130 and 200 lie
    // beyond the 128 that a 16-byte map can hold.
    ExtendedArraySave() : tree(AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 64, 256) {
        tree.addArray(drives({130, 131, 132}, 256), drives({200}, 256), 100000, 2048);
        tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_5, 0, 512, 1000, 128, 1});
    }

    // The record itself says where its maps are, so a test can place them well or badly. A map of
    // 256 drives takes 32 bytes, and 576 bytes are just enough for the 512 fixed bytes and two
    // maps.
    void answerWithMapsAt(unsigned int driveMap, unsigned int spareMap) {
        tree.unit().script.answer = [driveMap, spareMap](Request& request, size_t) {
            if (request.command == kSense) senseConfiguration(request, 576, driveMap, spareMap);
            return true;
        };
    }

    ArrayTree tree;
};

// With maps at 512 and 544 the two lie side by side and end exactly at 576. The change must be as
// long as the record, or the maps would be cut off.
TEST_F(ExtendedArraySave, MapsGoWhereTheRecordKeepsThem) {
    answerWithMapsAt(512, 544);
    VirtualArray model(tree.array);
    model.Expand(drives({133}, 256), false);
    EXPECT_TRUE(model.save());
    const std::vector<SentBmicRequest>& sent = tree.unit().script.sent();
    // The first sense learns the record's length.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(576u, sent[1].bufferLength);
    const SentBmicRequest& change = sent[2];
    EXPECT_EQ(kChange, change.command);
    ASSERT_EQ(576u, change.bufferLength);
    // Drive 130 is 16 x 8 + 2, so drives 130 to 133 are bits 2 to 5 of byte 16, which is 0x3C.
    // Spare 200 is 25 x 8, bit 0 of byte 25.
    EXPECT_EQ(0x3Cu, field(change.bytes, 512 + 16, 1));  // drives 130 to 133
    EXPECT_EQ(0u, field(change.bytes, 512, 8));
    EXPECT_EQ(0x01u, field(change.bytes, 544 + 25, 1));  // spare 200
    // The maps inside the fixed record, at 46 and from 98 to 129, have to be 0, so the drives are
    // named in one place only.
    EXPECT_EQ(0u, field(change.bytes, 46, 4));
    EXPECT_EQ(0u, field(change.bytes, 98, 8));
    EXPECT_EQ(0u, field(change.bytes, 106, 8));
    EXPECT_EQ(0u, field(change.bytes, 114, 8));
    EXPECT_EQ(0u, field(change.bytes, 122, 8));
}

struct MapPlaceCase {
    unsigned int driveMap;
    unsigned int spareMap;
};

class MisplacedMaps : public ExtendedArraySave, public ::testing::WithParamInterface<MapPlaceCase> {};

// A map the record says lies inside its fixed fields, or past its end, is never written.
TEST_P(MisplacedMaps, FailTheSaveBeforeTheChange) {
    answerWithMapsAt(GetParam().driveMap, GetParam().spareMap);
    VirtualArray model(tree.array);
    model.Expand(drives({133}, 256), false);
    LoggedLines log;
    expectBareFailure(model.save());
    // Both senses are still sent, because the offsets are known only from the full record. The
    // save stops between them and the change.
    EXPECT_EQ((std::vector<std::pair<uint8_t, uint16_t>>{{kSense, 0}, {kSense, 0}}), commandsOf(tree.unit().script));
    EXPECT_TRUE(log.contains("The configuration record cannot hold the logical drive's drive maps"));
}

// The offsets 100 and 0 lie within the 512 fixed bytes, where a map would overwrite other fields.
// The others start far enough on but run past the end: 560 + 32 = 592 and 550 + 32 = 582, both
// more than 576. Each row has one bad map and one good one, so both maps are checked.
INSTANTIATE_TEST_SUITE_P(Offsets, MisplacedMaps,
                         ::testing::Values(MapPlaceCase{100, 544}, MapPlaceCase{560, 544}, MapPlaceCase{512, 0},
                                           MapPlaceCase{512, 550}));

}  // namespace
