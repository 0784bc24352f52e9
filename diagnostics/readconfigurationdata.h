// The read of the controller's own copy of the array configuration from every drive it reports
// present, each distinct content reported once with the drives that hold it.
#pragma once

#include "commands/structures/physical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "core/publishers.h"
#include "diagnostics/diagnosticmodnames.h"
#include "commands/ports/bmicdevice.h"
#include "schema/visitors.h"

namespace Operations {

class ReadConfigurationData
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::DiagnosticMod::StorageSystem::OPERATION_READ_CONFIGURATION_DATA,
                                  Core::DeviceOperation::TYPE_READ>,
      public Core::AttributeCompositePublisher {
public:
    ReadConfigurationData();
    ~ReadConfigurationData() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;

    // Where a drive keeps the configuration area, as its identify data reports it or as the
    // model of its storage system (or host controller) `scope` places it: first block and length
    // in 512-byte blocks (0: no area known).
    static unsigned int getDataLocation(const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status,
                                        Common::shared_ptr<Core::Device> scope);
    static unsigned int getDataSize(const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status,
                                    Common::shared_ptr<Core::Device> scope);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn read(Core::Device& device, BMICDevice& controller);
};

}  // namespace Operations
