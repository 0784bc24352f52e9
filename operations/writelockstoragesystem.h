// Takes the controller-held configuration lock of a storage system for this host.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteLockStorageSystem
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_LOCK_STORAGE_SYSTEM,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteLockStorageSystem();
    ~WriteLockStorageSystem() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
