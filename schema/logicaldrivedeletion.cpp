// Deleting logical drives on their controller.
#include <vector>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "common/compoundlist.h"
#include "common/ctlalgorithm.h"
#include "core/devicefinder.h"
#include "core/sortpredicate.h"
#include "io/infomgr_cache_entries.h"
#include "schema/logicaldrive.h"

namespace Schema {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
const char* const TYPE = Interface::KELMMod::Device::ATTR_NAME_TYPE;

typedef std::vector<const Core::Device*> DeletedDrives;

// A drive in one of these states holds nothing a host could recognise.
bool mayCarryLabels(const LogicalDrive& drive) {
    const Common::string status = drive.getValueFor(LD::ATTR_NAME_STATUS);
    return status != LD::ATTR_VALUE_STATUS_FAILED && status != LD::ATTR_VALUE_STATUS_NOT_CONFIGURED &&
           status != LD::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED && status != LD::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE &&
           status != LD::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED;
}

// Without the attribute the host may be using it.
bool inUseByHost(const LogicalDrive& drive) {
    return !drive.hasAttribute(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS) ||
           drive.getValueFor(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS) != LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE;
}

unsigned int dataOffsetOf(const Core::Device& drive) {
    unsigned int offset = 0;
    Conversion::toNumber(offset, drive.getValueFor(LD::ATTR_NAME_DATA_OFFSET));
    return offset;
}

bool isDeleted(const Core::Device* drive, const DeletedDrives& deleted) {
    for (DeletedDrives::const_iterator it = deleted.begin(); it != deleted.end(); ++it)
        if (*it == drive) return true;
    return false;
}

// A controller deletes a logical drive only from the end of its array: no
// drive of the array that is still there may lie behind it.
bool lastOfItsArray(const LogicalDrive& drive, const DeletedDrives& deleted) {
    DevicePtr array = drive.pParent();
    if (array.get() == 0 || array->getValueFor(TYPE) != Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
        return true;
    const unsigned int offset = dataOffsetOf(drive);
    for (Core::DeviceIterator it = array->beginChild(); it != array->endChild(); ++it) {
        const Core::Device* sibling = (*it).get();
        if (sibling == &drive || sibling->getValueFor(TYPE) != LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE) continue;
        if (dataOffsetOf(*sibling) > offset && !isDeleted(sibling, deleted)) return false;
    }
    return true;
}

bool senseConfiguration(LogicalDrive& drive, Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config,
                        Core::OperationReturn& result) {
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(drive.logicalDriveNumber(), 0, 0);
    // The record written back is the controller's own, not one the cache kept from discovery.
    sense.PassThrough(true);
    BMICDevice& device = drive;
    if (!DeviceCommandReturn::executeCommand(sense, device, result) || !result) return false;
    config = sense.result();
    return true;
}

void writeDeletion(LogicalDrive& drive, const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config,
                   Core::OperationReturn& result) {
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> unassigned = config;
    unassigned->wAssignedDrives = 0;
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> write(drive.logicalDriveNumber(), unassigned, 0, 0);
    BMICDevice& device = drive;
    DeviceCommandReturn::executeCommand(write, device, result);
}

// The host gives up its device for the volume; nothing depends on whether
// the library agrees.
void dropHostDevice(LogicalDrive& drive) {
    unsigned short none = 0;
    unsigned int size = sizeof(none);
    InfoMgrSetObjectInfo2(drive.ConcreteSCSIDevice::handle(), InfoMgr::kSetRemoveLogicalDrive, 0, &none, &size);
}

// Everything that decides whether the controller will take the deletion is
// settled before a label is touched, so a drive that stays keeps its labels.
Core::OperationReturn deleteOne(LogicalDrive& drive, const DeletedDrives& deleted) {
    if (inUseByHost(drive) || !lastOfItsArray(drive, deleted))
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config;
    if (!senseConfiguration(drive, config, result)) return result;
    if (mayCarryLabels(drive)) {
        DeleteMBR(drive);
        DeleteTolmar(drive);
        DeleteEFI(drive);
    }
    dropHostDevice(drive);
    writeDeletion(drive, config, result);
    return result;
}

void collectLogicalDrives(DevicePtr from, Core::DeviceList& drives) {
    Core::DeviceFinder finder(from);
    finder.AddAttribute(Core::Attribute(TYPE, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    finder.find(drives, Core::DeviceFinder::DOWN);
}

}  // namespace

Core::OperationReturn bmicDelete(LogicalDrive& drive) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config;
    if (senseConfiguration(drive, config, result)) writeDeletion(drive, config, result);
    return result;
}

void LogicalDrive::PublishDeleted(Core::OperationReturn& result, const std::vector<unsigned short>& numbers) {
    if (numbers.empty()) return;
    Common::CompoundList list(true);
    for (unsigned short number : numbers) list.Add(Conversion::toString(number));
    Core::AttributePublisher::Publish(result, Core::Attribute(LD::ATTR_NAME_DRIVE_NUMBER, list.toString("")), false);
}

Core::OperationReturn LogicalDrive::deleteLuns(Core::Device& root, BMICDevice&) {
    DevicePtr rootPtr = root.getDevicePtr();
    // A drive that hangs in no tree is still the one asked for; with no
    // anchor there is no bus to rescan.
    LogicalDrive* unheld = rootPtr.get() == 0 ? dynamic_cast<LogicalDrive*>(&root) : 0;
    if (unheld != 0) return deleteOne(*unheld, DeletedDrives());

    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    Core::DeviceList drives;
    if (rootPtr.get() != 0) {
        collectLogicalDrives(rootPtr, drives);
    } else {
        for (Core::DeviceIterator it = root.beginChild(); it != root.endChild(); ++it)
            collectLogicalDrives(*it, drives);
    }
    Common::sort(
        drives.begin(), drives.end(),
        Core::SortPredicate<unsigned int>(LD::ATTR_NAME_DATA_OFFSET, Core::SortPredicate<unsigned int>::DESCENDING));

    DeletedDrives deleted;
    std::vector<unsigned short> numbers;
    for (Core::DeviceIterator it = drives.begin(); it != drives.end() && result; ++it) {
        LogicalDrive* drive = dynamic_cast<LogicalDrive*>((*it).get());
        if (drive == 0) continue;
        result = deleteOne(*drive, deleted);
        if (!result) break;
        deleted.push_back(drive);
        numbers.push_back(drive->logicalDriveNumber());
    }
    if (!result) PublishDeleted(result, numbers);

    DevicePtr anchor = anchorAtOrAbove(rootPtr);
    const SCSIDevice* bus = dynamic_cast<const SCSIDevice*>(anchor.get());
    if (bus != 0) bus->rescanScsiBus();
    return result;
}

}  // namespace Schema
