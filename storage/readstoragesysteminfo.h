// The read of an external storage system: status, drive counts, box name, cache ratio,
// parameters, surface scan and MNP, redundancy mode and node name; and its capability tree.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class ReadStorageSystemInfo
    : public Schema::VisitorStorageSystem,
      public Core::CapabilityPublisher,
      public Core::NamedOperation<Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO,
                                  Core::DeviceOperation::TYPE_READ> {
public:
    ReadStorageSystemInfo();
    ~ReadStorageSystemInfo() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    // The RAID levels and stripe sizes of the box's controller, and the host modes it knows.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // The RAID levels a logical drive may take on the controller that decides for `device` (an
    // array controller or a storage system), with each level's stripe sizes and default. A
    // root without children when there is no controller or it does not answer.
    static Common::shared_ptr<Core::Capability> getRaidCapabilityPtr(Common::shared_ptr<Core::Device> device);
};

}  // namespace Operations
