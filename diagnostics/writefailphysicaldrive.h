// The order to a physical drive's controller to fail the drive.
#pragma once

#include "core/deviceoperation.h"
#include "schema/visitors.h"

namespace Operations {

// Offered on every physical drive unless the staged configuration of its controller holds
// uncommitted writes. Takes no arguments; the result carries the controller's answer.
class WriteFailPhysicalDrive : public Schema::VisitorPhysicalDrive, public Core::DeviceOperation {
public:
    WriteFailPhysicalDrive();
    ~WriteFailPhysicalDrive() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;

protected:
    Common::string nameImpl() const override;
    EnOperationType eTypeImpl() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
