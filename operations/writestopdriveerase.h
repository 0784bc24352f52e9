// Stops the erase of a drive.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteStopDriveErase
    : public Schema::VisitorLogicalDrive,
      public Schema::VisitorPhysicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteStopDriveErase();
    ~WriteStopDriveErase() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& physicalDrive) override;

    // The request that stops an erase, or gives an erased drive back: the same word either way.
    static Core::OperationReturn visit(Core::Device& drive, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
