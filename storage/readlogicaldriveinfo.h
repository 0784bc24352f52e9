// The read of a logical drive: RAID level and layout, name and identifiers, geometry and sizes,
// the array accelerator, status with rebuild and expansion progress, the spares standing in,
// the drives being rebuilt, erase progress and parity initialisation.
#pragma once

#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class ReadLogicalDriveInfo
    : public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::StorageMod::LogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO,
                                  Core::DeviceOperation::TYPE_READ>,
      public Core::PrivateAttributePublisher {
public:
    ReadLogicalDriveInfo();
    ~ReadLogicalDriveInfo() override;

    // Fails when the configuration or the status read fails; the other reads are optional.
    Core::OperationReturn visit(Schema::LogicalDrive& drive) override;

    void publishGeneralInfo(Schema::LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& configuration);
    void publishSizeInfo(Schema::LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& configuration);
    void publishAcceleratorInfo(Schema::LogicalDrive& drive,
                                const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& configuration);
    void publishStatusInfo(Schema::LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_STATUS>& status);
    // Marks the physical drive that the controller reports by `index` as rebuilding.
    void publishPhysDriveRebuildingInfo(Common::shared_ptr<Core::Device> unit, unsigned short index);
    void publishSurfaceInfo(Schema::LogicalDrive& drive, const Common::copy_ptr<_SURFACE_STATUS>& surface);
    // What the surface read gives: none of it known when that read failed.
    void forgetSurfaceInfo(Schema::LogicalDrive& drive);

private:
    // Blocks left and percentage of the rebuild or expansion the status names.
    void publishProgress(Schema::LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_STATUS>& status,
                         unsigned long long left);
    // Marks the drives being rebuilt: the one the status names, or every one part way through.
    void publishRebuildingDrives(Schema::LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_STATUS>& status);
};

}  // namespace Operations
