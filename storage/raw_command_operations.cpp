/*
 * Runs a command object the caller has already built against a device and reports the outcome as
 * an operation return. One template body serves BMIC and SCSI: it checks the argument, casts the
 * device to the port type the command needs, takes the command pointer out of the argument and
 * executes it. The command stays the caller's, and its answer is read from that same object
 * afterwards.
 */
#include "storage/raw_command_operations.h"

#include "commands/devicecommandreturn.h"
#include "core/argumentproblem.h"
#include "core/device.h"
#include "core/kelmmod.h"

namespace Operations {

template <const char* Name, Core::DeviceOperation::EnOperationType Type, Core::DeviceOperation::EnTypeModifier Modifier,
          const char* Argument, class Command, class Port, const char* Reason>
Core::OperationReturn RawCommandOperation<Name, Type, Modifier, Argument, Command, Port, Reason>::visit(
    Core::Device& device) {
    namespace Status = Interface::KELMMod::OperationReturn;
    // Success is the starting value, so it is also what a device of the wrong kind returns below.
    Core::OperationReturn result(Status::ATTR_VALUE_STATUS_SUCCESS);
    // The argument is checked before the device, so a missing one is reported whatever the
    // device's kind.
    if (!this->hasArgument(Argument)) {
        DeviceCommandReturn::ArgumentProblem(Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Argument, result);
        return result;
    }
    Port* target = dynamic_cast<Port*>(&device);
    if (target == nullptr) return result;
    // Only a pointer held as exactly this type is taken; any other value reads as null.
    Command* command = this->getArgAnyValue(Argument).any().template value<Command*>();
    if (command == nullptr)
        DeviceCommandReturn::ArgumentProblem(Status::ATTR_VALUE_STATUS_ARGUMENT_INVALID, Argument, result);
    else
        DeviceCommandReturn::executeCommand(*command, *target, result);
    return result;
}

// The member body is visible only in this source file, so each combination the header names must
// be instantiated here. A new typedef there without a matching entry, argument for argument, would
// fail to link.
template class RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_READ_BMIC_COMMAND, Core::DeviceOperation::TYPE_READ,
    Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, BmicCommand,
    BMICDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_BMIC_DEVICE>;
template class RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_READ_SCSI_COMMAND, Core::DeviceOperation::TYPE_READ,
    Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, ScsiCommand,
    SCSIDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE>;
template class RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_WRITE_SCSI_COMMAND, Core::DeviceOperation::TYPE_WRITE,
    Core::DeviceOperation::TYPE_MODIFIER_ALL, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, ScsiCommand,
    SCSIDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE>;

}  // namespace Operations
