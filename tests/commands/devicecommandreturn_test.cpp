// Running a command for an operation: what a failure leaves in the operation's return.
#include "commands/devicecommandreturn.h"

#include "commands/bmiccommand.h"
#include "tests/commands/unit_count_device.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace devicecommandreturn_test {

namespace Names = Interface::KELMMod::OperationReturn;

// The result of the send is separate from the statuses, so a test can script a command that was
// not delivered and yet reports no error. The tests fill the fields by position, so their order
// matters.
struct Answer {
    bool sent;  // what the device's send returns
    int32_t lowLevelStatus;
    uint16_t commandStatus;
    uint8_t scsiStatus, senseKey, asc, ascq;
};

// A command whose every send is answered as scripted.
class ScriptedCommand : public BmicCommand {
public:
    explicit ScriptedCommand(const Answer& answer) : answer(answer) {}
    // Stays 0 when the command was held back before reaching the device.
    int sends = 0;

protected:
    // Fills in the request without touching the device. Repeated sends get the same answer, so a
    // retry cannot turn a scripted failure into a success.
    bool sendCommand(BMICDevice&, BMICDevice::BMICRequest& request) override {
        ++sends;
        request.lowLevelStatus = answer.lowLevelStatus;
        request.commandStatus = answer.commandStatus;
        request.scsiStatus = answer.scsiStatus;
        // Fixed-format sense data: the key is in byte 2 and the two additional codes are in bytes
        // 12 and 13, all within the 18 bytes reported.
        request.sense[0] = 0x70;
        request.sense[2] = answer.senseKey;
        request.sense[12] = answer.asc;
        request.sense[13] = answer.ascq;
        request.senseLength = 18;
        return answer.sent;
    }

private:
    Answer answer;
};

const Answer kSuccess = {true, 0, 0, 0, 0, 0, 0};

// Gathers the attributes by name, so that whole sets can be compared whatever their order and an
// unexpected extra one fails the test.
std::map<std::string, std::string> attributesOf(const Core::OperationReturn& result) {
    std::map<std::string, std::string> attributes;
    for (auto it = result.beginAttribute(); it != result.endAttribute(); ++it)
        attributes[it->first.c_str()] = Common::string(it->second).c_str();
    return attributes;
}

void noPause(unsigned int) {}

class ExecuteCommand : public ::testing::Test {
protected:
    // The pause function is set for the class, not for one command, so the earlier one is kept and
    // put back in TearDown; otherwise later tests would run with the empty pause.
    void SetUp() override { previous = BmicCommand::setRetryPause(noPause); }
    void TearDown() override { BmicCommand::setRetryPause(previous); }
    UnitCountDevice device{32, 128};
    BmicCommand::RetryPause previous = nullptr;
};

// The name becomes the suffix of the test's name, and published is the complete set of attributes
// expected, not a selection.
struct FailureCase {
    const char* name;
    Answer answer;
    std::map<std::string, std::string> published;
};

class PublishedFailure : public ExecuteCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PublishedFailure, LeavesItsStatusFieldsAndAFailedStatus) {
    Core::OperationReturn result;
    ScriptedCommand command(GetParam().answer);
    EXPECT_FALSE(DeviceCommandReturn::executeCommand(command, device, result));
    // The failure has to show in the operation's return as well as in the answer of
    // executeCommand, since later steps look at the return.
    EXPECT_FALSE(result);
    EXPECT_EQ(attributesOf(result), GetParam().published);
}

// A low-level status is published alone with the communication error, without SCSI fields. The
// other failures publish all five SCSI fields, zeros included, in decimal: 0x24 becomes 36 and
// 0x11 becomes 17. Command status 4 is a failure even though the send returned true.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedFailure,
    ::testing::Values(FailureCase{"lowLevel",
                                  {false, static_cast<int32_t>(0x80000004), 0, 0, 0, 0, 0},
                                  {{Names::ATTR_NAME_LOW_LEVEL_STATUS,
                                    Conversion::toString(static_cast<int>(0x80000004)).c_str()},
                                   {Names::ATTR_NAME_STATUS, Names::ATTR_VALUE_STATUS_COMMUNICATION_ERROR}}},
                      FailureCase{"commandStatus4",
                                  {true, 0, 4, 0, 0, 0, 0},
                                  {{Names::ATTR_NAME_SCSI_COMMAND_STATUS, "4"},
                                   {Names::ATTR_NAME_SCSI_STATUS, "0"},
                                   {Names::ATTR_NAME_SCSI_SENSE_KEY, "0"},
                                   {Names::ATTR_NAME_SCSI_ASC, "0"},
                                   {Names::ATTR_NAME_SCSI_ASCQ, "0"},
                                   {Names::ATTR_NAME_STATUS, Names::ATTR_VALUE_STATUS_FAILURE}}},
                      FailureCase{"checkConditionInDecimal",
                                  {false, 0, 1, 2, 5, 0x24, 0x11},
                                  {{Names::ATTR_NAME_SCSI_COMMAND_STATUS, "1"},
                                   {Names::ATTR_NAME_SCSI_STATUS, "2"},
                                   {Names::ATTR_NAME_SCSI_SENSE_KEY, "5"},
                                   {Names::ATTR_NAME_SCSI_ASC, "36"},
                                   {Names::ATTR_NAME_SCSI_ASCQ, "17"},
                                   {Names::ATTR_NAME_STATUS, Names::ATTR_VALUE_STATUS_FAILURE}}},
                      // Not delivered and nothing reported: still a failure, never a silent success.
                      FailureCase{"notDelivered",
                                  {false, 0, 0, 0, 0, 0, 0},
                                  {{Names::ATTR_NAME_SCSI_COMMAND_STATUS, "0"},
                                   {Names::ATTR_NAME_SCSI_STATUS, "0"},
                                   {Names::ATTR_NAME_SCSI_SENSE_KEY, "0"},
                                   {Names::ATTR_NAME_SCSI_ASC, "0"},
                                   {Names::ATTR_NAME_SCSI_ASCQ, "0"},
                                   {Names::ATTR_NAME_STATUS, Names::ATTR_VALUE_STATUS_FAILURE}}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ExecuteCommand, ASuccessPublishesNothing) {
    Core::OperationReturn result;
    // Taken from the new return, so the comparison holds whatever attributes it starts with.
    const auto before = attributesOf(result);
    // Command status 2 on a delivered command counts as success just like 0, and neither is sent a
    // second time.
    for (const Answer& answer : {kSuccess, Answer{true, 0, 2, 0, 0, 0, 0}}) {
        ScriptedCommand command(answer);
        EXPECT_TRUE(DeviceCommandReturn::executeCommand(command, device, result));
        EXPECT_EQ(command.sends, 1);
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(attributesOf(result), before);
}

TEST_F(ExecuteCommand, AFailedReturnSendsNothingAndKeepsItsAttributes) {
    // Starts with an argument error, so the return has already failed before any command is run.
    Core::OperationReturn result{Common::string(Names::ATTR_VALUE_STATUS_ARGUMENT_INVALID)};
    const auto before = attributesOf(result);
    ScriptedCommand command(Answer{false, 0, 4, 0, 0, 0, 0});
    // True here does not mean that the command ran: it was skipped because of the earlier failure.
    // Callers have to look at the return itself to know how the operation went.
    EXPECT_TRUE(DeviceCommandReturn::executeCommand(command, device, result));
    EXPECT_EQ(command.sends, 0);
    EXPECT_EQ(attributesOf(result), before);
}

TEST_F(ExecuteCommand, AChainStopsAtItsFirstFailure) {
    Core::OperationReturn result;
    // The three commands are linked only by the shared return: the failure of the second is stored
    // there and holds back the third.
    ScriptedCommand first(kSuccess), failing(Answer{true, 0, 4, 0, 0, 0, 0}), last(kSuccess);
    EXPECT_TRUE(DeviceCommandReturn::executeCommand(first, device, result));
    EXPECT_FALSE(DeviceCommandReturn::executeCommand(failing, device, result));
    // The answer is left unchecked because a skipped command also gives true; the send count is
    // what tells.
    DeviceCommandReturn::executeCommand(last, device, result);
    EXPECT_EQ(last.sends, 0);
    // The fields still describe the command that failed, so the skipped one has not overwritten
    // them.
    EXPECT_EQ(attributesOf(result)[Names::ATTR_NAME_SCSI_COMMAND_STATUS], "4");
    EXPECT_EQ(attributesOf(result)[Names::ATTR_NAME_STATUS], Names::ATTR_VALUE_STATUS_FAILURE);
}

TEST_F(ExecuteCommand, AFailedCommandIsNotAcceptedByASuccessRow) {
    // Adds a row that gives command status 0x77 the success status, to check that such a row
    // cannot turn an undelivered command into a success.
    SCSIStatus::AddStatusDescription(0x0077, 0xFF, 0xFF, 0xFF, 0xFF, Names::ATTR_VALUE_STATUS_SUCCESS);
    Core::OperationReturn result;
    ScriptedCommand command(Answer{false, 0, 0x77, 0, 0, 0, 0});
    const bool answer = DeviceCommandReturn::executeCommand(command, device, result);
    // The row is removed before the checks, with the answer already saved, so that it does not
    // stay behind for other tests.
    SCSIStatus::RemoveStatusDescription(0x0077, 0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(result);
    // The status is published in decimal, so 0x77 reads 119.
    EXPECT_EQ(attributesOf(result)[Names::ATTR_NAME_SCSI_COMMAND_STATUS], "119");
    EXPECT_EQ(attributesOf(result)[Names::ATTR_NAME_STATUS], Names::ATTR_VALUE_STATUS_FAILURE);
}

}  // namespace devicecommandreturn_test
