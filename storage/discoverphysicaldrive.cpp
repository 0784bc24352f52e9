#include "storage/discoverphysicaldrive.h"

#include <cstring>
#include <memory>

#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "io/concretebmicdevice.h"
#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/nearest_ancestor.h"
#include "io/physicaldriveiterator.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "storage/cage_positions.h"
#include "storage/finders/controller_finders.h"
#include "storage/kept_for_pass.h"
#include "storage/logical_drive_walk.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace PD = Interface::StorageMod::PhysicalDrive;

// The arrays at or below the device that so far exist only in the tree keep their drives data and
// spare drives. The walk casts each device instead of reading its attributes, by the cast each kind
// of device keeps (most devices are no array, which a cast finds out slowly).
void addDrivesOfArraysWithoutLogicalDrives(const Core::Device& device, PhysicalDriveMap& data,
                                           PhysicalDriveMap& spare) {
    static const unsigned int kTypeLength =
        static_cast<unsigned int>(std::strlen(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY));
    const Schema::Array* array = NearestAncestor::crossCast<const Schema::Array>(&device);
    if (array != nullptr &&
        array->hasValueText(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                            Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, kTypeLength) &&
        array->onlyInTree() && !array->isDeleted()) {
        data |= array->dataDriveList();
        spare |= array->spareDriveList();
    }
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it)
        addDrivesOfArraysWithoutLogicalDrives(**it, data, spare);
}

// What every cage of a controller or storage system asks alike: the drives its arrays hold, as data,
// transient data, spares and active spares, and the handle of each drive number.
struct UnitDrives {
    explicit UnitDrives(BMICDevice& bmic) : data(bmic), transient(bmic), spare(bmic), activeSpare(bmic) {}
    PhysicalDriveMap data, transient, spare, activeSpare;
    HandlesByIndex handles;
};
typedef std::shared_ptr<const UnitDrives> UnitDrivesPtr;

KeptForPass<UnitDrives>& keptUnitDrives() {
    static auto* kept = new KeptForPass<UnitDrives>();
    return *kept;
}

// The drives a cage's unit kept in this re-enumeration, or null. The library is still greeted, as
// a listing of the drives would.
UnitDrivesPtr keptFor(IMHANDLE unit) {
    const UnitDrivesPtr drives = keptUnitDrives().find(unit);
    if (!drives) return nullptr;
    HandleEnumeration::touchClassRoots();
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return nullptr;
    return drives;
}

// The drives of a controller or storage system, or of the unit of a cage: kept from the unit's
// first cage in this re-enumeration, or read now. Null when a read fails, its status then left in
// `result`.
UnitDrivesPtr drivesOfUnit(Core::Device& device, BMICDevice& bmic,
                           const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify, bool isCage,
                           Core::OperationReturn& result) {
    const DevicePtr unit = storageSystemFinder(device.getDevicePtr());
    const ConcreteBMICDevice* unitDevice = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    const IMHANDLE unitHandle = unitDevice != nullptr ? unitDevice->handle() : nullptr;
    if (isCage) {
        const UnitDrivesPtr kept = keptFor(unitHandle);
        if (kept) return kept;
    }
    const std::shared_ptr<UnitDrives> read = std::make_shared<UnitDrives>(bmic);
    if (unit.get() != nullptr) addDrivesOfArraysWithoutLogicalDrives(*unit, read->data, read->spare);
    DiscoverPhysicalDrive::DiscoverDataAndSpareDrives(bmic, identify, read->data, read->transient, read->spare,
                                                      read->activeSpare, result);
    if (!result) return nullptr;
    PhysicalDriveIterator drives(unitHandle);
    read->handles.add(drives);
    // The arrays only the tree knows stay as they are while the cages are read: the unit's own
    // discovery, which publishes and prunes them, ran before its cages.
    if (isCage && drives.complete()) keptUnitDrives().keep(unitHandle, read);
    return read;
}

// What tells the role of each drive number: the unit's arrays, and the controller's maps of the
// drives present and of those that are no disks.
struct DriveRoles {
    const UnitDrives& unit;
    const PresentDriveMap& present;
    const NonDiskDriveMap& nonDisk;
    uint32_t indexOffset;
};

// Drive n as a data, spare or unassigned drive; null when it is none of them.
Schema::PhysicalDrive* driveNumbered(const DriveRoles& roles, unsigned int n) {
    const UnitDrives& unit = roles.unit;
    if (n >= unit.data.size()) return nullptr;
    const bool isData = unit.data.test(n) || unit.transient.test(n);
    const bool isSpare = !isData && unit.spare.test(n);
    const bool isUnassigned = !isData && !isSpare && roles.present.test(n) && !roles.nonDisk.test(n);
    if (!isData && !isSpare && !isUnassigned) return nullptr;
    IMHANDLE handle = unit.handles(n + roles.indexOffset);
    const unsigned short number = static_cast<unsigned short>(n);
    if (isSpare) {
        Schema::PhysicalDrive* drive = new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::SPARE);
        publishText(
            *drive, PD::ATTR_NAME_IS_ACTIVE_SPARE,
            unit.activeSpare.test(n) ? PD::ATTR_VALUE_IS_ACTIVE_SPARE_TRUE : PD::ATTR_VALUE_IS_ACTIVE_SPARE_FALSE);
        return drive;
    }
    if (!isData) return new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::UNASSIGNED);
    Schema::PhysicalDrive* drive = new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::DATA);
    if (unit.transient.test(n) && !unit.data.test(n))
        Core::PrivateAttributePublisher::PublishPrivateAttribute(
            *drive, Core::PrivateAttribute(PD::ATTR_NAME_TRANSIENT_DATA_DRIVE,
                                           Common::Any(Common::string(PD::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE))));
    return drive;
}

}  // namespace

DiscoverPhysicalDrive::DiscoverPhysicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverPhysicalDrive::~DiscoverPhysicalDrive() {}

Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::ArrayController& controller) {
    return discover(controller, controller);
}

Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::DriveCage& cage) { return discover(cage, cage); }

Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::StorageSystem& storageSystem) {
    return discover(storageSystem, storageSystem);
}

void DiscoverPhysicalDrive::DiscoverDataAndSpareDrives(BMICDevice& bmic,
                                                       const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                                       PhysicalDriveMap& data, PhysicalDriveMap& transient,
                                                       PhysicalDriveMap& spare, PhysicalDriveMap& activeSpare,
                                                       Core::OperationReturn& result) {
    walkConfiguredLogicalDrives(bmic, *identify.get(), result, [&](const LogicalDriveReading& reading) {
        data |= AssignedDriveMap(bmic, reading.config);
        spare |= SpareDriveMap(bmic, reading.config);
        activeSpare |= ActiveSpareDriveMap(bmic, reading.status);
        const unsigned short originalDrives = reading.original->wAssignedDrives;
        if (reading.transforming && originalDrives != 0) transient |= AssignedDriveMap(bmic, reading.original);
    });
}

Core::OperationReturn DiscoverPhysicalDrive::discover(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, bmic, result) || !result) return result;
    const _IDENTIFY_CONTROLLER& id = *identify.result().get();
    PhysicalDriveMap unread(bmic);
    const PhysicalDriveMap cage = cagePositions(device, bmic, id, &unread);
    markDrivesRead(device, kCageReplyFailed, unread.count() == 0);
    const bool isCage = isOfType(device, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
    const UnitDrivesPtr unitDrives = drivesOfUnit(device, bmic, identify.result(), isCage, result);
    if (!unitDrives) return result;
    const PresentDriveMap present(bmic, identify.result());
    const NonDiskDriveMap nonDisk(bmic, identify.result());
    const DriveRoles roles{*unitDrives, present, nonDisk, LayoutLimits::driveNumberOffset(isSas(id))};
    const auto place = [&](unsigned int n) {
        Schema::PhysicalDrive* drive = driveNumbered(roles, n);
        if (drive == nullptr) return;
        // Listed here because the cage that holds it could not be read: no write may rely on it.
        if (unread.test(n)) markDrivesRead(*drive, kCageReplyFailed, false);
        publish(device, DevicePtr(drive));
    };
    // A cage holds its own positions only; the controller or storage system every drive in none.
    if (isCage) {
        cage.forEach(place);
    } else {
        unmarkChildren(device, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, kCageReplyFailed);
        for (unsigned int n = 0; n < unitDrives->data.size(); ++n)
            if (!cage.test(n)) place(n);
    }
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverPhysicalDrive::pFilterImpl() const {
    return makeVerdictFilter(notOnARemoteController);
}

}  // namespace Operations
