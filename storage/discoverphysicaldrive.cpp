#include "storage/discoverphysicaldrive.h"

#include <cstring>

#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "io/concretebmicdevice.h"
#include "io/nearest_ancestor.h"
#include "io/physicaldriveiterator.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "storage/cage_positions.h"
#include "storage/finders/controller_finders.h"
#include "storage/logical_drive_walk.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace PD = Interface::StorageMod::PhysicalDrive;

// The arrays at or below the device that so far exist only in the tree keep their drives data and
// spare drives. Every cage asks, so the walk casts each device instead of reading its attributes,
// by the cast each kind of device keeps (most devices are no array, which a cast finds out slowly).
void addDrivesOfArraysWithoutLogicalDrives(const Core::Device& device, PhysicalDriveMap& data,
                                           PhysicalDriveMap& spare) {
    static const unsigned int kTypeLength =
        static_cast<unsigned int>(std::strlen(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY));
    const Schema::Array* array = NearestAncestor::crossCast<const Schema::Array>(&device);
    if (array != nullptr &&
        array->hasValueText(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                            Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, kTypeLength) &&
        array->logicalDriveMap().count() == 0 && !array->isDeleted()) {
        data |= array->dataDriveList();
        spare |= array->spareDriveList();
    }
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it)
        addDrivesOfArraysWithoutLogicalDrives(**it, data, spare);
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

    PhysicalDriveMap data(bmic), transient(bmic), spare(bmic), activeSpare(bmic);
    const DevicePtr unit = storageSystemFinder(device.getDevicePtr());
    if (unit.get() != nullptr) addDrivesOfArraysWithoutLogicalDrives(*unit, data, spare);
    DiscoverDataAndSpareDrives(bmic, identify.result(), data, transient, spare, activeSpare, result);
    if (!result) return result;

    const PresentDriveMap present(bmic, identify.result());
    const NonDiskDriveMap nonDisk(bmic, identify.result());
    const ConcreteBMICDevice* unitDevice = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    PhysicalDriveIterator drives(unitDevice != nullptr ? unitDevice->handle() : nullptr);
    const HandlesByIndex driveHandles(drives);
    const uint32_t indexOffset = LayoutLimits::driveNumberOffset(sas);
    for (unsigned int n = 0; n < data.size(); ++n) {
        const bool isData = data.test(n) || transient.test(n);
        const bool isSpare = !isData && spare.test(n);
        const bool isUnassigned = !isData && !isSpare && present.test(n) && !nonDisk.test(n);
        if (!isData && !isSpare && !isUnassigned) continue;
        if (cage.test(n) != isCage) continue;
        IMHANDLE handle = driveHandles(n + indexOffset);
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
    }
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverPhysicalDrive::pFilterImpl() const {
    return makeVerdictFilter(notOnARemoteController);
}

}  // namespace Operations
