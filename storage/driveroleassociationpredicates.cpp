/*
 * Decides which devices an association links, by testing a pair of devices against lists held by
 * arrays, drive groups, storage systems or logical drives. The array and group predicates answer
 * in two ways: operator() tests one pair, while numbersFor lists the drive numbers a device names,
 * to be matched with what numberOf gives for a candidate. Both ways read the same list and must go
 * on agreeing. The access and active-spare predicates have only the pair test, since their answer
 * is found through the storage system. A device of the wrong kind yields false or no numbers, not
 * an error.
 */
#include "storage/driveroleassociationpredicates.h"

#include "common/ctlmap.h"
#include "core/devicefinder.h"
#include "schema/array.h"
#include "schema/drivegroup.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace {

using namespace DiscoverySupport;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace LD = Interface::StorageMod::LogicalDrive;

// The logical drive number of an access entry that covers them all. It is compared like any other
// number, so such an entry does not satisfy a lookup for one particular drive.
constexpr unsigned short kAllLogicalDrives = 0xFFFF;

// Picks which of the array's maps to read, so one helper serves the data, spare and transient
// predicates.
typedef const PhysicalDriveMap& (Schema::Array::*ArrayDriveList)() const;

// The casts double as null and kind checks: a null pointer or another kind of device casts to null
// and gives false.
bool arrayHolds(const DevicePtr& from, const DevicePtr& to, ArrayDriveList list) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(from.get());
    const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>(to.get());
    if (array == nullptr || drive == nullptr) return false;
    return (array->*list)().test(static_cast<unsigned int>(drive->physicalDriveNumber()));
}

// The drives of the array's map, when the device is an array.
void arrayDrives(const Core::Device& device, ArrayDriveList list, std::vector<unsigned int>& numbers) {
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(&device);
    if (array == nullptr) return;
    (array->*list)().forEach([&](unsigned int n) { numbers.push_back(n); });
}

// Works for any group type whose groupList() gives a DriveNumberList. Numbers are appended in list
// order, and what the vector already holds is kept.
template <class Group>
void groupDrives(const Core::Device& device, std::vector<unsigned int>& numbers) {
    const Group* group = dynamic_cast<const Group*>(&device);
    if (group == nullptr) return;
    const Schema::DriveNumberList& drives = group->groupList();
    for (Schema::DriveNumberList::const_iterator it = drives.begin(); it != drives.end(); ++it) numbers.push_back(*it);
}

// The pair form of groupDrives: a drive belongs when its number is in the same list that
// groupDrives copies out.
template <class Group>
bool groupHolds(const DevicePtr& from, const DevicePtr& to) {
    const Group* group = dynamic_cast<const Group*>(from.get());
    const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>(to.get());
    if (group == nullptr || drive == nullptr) return false;
    const Schema::DriveNumberList& drives = group->groupList();
    for (Schema::DriveNumberList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (*it == drive->physicalDriveNumber()) return true;
    return false;
}

// Both halves of an entry must match, the logical drive number and the initiator's ID. An
// initiator without an ID attribute matches nothing.
bool accessListHolds(const DevicePtr& unit, unsigned short number, const DevicePtr& initiator) {
    namespace I = Interface::StorageMod::Initiator;
    const Schema::StorageSystem* storage = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    if (storage == nullptr || initiator.get() == nullptr || !initiator->hasAttribute(I::ATTR_NAME_INITIATOR_ID))
        return false;
    const Schema::StorageSystem::ACLEntry wanted(number, initiator->getValueFor(I::ATTR_NAME_INITIATOR_ID));
    const Schema::StorageSystem::ACLList entries = storage->aclEntryList();
    for (Schema::StorageSystem::ACLList::const_iterator it = entries.begin(); it != entries.end(); ++it)
        if ((*it).first == wanted.first && (*it).second == wanted.second) return true;
    return false;
}

// A device without a drive type is of no type, so the value is read only once the attribute is
// known to exist.
bool hasDriveType(const Core::Device& device, const char* type) {
    return device.hasAttribute(PD::ATTR_NAME_DRIVE_TYPE) && device.getValueFor(PD::ATTR_NAME_DRIVE_TYPE) == type;
}

// The whole 16-bit number: a controller past 256 physical drives numbers them past 255, and the
// active-spare map keeps full numbers.
unsigned short deviceNumberOf(const Core::Device& device) {
    return Conversion::toNumber<unsigned short>(device.getValueFor(PD::ATTR_NAME_DEVICE_NUMBER));
}

}  // namespace

DriveNumberPredicate::DriveNumberPredicate(const Common::string& name, EnDirection direction)
    : AssociationPredicateBase(name, direction) {}

// The predicates derived from this class inherit this one name, as they all number candidates
// through numberOf below.
const char* DriveNumberPredicate::numbering() const {
    static const char kDriveNumbers[] = "physical drives by number";
    return kDriveNumbers;
}

// On false the number is left untouched, so it may be used only after a true return.
bool DriveNumberPredicate::numberOf(const Core::Device& candidate, unsigned int& number) const {
    const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>(&candidate);
    if (drive == nullptr) return false;
    number = drive->physicalDriveNumber();
    return true;
}

bool DataDrivePredicate::operator()(DevicePtr from, DevicePtr to) const {
    return arrayHolds(from, to, &Schema::Array::dataDriveList);
}

// Must name the same map as operator() above; if the two differed, the links found would depend on
// which of them was asked.
void DataDrivePredicate::numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const {
    arrayDrives(device, &Schema::Array::dataDriveList, numbers);
}

bool SpareDrivePredicate::operator()(DevicePtr from, DevicePtr to) const {
    return arrayHolds(from, to, &Schema::Array::spareDriveList);
}

void SpareDrivePredicate::numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const {
    arrayDrives(device, &Schema::Array::spareDriveList, numbers);
}

bool TransientDataDrivePredicate::operator()(DevicePtr from, DevicePtr to) const {
    return arrayHolds(from, to, &Schema::Array::transientDataDriveList);
}

void TransientDataDrivePredicate::numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const {
    arrayDrives(device, &Schema::Array::transientDataDriveList, numbers);
}

bool DataDriveMirrorGroupPredicate::operator()(DevicePtr from, DevicePtr to) const {
    return groupHolds<Schema::MirrorGroup>(from, to);
}

void DataDriveMirrorGroupPredicate::numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const {
    groupDrives<Schema::MirrorGroup>(device, numbers);
}

bool DataDriveParityGroupPredicate::operator()(DevicePtr from, DevicePtr to) const {
    return groupHolds<Schema::ParityGroup>(from, to);
}

void DataDriveParityGroupPredicate::numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const {
    groupDrives<Schema::ParityGroup>(device, numbers);
}

bool LunInitiatorWithAccessPredicate::operator()(DevicePtr from, DevicePtr to) const {
    const Schema::LogicalDrive* volume = dynamic_cast<const Schema::LogicalDrive*>(from.get());
    // The access list belongs to the storage system, so the search climbs from the logical drive
    // to it first; a null result there is turned down by accessListHolds.
    return volume != nullptr && accessListHolds(storageSystemFinder(from), volume->logicalDriveNumber(), to);
}

// Here the first device is the storage system itself, so no climb is needed.
bool InitiatorWithAccessPredicate::operator()(DevicePtr from, DevicePtr to) const {
    return accessListHolds(from, kAllLogicalDrives, to);
}

// Neither drive records the substitution. It is kept in private maps on the unit's logical drives,
// from spare number to the number of the data drive replaced, so those maps are searched.
bool ActiveSparePredicate::operator()(DevicePtr from, DevicePtr to) const {
    if (from.get() == nullptr || to.get() == nullptr || from.get() == to.get()) return false;
    if (!hasDriveType(*from, PD::ATTR_VALUE_DRIVE_TYPE_SPARE) || !hasDriveType(*to, PD::ATTR_VALUE_DRIVE_TYPE_DATA))
        return false;
    const DevicePtr unit = storageSystemFinder(from);
    // deviceNumberOf reads the attribute without testing for it, so both drives are checked here
    // first.
    if (unit.get() == nullptr || !from->hasAttribute(PD::ATTR_NAME_DEVICE_NUMBER) ||
        !to->hasAttribute(PD::ATTR_NAME_DEVICE_NUMBER))
        return false;
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    Core::DeviceList volumes;
    finder.find(volumes, Core::DeviceFinder::DOWN);
    const unsigned short spare = deviceNumberOf(*from);
    const unsigned short data = deviceNumberOf(*to);
    typedef Common::map<unsigned short, unsigned short, Common::DefaultAllocator> SpareMap;
    for (Core::DeviceList::iterator it = volumes.begin(); it != volumes.end(); ++it) {
        // A logical drive without the map is passed over, and the search goes on, since another
        // one may hold the pair.
        if (!(*it)->hasPrivateAttribute(LD::ATTR_NAME_ACTIVE_SPARE_FOR_LIST)) continue;
        const SpareMap standsIn = (*it)->getPrivateValueFor(LD::ATTR_NAME_ACTIVE_SPARE_FOR_LIST).value<SpareMap>();
        SpareMap::const_iterator entry = standsIn.find(spare);
        // With a map holding 9 to 4, spare 9 links to data drive 4 but not to drive 5, and drive 4
        // as the first device finds no entry.
        if (entry != standsIn.end() && (*entry).second == data) return true;
    }
    return false;
}
