/*
 * Turns the operation's unique-id arguments into a map of drive numbers and makes that map the
 * whole spare set of an array. The visit method resolves the ids below the storage system, then
 * either stores the map in the array, when it has no logical drives, or reads, changes and writes
 * back the record of its fault-tolerant logical drives one after another. Availability is decided
 * by spareable and the choice of drives is built by getCapabilityPtr. Both go through
 * anyOfferedSpare, so they agree on which drives qualify.
 */
#include "operations/writemanagesparedrive.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/logicaldrivecommand.h"
#include "operations/configuration_support.h"
#include "operations/logical_drive_record.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
using namespace LogicalDriveRecord;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// Only a working drive becomes a spare; any other named drive is left out of the set.
void addSpare(const DevicePtr& drive, PhysicalDriveMap& spares) {
    const Schema::PhysicalDrive* physical = dynamic_cast<const Schema::PhysicalDrive*>(drive.get());
    // A drive refused here leaves the operation's result untouched, so visit can succeed with
    // fewer spares than were named.
    if (physical == nullptr || !hasText(*drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_OK)) return;
    Core::AttributePublisher::Publish(
        *drive, Core::Attribute(PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_SPARE), false);
    // The map is indexed by drive number, so a drive named twice still counts once.
    spares.set(physical->physicalDriveNumber(), true);
}

// Rewrites one logical drive's record with the new spares; its data drives are written back
// where this controller's layout keeps them.
void writeSpares(Schema::Array& array, unsigned short logicalDrive, const PhysicalDriveMap& spares,
                 Core::OperationReturn& result) {
    BMICDevice& bmic = array;
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(logicalDrive, 0, 0);
    // Both the return value and the result have to be good before the sensed record is used;
    // otherwise the logical drive keeps the record it has.
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result) || !result) return;
    Record record = sense.result();
    // The data drives are taken out of the record before either map is written into it, so the
    // rewrite starts from what the controller reported.
    const AssignedDriveMap data(bmic, record);
    if (!data.WriteTo(record) || !SpareDriveMap(bmic, spares).WriteTo(record)) {
        // The record does not hold its maps where it says: nothing is sent.
        result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    Schema::LogicalDrive::Stamp(bmic, record);
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(logicalDrive, record, 0, 0);
    // The outcome lands in result, which the loop in visit tests before it goes on to the next
    // logical drive.
    DeviceCommandReturn::executeCommand(set, bmic, result);
}

// A logical drive without a RAID attribute counts as not fault tolerant, so visit passes over it
// just as it does over RAID 0.
bool isFaultTolerant(const Core::Device& logicalDrive) {
    return logicalDrive.hasAttribute(LD::ATTR_NAME_RAID) &&
           !hasText(logicalDrive, LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0);
}

// True at the first number set in both maps: {1, 4} and {4, 7} meet at 4. Two empty maps have
// nothing in common.
bool anyCommon(const PhysicalDriveMap& a, const PhysicalDriveMap& b) {
    for (unsigned int n = 0; n < a.size(); ++n)
        if (a.test(n) && b.test(n)) return true;
    return false;
}

// Hands `offer(drive, default, current)` each drive the array may take as a spare, in order (the
// spares below the storage system first, then its unassigned drives), until it answers true;
// whether it did. Its own spares are offered as current; another array's spare, shared, by default.
template <typename Offer>
bool anyOfferedSpare(const DevicePtr& root, const Schema::Array& array, Offer&& offer) {
    // A spare has to hold as many blocks as the array uses on each of its drives. If that is 1000,
    // a foreign or unassigned drive of 900 is passed over and one of 1000 goes on to the interface
    // test.
    const unsigned long long required =
        numberOf<unsigned long long>(array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const Common::string interface = array.getValueFor(PD::ATTR_NAME_INTERFACE);
    const PhysicalDriveMap& ownSpares = array.spareDriveList();
    for (const char* driveType : {PD::ATTR_VALUE_DRIVE_TYPE_SPARE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED}) {
        const Core::DeviceList drives = drivesWithDriveType(root, driveType);
        for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it) {
            const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>((*it).get());
            if (drive == nullptr || !offeredForArrays(*drive)) continue;
            const unsigned long long size = numberOf<unsigned long long>(*drive, PD::ATTR_NAME_TOTAL_BLOCKS);
            // The array's own spares skip the interface test and are judged by size alone, and
            // only when the size is known.
            if (ownSpares.test(drive->physicalDriveNumber())) {
                // A spare whose size is unknown stays offered.
                if (size != 0 && size < required) continue;
                if (offer(*drive, true, true)) return true;
            } else {
                if (size < required || drive->getValueFor(PD::ATTR_NAME_INTERFACE) != interface) continue;
                // Own spares were dealt with above, so a drive of type spare that gets here
                // belongs to another array.
                const bool sharedSpare = hasText(*drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_SPARE);
                if (offer(*drive, sharedSpare, false)) return true;
            }
        }
    }
    return false;
}

// Availability, each test only while the earlier ones pass.
Core::FilterReturn spareable(const DevicePtr& device) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    if (array == nullptr || !array->hasAttribute(A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE)) {
        // A device that is no array, or an array without the block count, is refused without a
        // reason, since none of the reasons below would describe it.
        Core::FilterReturn unknown;
        unknown = false;
        return unknown;
    }
    Core::FilterReturn verdict = FilterControllerStatus().apply(device);
    if (!verdict) return verdict;
    if (hasText(*array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
    // An array with no logical drives passes this test, because visit can keep the spares in the
    // array until the first one is created.
    if (array->logicalDriveMap().count() != 0 &&
        !hasText(*array, A::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE, A::ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_NEEDS_FAULT_TOLERANT_LOGICAL_DRIVE);
    if (anyCommon(array->dataDriveList(), array->failedDriveList()))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_HAS_FAILED_DATA_DRIVE);
    // The function answers true at once, so the search ends at the first drive that qualifies.
    if (!anyOfferedSpare(storageSystemFinder(device), *array,
                         [](const Schema::PhysicalDrive&, bool, bool) { return true; }))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE);
    if (array->activeSpareList().count() != 0)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_ACTIVE_SPARE);
    // With the data drives at the maximum there is no room for a spare; getCapabilityPtr works out
    // its upper limit from the same two numbers.
    if (array->dataDriveList().count() == maxDrivesPerArray(storageSystemFinder(device)))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_REACHED_MAXIMUM_PHYSICAL_DRIVES);
    return verdict;
}

}  // namespace

WriteManageSpareDrive::WriteManageSpareDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageSpareDrive::~WriteManageSpareDrive() {}

Core::OperationReturn WriteManageSpareDrive::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getDevicePtr();
    const DevicePtr root = storageSystemFinder(self);
    // The array's present spares are not merged in: one that is not named again is dropped, and
    // naming no drive at all removes them all.
    PhysicalDriveMap spares(static_cast<const BMICDevice&>(array));
    forEachSetArgument(*this, UNIQUE_ID, [&](const Common::string& id) {
        const DevicePtr drive = deviceWithUniqueId(root, id);
        if (drive.get() == nullptr)
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
        else
            addSpare(drive, spares);
    });
    // An id that matches no device has turned the result into an argument error, and this return
    // keeps the spare set from being stored or written.
    if (!result) return result;

    // An array the controller does not know yet keeps its spares until its first logical drive.
    if (array.logicalDriveMap().count() == 0) {
        array.SpareDriveListIs(spares);
        return result;
    }
    // Only fault-tolerant logical drives carry spares.
    const Core::DeviceList drives = devicesOfType(self, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // The loop stops at the first failure. Logical drives written before it have the new spares,
    // those after it still have the old ones.
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end() && result; ++it) {
        const Schema::LogicalDrive* drive = dynamic_cast<const Schema::LogicalDrive*>((*it).get());
        if (drive != nullptr && isFaultTolerant(*drive))
            writeSpares(array, drive->logicalDriveNumber(), spares, result);
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteManageSpareDrive::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr tree(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    // A device that is no array gets an empty tree, with no choice of drives in it.
    if (array == nullptr) return tree;
    const DevicePtr root = storageSystemFinder(device);
    const CapabilityPtr drives(
        new Core::CapabilityClass(UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                  CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    // The limit counts data and spare drives together: with at most 16 drives in an array and 5
    // holding data, up to 11 spares can be chosen.
    const unsigned short maximum =
        static_cast<unsigned short>(maxDrivesPerArray(root) - array->dataDriveList().count());
    Core::AttributePublisher::Publish(
        *drives, Core::Attribute(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, Conversion::toString(maximum)), false);
    // Choosing nothing is allowed, which is how the spares of an array are taken away.
    Core::AttributePublisher::Publish(*drives, Core::Attribute(CAP::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, "0"),
                                      false);
    anyOfferedSpare(root, *array, [&](const Schema::PhysicalDrive& drive, bool isDefault, bool isCurrent) {
        Core::CapabilityPublisher::Publish(
            *drives, CapabilityPtr(new Core::CapabilityInstance(Core::AttributeValue(drive.getValueFor(UNIQUE_ID)),
                                                                isDefault, isCurrent)));
        // Answering false keeps the walk going, so every qualifying drive is listed, where
        // spareable stops at the first.
        return false;
    });
    // The choice is attached only when it holds at least one drive; otherwise the caller gets the
    // empty tree.
    if (drives->beginChild() != drives->endChild()) Core::CapabilityPublisher::Publish(*tree, drives);
    return tree;
}

Common::shared_ptr<Core::Filter> WriteManageSpareDrive::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) { return spareable(device); });
}

}  // namespace Operations
