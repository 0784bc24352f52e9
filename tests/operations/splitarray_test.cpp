// Splitting the mirrors of an array: the pairs its capability tree offers from the controller's
// pair table, the reasons the split is refused, and the records sent with the join/split command.
#include <gtest/gtest.h>

#include <cstring>

#include "operations/writesplitarray.h"
#include "tests/operations/mirror_arrays.h"

namespace {

using namespace MirrorTesting;
using Operations::WriteSplitArray;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
// Fills both bytes of a table entry, so an entry that holds it cannot be taken for one of the 256
// drive numbers.
const uint16_t kNoPartner = 0xFFFF;

// Each test starts from a unit that has room for more logical drives and answers with an empty
// pair table. A test that needs something else replaces either one before it runs the operation.
class SplitArray : public MirrorArrays {
protected:
    SplitArray() {
        // The count has to be published: without it the split is refused for lack of room, and
        // that would hide the reasons the tests look for.
        publish(*tree.unitPtr, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, 2u);
        answerPairs({});
    }
    // The controller's pair table: drive to partner; every other entry names no drive.
    void answerPairs(std::vector<std::pair<uint16_t, uint16_t>> pairs, bool answers = true) {
        // The lambda outlives this call, so it captures the pairs and the outcome by value.
        // Installing it replaces the previous answer, which lets a test call answerPairs again
        // after the constructor did. The outcome applies to the pair-table read alone; other
        // commands succeed.
        tree.unit().script.answer = [pairs, answers](BMICDevice::BMICRequest& request, size_t) {
            unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
            if (request.command == 0x50) senseConfiguration(request);
            // A read without a buffer, or with one under 1024 bytes, gets no table and still
            // succeeds.
            if (request.command == 0x5D && bytes != nullptr && request.bufferLength >= 1024) {
                // Entry i sits at byte 2 * i, so the 256 entries take bytes 0 to 511. They are
                // blanked first and the named pairs written over them: {2, 0} puts 0 at bytes 4
                // and 5. This happens even when the read is to fail, so a caller that ignored the
                // outcome would find pairs.
                for (unsigned int i = 0; i < 256; ++i) put(bytes, 2 * i, kNoPartner, 2);
                for (const auto& pair : pairs) put(bytes, 2 * pair.first, pair.second, 2);
                put(bytes, 516, 1024, 4);
                put(bytes, 520, 1024, 4);
                return answers;
            }
            return true;
        };
    }
    // A RAID 1+0 array of drives 0 to 3 holding logical drives 2 and 3; logical drives 0 and 1
    // are another array's.
    DevicePtr mirroredPair() {
        // With 0 and 1 taken here, the array under test starts at logical drive 2 and the lowest
        // free number is 4. A logical drive's number therefore differs from its position in the
        // array, and mixing them up shows.
        mirrorArray(1, {8, 9}, {{0, LD::ATTR_VALUE_RAID_1, 0, 4096}, {1, LD::ATTR_VALUE_RAID_1, 4096, 4096}});
        return mirrorArray(0, {0, 1, 2, 3},
                           {{2, LD::ATTR_VALUE_RAID_10, 0, 8192}, {3, LD::ATTR_VALUE_RAID_10, 4096, 8192}});
    }
    std::string reason(const DevicePtr& array) { return reasonOf(WriteSplitArray().pFilter(), array); }
    Core::OperationReturn split(const DevicePtr& array, const Arguments& arguments) {
        // Every call builds a new operation, so the arguments of an earlier split do not carry
        // over.
        return perform(array, Common::shared_ptr<Core::DeviceOperation>(new WriteSplitArray()), arguments);
    }
};

TEST_F(SplitArray, OffersOneChoicePerMirrorPairWithItsLowerDriveTheDefault) {
    const DevicePtr array = mirroredPair();
    // Each mirror is in the table twice, once from either side. Four entries must still give two
    // choices, not four.
    answerPairs({{0, 2}, {2, 0}, {1, 3}, {3, 1}});
    const std::vector<CapabilityPtr> pairs = childrenOf(WriteSplitArray().getCapabilityPtr(array));
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ((std::vector<std::string>{"PD0", "PD2"}), valuesOf(pairs[0], UNIQUE_ID));
    EXPECT_EQ((std::vector<std::string>{"PD1", "PD3"}), valuesOf(pairs[1], UNIQUE_ID));
    for (const CapabilityPtr& pair : pairs) {
        EXPECT_EQ(UNIQUE_ID, attributeOf(*pair, CAP::ATTR_NAME_ATTRIBUTE_NAME));
        EXPECT_TRUE(isDefault(childrenOf(pair)[0]));
        // The partner is a plain alternative: it carries neither mark.
        EXPECT_FALSE(isDefault(childrenOf(pair)[1]) || isCurrent(childrenOf(pair)[1]));
    }
    // One read serves the whole tree. It goes to unit 2, although the array also holds logical
    // drive 3.
    const std::vector<SentBmicRequest> reads = sentWith(0x5D);
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(2u, reads[0].unit) << "the pairs of the array's first logical drive";
}

TEST_F(SplitArray, APairWhosePartnerIsNoDriveIsNotOffered) {
    const DevicePtr array = mirroredPair();
    // The tree has no drive 77 and the table has no entry for drive 3, so drive 1 is left without
    // a partner and its pair drops out. The good pair is still offered.
    answerPairs({{0, 2}, {2, 0}, {1, 77}});
    const std::vector<CapabilityPtr> pairs = childrenOf(WriteSplitArray().getCapabilityPtr(array));
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ((std::vector<std::string>{"PD0", "PD2"}), valuesOf(pairs[0], UNIQUE_ID));
}

TEST_F(SplitArray, AnUnreadPairTableOffersNothing) {
    const DevicePtr array = mirroredPair();
    // The buffer holds the full table but the command reports failure, so the empty result shows
    // that the outcome is checked before the contents are used.
    answerPairs({{0, 2}, {2, 0}, {1, 3}, {3, 1}}, false);
    EXPECT_TRUE(childrenOf(WriteSplitArray().getCapabilityPtr(array)).empty());
}

// The later steps add one obstacle on top of another without undoing the last, so the test also
// fixes which reason wins when several apply: join/split support first, then the RAID level, then
// the status.
TEST_F(SplitArray, IsRefusedWhereAMirrorCannotBeSplit) {
    const DevicePtr array = mirroredPair();
    EXPECT_EQ("available", reason(array));
    publish(*tree.unitPtr, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, 31u);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED, reason(array))
        << "two more numbers are needed beside 31 of 32";
    // The array has two logical drives and each needs a new number: 30 + 2 = 32 just fits, while
    // 31 + 2 = 33 does not.
    publish(*tree.unitPtr, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, 30u);
    EXPECT_EQ("available", reason(array));
    tree.unitPtr->Clear(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT);
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED, reason(array))
        << "a unit that does not count its logical drives";
    // Puts the room back; otherwise the count could mask the reasons tested next.
    publish(*tree.unitPtr, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, 2u);
    // The fault is on the second logical drive, so a check of the first one alone would miss it.
    publish(*logicalDriveOf(array, 3), LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_FAILED));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK, reason(array));
    // Drive 3 is still failed here, yet the RAID level is the reason reported.
    publish(*logicalDriveOf(array, 3), LD::ATTR_NAME_RAID, Common::string(LD::ATTR_VALUE_RAID_0));
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10, reason(array));
    splitsMirrors(false);
    EXPECT_EQ("ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED", reason(array));
}

TEST_F(SplitArray, AnArrayWithoutLogicalDrivesIsNotSaved) {
    const DevicePtr array = mirrorArray(0, {0, 1}, {});
    EXPECT_EQ(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED, reason(array));
}

TEST_F(SplitArray, EachMirrorKeepsTheNamedDrivesAndNamesTheNextFreeNumbers) {
    const DevicePtr array = mirroredPair();
    // The pair table is still the empty one from the constructor, and the split goes through: it
    // works from the drives named in the arguments.
    ASSERT_TRUE(split(array, {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD3"}}));
    // Each logical drive's configuration is read just before its own split is sent, and the first
    // is finished before the second is begun.
    EXPECT_EQ((std::vector<std::pair<unsigned int, unsigned int>>{{0x50, 2}, {0x5E, 2}, {0x50, 3}, {0x5E, 3}}),
              commandSequence());
    const std::vector<SentBmicRequest> splits = sentWith(0x5E);
    // Numbers 0 to 3 are in use, so the first split takes 4. The second must count 4 as taken as
    // well and go on to 5.
    const unsigned int numbers[] = {4, 5};
    for (size_t k = 0; k < splits.size(); ++k) {
        // The drive map starts at byte 98 with one bit per drive: drives 0 and 3 give 1 + 8 =
        // 0x09. The map's other 15 bytes, 99 to 113, must be zero.
        SCOPED_TRACE(k);
        // The second volume's number; striped over drives 0 and 3 without spares.
        expectRecord(splits[k].bytes, {{232, 2, numbers[k]},
                                       {12, 2, 0},
                                       {10, 2, 2},
                                       {46, 4, 0},
                                       {98, 1, 0x09},
                                       {99, 8, 0},
                                       {107, 7, 0},
                                       {52, 4, 0},
                                       {114, 8, 0},
                                       {122, 8, 0},
                                       {56, 1, 1}});
        // The value cannot be predicted, so the test asks just that it is not zero.
        EXPECT_NE(0u, field(splits[k].bytes, 58, 4)) << "a fresh signature";
    }
}

TEST_F(SplitArray, TheNewNumberIsTheLowestNotInUse) {
    // The other array holds 0 and 2 and this one holds 1. Looking at this array alone would give
    // 0, and adding one to its number would give 2; both are taken, so the answer is 3.
    mirrorArray(1, {8, 9}, {{0, LD::ATTR_VALUE_RAID_1, 0, 4096}, {2, LD::ATTR_VALUE_RAID_1, 4096, 4096}});
    const DevicePtr array = mirrorArray(0, {0, 1}, {{1, LD::ATTR_VALUE_RAID_1, 0, 4096}});
    ASSERT_TRUE(split(array, {{UNIQUE_ID, "PD1"}}));
    const std::vector<SentBmicRequest> splits = sentWith(0x5E);
    ASSERT_EQ(1u, splits.size());
    // The command is addressed to the logical drive being split; the new number travels inside the
    // record.
    EXPECT_EQ(1u, splits[0].unit);
    EXPECT_EQ(3u, field(splits[0].bytes, 232, 2));
}

TEST_F(SplitArray, ADriveArgumentThatNamesNoDriveSendsNothing) {
    const DevicePtr array = mirroredPair();
    // In the first case a good drive comes before the bad one, so the arguments have to be
    // resolved before the first command goes out.
    for (const Arguments& arguments :
         {Arguments{{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "NOWHERE"}}, Arguments{{UNIQUE_ID, "A-0"}}}) {
        const Core::OperationReturn result = split(array, arguments);
        EXPECT_EQ(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
        EXPECT_EQ(UNIQUE_ID, text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)));
    }
    // Not even the configuration read has been sent.
    EXPECT_TRUE(tree.unit().script.sent().empty());
}

TEST_F(SplitArray, ARefusedSplitLeavesTheLaterMirrorsUntouched) {
    const DevicePtr array = mirroredPair();
    // Reading the configuration still works, so the operation gets as far as the split command and
    // fails there.
    tree.unit().script.answer = [](BMICDevice::BMICRequest& request, size_t) {
        if (request.command == 0x50) senseConfiguration(request);
        return request.command != 0x5E;
    };
    EXPECT_FALSE(split(array, {{UNIQUE_ID, "PD0"}, {UNIQUE_ID, "PD1"}}));
    EXPECT_EQ((std::vector<unsigned int>{2}), unitsOf(0x5E));
    // Logical drive 3 is not even read once the split of 2 has failed.
    EXPECT_EQ((std::vector<unsigned int>{2}), unitsOf(0x50));
}

}  // namespace

namespace {

// A controller of 256 physical drives keeps the drive maps past the fixed record.
class ExtendedSplit : public ::testing::Test {
protected:
    // Drives 130 to 133 lie past the 128 bits of the 16-byte map at byte 98, so a split that wrote
    // there could not name them.
    ExtendedSplit() : tree(AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 64, 256) {
        LogicalDriveMap numbers;
        numbers.set(0, true);
        tree.addArray(drives({130, 131, 132, 133}, 256), drives({}, 256), 100000, 2048, numbers);
        tree.addLogicalDrive({0, LD::ATTR_VALUE_RAID_10, 0, 512, 1000, 128, 2});
        // The drive map given to addArray holds numbers only. The split finds its drives by unique
        // id, so matching devices are put under the unit as well.
        for (unsigned short n : {130, 131, 132, 133}) {
            DevicePtr drive(new Schema::PhysicalDrive(nullptr, n, Schema::PhysicalDrive::DATA));
            tree.unitPtr->receive(drive);
            publish(*drive, UNIQUE_ID, Common::string(("PD" + std::to_string(n)).c_str()));
        }
    }

    // The record keeps its maps at these offsets of a 576-byte record; the spare map there is full.
    void answerWithMapsAt(unsigned int driveMap, unsigned int spareMap) {
        tree.unit().script.answer = [driveMap, spareMap](BMICDevice::BMICRequest& request, size_t) {
            if (request.command != 0x50) return true;
            senseConfiguration(request, 576, driveMap, spareMap);
            unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
            // The spare map starts out full so that zeros in the sent record prove it was cleared.
            // The size test keeps the fill inside the buffer: 544 + 32 = 576 just fits.
            if (request.bufferLength >= 576 && spareMap >= 512) std::memset(bytes + spareMap, 0xFF, 32);
            return true;
        };
    }

    // Splits keeping drives 130 and 131.
    Core::OperationReturn split() {
        Common::shared_ptr<Core::DeviceOperation> operation(new WriteSplitArray());
        // Both arguments use the same attribute name; the second adds a drive and does not replace
        // the first.
        for (const char* id : {"PD130", "PD131"})
            operation->SetArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::ACTION_SET, Core::Attribute(UNIQUE_ID, Core::AttributeValue(id))));
        return tree.array->perform(operation);
    }

    std::vector<SentBmicRequest> splits() {
        std::vector<SentBmicRequest> found;
        for (const SentBmicRequest& sent : tree.unit().script.sent())
            if (sent.command == 0x5E) found.push_back(sent);
        return found;
    }

    ArrayTree tree;
};

TEST_F(ExtendedSplit, TheMapsGoWhereTheRecordKeepsThem) {
    answerWithMapsAt(512, 544);
    ASSERT_TRUE(split());
    const std::vector<SentBmicRequest> sent = splits();
    ASSERT_EQ(1u, sent.size());
    ASSERT_EQ(576u, sent[0].bufferLength);
    // Drive 130 is bit 2 of byte 16 in the map (16 * 8 + 2) and drive 131 is bit 3, which gives 4
    // + 8 = 0x0C.
    EXPECT_EQ(0x0Cu, field(sent[0].bytes, 512 + 16, 1)) << "drives 130 and 131";
    EXPECT_EQ(0u, field(sent[0].bytes, 512, 8));
    for (unsigned int at = 544; at < 576; at += 8) EXPECT_EQ(0u, field(sent[0].bytes, at, 8)) << "no spares";
    // The places where the fixed record would keep its maps, bytes 98 to 129, stay zero.
    for (unsigned int at : {98u, 106u, 114u, 122u}) EXPECT_EQ(0u, field(sent[0].bytes, at, 8));
    EXPECT_EQ(0u, field(sent[0].bytes, 46, 4));
    EXPECT_EQ(0u, field(sent[0].bytes, 52, 4));
}

TEST_F(ExtendedSplit, ARecordThatDoesNotHoldItsMapsWhereItSaysIsNotSent) {
    // A drive map at byte 100 would lie inside the fixed record. The spare map's place is a good
    // one, so the drive map's offset alone causes the failure.
    answerWithMapsAt(100, 544);
    const Core::OperationReturn result = split();
    EXPECT_EQ(OR::ATTR_VALUE_STATUS_FAILURE, text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_TRUE(splits().empty());
}

}  // namespace

namespace {

// The pair table of a controller of 256 drives: one entry per drive at `tableOffset`; drives 130
// and 132, 131 and 133 mirror each other.
void answerExtendedPairs(ScriptedBmicController& script, unsigned int tableOffset) {
    script.answer = [tableOffset](BMICDevice::BMICRequest& request, size_t) {
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        if (request.command != 0x5D || bytes == nullptr || request.bufferLength < 1024) return true;
        const unsigned int total = 1024 + 512;
        put(bytes, 512, tableOffset, 2);
        put(bytes, 516, total, 4);
        put(bytes, 520, 1024, 4);
        // A buffer of 1024 bytes gets the table's offset and the total size but no entries; the
        // entries need one of at least 1536 bytes.
        if (request.bufferLength < total) return true;
        // The blank table is always laid at byte 1024, whatever offset the record announces; the
        // pairs below go to the announced offset. With 1024, drive 130's partner is at 1024 + 260
        // = 1284.
        for (unsigned int i = 0; i < 256; ++i) put(bytes, 1024 + 2 * i, kNoPartner, 2);
        for (const auto& pair :
             {std::make_pair(130, 132), std::make_pair(132, 130), std::make_pair(131, 133), std::make_pair(133, 131)})
            if (tableOffset + 2 * pair.first + 2 <= request.bufferLength)
                put(bytes, tableOffset + 2 * pair.first, pair.second, 2);
        return true;
    };
}

TEST_F(ExtendedSplit, ThePairsComeFromTheTableWhereTheRecordKeepsIt) {
    answerExtendedPairs(tree.unit().script, 1024);
    const std::vector<CapabilityPtr> pairs = childrenOf(WriteSplitArray().getCapabilityPtr(tree.array));
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ((std::vector<std::string>{"PD130", "PD132"}), valuesOf(pairs[0], UNIQUE_ID));
    EXPECT_EQ((std::vector<std::string>{"PD131", "PD133"}), valuesOf(pairs[1], UNIQUE_ID));
}

TEST_F(ExtendedSplit, ATablePlacedInsideTheFixedRecordOffersNoPair) {
    // The pairs are really written, drive 130's at 100 + 260 = 360, so a reader that followed the
    // offset would find them. The empty tree shows that the offset is refused.
    answerExtendedPairs(tree.unit().script, 100);
    EXPECT_TRUE(childrenOf(WriteSplitArray().getCapabilityPtr(tree.array)).empty());
}

}  // namespace
