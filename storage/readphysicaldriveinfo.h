// The read of a physical drive: interface and location, multi-path paths, status and erase
// progress, size, identity strings, rotational speed, transfer mode or NCQ, and its MNP
// statistics.
#pragma once

#include <limits>

#include "commands/structures/physical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Never fails: a drive that cannot be identified shows it in its own status.
class ReadPhysicalDriveInfo
    : public Schema::VisitorPhysicalDrive,
      public Core::NamedOperation<Interface::StorageMod::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_INFO,
                                  Core::DeviceOperation::TYPE_READ> {
public:
    ReadPhysicalDriveInfo();
    ~ReadPhysicalDriveInfo() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& drive) override;

    // The drive's MNP counters; `unit` is the storage system or controller above the drive.
    void ReadMNPInfo(Common::shared_ptr<Core::Device> unit, Schema::PhysicalDrive& drive);
    // Transfer rate and mode of a parallel SCSI drive.
    void ReadParallelPhysicalDriveInfo(Schema::PhysicalDrive& drive,
                                       const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status);
};

// A counter the controller reports as all ones is not available.
template <class T>
bool isMaxValue(const T& value) {
    static_assert(std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed, "unsigned counters");
    return value == std::numeric_limits<T>::max();
}

}  // namespace Operations
