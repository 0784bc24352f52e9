// The controller command base against a scripted controller that answers like the adapter does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/bmiccommand.h"
#include "common/clog.h"
#include "common/outputstream.h"

namespace {

// One scripted answer of the controller.
struct Answer {
    // Nonzero means the library itself failed; the controller's statuses and sense are then never
    // written to the request.
    int32_t lowLevelStatus;
    uint16_t commandStatus;
    uint8_t scsiStatus;
    std::vector<uint8_t> sense;

    static Answer clean() { return Answer{0, 0, 0, {}}; }
    static Answer libraryError(int32_t code) { return Answer{code, 0, 0, {}}; }
    static Answer status(uint16_t command, uint8_t scsi) { return Answer{0, command, scsi, {}}; }
    // Builds fixed-format SCSI sense data: response code 0x70, the sense key in byte 2, and the
    // two additional codes in bytes 12 and 13. Byte 7 counts the bytes after the first eight, so
    // 18 - 8 = 10. The command status is 1, and the SCSI status defaults to 2, check condition;
    // another status can be passed to pair valid sense bytes with a status that does not announce
    // them.
    static Answer checkCondition(uint8_t key, uint8_t asc, uint8_t ascq = 0, uint8_t scsi = 2) {
        std::vector<uint8_t> sense(18, 0);
        sense[0] = 0x70;
        sense[2] = key;
        sense[7] = 10;
        sense[12] = asc;
        sense[13] = ascq;
        return Answer{0, 1, scsi, sense};
    }
};

// What the controller saw of one send.
struct SeenRequest {
    // A copy of the request, whose pointers still refer to the sender's memory. Tests may compare
    // them with null but should not follow them after the send.
    BMICDevice::BMICRequest fields;
    uint32_t senseOffered;
};

// Answers each send with the next scripted answer; the last one repeats. Like the adapter it
// clears the outcome fields before a send and writes the statuses only when the library succeeded.
class ScriptedController : public BMICDevice {
public:
    // The script needs at least one answer, because the lookup in sendBMICCommand subtracts one
    // from the smaller of the two sizes.
    explicit ScriptedController(std::vector<Answer> script) : m_script(std::move(script)) {}

    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return 32; }
    uint16_t maxPhysicalUnits() const override { return 128; }
    uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
    void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}

    bool sendBMICCommand(BMICRequest& request) const override {
        // Recorded before anything is written back, so the copy shows what the command offered and
        // not what the answer left behind.
        m_seen.push_back(SeenRequest{request, request.senseLength});
        // The send just recorded is already counted, so the index starts at 0. With two scripted
        // answers, sends one, two and three take indexes 0, 1 and 1.
        const Answer& answer = m_script[std::min(m_seen.size(), m_script.size()) - 1];
        request.lowLevelStatus = 0;
        request.commandStatus = 0;
        request.scsiStatus = 0;
        std::memset(request.sense, 0, request.senseLength);
        // A library error leaves early: statuses and sense stay zero, and senseLength keeps the
        // offered value.
        if (answer.lowLevelStatus != 0) {
            request.lowLevelStatus = answer.lowLevelStatus;
            return false;
        }
        // senseLength works both ways: capacity going in, bytes returned coming out. An 18-byte
        // sense offered 32 bytes leaves 18 here, so a sender that resends the same request has to
        // set the length again.
        const uint32_t returned = std::min<uint32_t>(static_cast<uint32_t>(answer.sense.size()), request.senseLength);
        std::copy(answer.sense.begin(), answer.sense.begin() + returned, request.sense);
        request.senseLength = returned;
        request.commandStatus = answer.commandStatus;
        request.scsiStatus = answer.scsiStatus;
        // Only the SCSI status decides this result. A command status of 4 with SCSI status 0 still
        // returns true, so the command under test has to judge the command status itself.
        return answer.scsiStatus == 0;
    }

    const std::vector<SeenRequest>& seen() const { return m_seen; }

private:
    std::vector<Answer> m_script;
    // Mutable because sendBMICCommand is const in the interface but has to record the request.
    mutable std::vector<SeenRequest> m_seen;
};

// A command that sends one request of the given direction and counts its hooks.
class ProbeCommand : public BmicCommand {
public:
    explicit ProbeCommand(BMICDevice::BMICRequest::EnTransferType direction) : m_direction(direction) {}

    // Exposes the base's protected flag. It is separate from the command's result: a check
    // condition is delivered and still fails.
    bool delivered() const { return m_bLowLevelOk; }
    int preProcessRuns = 0;
    int postProcessRuns = 0;
    // When set, the send reports failure whatever the controller answered.
    bool refuseAnswer = false;

protected:
    void PreProcessCommand() override { ++preProcessRuns; }
    void PostProcessCommand() override { ++postProcessRuns; }
    // Sets only the direction, command code and data buffer. Sense buffer, flags and timeout are
    // left as the base prepared them, which is what the tests on the seen requests rely on. The
    // scripted controller never looks at the command code or the data.
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        request.transferType = m_direction;
        request.command = 0x11;
        request.buffer = m_buffer;
        request.bufferLength = sizeof(m_buffer);
        const bool sent = device.sendBMICCommand(request);
        // The request is sent before the refusal applies, so the controller has already written
        // its statuses. That is how a failed send with entirely clean statuses is produced.
        return sent && !refuseAnswer;
    }

private:
    BMICDevice::BMICRequest::EnTransferType m_direction;
    uint8_t m_buffer[16] = {};
};

// Filled by recordPause in place of real waiting. A persistent condition asks for 61 pauses of
// 2000 ms, which would otherwise hold a single test up for 122 seconds.
std::vector<unsigned int> g_pauses;
void recordPause(unsigned int milliseconds) { g_pauses.push_back(milliseconds); }

// Swaps in the recording pause and captures the log for each test. The pause hook is static in
// BmicCommand, so TearDown must put the previous one back or later tests in the process would keep
// recording here.
class BmicCommandRun : public ::testing::Test {
protected:
    void SetUp() override {
        g_pauses.clear();
        m_previousPause = BmicCommand::setRetryPause(recordPause);
        // The shared pointer handed to the logger owns the stream. m_log is only a borrowed view
        // for retryLines and must not be used once TearDown has unregistered the streams.
        m_log = new Common::OutputStreamToBuffer();
        Common::Logger().RegisterOutputStream(Common::shared_ptr<Common::OutputStream>(m_log));
    }
    void TearDown() override {
        Common::Logger().UnRegisterAllOutputStreams();
        BmicCommand::setRetryPause(m_previousPause);
    }

    // Counts occurrences of the retry phrase in the text logged since SetUp. Each search resumes
    // one character past the last hit, so the loop moves on and ends at npos.
    size_t retryLines() {
        m_log->Collect();
        const std::string text(m_log->buffer().c_str(), m_log->buffer().size());
        size_t lines = 0;
        for (size_t at = text.find("BMIC COMMAND RETRY"); at != std::string::npos;
             at = text.find("BMIC COMMAND RETRY", at + 1))
            ++lines;
        return lines;
    }

    // Built anew with the fixture for each test, so its hook counters start at zero.
    ProbeCommand read{BMICDevice::BMICRequest::READ};

private:
    BmicCommand::RetryPause m_previousPause = nullptr;
    Common::OutputStreamToBuffer* m_log = nullptr;
};

TEST_F(BmicCommandRun, AUnitAttentionAnsweredOnceCostsOneResendAndOnePause) {
    ScriptedController controller({Answer::checkCondition(6, 0x29), Answer::clean()});
    EXPECT_TRUE(read(controller));
    EXPECT_EQ(controller.seen().size(), 2u);
    EXPECT_EQ(g_pauses, std::vector<unsigned int>{2000});
    EXPECT_EQ(retryLines(), 1u);
    EXPECT_TRUE(read.delivered());
    // These values come from the second, clean answer. The 6 and 0x29 of the first answer must not
    // linger once the resend has succeeded.
    EXPECT_EQ(read.wCommandStatus(), 0);
    EXPECT_EQ(read.bScsiStatus(), 0);
    EXPECT_EQ(read.bSenseKey(), 0);
    EXPECT_EQ(read.bASC(), 0);
}

// The first send plus 60 resends make 61. Pauses and log lines also number 61, not 60, so a pause
// and a line follow every retryable answer, including the last one, after which nothing more is
// sent.
TEST_F(BmicCommandRun, APersistentNotReadyIsSentSixtyOneTimesThenFails) {
    ScriptedController controller({Answer::checkCondition(2, 0x04, 0x01)});
    EXPECT_FALSE(read(controller));
    EXPECT_EQ(controller.seen().size(), 61u);
    EXPECT_EQ(g_pauses, std::vector<unsigned int>(61, 2000));
    EXPECT_EQ(retryLines(), 61u);
    EXPECT_TRUE(read.delivered());
    EXPECT_EQ(read.wCommandStatus(), 1);
    EXPECT_EQ(read.bScsiStatus(), 2);
    EXPECT_EQ(read.bSenseKey(), 2);
    EXPECT_EQ(read.bASC(), 0x04);
    EXPECT_EQ(read.bASCQ(), 0x01);
    // The hooks surround the whole retry loop and do not run again for each attempt.
    EXPECT_EQ(read.preProcessRuns, 1);
    EXPECT_EQ(read.postProcessRuns, 1);
}

// One answer repeated without end, and how many sends it should cause: 61 when the condition is
// retried, 1 when it is not.
struct RetryCase {
    const char* name;
    Answer persistent;
    size_t expectedSends;
};

class BmicRetryRule : public BmicCommandRun, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BmicRetryRule, SendsAsOftenAsTheConditionAllows) {
    ScriptedController controller({GetParam().persistent});
    // The result is ignored on purpose: the clean case succeeds and the others fail, while only
    // the number of sends matters here.
    read(controller);
    EXPECT_EQ(controller.seen().size(), GetParam().expectedSends);
    EXPECT_EQ(g_pauses.size(), GetParam().expectedSends == 61 ? 61u : 0u);
}

// Under SCSI status 2, sense key 6 is retried with an additional code such as 0x3F, while keys 2
// and 5 are retried with code 0x04 but not with 0x3A or 0x24. Key 3 is not retried even with 0x04.
// Status 0x08 stops the retry although the sense bytes say unit attention, so the status is
// checked as well as the sense.
INSTANTIATE_TEST_SUITE_P(
    Conditions, BmicRetryRule,
    ::testing::Values(RetryCase{"UnitAttentionAnyAsc", Answer::checkCondition(6, 0x3F), 61},
                      RetryCase{"NotReadyBecoming", Answer::checkCondition(2, 0x04), 61},
                      RetryCase{"IllegalRequestWithAsc04", Answer::checkCondition(5, 0x04), 61},
                      RetryCase{"NotReadyNoMedium", Answer::checkCondition(2, 0x3A), 1},
                      RetryCase{"IllegalRequestInvalidField", Answer::checkCondition(5, 0x24), 1},
                      RetryCase{"MediumErrorWithAsc04", Answer::checkCondition(3, 0x04), 1},
                      RetryCase{"UnitAttentionSenseButBusyStatus", Answer::checkCondition(6, 0x29, 0, 0x08), 1},
                      RetryCase{"LibraryError", Answer::libraryError(static_cast<int32_t>(0x80000004)), 1},
                      RetryCase{"Clean", Answer::clean(), 1}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// The direction, answer and refuseAnswer are the input; everything from result onward is expected.
// Entries are positional, so the last four numbers are SCSI status, sense key, and the two
// additional codes, in that order.
struct OutcomeCase {
    const char* name;
    BMICDevice::BMICRequest::EnTransferType direction;
    Answer answer;
    bool refuseAnswer;
    bool result;
    bool delivered;
    int lowLevel;
    uint16_t command;
    uint8_t scsi, key, asc, ascq;
};

class BmicOutcome : public BmicCommandRun, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(BmicOutcome, IsJudgedFromTheLastAnswer) {
    const OutcomeCase& c = GetParam();
    ScriptedController controller({c.answer});
    ProbeCommand command(c.direction);
    command.refuseAnswer = c.refuseAnswer;
    EXPECT_EQ(command(controller), c.result);
    EXPECT_EQ(command.delivered(), c.delivered);
    EXPECT_EQ(command.i32LowLevelStatus(), c.lowLevel);
    EXPECT_EQ(command.wCommandStatus(), c.command);
    EXPECT_EQ(command.bScsiStatus(), c.scsi);
    EXPECT_EQ(command.bSenseKey(), c.key);
    EXPECT_EQ(command.bASC(), c.asc);
    EXPECT_EQ(command.bASCQ(), c.ascq);
}

// Cuts the sense bytes and leaves the statuses alone, so the answer is still a check condition.
// With a length of 1 only the response code arrives, and the key in byte 2 and the codes in bytes
// 12 and 13 are missing.
Answer withSenseLength(Answer answer, size_t length) {
    answer.sense.resize(length);
    return answer;
}

// The literal is too large for a signed 32-bit value, so the cast makes it negative, -2147483636.
// Status comparisons must use the same signed form.
const int32_t kUnderrun = static_cast<int32_t>(0x8000000C);
const BMICDevice::BMICRequest::EnTransferType kRead = BMICDevice::BMICRequest::READ;
const BMICDevice::BMICRequest::EnTransferType kWrite = BMICDevice::BMICRequest::WRITE;
const BMICDevice::BMICRequest::EnTransferType kNone = BMICDevice::BMICRequest::NONE;

// An underrun reported by the library is forgiven for writes only: the low-level status is then
// reset to 0 and the command counts as delivered. Reads and commands without a transfer keep the
// error. Command statuses 2 and 3 succeed but stay readable, while 4 fails although it was
// delivered.
INSTANTIATE_TEST_SUITE_P(
    Answers, BmicOutcome,
    ::testing::Values(
        OutcomeCase{"WriteEndingInUnderrunSucceeds", kWrite, Answer::libraryError(kUnderrun), false, true, true, 0, 0,
                    0, 0, 0, 0},
        OutcomeCase{"ReadEndingInUnderrunFails", kRead, Answer::libraryError(kUnderrun), false, false, false, kUnderrun,
                    0, 0, 0, 0, 0},
        OutcomeCase{"NoTransferEndingInUnderrunFails", kNone, Answer::libraryError(kUnderrun), false, false, false,
                    kUnderrun, 0, 0, 0, 0, 0},
        OutcomeCase{"OtherLibraryErrorFails", kWrite, Answer::libraryError(static_cast<int32_t>(0x80000004)), false,
                    false, false, static_cast<int32_t>(0x80000004), 0, 0, 0, 0, 0},
        OutcomeCase{"DataOverrunSucceeds", kRead, Answer::status(3, 0), false, true, true, 0, 3, 0, 0, 0, 0},
        OutcomeCase{"DataUnderrunSucceeds", kRead, Answer::status(2, 0), false, true, true, 0, 2, 0, 0, 0, 0},
        OutcomeCase{"CommandStatusFourFails", kRead, Answer::status(4, 0), false, false, true, 0, 4, 0, 0, 0, 0},
        OutcomeCase{"CheckConditionKeepsTheSenseCodes", kRead, Answer::checkCondition(5, 0x24, 0x07), false, false,
                    true, 0, 1, 2, 5, 0x24, 0x07},
        OutcomeCase{"OneSenseByteGivesNoCodes", kRead, withSenseLength(Answer::checkCondition(5, 0x24), 1), false,
                    false, true, 0, 1, 2, 0, 0, 0},
        OutcomeCase{"NoSenseBytesGiveNoCodes", kRead, withSenseLength(Answer::checkCondition(5, 0x24), 0), false, false,
                    true, 0, 1, 2, 0, 0, 0},
        OutcomeCase{"CleanAnswerSucceeds", kRead, Answer::clean(), false, true, true, 0, 0, 0, 0, 0, 0},
        OutcomeCase{"RefusedCleanAnswerFailsWithACleanStatus", kRead, Answer::clean(), true, false, true, 0, 0, 0, 0, 0,
                    0}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(BmicCommandRun, EveryAttemptOffersTheWholeSenseBufferWithTheCommandsFlags) {
    // Two retried answers give three sends. Each answer shrinks senseLength to 18, so seeing 32 on
    // every send shows that the base restores it before resending.
    ScriptedController controller({Answer::checkCondition(6, 0x29), Answer::checkCondition(6, 0x29), Answer::clean()});
    read.NoCache(true);
    read.SelectiveCache(true);
    read.SetTimeout(45);
    EXPECT_TRUE(read(controller));
    ASSERT_EQ(controller.seen().size(), 3u);
    for (const SeenRequest& seen : controller.seen()) {
        EXPECT_EQ(seen.senseOffered, 32u);
        EXPECT_NE(seen.fields.sense, nullptr);
        EXPECT_EQ(seen.fields.noCache, 1);
        EXPECT_EQ(seen.fields.passThrough, 0);
        EXPECT_EQ(seen.fields.selectiveCache, 1);
        EXPECT_EQ(seen.fields.timeout, 45u);
    }
}

TEST_F(BmicCommandRun, ACommandWithoutSettingsSendsNoFlagsAndNoTimeout) {
    ScriptedController controller({Answer::clean()});
    ProbeCommand write(BMICDevice::BMICRequest::WRITE);
    // Switching the flag on and off again must leave no trace in the request.
    write.PassThrough(true);
    write.PassThrough(false);
    EXPECT_TRUE(write(controller));
    ASSERT_EQ(controller.seen().size(), 1u);
    const BMICDevice::BMICRequest& sent = controller.seen()[0].fields;
    EXPECT_EQ(sent.noCache + sent.passThrough + sent.selectiveCache, 0);
    EXPECT_EQ(sent.timeout, 0u);
    EXPECT_EQ(sent.detail, 0u);
    EXPECT_EQ(sent.unit, 0);
    EXPECT_EQ(sent.extra, 0u);
}

// One command object is run twice. Key 5 with code 0x24 is not retried, so the first run uses up
// only the first answer and the second gets the clean one. The hooks run once per run, hence 2.
TEST_F(BmicCommandRun, ASecondRunReportsOnlyItsOwnOutcome) {
    ScriptedController controller({Answer::checkCondition(5, 0x24), Answer::clean()});
    EXPECT_FALSE(read(controller));
    EXPECT_EQ(read.bASC(), 0x24);
    EXPECT_TRUE(read(controller));
    EXPECT_EQ(read.wCommandStatus(), 0);
    EXPECT_EQ(read.bScsiStatus(), 0);
    EXPECT_EQ(read.bSenseKey(), 0);
    EXPECT_EQ(read.bASC(), 0);
    EXPECT_EQ(read.preProcessRuns, 2);
    EXPECT_EQ(read.postProcessRuns, 2);
}

// The first attempt was delivered, with a check condition. The library error on the resend must
// turn the delivered flag off again and end the retries, so exactly two sends are seen.
TEST_F(BmicCommandRun, AResendAfterALibraryErrorIsJudgedByItsOwnAnswer) {
    ScriptedController controller(
        {Answer::checkCondition(6, 0x29), Answer::libraryError(static_cast<int32_t>(0x80000004))});
    EXPECT_FALSE(read(controller));
    EXPECT_EQ(controller.seen().size(), 2u);
    EXPECT_FALSE(read.delivered());
    EXPECT_EQ(read.i32LowLevelStatus(), static_cast<int32_t>(0x80000004));
}

}  // namespace
