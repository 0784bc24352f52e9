/*
 * Reads and writes single blocks of a logical drive by building a command from the drive number,
 * block number and path indicator and running it on the drive itself as a BMICDevice; the label
 * erasers use the pair to read a block, change it and write it back.
 */
#include "schema/logicaldriveblocks.h"

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "schema/logicaldrive.h"

namespace Schema {

namespace {

const unsigned int kPathThroughStorageSystem = 0;
const unsigned int kPathThroughController = 1;

}  // namespace

unsigned int blockPathIndicator(const LogicalDrive& drive) {
    DevicePtr anchor = anchorAtOrAbove(drive.pParent());
    if (anchor.get() != 0 && anchor->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) ==
                                 Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return kPathThroughStorageSystem;
    // Also the answer when no anchor is found, as for a drive outside any tree.
    return kPathThroughController;
}

bool readLogicalDriveBlock(LogicalDrive& drive, const unsigned int& block,
                           Common::copy_ptr<_READ_WRITE_BUFFER>& bytes) {
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(drive.logicalDriveNumber(), block, blockPathIndicator(drive));
    BMICDevice& device = drive;
    // A failed read returns before `bytes` is assigned, so the caller's buffer stays as it was.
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
