// The order to a physical drive's controller to fail the drive.
#pragma once

#include "core/namedoperation.h"
#include "diagnostics/diagnosticmodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Offered on every physical drive unless the staged configuration of its controller holds
// uncommitted writes. Takes no arguments; the result carries the controller's answer.
class WriteFailPhysicalDrive
    : public Schema::VisitorPhysicalDrive,
      public Core::NamedOperation<Interface::DiagnosticMod::PhysicalDrive::OPERATION_WRITE_FAIL_PHYSICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteFailPhysicalDrive();
    ~WriteFailPhysicalDrive() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
