/*
 * Groups a controller's logical drives into arrays and publishes one device for each group. Each
 * configured logical drive is read into a record of drive maps, and records that share a data
 * drive are merged in a list. Arrays known only to the device tree are added after that, so that
 * configured ones take precedence. Publishing comes last, from the finished list, whose order
 * gives the array numbers.
 */
#include "storage/discoverarray.h"

#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "core/devicefinder.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"
#include "storage/logical_drive_walk.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace Names = Interface::StorageMod::Array;

// Describes a single logical drive as if it were an array of its own; merging in the list then
// builds up the real array.
_ArrayInfo infoFor(BMICDevice& bmic, const LogicalDriveReading& reading) {
    _ArrayInfo info;
    info.logicalDrives = LogicalDriveMap(bmic);
    info.logicalDrives.set(reading.number, true);
    info.dataDrives = AssignedDriveMap(bmic, reading.config);
    info.spareDrives = SpareDriveMap(bmic, reading.config);
    info.activeSpares = ActiveSpareDriveMap(bmic, reading.status);
    info.failedDrives = FailedDriveMap(bmic, reading.status);
    info.transientDataDrives = PhysicalDriveMap(bmic);
    // Needs the data drives set above, since they are taken out of the drives of the original
    // configuration. Without a transformation the map stays as it was just created.
    if (reading.transforming)
        info.transientDataDrives = withoutDrives(AssignedDriveMap(bmic, reading.original), info.dataDrives);
    return info;
}

// The arrays that exist only in the tree so far: created without logical drives, or left
// without them, and not deleted since.
void addArraysOnlyTheTreeKnows(Core::Device& device, DiscoverArray::ArrayInfoList& list) {
    Core::DeviceFinder finder(device.getDevicePtr());
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, Names::ATTR_VALUE_TYPE_ARRAY));
    Core::DeviceList arrays;
    finder.find(arrays, Core::DeviceFinder::DOWN);
    for (Core::DeviceList::iterator it = arrays.begin(); it != arrays.end(); ++it) {
        Schema::Array* array = dynamic_cast<Schema::Array*>((*it).get());
        // A configured array has already come in through its logical drives, so only undeleted
        // tree-only arrays go on.
        if (array == nullptr || !array->onlyInTree() || array->isDeleted()) continue;
        _ArrayInfo info;
        info.logicalDrives = LogicalDriveMap(*array);
        info.dataDrives = array->dataDriveList();
        info.spareDrives = array->spareDriveList();
        info.transientDataDrives = PhysicalDriveMap(*array);
        info.activeSpares = PhysicalDriveMap(*array);
        info.failedDrives = PhysicalDriveMap(*array);
        DiscoverArray::AddArrayInfoToList(info, list, true);
    }
}

// Arrays of a storage system's controllers hang under the storage system, and only while its
// first path leads to the active controller.
Core::FilterReturn availability(const DevicePtr& device) {
    // The type check makes the static cast below valid. A device that is neither a storage system
    // nor local is reported as not applicable.
    if (isStorageSystem(*device))
        return firstPathActive(static_cast<Schema::StorageSystem&>(*device)) ? Core::FilterReturn()
                                                                             : Core::FilterReturn(kUnknownReason);
    if (isLocal(*device)) return FilterControllerStatus().apply(device);
    return Core::FilterReturn(kNotApplicable);
}

}  // namespace

_ArrayInfo::_ArrayInfo()
    : logicalDrives(),
      dataDrives(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      transientDataDrives(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      spareDrives(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      activeSpares(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      failedDrives(LayoutLimits::FIXED_PHYSICAL_DRIVES) {}

DiscoverArray::DiscoverArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverArray::~DiscoverArray() {}

// The same object serves twice, as the tree node that receives the arrays and as the target of the
// commands.
Core::OperationReturn DiscoverArray::visit(Schema::StorageSystem& storageSystem) {
    return discover(storageSystem, storageSystem);
}

Core::OperationReturn DiscoverArray::visit(Schema::ArrayController& controller) {
    return discover(controller, controller);
}

Core::OperationReturn DiscoverArray::discover(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    ArrayInfoList list;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, bmic, result) || !result) return result;
    walkConfiguredLogicalDrives(bmic, *identify.result().get(), result, [&](const LogicalDriveReading& reading) {
        AddArrayInfoToList(infoFor(bmic, reading), list, false);
    });
    // Nothing has been published up to here, so a walk that fails halfway leaves no partial set of
    // arrays behind.
    if (!result) return result;
    addArraysOnlyTheTreeKnows(device, list);
    // Numbers follow list order: two configured arrays and one tree-only array become 0, 1 and 2.
    unsigned short number = 0;
    for (ArrayInfoList::iterator it = list.begin(); it != list.end(); ++it, ++number) {
        const _ArrayInfo& info = *it;
        publish(device,
                DevicePtr(new Schema::Array(number, info.logicalDrives, info.dataDrives, info.transientDataDrives,
                                            info.spareDrives, info.activeSpares, info.failedDrives)));
    }
    return result;
}

void DiscoverArray::AddArrayInfoToList(const _ArrayInfo& info, ArrayInfoList& list, const bool& keepApart) {
    list.add(info, keepApart);
}

// Finds the lowest place among the holders of the given drives. kNone is the largest unsigned
// value, so any real place beats it, and a drive number past the end of the table counts as
// unheld.
unsigned int ArrayInfoList::firstHolder(const PhysicalDriveMap& drives) const {
    unsigned int first = kNone;
    drives.forEach([&](unsigned int n) {
        if (n < m_firstHolders.size() && m_firstHolders[n] < first) first = m_firstHolders[n];
    });
    return first;
}

// Records the place for each drive unless an earlier entry already has it. The table only grows,
// and new slots start as kNone, so an unheld drive always takes the given place.
void ArrayInfoList::hold(const PhysicalDriveMap& drives, unsigned int place) {
    if (m_firstHolders.size() < drives.size()) m_firstHolders.resize(drives.size(), kNone);
    drives.forEach([&](unsigned int n) {
        if (place < m_firstHolders[n]) m_firstHolders[n] = place;
    });
}

// With {0,1} at place 0 and {2,3} at place 1, adding {1,2} merges into place 0, and drive 2 is
// then listed under place 0 while drive 3 stays under 1. A record without data drives shares
// nothing and so gets an entry of its own.
void ArrayInfoList::add(const _ArrayInfo& info, bool keepApart) {
    const unsigned int place = firstHolder(info.dataDrives);
    if (place == kNone) {
        m_entries.push_back(info);
        // The address of the stored entry is kept for direct access by place, so entries must not
        // move as the list grows. Both containers and m_count advance together, which keeps place
        // and list order the same.
        m_places.push_back(&*--m_entries.end());
        hold(info.dataDrives, m_count++);
        return;
    }
    if (keepApart) return;
    _ArrayInfo& entry = *m_places[place];
    entry.logicalDrives |= info.logicalDrives;
    entry.dataDrives |= info.dataDrives;
    entry.transientDataDrives |= info.transientDataDrives;
    entry.spareDrives |= info.spareDrives;
    entry.activeSpares |= info.activeSpares;
    entry.failedDrives |= info.failedDrives;
    // The merge may have brought in drives the entry did not hold before; later records must find
    // it through those too.
    hold(info.dataDrives, place);
}

Common::shared_ptr<Core::Filter> DiscoverArray::pFilterImpl() const { return makeVerdictFilter(availability); }

}  // namespace Operations
