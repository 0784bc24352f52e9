// Sets whether a storage system in asymmetrical active-active redundancy moves logical drives
// between its controllers by itself (implicit) or only when told (explicit).
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSetAsymmetricalActiveActiveSubmode
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<
          Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
          Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetAsymmetricalActiveActiveSubmode();
    ~WriteSetAsymmetricalActiveActiveSubmode() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
