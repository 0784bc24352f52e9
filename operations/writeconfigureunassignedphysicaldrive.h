// Turns the unassigned physical drives of a storage system or controller into arrays, one group
// of drives of one interface and size at a time, sized for a RAID level and given spares when
// asked.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteConfigureUnassignedPhysicalDrive
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<
          Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE,
          Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteConfigureUnassignedPhysicalDrive();
    ~WriteConfigureUnassignedPhysicalDrive() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // The levels the largest group of equal unassigned drives can form, each with its spare choice.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // Adds `level` to the RAID class when `drives` reach its minimum, with the spare choice when
    // they still do after giving `reserve` drives up.
    static void BuildRaidLevel(Common::shared_ptr<Core::Capability> raidClass, unsigned char drives,
                               unsigned char reserve, unsigned char minimum, const Common::string& level,
                               const Common::string& defaultLevel);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
