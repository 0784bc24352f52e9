// Deletes the logical drive that lies last on its array's drives, and restores a controller's
// default settings once its last logical drive is gone.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteDeleteLogicalDrive
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteDeleteLogicalDrive();
    ~WriteDeleteLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;

    // Performs, in a fixed order, those of the storage system's or controller's settings
    // operations that it offers, each with its default arguments; the first failure ends it. A
    // device that shows no working drive while discovery could not read them all fails before any.
    static Core::OperationReturn ResetDefaults(Common::shared_ptr<Core::Device> device);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
