// What a controller reply must hold to be used: its own lengths and the counts and shares it
// reports; and how a read command treats a reply that fails them.
#include "commands/commandtraits.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/initiator_connection_structures.h"
#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "commands/logicaldrivecommand.h"
#include "tests/commands/scripted_bmic_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

template <class Structure>
struct Reply {
    Structure record{};
    bool holds() const { return ReplyChecks::holdsTogether<Structure>(&record, sizeof(record)); }
};

struct LengthCase {
    const char* name;
    uint32_t total;
    uint32_t fixed;
    bool holds;
};

class ReplyLengths : public ::testing::TestWithParam<LengthCase> {};

// A failed read leaves its structure as one that got nothing: a caller that reads it anyway finds
// no byte of the reply.
template <class Structure>
void expectZeroFilled(const Common::copy_ptr<Structure>& result) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(result.get());
    for (size_t i = 0; i < result.size(); ++i) ASSERT_EQ(bytes[i], 0) << "at " << i;
}

TEST_P(ReplyLengths, AreNoneOrHoldTheirOwnFieldsAndTheFixedPart) {
    Reply<_LOGICAL_DRIVE_CONFIG> reply;
    reply.record.dwTotalStructureLength = GetParam().total;
    reply.record.dwFixedStructureLength = GetParam().fixed;
    EXPECT_EQ(reply.holds(), GetParam().holds);
}

// The record's total length field ends at byte 260, its fixed length field at byte 268.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyLengths,
    ::testing::Values(LengthCase{"none", 0, 0, true}, LengthCase{"asTheControllerSends", 512, 512, true},
                      LengthCase{"extendedMaps", 1024, 512, true}, LengthCase{"onlyAFixedPart", 0, 512, true},
                      LengthCase{"totalOutsideItself", 259, 0, false}, LengthCase{"totalJustHoldsItself", 260, 0, true},
                      LengthCase{"fixedOutsideItself", 0, 267, false},
                      LengthCase{"totalShorterThanFixed", 300, 512, false},
                      LengthCase{"fixedBeyond64KiB", 0, 64 * 1024 + 1, false},
                      // Whether to believe a long total is the size probe's affair.
                      LengthCase{"totalBeyond64KiB", 64 * 1024 + 1, 512, true}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

TEST(ReplyChecks, TheCacheSplitsItsMemoryInSharesOfOneWhole) {
    struct Case {
        uint8_t read, write, defaultRead, defaultWrite;
        bool holds;
    };
    const Case cases[] = {{25, 75, 50, 50, true},  {0, 0, 0, 0, true},      {100, 0, 0, 100, true},
                          {60, 41, 50, 50, false}, {25, 75, 51, 50, false}, {255, 255, 255, 255, false}};
    for (const Case& c : cases) {
        Reply<_CACHE_CONFIG_STATUS> reply;
        reply.record.bPercentReadCache = c.read;
        reply.record.bPercentWriteCache = c.write;
        reply.record.bDefaultPercentReadCache = c.defaultRead;
        reply.record.bDefaultPercentWriteCache = c.defaultWrite;
        EXPECT_EQ(reply.holds(), c.holds)
            << int(c.read) << "/" << int(c.write) << " " << int(c.defaultRead) << "/" << int(c.defaultWrite);
    }
}

TEST(ReplyChecks, AControllerConfiguresNoMoreLogicalDrivesThanItSupports) {
    struct Case {
        uint8_t configured;
        uint16_t extendedCount, maximum;
        bool holds;
    };
    // 0xFF sends the count to the 16-bit word; a controller that reports no maximum is not judged.
    const Case cases[] = {{3, 0, 32, true},        {32, 0, 32, true},   {33, 0, 32, false}, {0xFF, 200, 512, true},
                          {0xFF, 513, 512, false}, {0xFF, 0, 32, true}, {200, 0, 0, true}};
    for (const Case& c : cases) {
        Reply<_IDENTIFY_CONTROLLER> reply;
        reply.record.bConfiguredLogicalDrives = c.configured;
        reply.record.wExtendedLogicalUnitCount = c.extendedCount;
        reply.record.wMaximumLogicalDevicesSupported = c.maximum;
        EXPECT_EQ(reply.holds(), c.holds) << int(c.configured) << " " << c.extendedCount << " of " << c.maximum;
    }
}

TEST(ReplyChecks, ALogicalDriveHasNoMoreDrivesThanItsMapsCanName) {
    struct Case {
        uint16_t assigned, extendedMapOffset, maximumDrives;
        bool holds;
    };
    // Without an extended map the maps name 128 drives; with one, as many as the controller supports.
    const Case cases[] = {
        {3, 0, 0, true}, {128, 0, 0, true}, {129, 0, 512, false}, {300, 512, 512, true}, {513, 512, 512, false}};
    for (const Case& c : cases) {
        Reply<_LOGICAL_DRIVE_CONFIG> reply;
        reply.record.wAssignedDrives = c.assigned;
        reply.record.wOffsetToExtendedDriveAssignmentMap = c.extendedMapOffset;
        reply.record.wMaximumPhysicalDevicesSupported = c.maximumDrives;
        EXPECT_EQ(reply.holds(), c.holds) << c.assigned << " drives";
    }
}

TEST(ReplyChecks, ADriveReportsItsIdentityAsText) {
    struct Case {
        const char* model;
        size_t at;
        char byte;
        bool holds;
    };
    // Printable characters and empty ones hold; a control or eight-bit byte anywhere does not.
    const Case cases[] = {{"QV      KX0300SAS15", 0, 0, true},
                          {"", 0, 0, true},
                          {"QV      KX0300SAS15", 30, '\x01', false},
                          {"QV      KX0300SAS15", 5, '\xE9', false},
                          {"QV      KX0300SAS15", 39, '\x7F', false}};
    for (const Case& c : cases) {
        Reply<_PHYSICAL_DRIVE_STATUS> reply;
        std::memcpy(reply.record.sDriveModel, c.model, std::strlen(c.model));
        if (c.byte) reply.record.sDriveModel[c.at] = c.byte;
        EXPECT_EQ(reply.holds(), c.holds) << c.model << " with byte " << int(c.byte) << " at " << c.at;
    }
    // Every text field of the identity is judged alike.
    for (size_t offset : {offsetof(_PHYSICAL_DRIVE_STATUS, sDriveSerialNumber),
                          offsetof(_PHYSICAL_DRIVE_STATUS, sDriveFirmwareRevision),
                          offsetof(_PHYSICAL_DRIVE_STATUS, sPhysicalPort) + 1}) {
        Reply<_PHYSICAL_DRIVE_STATUS> reply;
        reinterpret_cast<unsigned char*>(&reply.record)[offset] = 0x90;
        EXPECT_FALSE(reply.holds()) << "at " << offset;
    }
}

TEST(ReplyChecks, TheRowsAConnectionNameTableCountsAreNamedInText) {
    struct Case {
        uint16_t rows;
        size_t row;
        char byte;
        bool holds;
    };
    // Only the rows the count names, as far as the table holds them, are judged: a name byte of row
    // 5 past a count of 5 is no name.
    const Case cases[] = {{0, 0, 0, true},       {70, 0, 0, true},      {70, 62, '\x01', false},
                          {6, 5, '\x01', false}, {6, 5, '\xE9', false}, {5, 5, '\x01', true}};
    for (const Case& c : cases) {
        Reply<_CONNECTION_NAME_INTIATORID_ENTRIES> reply;
        reply.record.wNumberEntries = c.rows;
        std::memcpy(reply.record.connectionNameWWNPair[0].bConnectionName, "hostA", 5);
        reply.record.connectionNameWWNPair[c.row].initiatorID[3] = 0xE9;  // ids are bytes, not text
        if (c.byte) reply.record.connectionNameWWNPair[c.row].bConnectionName[15] = c.byte;
        EXPECT_EQ(reply.holds(), c.holds) << c.rows << " rows, byte " << int(c.byte) << " in row " << c.row;
    }
}

// What a controller reports of itself and its box names them: the serial numbers and the product
// of its subsystem, and the box's inquiry identity, are text.
TEST(ReplyChecks, AControllerNamesItselfAndItsBoxInText) {
    const size_t inquiry = offsetof(_EXTERNAL_BOX_PARAMETERS, boxInquiryData);
    for (size_t offset :
         {offsetof(_SUBSYSTEM_PARAMETERS, sChassisSerialNumber),
          offsetof(_SUBSYSTEM_PARAMETERS, sControllerSerialNumber) + 31,
          offsetof(_SUBSYSTEM_PARAMETERS, sCacheSerialNumber) + 3, offsetof(_SUBSYSTEM_PARAMETERS, sProductID) + 15}) {
        Reply<_SUBSYSTEM_PARAMETERS> reply;
        std::memcpy(reply.record.sChassisSerialNumber, "KDXS00500", 9);
        EXPECT_TRUE(reply.holds());
        reinterpret_cast<unsigned char*>(&reply.record)[offset] = 0x90;
        EXPECT_FALSE(reply.holds()) << "subsystem byte " << offset;
    }
    for (size_t offset :
         {inquiry + offsetof(_BOX_INQUIRY_DATA, sVendorID), inquiry + offsetof(_BOX_INQUIRY_DATA, sProductID) + 15,
          inquiry + offsetof(_BOX_INQUIRY_DATA, sProductRevision) + 3}) {
        Reply<_EXTERNAL_BOX_PARAMETERS> reply;
        std::memcpy(reply.record.boxInquiryData.sProductID, "KDX SAS BOX 2000", 16);
        reply.record.bFanStatus[0] = 0x90;  // states are bytes, not text
        EXPECT_TRUE(reply.holds());
        reinterpret_cast<unsigned char*>(&reply.record)[offset] = 0x01;
        EXPECT_FALSE(reply.holds()) << "box byte " << offset;
    }
}

// An answer that states its length: a mark still in place just before the end it states is an
// answer that stopped short; what lies past that end reads as zeros.
TEST(ReplyChecks, AnAnswerThatStatesItsLengthStoppedShortWhenTheMarkIsLeftBeforeItsEnd) {
    std::vector<unsigned char> buffer(64, 0);
    ReplyChecks::markAnswer(buffer.data(), 64);
    std::memset(buffer.data(), 0x11, 28);
    EXPECT_TRUE(ReplyChecks::answerStoppedShort(buffer.data(), 64, 32)) << "the last four bytes missing";
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0; }));
    ReplyChecks::markAnswer(buffer.data(), 64);
    EXPECT_TRUE(ReplyChecks::answerStoppedShort(buffer.data(), 64, 3)) << "an end of 3 bytes, none of them come";

    ReplyChecks::markAnswer(buffer.data(), 64);
    std::memset(buffer.data(), 0x11, 32);
    EXPECT_FALSE(ReplyChecks::answerStoppedShort(buffer.data(), 64, 32));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 32, [](unsigned char b) { return b == 0x11; }));
    EXPECT_TRUE(std::all_of(buffer.begin() + 32, buffer.end(), [](unsigned char b) { return b == 0; }));

    ReplyChecks::markAnswer(buffer.data(), 64);
    EXPECT_TRUE(ReplyChecks::answerStoppedShort(buffer.data(), 64, 1000)) << "an end past the buffer is its end";
    ReplyChecks::markAnswer(buffer.data(), 64);
    std::memset(buffer.data(), 0, 5);  // a whole answer of five zeros
    EXPECT_FALSE(ReplyChecks::answerStoppedShort(buffer.data(), 64, 5));
}

TEST(ReplyChecks, AMarkLeftInPlaceIsAReplyThatStoppedShortAndIsClearedToZeros) {
    std::vector<unsigned char> buffer(64, 0);
    ReplyChecks::markTail(buffer.data(), 40);
    EXPECT_TRUE(std::all_of(buffer.begin() + 40, buffer.end(), [](unsigned char b) { return b == 0; }))
        << "only the first 40 bytes are marked";
    std::memset(buffer.data(), 0x11, 4);  // the reply reached byte 4 only
    EXPECT_EQ(ReplyChecks::markLeft(buffer.data(), 40), ReplyChecks::MarkLeft::All);
    ReplyChecks::clearMark(buffer.data(), 40);
    EXPECT_TRUE(std::all_of(buffer.begin() + 4, buffer.end(), [](unsigned char b) { return b == 0; }));

    ReplyChecks::markTail(buffer.data(), 40);
    std::memset(buffer.data(), 0, 40);  // a whole reply of zeros
    EXPECT_EQ(ReplyChecks::markLeft(buffer.data(), 40), ReplyChecks::MarkLeft::None);
    ReplyChecks::markTail(buffer.data(), 40);
    buffer[39] = 0;  // the mark's last byte overwritten is enough
    EXPECT_EQ(ReplyChecks::markLeft(buffer.data(), 40), ReplyChecks::MarkLeft::None);
}

// A reply of every length short of the record, for records shorter and longer than the mark:
// what it leaves of the mark tells it from a whole one, or, cut inside the mark, leaves it in
// doubt; under the inverse mark a whole reply that ended as the mark does leaves none of it.
TEST(ReplyChecks, EveryCutLeavesTheMarksEnd) {
    for (const std::uint32_t length : {1u, 4u, 8u, 40u}) {
        const std::uint32_t marked = std::min(length, ReplyChecks::MARK_LENGTH);
        for (std::uint32_t came = 0; came < length; ++came) {
            std::vector<unsigned char> buffer(length, 0);
            ReplyChecks::markTail(buffer.data(), length);
            std::memset(buffer.data(), 0x11, came);
            const ReplyChecks::MarkLeft expected =
                came <= length - marked ? ReplyChecks::MarkLeft::All : ReplyChecks::MarkLeft::End;
            EXPECT_EQ(ReplyChecks::markLeft(buffer.data(), length), expected) << came << " of " << length;
            ReplyChecks::clearMark(buffer.data(), length);
            EXPECT_TRUE(std::all_of(buffer.begin() + came, buffer.end(), [](unsigned char b) { return b == 0; }))
                << came << " of " << length;
        }
        std::vector<unsigned char> whole(length, 0);
        ReplyChecks::markTail(whole.data(), length);
        const unsigned char last = whole[length - 1];
        std::fill(whole.begin(), whole.end(), 0x11);
        EXPECT_EQ(ReplyChecks::markLeft(whole.data(), length), ReplyChecks::MarkLeft::None) << length;
        whole[length - 1] = last;  // whole, and ending as the mark does
        EXPECT_NE(ReplyChecks::markLeft(whole.data(), length), ReplyChecks::MarkLeft::None) << length;
        ReplyChecks::markTail(whole.data(), length, true);
        std::fill(whole.begin(), whole.end() - 1, 0x11);
        whole[length - 1] = last;
        EXPECT_EQ(ReplyChecks::markLeft(whole.data(), length, true), ReplyChecks::MarkLeft::None) << length;
    }
}

TEST(ReplyChecks, AReadWhoseReplyFailsItsChecksFailsAndIsForgotten) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](BMICDevice::BMICRequest& request, size_t) {
        static_cast<_CACHE_CONFIG_STATUS*>(request.buffer)->bPercentReadCache = 90;
        static_cast<_CACHE_CONFIG_STATUS*>(request.buffer)->bPercentWriteCache = 90;
        return true;
    };
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense(0, 0);
    EXPECT_FALSE(sense(controller));
    EXPECT_EQ(sense.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
    ASSERT_EQ(controller.forgotten.size(), 1u);
    EXPECT_EQ(controller.forgotten[0].command, 0xC1);
    EXPECT_EQ(controller.sent().size(), 1u) << "a failed check is not a reason to send again";
    expectZeroFilled(sense.result());
}

TEST(ReplyChecks, ARefusedReadKeepsItsOwnOutcomeAndIsNotJudgedByItsBytes) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](BMICDevice::BMICRequest& request, size_t) {
        static_cast<_CACHE_CONFIG_STATUS*>(request.buffer)->bPercentReadCache = 200;
        request.commandStatus = 4;
        return true;
    };
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense(0, 0);
    EXPECT_FALSE(sense(controller));
    EXPECT_EQ(sense.i32LowLevelStatus(), 0);
    EXPECT_EQ(sense.wCommandStatus(), 4);
    EXPECT_TRUE(controller.forgotten.empty());
    expectZeroFilled(sense.result());
}

// A transfer shorter or longer than the buffer (command status 2 or 3, the second also what a
// cached answer longer than the read gives) answered the read: its reply is judged as any other,
// used and kept with the status recorded when sound, a failed read and forgotten when not.
TEST(ReplyChecks, AShortOrLongTransferIsAnAnswerJudgedByItsChecks) {
    for (uint16_t status : {2, 3}) {
        for (uint16_t assigned : {3, 200}) {
            SCOPED_TRACE(std::to_string(status) + ": " + std::to_string(assigned) + " drives assigned");
            const bool sound = assigned == 3;
            ScriptedBmicController controller(32, 128);
            controller.answer = [status, assigned](BMICDevice::BMICRequest& request, size_t) {
                auto* record = static_cast<_LOGICAL_DRIVE_CONFIG*>(request.buffer);
                record->wAssignedDrives = assigned;
                record->dwFixedStructureLength = sizeof(*record);
                record->dwTotalStructureLength = sizeof(*record);
                request.commandStatus = status;
                return true;
            };
            SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(1, 0, 0);
            EXPECT_EQ(sense(controller), sound);
            if (sound) {
                EXPECT_EQ(sense.wCommandStatus(), status);
                EXPECT_EQ(sense.result()->wAssignedDrives, 3);
                EXPECT_EQ(sense.i32LowLevelStatus(), 0);
                EXPECT_TRUE(controller.forgotten.empty());
            } else {
                EXPECT_EQ(sense.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
                ASSERT_EQ(controller.forgotten.size(), 1u);
                EXPECT_EQ(controller.forgotten[0].command, 0x50);
            }
        }
    }
}

TEST(ReplyChecks, ASoundReplyIsUsedAndKept) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](BMICDevice::BMICRequest& request, size_t) {
        auto* record = static_cast<_LOGICAL_DRIVE_CONFIG*>(request.buffer);
        record->wAssignedDrives = 3;
        record->dwFixedStructureLength = sizeof(*record);
        record->dwTotalStructureLength = sizeof(*record);
        return true;
    };
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(1, 0, 0);
    EXPECT_TRUE(sense(controller));
    EXPECT_EQ(sense.result()->wAssignedDrives, 3);
    EXPECT_TRUE(controller.forgotten.empty());
    EXPECT_EQ(controller.sent().front().bufferLength, sizeof(_LOGICAL_DRIVE_CONFIG));
}

}  // namespace
