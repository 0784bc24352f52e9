#include "schema/logicaldriveblocks.h"

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "schema/logicaldrive.h"

namespace Schema {

namespace {

const unsigned int PATH_THROUGH_STORAGE_SYSTEM = 0;
const unsigned int PATH_THROUGH_CONTROLLER = 1;

}  // namespace

unsigned int blockPathIndicator(const LogicalDrive& drive) {
    DevicePtr anchor = anchorAtOrAbove(drive.pParent());
    if (anchor.get() != 0 && anchor->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) ==
                                 Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return PATH_THROUGH_STORAGE_SYSTEM;
    return PATH_THROUGH_CONTROLLER;
}

bool readLogicalDriveBlock(LogicalDrive& drive, const unsigned int& block,
                           Common::copy_ptr<_READ_WRITE_BUFFER>& bytes) {
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(drive.logicalDriveNumber(), block, blockPathIndicator(drive));
    BMICDevice& device = drive;
    if (!read(device)) return false;
    bytes = read.result();
    return true;
}

bool writeLogicalDriveBlock(LogicalDrive& drive, const unsigned int& block,
                            const Common::copy_ptr<_READ_WRITE_BUFFER>& bytes) {
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(drive.logicalDriveNumber(), bytes, block,
                                                         blockPathIndicator(drive));
    BMICDevice& device = drive;
    return write(device);
}

}  // namespace Schema
