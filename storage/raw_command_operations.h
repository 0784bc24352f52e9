// Operations that run a ready-made BMIC or SCSI command of the caller's on a device, under the
// device's lock, with the outcome in the operation's return. Bound to no kind at start-up.
#pragma once

#include "commands/bmiccommand.h"
#include "commands/ports/bmicdevice.h"
#include "commands/ports/scsidevice.h"
#include "commands/scsicommand.h"
#include "core/filter.h"
#include "core/filterreturn.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"

namespace Operations {

// The caller passes a pointer to its command, held exactly as `Command*`, under `Argument`; the
// command keeps the answer. A device that does not take the command's kind is refused by the
// filter with `Reason`, and sent nothing when performed anyway.
template <const char* Name, Core::DeviceOperation::EnOperationType Type, Core::DeviceOperation::EnTypeModifier Modifier,
          const char* Argument, class Command, class Port, const char* Reason>
class RawCommandOperation : public Core::NamedOperation<Name, Type> {
public:
    RawCommandOperation() : Core::NamedOperation<Name, Type>(Modifier) {}
    ~RawCommandOperation() override {}

    Core::OperationReturn visit(Core::Device& device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override {
        return Common::shared_ptr<Core::Filter>(new PortFilter());
    }

private:
    // Passes a device that takes the command's kind; an empty pointer takes nothing.
    class PortFilter : public Core::Filter {
    protected:
        Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override {
            if (dynamic_cast<Port*>(device.get()) != nullptr) return Core::FilterReturn();
            return Core::FilterReturn(Reason);
        }
    };
};

typedef RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_READ_BMIC_COMMAND, Core::DeviceOperation::TYPE_READ,
    Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, BmicCommand,
    BMICDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_BMIC_DEVICE>
    ReadBMICCommandBase;
typedef RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_READ_SCSI_COMMAND, Core::DeviceOperation::TYPE_READ,
    Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, ScsiCommand,
    SCSIDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE>
    ReadSCSICommandBase;
typedef RawCommandOperation<
    Interface::StorageMod::Device::OPERATION_WRITE_SCSI_COMMAND, Core::DeviceOperation::TYPE_WRITE,
    Core::DeviceOperation::TYPE_MODIFIER_ALL, Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, ScsiCommand,
    SCSIDevice, Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE>
    WriteSCSICommandBase;

class ReadBMICCommand : public ReadBMICCommandBase {};
class ReadSCSICommand : public ReadSCSICommandBase {};
class WriteSCSICommand : public WriteSCSICommandBase {};

}  // namespace Operations
