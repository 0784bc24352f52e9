// Forms a new array, in the tree only, from unassigned physical drives of one controller or
// storage system; the controller learns of it with its first logical drive.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

class BMICDevice;

namespace Operations {

class WriteCreateArray
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteCreateArray();
    ~WriteCreateArray() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // The drives that may form an array, one class per interface under a choice of interface.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn create(Core::Device& device, const BMICDevice& bmic);
};

}  // namespace Operations
