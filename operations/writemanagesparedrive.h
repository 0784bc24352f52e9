// Replaces the spare drives of one array with the set given: written into every fault-tolerant
// logical drive of the array, or kept in the array until its first logical drive is created.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteManageSpareDrive
    : public Schema::VisitorArray,
      public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageSpareDrive();
    ~WriteManageSpareDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The drives that may be the array's spares: its own, those of other arrays, and unassigned
    // ones of its interface and size.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
