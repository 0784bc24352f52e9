// Configures a storage system or controller in one step with one RAID level: arrays from its
// unassigned drives first, then logical drives in the free space of every array.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteAutoConfigureStorage
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteAutoConfigureStorage();
    ~WriteAutoConfigureStorage() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // The choices of configuring the unassigned drives, or else those of filling the first array.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// Forms arrays of the device's unassigned drives for the level, when the device offers it.
Core::OperationReturn ConsumeUnassignedPhysicalDrives(Common::shared_ptr<Core::Device> device,
                                                      const Common::string& raid, const Common::string& assignSpare);
// Fills every array below the device, at creation's default level when `anyLevel`.
Core::OperationReturn ConsumeAllUnusedSpace(Common::shared_ptr<Core::Device> device, const Common::string& raid,
                                            bool anyLevel);

}  // namespace Operations
