// Gives the controller-held configuration lock of a storage system back; offered only while this host holds it.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteUnlockStorageSystem
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteUnlockStorageSystem();
    ~WriteUnlockStorageSystem() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
