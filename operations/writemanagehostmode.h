// Sets the host mode of one initiator of a storage system: how the controller behaves towards
// that host bus adapter port. Only an initiator with a connection name has one to set. A failure
// after the host took its new mode carries that mode on its return.
#pragma once

#include "commands/hostmodecommands.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

class SCSIDevice;

namespace Operations {

class WriteManageHostMode
    : public Schema::VisitorInitiator,
      public Core::NamedOperation<Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageHostMode();
    ~WriteManageHostMode() override;

    Core::OperationReturn visit(Schema::Initiator& initiator) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    static bool readHostModeElements(SCSIDevice& device, HostModeTable& modes);
    static bool readHostModeAttributes(SCSIDevice& device, HostAttributeList& list, unsigned int& generation);
    static bool writeHostModeAttributes(SCSIDevice& device, HostAttributeList& list, unsigned int generation);
    // Puts the requested mode's number into the initiator's entry; false when the controller
    // reports no such mode, the initiator has no connection name or no entry is the initiator's.
    bool updateInitiatorMode(Schema::Initiator& initiator, HostAttributeList& list);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
