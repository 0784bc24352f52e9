// Grows a logical drive into free space of its array, then has the storage system rescan its
// bus so that the host sees the new size.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteExtendLogicalDrive
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteExtendLogicalDrive();
    ~WriteExtendLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    // The new size in blocks: from the present one up to the largest the drive's blocks and the
    // array's free space hold, that largest one the default; nothing when it cannot grow.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
