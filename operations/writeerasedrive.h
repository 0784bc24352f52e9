// Asks the controller to erase a physical or logical drive with one of its patterns, a
// logical drive optionally deleted once the erase has run.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteEraseDrive : public Schema::VisitorArrayController,
                        public Schema::VisitorArray,
                        public Schema::VisitorLogicalDrive,
                        public Schema::VisitorPhysicalDrive,
                        public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ERASE_DRIVE,
                                                    Core::DeviceOperation::TYPE_WRITE>,
                        public Core::CapabilityPublisher {
public:
    WriteEraseDrive();
    ~WriteEraseDrive() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::Array& array) override;
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& physicalDrive) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // The erase request for either drive kind, on the drive's controller-command interface.
    Core::OperationReturn visit(Core::Device& drive, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
