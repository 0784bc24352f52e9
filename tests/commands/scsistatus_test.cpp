/*
 * Checks how the codes of a command's outcome are recorded and turned into a description text.
 * RecordedStatus opens the protected side of SCSIStatus, so a test can set the codes directly or
 * pass raw sense bytes through the recording calls. Descriptions come from two process-wide lists,
 * one for low-level failures and one for controller outcomes, and in the latter the first matching
 * row decides. Tests that add or remove rows use the StatusDescriptions fixture, which restores
 * both lists, because other tests rely on finding just the built-in rows.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "commands/scsistatus.h"

namespace {

// Sets and records outcomes the way a command's executing operator does.
class RecordedStatus : public SCSIStatus {
public:
    // Writes the codes as given, so tests can build combinations that recording would not leave
    // behind, such as a sense key beside two zero statuses.
    void setOutcome(bool ok, int lowLevel, unsigned short command, unsigned char scsi, unsigned char key,
                    unsigned char asc, unsigned char ascq) {
        m_bLowLevelOk = ok;
        m_i32LowLevelStatus = lowLevel;
        m_wCommandStatus = command;
        m_bScsiStatus = scsi;
        m_bSenseKey = key;
        m_bASC = asc;
        m_bASCQ = ascq;
    }
    using SCSIStatus::recordCommandStatus;
    using SCSIStatus::recordLowLevelStatus;
    using SCSIStatus::resetOutcome;
};

// Arguments left out are real zeros, not wildcards: controllerOutcome(4) is command status 4 with
// SCSI status and sense codes all zero. Passing true for ok has the outcome looked up among the
// controller rows.
RecordedStatus controllerOutcome(unsigned short command, unsigned char scsi = 0, unsigned char key = 0,
                                 unsigned char asc = 0, unsigned char ascq = 0) {
    RecordedStatus status;
    status.setOutcome(true, 0, command, scsi, key, asc, ascq);
    return status;
}

// With ok false the text is chosen by the low-level code, so the other codes can stay zero.
RecordedStatus lowLevelOutcome(int code) {
    RecordedStatus status;
    status.setOutcome(false, code, 0, 0, 0, 0, 0);
    return status;
}

// Every test leaves the process-wide lists as it found them.
class StatusDescriptions : public ::testing::Test {
protected:
    // The getters hand out the live lists, so copies have to be taken before the test body changes
    // them.
    void SetUp() override {
        m_savedRows = getStatusDescriptionList();
        m_savedLowLevelRows = getLowLevelStatusDescriptionList();
    }
    // Assigns through the returned references to put the rows back in place. GoogleTest runs this
    // after a failed assertion too, so a failing test does not pass its rows on to the next.
    void TearDown() override {
        getStatusDescriptionList() = m_savedRows;
        getLowLevelStatusDescriptionList() = m_savedLowLevelRows;
    }

private:
    Common::list<_STATUS_DESCRIPTION> m_savedRows;
    Common::list<_LOW_LEVEL_STATUS_DESCRIPTION> m_savedLowLevelRows;
};

TEST(SCSIStatusTexts, DefaultOutcomesAreOperationStatusValues) {
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", SCSIStatus::DEFAULT_SUCCESS);
    EXPECT_STREQ("ATTR_VALUE_STATUS_FAILURE", SCSIStatus::DEFAULT_FAILURE);
    EXPECT_STREQ("ATTR_VALUE_STATUS_COMMUNICATION_ERROR", SCSIStatus::DEFAULT_COMMUNICATION_ERROR);
}

// The order is part of what is checked, as the first match wins. 0xFFFF in the command status and
// 0xFF in the other codes match anything. The first row has no wildcard and so fits only an
// outcome whose five codes are all zero, while the other three look at the command status alone.
TEST(SCSIStatusTexts, BuiltInRowsInPrecedenceOrder) {
    struct Row {
        unsigned short command;
        unsigned char scsi, key, asc, ascq;
        const char* text;
    };
    const Row expected[] = {
        {0x0000, 0x00, 0x00, 0x00, 0x00, "ATTR_VALUE_STATUS_SUCCESS"},
        {0x0002, 0xFF, 0xFF, 0xFF, 0xFF, "ATTR_VALUE_STATUS_SUCCESS"},
        {0x0003, 0xFF, 0xFF, 0xFF, 0xFF, "ATTR_VALUE_STATUS_SUCCESS"},
        {0x0004, 0xFF, 0xFF, 0xFF, 0xFF, "ATTR_VALUE_STATUS_FAILURE"},
    };
    const Common::list<_STATUS_DESCRIPTION>& rows = getStatusDescriptionList();
    // Has to be an ASSERT: with more rows than expected, the loop below would index past the end
    // of the array.
    ASSERT_EQ(4u, rows.size());
    unsigned int index = 0;
    for (Common::list<_STATUS_DESCRIPTION>::const_iterator it = rows.begin(); it != rows.end(); ++it, ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(expected[index].command, it->wCommandStatus);
        EXPECT_EQ(expected[index].scsi, it->bScsiStatus);
        EXPECT_EQ(expected[index].key, it->bSenseKey);
        EXPECT_EQ(expected[index].asc, it->bASC);
        EXPECT_EQ(expected[index].ascq, it->bASCQ);
        EXPECT_STREQ(expected[index].text, it->pDescription);
    }
    const Common::list<_LOW_LEVEL_STATUS_DESCRIPTION>& lowLevelRows = getLowLevelStatusDescriptionList();
    ASSERT_EQ(1u, lowLevelRows.size());
    EXPECT_EQ(0, lowLevelRows.begin()->i32LowLevelStatus);
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", lowLevelRows.begin()->pDescription);
}

// Either list would give this text, since five zero codes match the first controller row and
// low-level code 0 has a row of its own.
TEST(SCSIStatusTexts, NewStatusIsOkWithEveryCodeZero) {
    const SCSIStatus status;
    EXPECT_EQ(0, status.i32LowLevelStatus());
    EXPECT_EQ(0, status.wCommandStatus());
    EXPECT_EQ(0, status.bScsiStatus());
    EXPECT_EQ(0, status.bSenseKey());
    EXPECT_EQ(0, status.bASC());
    EXPECT_EQ(0, status.bASCQ());
    EXPECT_TRUE(status.hasStatusDescription());
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", status.statusDescription());
}

// The flag and the text are checked separately because an outcome without a matching row still
// gets a default text. The name in what becomes part of the test name, so it must be unique and
// hold only letters, digits and underscores.
struct DescribedOutcome {
    const char* what;
    bool ok;
    int lowLevel;
    unsigned short command;
    unsigned char scsi, key, asc, ascq;
    bool described;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DescribedOutcome; without it a failure would print the struct's raw bytes.
void PrintTo(const DescribedOutcome& outcome, std::ostream* out) { *out << outcome.what; }

class BuiltInDescription : public ::testing::TestWithParam<DescribedOutcome> {};

TEST_P(BuiltInDescription, DescribesOutcome) {
    const DescribedOutcome& c = GetParam();
    RecordedStatus status;
    status.setOutcome(c.ok, c.lowLevel, c.command, c.scsi, c.key, c.asc, c.ascq);
    EXPECT_EQ(c.described, status.hasStatusDescription());
    EXPECT_STREQ(c.text, status.statusDescription());
}

// Underrun matches the row for command status 2 and succeeds in spite of SCSI status 2 and sense
// 5/0x24/1. CheckConditionOnly misses the all-zero row by its SCSI status and fits no other, so it
// is undescribed and gets the default failure text. CommandStatus4 has the same text but takes it
// from a row, hence described is true. UnknownLowLevel counts as described although no built-in
// row holds its code.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BuiltInDescription,
    ::testing::Values(
        DescribedOutcome{"AllZero", true, 0, 0, 0, 0, 0, 0, true, "ATTR_VALUE_STATUS_SUCCESS"},
        DescribedOutcome{"CheckConditionOnly", true, 0, 0, 2, 0, 0, 0, false, "ATTR_VALUE_STATUS_FAILURE"},
        DescribedOutcome{"SenseWithoutStatus", true, 0, 0, 0, 5, 0x24, 0, false, "ATTR_VALUE_STATUS_FAILURE"},
        DescribedOutcome{"Underrun", true, 0, 2, 2, 5, 0x24, 1, true, "ATTR_VALUE_STATUS_SUCCESS"},
        DescribedOutcome{"Overrun", true, 0, 3, 0x28, 6, 0x29, 0, true, "ATTR_VALUE_STATUS_SUCCESS"},
        DescribedOutcome{"CommandStatus4", true, 0, 4, 0, 0, 0, 0, true, "ATTR_VALUE_STATUS_FAILURE"},
        DescribedOutcome{"CommandStatus1", true, 0, 1, 2, 5, 0x24, 0, false, "ATTR_VALUE_STATUS_FAILURE"},
        DescribedOutcome{"CommandStatus255", true, 0, 255, 0, 0, 0, 0, false, "ATTR_VALUE_STATUS_FAILURE"},
        DescribedOutcome{"UnknownLowLevel", false, static_cast<int>(0x80000004u), 0, 0, 0, 0, 0, true,
                         "ATTR_VALUE_STATUS_COMMUNICATION_ERROR"},
        // A low-level failure is described from its code alone, whatever the other fields hold.
        DescribedOutcome{"LowLevelZero", false, 0, 4, 2, 5, 0, 0, true, "ATTR_VALUE_STATUS_SUCCESS"}),
    [](const ::testing::TestParamInfo<DescribedOutcome>& info) { return std::string(info.param.what); });

// The command status wildcard is the full 16-bit 0xFFFF, so 0x00FF means just the value 255 and
// command status 1 does not match. The row's ASCQ of 0xFF is a wildcard, which lets ASCQ 7
// through, while ASC 0x26 fails against 0x24.
TEST_F(StatusDescriptions, CommandStatusKey00FFIsNoWildcard) {
    SCSIStatus::AddStatusDescription(0x00FF, 2, 5, 0x24, 0xFF, "ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB");
    EXPECT_FALSE(controllerOutcome(1, 2, 5, 0x24, 0).hasStatusDescription());
    EXPECT_STREQ("ATTR_VALUE_STATUS_FAILURE", controllerOutcome(1, 2, 5, 0x24, 0).statusDescription());
    EXPECT_STREQ("ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB", controllerOutcome(255, 2, 5, 0x24, 7).statusDescription());
    EXPECT_FALSE(controllerOutcome(255, 2, 5, 0x26, 0).hasStatusDescription());
}

TEST_F(StatusDescriptions, ModuleRowFollowsBuiltInRows) {
    SCSIStatus::AddStatusDescription(0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, "ANY");
    // Built-in rows come first, so they still decide the outcomes they describe.
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", controllerOutcome(0).statusDescription());
    // Command status 4 also fits the new row, but the built-in row is reached first.
    EXPECT_STREQ("ATTR_VALUE_STATUS_FAILURE", controllerOutcome(4).statusDescription());
    EXPECT_STREQ("ANY", controllerOutcome(1, 2, 5, 0x24, 0).statusDescription());
    // SCSI status 2 misses the all-zero built-in row, so only the added row can describe this
    // outcome.
    EXPECT_TRUE(controllerOutcome(0, 2).hasStatusDescription());
}

// Adding an existing key drops the old row and appends the new one, so the size goes from 4 to 5
// and stays there. The outcome 2/2/5/0x24/0 fits both rows: the built-in one decides at first, and
// after the move ILLEGAL_REQUEST stands ahead of it.
TEST_F(StatusDescriptions, ReaddedBuiltInKeyMovesBehindEarlierRows) {
    SCSIStatus::AddStatusDescription(0xFFFF, 2, 5, 0xFF, 0xFF, "ILLEGAL_REQUEST");
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", controllerOutcome(2, 2, 5, 0x24, 0).statusDescription());
    SCSIStatus::AddStatusDescription(0x0002, 0xFF, 0xFF, 0xFF, 0xFF, "UNDERRUN");
    EXPECT_EQ(5u, getStatusDescriptionList().size());
    EXPECT_STREQ("ILLEGAL_REQUEST", controllerOutcome(2, 2, 5, 0x24, 0).statusDescription());
    EXPECT_STREQ("UNDERRUN", controllerOutcome(2, 0).statusDescription());
    // Stepping back from end() reaches the last row, which shows that the row was appended and not
    // edited in place.
    EXPECT_STREQ("UNDERRUN", (--getStatusDescriptionList().end())->pDescription);
}

// Four built-in rows and one added make five. The outcome's ASCQ of 3 matches through the row's
// 0xFF.
TEST_F(StatusDescriptions, SameKeyTwiceKeepsOneRowWithLastText) {
    SCSIStatus::AddStatusDescription(1, 2, 6, 0x29, 0xFF, "FIRST");
    SCSIStatus::AddStatusDescription(1, 2, 6, 0x29, 0xFF, "SECOND");
    EXPECT_EQ(5u, getStatusDescriptionList().size());
    EXPECT_STREQ("SECOND", controllerOutcome(1, 2, 6, 0x29, 3).statusDescription());
}

// Keys are compared literally when a row is added, so 0xFF/0xFF and 0x29/0x00 are different keys
// and both rows stay, making six. Position decides and not precision: WILD was added first, so it
// wins over the exact row.
TEST_F(StatusDescriptions, WildcardKeyIsReplacedOnlyByTheSameWildcard) {
    SCSIStatus::AddStatusDescription(1, 2, 6, 0xFF, 0xFF, "WILD");
    SCSIStatus::AddStatusDescription(1, 2, 6, 0x29, 0x00, "EXACT");
    EXPECT_EQ(6u, getStatusDescriptionList().size());
    EXPECT_STREQ("WILD", controllerOutcome(1, 2, 6, 0x29, 0).statusDescription());
}

// Removal compares literally too. The first call differs from a built-in row only in ASCQ, 0x00
// against 0xFF, and the second only in command status, so neither removes anything.
TEST_F(StatusDescriptions, RemoveTakesOnlyTheIdenticalKey) {
    SCSIStatus::RemoveStatusDescription(0x0004, 0xFF, 0xFF, 0xFF, 0x00);
    SCSIStatus::RemoveStatusDescription(0x0005, 0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(4u, getStatusDescriptionList().size());
    SCSIStatus::RemoveStatusDescription(0x0004, 0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(3u, getStatusDescriptionList().size());
    EXPECT_FALSE(controllerOutcome(4).hasStatusDescription());
}

// The overloads taking a single int code work on the low-level list, which starts with one row.
// The second add replaces the text, so the size stays at 2, and removing an absent code changes
// nothing. Once its row is gone, the code falls back to the default communication error.
TEST_F(StatusDescriptions, LowLevelRowsAddReplaceAndRemove) {
    const int overrun = static_cast<int>(0x8000000Du);
    SCSIStatus::AddStatusDescription(overrun, "OVERRUN");
    SCSIStatus::AddStatusDescription(overrun, "BUFFER_OVERRUN");
    EXPECT_EQ(2u, getLowLevelStatusDescriptionList().size());
    EXPECT_STREQ("BUFFER_OVERRUN", lowLevelOutcome(overrun).statusDescription());
    SCSIStatus::RemoveStatusDescription(static_cast<int>(0x8000000Cu));
    EXPECT_EQ(2u, getLowLevelStatusDescriptionList().size());
    SCSIStatus::RemoveStatusDescription(overrun);
    EXPECT_STREQ("ATTR_VALUE_STATUS_COMMUNICATION_ERROR", lowLevelOutcome(overrun).statusDescription());
}

TEST(SCSIStatusRecording, LowLevelFailureKeepsOnlyItsCode) {
    RecordedStatus status;
    status.recordLowLevelStatus(static_cast<int>(0x80000004u));
    EXPECT_EQ(static_cast<int>(0x80000004u), status.i32LowLevelStatus());
    EXPECT_EQ(0, status.wCommandStatus());
    EXPECT_STREQ("ATTR_VALUE_STATUS_COMMUNICATION_ERROR", status.statusDescription());
    status.resetOutcome();
    EXPECT_EQ(0, status.i32LowLevelStatus());
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", status.statusDescription());
}

// Fixed format keeps the key in byte 2, ASC in byte 12 and ASCQ in byte 13. The length passed is
// the count of valid bytes, not the size of the array.
TEST(SCSIStatusRecording, FixedFormatSenseCodes) {
    unsigned char sense[32] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x01};
    RecordedStatus status;
    status.recordCommandStatus(1, 2, sense, 18);
    EXPECT_EQ(1, status.wCommandStatus());
    EXPECT_EQ(2, status.bScsiStatus());
    EXPECT_EQ(5, status.bSenseKey());
    EXPECT_EQ(0x24, status.bASC());
    EXPECT_EQ(0x01, status.bASCQ());
}

// Descriptor format holds the key, ASC and ASCQ in bytes 1, 2 and 3. Read as fixed format, byte 2
// would give key 4, the low half of 0x24, and no ASC within the 8 bytes.
TEST(SCSIStatusRecording, DescriptorFormatSenseCodes) {
    unsigned char sense[32] = {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
    RecordedStatus status;
    status.recordCommandStatus(1, 2, sense, 8);
    EXPECT_EQ(5, status.bSenseKey());
    EXPECT_EQ(0x24, status.bASC());
    EXPECT_EQ(0, status.bASCQ());
}

// The array holds a full sense, but a length of 1 covers just the response code. The two statuses
// must be recorded all the same.
TEST(SCSIStatusRecording, ShortSenseLeavesSenseCodesZero) {
    unsigned char sense[32] = {0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x00};
    RecordedStatus status;
    status.recordCommandStatus(1, 2, sense, 1);
    EXPECT_EQ(1, status.wCommandStatus());
    EXPECT_EQ(2, status.bScsiStatus());
    EXPECT_EQ(0, status.bSenseKey());
    EXPECT_EQ(0, status.bASC());
}

// These bytes would decode to key 6 and ASC 0x29; with both statuses zero they must be ignored, or
// a good outcome would lose its success text.
TEST(SCSIStatusRecording, ZeroStatusesRecordNoSense) {
    unsigned char sense[32] = {0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x00};
    RecordedStatus status;
    status.recordCommandStatus(0, 0, sense, 18);
    EXPECT_EQ(0, status.bSenseKey());
    EXPECT_EQ(0, status.bASC());
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", status.statusDescription());
}

// Starts from an outcome described as a failure, with nonzero statuses and sense codes, so that
// each zero checked afterwards except ASCQ comes from the reset.
TEST(SCSIStatusRecording, ResetForgetsThePreviousOutcome) {
    unsigned char sense[32] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x00};
    RecordedStatus status;
    status.recordCommandStatus(4, 2, sense, 18);
    EXPECT_STREQ("ATTR_VALUE_STATUS_FAILURE", status.statusDescription());
    status.resetOutcome();
    EXPECT_EQ(0, status.wCommandStatus());
    EXPECT_EQ(0, status.bScsiStatus());
    EXPECT_EQ(0, status.bSenseKey());
    EXPECT_EQ(0, status.bASC());
    EXPECT_STREQ("ATTR_VALUE_STATUS_SUCCESS", status.statusDescription());
}

}  // namespace
