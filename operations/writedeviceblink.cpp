/*
 * Switches the locating lights of a set of drives by reading the controller's maintenance record,
 * changing one flag per drive and sending the record back. Each visit only works out which drive
 * numbers its device stands for, from the device's own drive lists or from a search of the tree,
 * and hands them to blinkDevices together with the unit whose features place the flags. The
 * interval and concatenate arguments then decide whether the request replaces the flags already
 * set, adds to them or takes some away.
 */
#include "operations/writedeviceblink.h"

#include <cstdint>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "operations/filters/controller_feature_filters.h"
#include "operations/settings_support.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace DC = Interface::StorageMod::DriveCage;
namespace CAC = Interface::ConfigMod::ArrayController;
namespace CAP = Interface::KELMMod::Capability;
using Settings::DevicePtr;
using MaintenanceBuffer = Common::copy_ptr<_MAINTENANCE_OPERATION>;

// Bit 0 of a drive's flag byte. The byte's other bits survive a concatenated request.
constexpr unsigned char kBlink = 0x01;

// Every physical drive below the device, by its number.
PhysicalDriveMap drivesBelow(Core::Device& device, const BMICDevice& bmic) {
    PhysicalDriveMap drives(bmic);
    Core::DeviceList found;
    Settings::devicesOfType(device.getDevicePtr(), PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, found);
    for (auto it = found.begin(); it != found.end(); ++it)
        if (const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>(it->get()))
            drives.set(drive->physicalDriveNumber(), true);
    return drives;
}

// The request's duration counts tenths of a second, and 1 stands for none.
uint32_t durationOf(const Common::string& interval) { return Conversion::toNumber<uint32_t>(interval) * 10u + 1u; }

}  // namespace

WriteDeviceBlink::WriteDeviceBlink() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteDeviceBlink::~WriteDeviceBlink() {}

Common::shared_ptr<Core::Capability> WriteDeviceBlink::getCapabilityPtr(Common::shared_ptr<Core::Device>) {
    Settings::CapabilityPtr root(new Core::Capability());
    Settings::CapabilityPtr interval =
        Settings::openClass(CAC::ATTR_NAME_BLINK_INTERVAL, CAP::ATTR_VALUE_INSTANCE_TYPE_TIME, "3600", "0");
    // Interval 0 and no concatenation are the defaults. They give a duration of 0 * 10 + 1 = 1 but
    // still take the replacing branch of blinkDevices; its stopping branch needs concatenation as
    // well.
    Settings::add(interval, Settings::instance("0", true, false));
    Settings::add(root, interval);
    Settings::CapabilityPtr concatenate = Settings::closedTextClass(CAC::ATTR_NAME_CONCATENATE);
    Settings::add(concatenate, Settings::instance(CAC::ATTR_VALUE_CONCATENATE_FALSE, true, false));
    Settings::add(concatenate, Settings::instance(CAC::ATTR_VALUE_CONCATENATE_TRUE, false, false));
    Settings::add(root, concatenate);
    return root;
}

// A failed physical drive is refused as not applicable before the remote test is made. Other
// devices, and drives in any other state, depend on that test alone.
Common::shared_ptr<Core::Filter> WriteDeviceBlink::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        const bool failedDrive =
            device->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE &&
            Settings::hasText(device, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_FAILED);
        if (failedDrive)
            return Core::FilterReturn(
                Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return Settings::notRemote(device);
    });
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::ArrayController& controller) {
    PhysicalDriveMap drives = drivesBelow(controller, controller);
    // Number 0 joins the set whether or not the tree holds such a drive, so the set is not empty
    // even for a controller without drives.
    drives.set(0, true);
    return blinkDevices(storageSystemFinder(controller.getDevicePtr()), controller, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::StorageSystem& storageSystem) {
    PhysicalDriveMap drives = drivesBelow(storageSystem, storageSystem);
    drives.set(0, true);
    return blinkDevices(storageSystemFinder(storageSystem.getDevicePtr()), storageSystem, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::Array& array) {
    PhysicalDriveMap drives(array);
    drives |= array.dataDriveList();
    drives |= array.spareDriveList();
    return blinkDevices(storageSystemFinder(array.getDevicePtr()), array, drives);
}

// A logical drive keeps no drive list of its own here, so the nearest array above supplies it.
// Spares are added only when the RAID attribute is present and is not RAID 0; without the
// attribute they are left out. With no array above, the set stays empty.
Core::OperationReturn WriteDeviceBlink::visit(Schema::LogicalDrive& logicalDrive) {
    PhysicalDriveMap drives(logicalDrive);
    Core::DeviceFinder finder(logicalDrive.pParent());
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, A::ATTR_VALUE_TYPE_ARRAY));
    const DevicePtr found = logicalDrive.hasParent() ? finder.find(Core::DeviceFinder::UP) : DevicePtr();
    if (const Schema::Array* array = dynamic_cast<const Schema::Array*>(found.get())) {
        drives |= array->dataDriveList();
        // Without fault tolerance a spare never stands in for the logical drive's data.
        if (logicalDrive.hasAttribute(LD::ATTR_NAME_RAID) &&
            logicalDrive.getValueFor(LD::ATTR_NAME_RAID) != LD::ATTR_VALUE_RAID_0)
            drives |= array->spareDriveList();
    }
    return blinkDevices(storageSystemFinder(logicalDrive.getDevicePtr()), logicalDrive, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::PhysicalDrive& physicalDrive) {
    PhysicalDriveMap drives(physicalDrive);
    drives.set(physicalDrive.physicalDriveNumber(), true);
    return blinkDevices(storageSystemFinder(physicalDrive.getDevicePtr()), physicalDrive, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::DriveCage& cage) {
    return blinkDevices(storageSystemFinder(cage.getDevicePtr()), cage, cage.installedDriveList());
}

// The union of the drive lists of the cages found below the enclosure; a drive named by two cages
// counts once.
Core::OperationReturn WriteDeviceBlink::visit(Schema::StorageEnclosure& enclosure) {
    PhysicalDriveMap drives(enclosure);
    Core::DeviceList cages;
    Settings::devicesOfType(enclosure.getDevicePtr(), DC::ATTR_VALUE_TYPE_DRIVE_CAGE, cages);
    for (auto it = cages.begin(); it != cages.end(); ++it)
        if (const Schema::DriveCage* cage = dynamic_cast<const Schema::DriveCage*>(it->get()))
            drives |= cage->installedDriveList();
    return blinkDevices(storageSystemFinder(enclosure.getDevicePtr()), enclosure, drives);
}

// Works as read, check, change and write on one record. Drive n has its flag at n + offset, so
// with an offset of 128 drive 5 is entry 133. Every number is checked against the record's size
// before the first change, so a set that does not fit fails as a whole and nothing is sent.
Core::OperationReturn WriteDeviceBlink::blinkDevices(Common::shared_ptr<Core::Device> unit, BMICDevice& bmic,
                                                     const PhysicalDriveMap& drives) {
    Core::OperationReturn result = Settings::success();
    // Without the SAS feature set the flags of drives 0 to 127 sit in the upper half.
    const unsigned int offset = LayoutLimits::driveNumberOffset(FilterSASControllerFeatures().apply(unit));
    const uint32_t duration = durationOf(getArgValue(CAC::ATTR_NAME_BLINK_INTERVAL));
    const bool concatenate = getArgValue(CAC::ATTR_NAME_CONCATENATE) == CAC::ATTR_VALUE_CONCATENATE_TRUE;

    SenseControllerCommand<SenseMaintenanceTrait> sense(0, 0);
    // The record goes back whole, so it must start from the controller's present state: a stale
    // copy would bring back or drop the lights of drives outside the set.
    sense.NoCache(true);
    sense.PassThrough(true);
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result)) return result;
    MaintenanceBuffer record = sense.result();
    const DriveMaintenanceFlags flags(bmic, record);
    // A drive whose flag the record has no place for would light another drive or none.
    for (unsigned int i = 0; i < drives.size(); ++i)
        if (drives.test(i) && i + offset >= flags.size()) return Settings::failure();

    // Stopping means concatenation with interval 0. Interval 30 gives duration 301 and, with
    // concatenation, adds the set to the drives already flagged; without concatenation the set
    // replaces them.
    const bool stopping = concatenate && duration == 1;
    if (stopping) {
        // With this offset the loop over the set starts at entry PARALLEL_DRIVE_OFFSET and cannot
        // reach the entries below it, so they are zeroed here.
        if (offset == LayoutLimits::PARALLEL_DRIVE_OFFSET)
            for (unsigned int i = 0; i < LayoutLimits::PARALLEL_DRIVE_OFFSET && i < flags.size(); ++i) *flags[i] = 0;
    } else {
        // The record has one timer for all its drives, so adding drives restarts the time of those
        // already blinking. Stopping skips this, and the drives still flagged keep the elapsed
        // time and duration that were read.
        record->dwElapsed = 0;
        record->dwDuration = duration;
        if (!concatenate)
            for (unsigned int i = 0; i < flags.size(); ++i) *flags[i] = 0;
    }
    for (unsigned int i = 0; i < drives.size(); ++i) {
        if (!drives.test(i)) continue;
        unsigned char& flag = *flags[i + offset];
        flag = static_cast<unsigned char>(stopping ? (flag & ~kBlink) : (flag | kBlink));
    }
    // The changed flags must be back in the record before the command is built from it. A failure
    // here returns with nothing sent.
    if (!flags.WriteTo(record)) return Settings::failure();
    SetControllerCommand<SetMaintenanceTrait> set(record, 0, 0);
    set.PassThrough(true);
    DeviceCommandReturn::executeCommand(set, bmic, result);
    return result;
}

}  // namespace Operations
