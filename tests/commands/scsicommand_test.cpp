// The SCSI command base against a scripted device that answers like the adapter does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/scsicommand.h"

namespace {

// One scripted result. A nonzero lowLevelStatus ends the send before the other fields are used.
struct Answer {
    int32_t lowLevelStatus;
    uint16_t commandStatus;
    uint8_t scsiStatus;
    size_t senseBytes;  // of an 18-byte fixed-format sense: key 5, ASC 0x24, ASCQ 0x07
};

// The copied fields still hold the request's pointers, which may no longer be valid after the
// send. Tests may compare them with null but must not read through them, which is why the CDB
// bytes are copied separately.
struct SeenRequest {
    SCSIDevice::SCSIRequest fields;
    std::vector<uint8_t> cdb;
};

class ScriptedDevice : public SCSIDevice {
public:
    // The script needs at least one answer, because the lookup in sendSCSICommand subtracts one
    // from the smaller of the send count and the script size.
    explicit ScriptedDevice(std::vector<Answer> script) : m_script(std::move(script)) {}

    uint32_t bufferSizeLimit() const override { return 0; }
    bool rescanScsiBus() const override { return false; }

    bool sendSCSICommand(SCSIRequest& request) const override {
        // Logged before any field is overwritten, so the copy shows the sense room that was
        // offered and not the count returned.
        m_seen.push_back(SeenRequest{request, std::vector<uint8_t>(request.cdb, request.cdb + request.cdbLength)});
        // Each send takes the next answer and the last one repeats: with two answers, sends 1, 2
        // and 3 use indexes 0, 1 and 1.
        const Answer& answer = m_script[std::min(m_seen.size(), m_script.size()) - 1];
        request.lowLevelStatus = 0;
        request.commandStatus = 0;
        request.scsiStatus = 0;
        // Clears all the room offered, so sense must point to at least senseLength bytes. A
        // low-level failure returns with these zeros and leaves senseLength unchanged.
        std::memset(request.sense, 0, request.senseLength);
        if (answer.lowLevelStatus != 0) {
            request.lowLevelStatus = answer.lowLevelStatus;
            return false;
        }
        uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x07};
        // With 32 bytes offered, senseBytes 18 returns the whole sense, while 1 returns the
        // response code alone.
        const uint32_t returned = std::min<uint32_t>(static_cast<uint32_t>(answer.senseBytes), request.senseLength);
        std::memcpy(request.sense, sense, returned);
        request.senseLength = returned;
        request.commandStatus = answer.commandStatus;
        request.scsiStatus = answer.scsiStatus;
        // The command status has no say here: {0, 2, 0, 0} returns true and {0, 1, 2, 18} returns
        // false.
        return answer.scsiStatus == 0;
    }

    const std::vector<SeenRequest>& seen() const { return m_seen; }

private:
    std::vector<Answer> m_script;
    mutable std::vector<SeenRequest> m_seen;
};

// Sends a TEST UNIT READY shaped CDB of the given transfer kind once; may reject the answer.
class ProbeCommand : public ScsiCommand {
public:
    explicit ProbeCommand(uint32_t transferType) : m_transferType(transferType) {}
    bool delivered() const { return m_bLowLevelOk; }
    bool rejectAnswer = false;
    int sends = 0;

protected:
    // Fills in only the CDB, transfer type and data buffer; the sense buffer, flags and timeout
    // that the request tests look at are not set here. The CDB is a local array, so the request's
    // pointer to it is good only until this call returns.
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override {
        ++sends;
        uint8_t cdb[6] = {};
        request.transferType = m_transferType;
        request.cdb = cdb;
        request.cdbLength = sizeof(cdb);
        request.buffer = m_transferType == NO_DATA ? nullptr : m_data;
        request.bufferLength = m_transferType == NO_DATA ? 0 : sizeof(m_data);
        // The exchange runs first in either case, so a rejected answer has still been sent and
        // received, and only the result turns false.
        return exchange(device, request) && !rejectAnswer;
    }

private:
    uint32_t m_transferType;
    uint8_t m_data[8] = {};
};

// The answer and rejectAnswer are the input; everything after them is expected: the call's result,
// delivered(), then the six recorded codes.
struct OutcomeCase {
    const char* name;
    uint32_t transferType;
    Answer answer;
    bool rejectAnswer;
    bool result;
    bool delivered;
    int lowLevel;
    uint16_t command;
    uint8_t scsi, key, asc, ascq;
};

class ScsiOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// The script's only answer would repeat for a second send, so an unwanted retry shows up in the
// two counts and not as a crash.
TEST_P(ScsiOutcome, IsJudgedFromTheExchange) {
    const OutcomeCase& c = GetParam();
    ScriptedDevice device({c.answer});
    ProbeCommand command(c.transferType);
    command.rejectAnswer = c.rejectAnswer;
    EXPECT_EQ(command(device), c.result);
    EXPECT_EQ(command.sends, 1);
    EXPECT_EQ(device.seen().size(), 1u);
    EXPECT_EQ(command.delivered(), c.delivered);
    EXPECT_EQ(command.i32LowLevelStatus(), c.lowLevel);
    EXPECT_EQ(command.wCommandStatus(), c.command);
    EXPECT_EQ(command.bScsiStatus(), c.scsi);
    EXPECT_EQ(command.bSenseKey(), c.key);
    EXPECT_EQ(command.bASC(), c.asc);
    EXPECT_EQ(command.bASCQ(), c.ascq);
}

// The cast gives the code the signed type of lowLevelStatus, in which it is negative.
const int32_t kUnderrun = static_cast<int32_t>(0x8000000C);
const uint32_t kIn = ScsiCommand::DATA_FROM_DEVICE;
const uint32_t kOut = ScsiCommand::DATA_TO_DEVICE;
const uint32_t kNone = ScsiCommand::NO_DATA;

// The low-level underrun is forgiven for data-out only, and its code is then expected as 0; with
// data-in or no data it is a failed delivery. Command statuses 2 and 3 do not fail a run by
// themselves, but a rejected answer or SCSI status 2 still does. One sense byte gives no key,
// because fixed format keeps the key in byte 2.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScsiOutcome,
    ::testing::Values(
        OutcomeCase{"DataOutEndingInUnderrunSucceeds", kOut, {kUnderrun, 0, 0, 0}, false, true, true, 0, 0, 0, 0, 0, 0},
        OutcomeCase{
            "DataInEndingInUnderrunFails", kIn, {kUnderrun, 0, 0, 0}, false, false, false, kUnderrun, 0, 0, 0, 0, 0},
        OutcomeCase{
            "NoDataEndingInUnderrunFails", kNone, {kUnderrun, 0, 0, 0}, false, false, false, kUnderrun, 0, 0, 0, 0, 0},
        OutcomeCase{"UnderrunStatusSucceeds", kIn, {0, 2, 0, 0}, false, true, true, 0, 2, 0, 0, 0, 0},
        OutcomeCase{"OverrunStatusSucceeds", kIn, {0, 3, 0, 0}, false, true, true, 0, 3, 0, 0, 0, 0},
        OutcomeCase{
            "UnderrunStatusDoesNotOverruleARejectedAnswer", kIn, {0, 2, 0, 0}, true, false, true, 0, 2, 0, 0, 0, 0},
        OutcomeCase{"UnderrunStatusDoesNotOverruleACheckCondition",
                    kIn,
                    {0, 2, 2, 18},
                    false,
                    false,
                    true,
                    0,
                    2,
                    2,
                    5,
                    0x24,
                    0x07},
        OutcomeCase{
            "CheckConditionRecordsTheSenseCodes", kIn, {0, 1, 2, 18}, false, false, true, 0, 1, 2, 5, 0x24, 0x07},
        OutcomeCase{"OneSenseByteGivesNoCodes", kIn, {0, 1, 2, 1}, false, false, true, 0, 1, 2, 0, 0, 0},
        OutcomeCase{"NoSenseBytesGiveNoCodes", kIn, {0, 1, 2, 0}, false, false, true, 0, 1, 2, 0, 0, 0},
        OutcomeCase{"CleanExchangeSucceeds", kIn, {0, 0, 0, 0}, false, true, true, 0, 0, 0, 0, 0, 0},
        OutcomeCase{
            "RejectedCleanAnswerFailsWithACleanStatus", kIn, {0, 0, 0, 0}, true, false, true, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(ScsiCommandRequest, CarriesTheSenseBufferFlagsAndTimeout) {
    ScriptedDevice device({{0, 0, 0, 0}});
    ProbeCommand command(kNone);
    command.PassThrough(true);
    command.NoCache(true);
    command.SetTimeout(7);
    EXPECT_TRUE(command(device));
    ASSERT_EQ(device.seen().size(), 1u);
    const SCSIDevice::SCSIRequest& sent = device.seen()[0].fields;
    EXPECT_NE(sent.sense, nullptr);
    EXPECT_EQ(sent.senseLength, 32u);
    EXPECT_EQ(sent.noCache, 1);
    EXPECT_EQ(sent.passThrough, 1);
    EXPECT_EQ(sent.selectiveCache, 0);
    EXPECT_EQ(sent.timeout, 7u);
    EXPECT_EQ(sent.buffer, nullptr);
}

// One command object runs three times with only the flag changed in between, so a setting that
// stuck from an earlier run would show in the third request.
TEST(ScsiCommandRequest, TheSelectiveCacheFlagTakesEffectAtTheNextRun) {
    ScriptedDevice device({{0, 0, 0, 0}});
    ProbeCommand command(kNone);
    EXPECT_TRUE(command(device));
    command.SelectiveCache(true);
    EXPECT_TRUE(command(device));
    command.SelectiveCache(false);
    EXPECT_TRUE(command(device));
    ASSERT_EQ(device.seen().size(), 3u);
    EXPECT_EQ(device.seen()[0].fields.selectiveCache, 0);
    EXPECT_EQ(device.seen()[1].fields.selectiveCache, 1);
    EXPECT_EQ(device.seen()[2].fields.selectiveCache, 0);
}

TEST(ScsiCommandRequest, AUnitAttentionIsNotResentByTheBase) {
    ScriptedDevice device({{0, 1, 2, 18}, {0, 0, 0, 0}});
    ProbeCommand command(kIn);
    EXPECT_FALSE(command(device));
    EXPECT_EQ(device.seen().size(), 1u);
}

// The first run leaves a failed delivery and a nonzero low-level code behind. The second must
// replace both, or the last two checks fail.
TEST(ScsiCommandRequest, ASecondRunReportsOnlyItsOwnOutcome) {
    ScriptedDevice device({{kUnderrun, 0, 0, 0}, {0, 0, 0, 0}});
    ProbeCommand command(kIn);
    EXPECT_FALSE(command(device));
    EXPECT_TRUE(command(device));
    EXPECT_TRUE(command.delivered());
    EXPECT_EQ(command.i32LowLevelStatus(), 0);
}

}  // namespace
