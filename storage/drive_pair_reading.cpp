/*
 * Collects what is needed to group an array's data drives by the controller's pair table. A
 * logical drive is first tested for its RAID level, then the device tree is searched for its
 * controller and its array, and the controller command is sent last. A missing attribute, device
 * or feature therefore ends the attempt before any command goes out.
 */
#include "storage/drive_pair_reading.h"

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "core/devicefinder.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace DiscoverySupport {

namespace {

// A null start gives a null result, so callers can pass another finder's result straight in and
// test only the end of the chain.
DevicePtr firstOfType(const DevicePtr& from, const char* type, Core::DeviceFinder::EnDirection direction) {
    if (from.get() == nullptr) return DevicePtr();
    Core::DeviceFinder finder(from);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    return finder.find(direction);
}

}  // namespace

bool readDrivePairs(Schema::LogicalDrive& logicalDrive, bool (*atLevel)(const Common::string& level),
                    DrivePairReading& reading) {
    namespace LD = Interface::StorageMod::LogicalDrive;
    if (!logicalDrive.hasAttribute(LD::ATTR_NAME_RAID) || !atLevel(logicalDrive.getValueFor(LD::ATTR_NAME_RAID)))
        return false;
    const DevicePtr self = logicalDrive.getDevicePtr();
    const DevicePtr controller =
        firstOfType(storageSystemFinder(self), Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                    Core::DeviceFinder::DOWN);
    const Schema::ArrayController* ac = dynamic_cast<const Schema::ArrayController*>(controller.get());
    if (ac == nullptr || !ac->splitMirrorSupport()) return false;
    const DevicePtr array =
        firstOfType(self, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, Core::DeviceFinder::UP);
    const Schema::Array* owner = dynamic_cast<const Schema::Array*>(array.get());
    if (owner == nullptr) return false;
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> pairs(logicalDrive.logicalDriveNumber(), 0, 0);
    if (!pairs(static_cast<BMICDevice&>(logicalDrive))) return false;
    // The caller's reading is filled only after the last check has passed, so a false return
    // leaves it as it was.
    reading.pairs = pairs.result();
    reading.dataDrives = owner->dataDriveList();
    // Taken from the declared size of the array, so the bound follows the structure.
    reading.entries = sizeof(reading.pairs->pwPairedDrive) / sizeof(reading.pairs->pwPairedDrive[0]);
    return true;
}

}  // namespace DiscoverySupport
