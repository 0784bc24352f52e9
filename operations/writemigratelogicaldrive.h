// Changes a logical drive's layout in place: its RAID level, stripe size and, for RAID 50 and
// 60, its number of parity groups, on the same drives of its array.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteMigrateLogicalDrive
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteMigrateLogicalDrive();
    ~WriteMigrateLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    // The layouts the controller offers that fit the array's drives and space, the
    // transformation memory and the safe full stripe: levels, their parity-group counts and
    // under each the stripe sizes kept.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
