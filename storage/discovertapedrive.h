// Discovery of the tape drives among a controller's non-disk devices.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// A non-disk position whose device-information page reports a sequential-access or CD-ROM device
// (a tape in its boot-recovery mode) becomes a tape drive: under the drive cage whose positions
// hold it, else under the host controller or storage system.
class DiscoverTapeDrive
    : public Schema::VisitorArrayController,
      public Schema::VisitorDriveCage,
      public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverTapeDrive();
    ~DiscoverTapeDrive() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::DriveCage& cage) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn discover(Core::Device& device, BMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
