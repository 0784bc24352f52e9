// Removes a controller's or storage system's whole configuration: every logical drive, every
// array, and the settings they had.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

class BMICDevice;

namespace Operations {

class WriteClearConfiguration
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteClearConfiguration();
    ~WriteClearConfiguration() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn clear(Core::Device& device, BMICDevice& bmic);
};

}  // namespace Operations
