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
    const bool sas = isSas(id);
    bool enclosuresRead = true;
    const PhysicalDriveMap cage = cagePositions(device, bmic, id, &enclosuresRead);
    markDrivesRead(device, kCageReplyFailed, enclosuresRead);
    const bool isCage = isOfType(device, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);

    const DevicePtr unit = storageSystemFinder(device.getDevicePtr());
    const ConcreteBMICDevice* unitDevice = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    const IMHANDLE unitHandle = unitDevice != nullptr ? unitDevice->handle() : nullptr;
    UnitDrivesPtr unitDrives = isCage ? keptFor(unitHandle) : nullptr;
    if (!unitDrives) {
        const std::shared_ptr<UnitDrives> read = std::make_shared<UnitDrives>(bmic);
        if (unit.get() != nullptr) addDrivesOfArraysWithoutLogicalDrives(*unit, read->data, read->spare);
        DiscoverDataAndSpareDrives(bmic, identify.result(), read->data, read->transient, read->spare, read->activeSpare,
                                   result);
        if (!result) return result;
        PhysicalDriveIterator drives(unitHandle);
        read->handles.add(drives);
        // The arrays only the tree knows stay as they are while the cages are read: the unit's own
        // discovery, which publishes and prunes them, ran before its cages.
        if (isCage && drives.complete()) keptUnitDrives().keep(unitHandle, read);
        unitDrives = read;
    }
    const PhysicalDriveMap& data = unitDrives->data;
    const PhysicalDriveMap& transient = unitDrives->transient;
    const PhysicalDriveMap& spare = unitDrives->spare;
    const PhysicalDriveMap& activeSpare = unitDrives->activeSpare;

    const PresentDriveMap present(bmic, identify.result());
    const NonDiskDriveMap nonDisk(bmic, identify.result());
    const uint32_t indexOffset = LayoutLimits::driveNumberOffset(sas);
    const auto place = [&](unsigned int n) {
        if (n >= data.size()) return;
        const bool isData = data.test(n) || transient.test(n);
        const bool isSpare = !isData && spare.test(n);
        const bool isUnassigned = !isData && !isSpare && present.test(n) && !nonDisk.test(n);
        if (!isData && !isSpare && !isUnassigned) return;
        IMHANDLE handle = unitDrives->handles(n + indexOffset);
        const unsigned short number = static_cast<unsigned short>(n);
        Schema::PhysicalDrive* drive = nullptr;
        if (isData) {
            drive = new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::DATA);
            if (transient.test(n) && !data.test(n))
                PublishPrivateAttribute(
                    *drive,
                    Core::PrivateAttribute(PD::ATTR_NAME_TRANSIENT_DATA_DRIVE,
                                           Common::Any(Common::string(PD::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE))));
        } else if (isSpare) {
            drive = new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::SPARE);
            publishText(
                *drive, PD::ATTR_NAME_IS_ACTIVE_SPARE,
                activeSpare.test(n) ? PD::ATTR_VALUE_IS_ACTIVE_SPARE_TRUE : PD::ATTR_VALUE_IS_ACTIVE_SPARE_FALSE);
        } else {
            drive = new Schema::PhysicalDrive(handle, number, Schema::PhysicalDrive::UNASSIGNED);
        }
        publish(device, DevicePtr(drive));
    };
    // A cage holds its own positions only; the controller or storage system every drive in none.
    if (isCage) {
        cage.forEach(place);
    } else {
        for (unsigned int n = 0; n < data.size(); ++n)
            if (!cage.test(n)) place(n);
    }
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverPhysicalDrive::pFilterImpl() const {
    return makeVerdictFilter(notOnARemoteController);
}

}  // namespace Operations
