// Brings a storage system's or an array controller's part of the tree up to date, at one of
// three depths.
#pragma once

#include "common/ctllist.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"

namespace Operations {

// Default: everything below the device is re-enumerated. Logical: the device is refreshed and its
// arrays and initiators rediscovered. Physical: the device is refreshed and its enclosures
// rediscovered, for a storage system after its paths and controllers. Every step runs; any that
// fails makes the result a failure.
class WriteStorageReenumerate : public Core::NamedOperation<Interface::StorageMod::Device::OPERATION_WRITE_REENUMERATE,
                                                            Core::DeviceOperation::TYPE_WRITE>,
                                public Core::CapabilityPublisher {
public:
    WriteStorageReenumerate();
    ~WriteStorageReenumerate() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// True when every return of the list is a success (an empty list included).
bool isListOK(const Core::OperationReturnList& returns);

}  // namespace Operations
