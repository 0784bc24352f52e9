// Discovery of physical drives: data, spare and unassigned drives of a controller, placed under
// the drive cage that holds them or else under the controller or storage system.
#pragma once

#include "commands/drivemap.h"
#include "commands/structures/controller_identity_structures.h"
#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "core/publishers.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class DiscoverPhysicalDrive
    : public Schema::VisitorArrayController,
      public Schema::VisitorDriveCage,
      public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES,
                                  Core::DeviceOperation::TYPE_DISCOVER>,
      public Core::PrivateAttributePublisher {
public:
    DiscoverPhysicalDrive();
    ~DiscoverPhysicalDrive() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::DriveCage& cage) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    // Publishes the drives that belong to `device`; none when a controller read fails.
    Core::OperationReturn discover(Core::Device& device, BMICDevice& bmic);

    // Adds the drives of the configured logical drives to the four sets; a failed read leaves its
    // status in `result`.
    static void DiscoverDataAndSpareDrives(BMICDevice& bmic, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                           PhysicalDriveMap& data, PhysicalDriveMap& transient, PhysicalDriveMap& spare,
                                           PhysicalDriveMap& activeSpare, Core::OperationReturn& result);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
