// Runs one command for an operation and records a failure in the operation's return.
#pragma once

#include "commands/reply_checks.h"
#include "commands/scsistatus.h"
#include "common/conversion.h"
#include "core/argumentproblem.h"
#include "core/attributevalue.h"
#include "core/kelmmod.h"
#include "core/operationreturn.h"

namespace DeviceCommandReturn {

namespace Detail {

inline void publishText(Core::OperationReturn& result, const char* name, const Common::string& text) {
    Core::AttributePublisher::Publish(result, Core::Attribute(Common::string(name), Core::AttributeValue(text)), false);
}

// Publishes the outcome of a command whose call operator reported failure. Such a command was not
// delivered, so its status value is a failure even where a description row would accept it.
inline void publishFailure(const SCSIStatus& status, Core::OperationReturn& result) {
    namespace Names = Interface::KELMMod::OperationReturn;
    if (status.i32LowLevelStatus() != 0) {
        publishText(result, Names::ATTR_NAME_LOW_LEVEL_STATUS, Conversion::toString(status.i32LowLevelStatus()));
    } else {
        publishText(result, Names::ATTR_NAME_SCSI_COMMAND_STATUS, Conversion::toString(status.wCommandStatus()));
        publishText(result, Names::ATTR_NAME_SCSI_STATUS, Conversion::toString(status.bScsiStatus()));
        publishText(result, Names::ATTR_NAME_SCSI_SENSE_KEY, Conversion::toString(status.bSenseKey()));
        publishText(result, Names::ATTR_NAME_SCSI_ASC, Conversion::toString(status.bASC()));
        publishText(result, Names::ATTR_NAME_SCSI_ASCQ, Conversion::toString(status.bASCQ()));
    }
    Common::string value(Names::ATTR_VALUE_STATUS_FAILURE);
    if (status.hasStatusDescription()) value = status.statusDescription();
    if (value == Names::ATTR_VALUE_STATUS_SUCCESS) value = Names::ATTR_VALUE_STATUS_FAILURE;
    publishText(result, Names::ATTR_NAME_STATUS, value);
}

}  // namespace Detail

// Sends nothing once `result` has failed (and answers true, so a chain on one return stops at
// its first failure). Otherwise runs the command on the device; a failure leaves the command's
// status fields and a status value in `result` and answers false.
template <class Command, class Device>
bool executeCommand(Command& command, Device& device, Core::OperationReturn& result) {
    if (!result) return true;
    if (command(device)) return true;
    Detail::publishFailure(command, result);
    return false;
}

// Whether a failure left in `result` carries an outcome a module gave a name of its own (a field
// refused, a transfer longer or shorter than its buffer) rather than a plain failure: the device
// answered, and refused or missed only this command.
inline bool failedWithNamedOutcome(const Core::OperationReturn& result) {
    namespace Names = Interface::KELMMod::OperationReturn;
    if (result || !result.hasAttribute(Names::ATTR_NAME_STATUS)) return false;
    const Common::string status = result.getValueFor(Names::ATTR_NAME_STATUS);
    return status != Names::ATTR_VALUE_STATUS_FAILURE && status != Names::ATTR_VALUE_STATUS_COMMUNICATION_ERROR;
}

// Whether a failure left in `result` was an answer that stopped short or failed its own checks:
// the device answered, but not soundly.
inline bool failedOnItsReply(const Core::OperationReturn& result) {
    namespace Names = Interface::KELMMod::OperationReturn;
    return !result && result.hasAttribute(Names::ATTR_NAME_LOW_LEVEL_STATUS) &&
           result.getValueFor(Names::ATTR_NAME_LOW_LEVEL_STATUS) == Conversion::toString(ReplyChecks::UNSOUND_REPLY);
}

}  // namespace DeviceCommandReturn
