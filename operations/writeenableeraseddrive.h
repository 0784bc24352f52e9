// Gives a drive whose erase has completed back to use.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

// One operation name, taken from the logical drive's names, serves logical and physical drives
// alike. The class adds no state or arguments of its own, so either visit depends only on the
// drive it is given.
class WriteEnableErasedDrive
    : public Schema::VisitorLogicalDrive,
      public Schema::VisitorPhysicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteEnableErasedDrive();
    ~WriteEnableErasedDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& physicalDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
