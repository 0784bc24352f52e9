/*
 * Loads an array's drive maps, logical drives and RAID offers into a model, checks that model and
 * writes its changed logical drives to the controller. The logical drives are sorted by data
 * offset at construction, and the neighbour tests and the packing rely on that order. A write
 * validates first, then finds an order by playing the moves through in the model, and then senses
 * and changes one configuration record after another. Scheduling alters the model before anything
 * is sent, so after a failed write the model's record of extents runs ahead of the controller's.
 */
#include "operations/transformation/virtualarray.h"

#include <cstdint>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/layout_limits.h"
#include "common/clog.h"
#include "common/conversion.h"
#include "common/ctlalgorithm.h"
#include "core/capabilityfinder.h"
#include "core/devicefinder.h"
#include "core/sortpredicate.h"
#include "operations/transformation/stripe_layout.h"
#include "schema/array.h"
#include "schema/kindframe.h"

namespace Operations {

namespace {

namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace CAP = Interface::KELMMod::Capability;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace SS = Interface::StorageMod::StorageSystem;
const char* const TYPE = Interface::KELMMod::Device::ATTR_NAME_TYPE;

template <class T>
T numberOf(const Core::Device& device, const char* name) {
    // The 0 stands as the answer if the conversion stores nothing.
    T value = 0;
    Conversion::toNumber(value, device.getValueFor(name));
    return value;
}

// The first direct child of `node` whose attribute `name` reads `value`; empty without one.
Common::shared_ptr<Core::Capability> childWith(Common::shared_ptr<Core::Capability> node, const char* name,
                                               const char* value) {
    // An empty node is handed straight back, so lookups can be chained and only the last result
    // tested.
    if (node.get() == 0) return node;
    Core::CapabilityFinder finder(node);
    finder.Add(Core::Attribute(name, value));
    return finder.find();
}

// Whether the layout tree offers `level`, and the stripe size it marks as the level's default.
void readOffer(Common::shared_ptr<Core::Capability> levels, const char* level, bool& supported,
               unsigned short& defaultStripeSize) {
    Common::shared_ptr<Core::Capability> offer = childWith(levels, LD::ATTR_NAME_RAID, level);
    supported = offer.get() != 0;
    if (!supported) return;
    Common::shared_ptr<Core::Capability> stripes =
        childWith(offer, CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_STRIPE_SIZE);
    Common::shared_ptr<Core::Capability> preferred =
        childWith(stripes, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
    // A level may be offered with no stripe size marked as default; the caller's value, 0 from the
    // constructor, is then left alone.
    if (preferred.get() != 0)
        Conversion::toNumber(defaultStripeSize, preferred->getValueFor(LD::ATTR_NAME_STRIPE_SIZE));
}

// The reason goes to the log only; the caller sees a plain failure status.
Core::OperationReturn failure(const char* reason) {
    Common::Logger().Log("%s", reason);
    return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
}

}  // namespace

VirtualArray::VirtualArray(Common::shared_ptr<Core::Device> array)
    : m_device(array),
      m_dataDriveMap(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      m_spareDriveMap(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      m_totalBlocksPerPhysicalDrive(0),
      m_risBlocksPerPhysicalDrive(0),
      m_raid5Supported(false),
      m_raid6Supported(false),
      m_raid5DefaultStripeSize(0),
      m_raid6DefaultStripeSize(0) {
    const Schema::Array* kind = dynamic_cast<const Schema::Array*>(array.get());
    // A device that is not an array leaves the model at its initial values, with no logical
    // drives. isValid accepts such a model, which is why scheduleWrites tests the type again.
    if (kind == 0) return;
    const BMICDevice& controller = *kind;
    m_dataDriveMap = PhysicalDriveMap(controller);
    m_spareDriveMap = PhysicalDriveMap(controller);

    Common::shared_ptr<Core::Device> unit = Schema::anchorAtOrAbove(array);
    readRaidOffers(unit);
    m_totalBlocksPerPhysicalDrive = numberOf<unsigned long long>(*array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    m_risBlocksPerPhysicalDrive = numberOf<unsigned int>(*array, A::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
    m_dataDriveMap = kind->dataDriveList();
    m_spareDriveMap = kind->spareDriveList();
    // Has to follow the data drive map, which is copied into each logical drive as both its
    // present and its original map.
    readLogicalDrives(unit);
}

void VirtualArray::readRaidOffers(Common::shared_ptr<Core::Device> unit) {
    if (unit.get() == 0) return;
    // The unit is taken as either an array controller or a storage system, and the name of the
    // operation holding the layout tree depends on which.
    const char* reader = unit->getValueFor(TYPE) == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER
                             ? AC::OPERATION_READ_ARRAY_CONTROLLER_INFO
                             : SS::OPERATION_READ_STORAGE_SYSTEM_INFO;
    Common::shared_ptr<Core::DeviceOperation> operation = unit->getOperation(reader);
    // Without the reader the controller offers nothing to change a level to.
    if (operation.get() == 0) return;
    Common::shared_ptr<Core::Capability> levels =
        childWith(operation->getCapabilityPtr(unit), CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_RAID);
    readOffer(levels, LD::ATTR_VALUE_RAID_6, m_raid6Supported, m_raid6DefaultStripeSize);
    readOffer(levels, LD::ATTR_VALUE_RAID_5, m_raid5Supported, m_raid5DefaultStripeSize);
}

void VirtualArray::readLogicalDrives(Common::shared_ptr<Core::Device> unit) {
    Core::DeviceList found;
    Core::DeviceFinder finder(m_device);
    finder.Add(Core::Attribute(TYPE, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    finder.find(found, Core::DeviceFinder::DOWN);
    // isBlocked treats list neighbours as neighbours on the disks, and layOut packs in list order,
    // so an unsorted list would break both.
    Common::sort(
        found.begin(), found.end(),
        Core::SortPredicate<unsigned int>(LD::ATTR_NAME_DATA_OFFSET, Core::SortPredicate<unsigned int>::ASCENDING));
    const unsigned short physicalDrives =
        unit.get() == 0 ? 0 : numberOf<unsigned short>(*unit, SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT);
    for (Core::DeviceList::iterator it = found.begin(); it != found.end(); ++it) {
        VirtualLogicalDrive drive(*it);
        drive.m_driveMap = m_dataDriveMap;
        // The transformations assign only m_driveMap, so this copy keeps the drives the logical
        // drive was read with.
        drive.m_originalDriveMap = m_dataDriveMap;
        drive.m_physicalDriveCount = physicalDrives;
        m_logicalDrives.push_back(drive);
    }
}

bool VirtualArray::isValid() const {
    const VirtualLogicalDrive* last = 0;
    for (LogicalDriveList::const_iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        if (!it->isValid()) {
            Common::Logger().Log("%s", "Logical drive is not valid");
            return false;
        }
        // The highest offset decides whether the array fits; on equal offsets the later entry is
        // taken.
        if (last == 0 || it->offsetToData() >= last->offsetToData()) last = &*it;
    }
    if (last == 0) return true;
    // Reserved blocks beyond the drive's size leave no room at all.
    const unsigned long long usable = m_totalBlocksPerPhysicalDrive > m_risBlocksPerPhysicalDrive
                                          ? m_totalBlocksPerPhysicalDrive - m_risBlocksPerPhysicalDrive
                                          : 0;
    // With 1000 blocks per drive and 100 reserved, 900 are usable: a last drive at offset 600 fits
    // with 300 blocks and fails with 301.
    if (last->offsetToData() + last->blocksPerDrive() > usable) {
        Common::Logger().Log("%s", "Logical drives do not fit on array");
        return false;
    }
    return true;
}

// Sets the entry's new extent against the original extents of its neighbours, where their data
// lies until they are written. While the previous drive holds blocks 0 to 99, an entry moving to
// block 50 is blocked; once that drive is recorded at 0 to 39, it no longer is.
bool VirtualArray::isBlocked(LogicalDriveList::iterator entry) {
    if (entry != m_logicalDrives.begin()) {
        LogicalDriveList::iterator previous = entry;
        --previous;
        if (extentEnd(previous->originalOffsetToData(), previous->originalBlocksPerDrive()) > entry->offsetToData())
            return true;
    }
    LogicalDriveList::iterator next = entry;
    ++next;
    return next != m_logicalDrives.end() &&
           extentEnd(entry->offsetToData(), entry->blocksPerDrive()) > next->originalOffsetToData();
}

VirtualArray::LogicalDriveList VirtualArray::scheduledLogicalDrives() {
    LogicalDriveList pending;
    for (LogicalDriveList::const_iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it)
        if (it->wasModified()) pending.push_back(*it);

    LogicalDriveList order;
    bool taken = true;
    // Each round takes one drive or ends the loop. Take A growing from 0-99 to 0-149, and B moving
    // from 100-199 to 150-249: A is blocked by B's old start, so B is taken first and A in the
    // next round.
    while (taken && !pending.empty()) {
        taken = false;
        for (LogicalDriveList::iterator candidate = pending.begin(); candidate != pending.end(); ++candidate) {
            // `pending` holds copies, so the entry in the model itself is looked up; isBlocked
            // reads the neighbours from there.
            LogicalDriveList::iterator entry = Common::find(m_logicalDrives.begin(), m_logicalDrives.end(), *candidate);
            if (entry == m_logicalDrives.end() || isBlocked(entry)) continue;
            // Later candidates see the space this one now occupies.
            entry->extentWritten();
            order.push_back(*entry);
            pending.erase(candidate);
            taken = true;
            // The erase ends the use of `candidate`, and the drive just taken may have freed one
            // passed over earlier, so the search starts again from the front.
            break;
        }
    }
    return order;
}

Core::OperationReturn VirtualArray::scheduleWrites(LogicalDriveList& order) {
    // writeFrom dereferences this same cast without a test, so it must be proved here.
    if (dynamic_cast<Schema::Array*>(m_device.get()) == 0 || !isValid())
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);

    // Counted before scheduling, which records drives as written; an order shorter than this count
    // means some stayed blocked.
    unsigned int changed = 0;
    for (LogicalDriveList::const_iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it)
        if (it->wasModified()) ++changed;
    order = scheduledLogicalDrives();
    // A drive that every order would write onto a neighbour's data is never written.
    if (order.size() != changed) return failure("Logical drives cannot be written without overwriting a neighbour");
    return Core::OperationReturn(OR::ATTR_VALUE_STATUS_SUCCESS);
}

Core::OperationReturn VirtualArray::writeFrom(const LogicalDriveList& order, size_t& written) {
    BMICDevice& controller = *dynamic_cast<Schema::Array*>(m_device.get());
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    LogicalDriveList::const_iterator it = order.begin();
    // `written` is both the starting point and the progress count: called again with 2, the loop
    // resumes at the third drive of the order.
    for (size_t skipped = 0; skipped < written && it != order.end(); ++skipped) ++it;
    for (; it != order.end() && result; ++it) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(it->logicalDriveNumber(), 0, 0);
        // The record written back is the controller's own, not one the cache kept from discovery.
        sense.PassThrough(true);
        if (!DeviceCommandReturn::executeCommand(sense, controller, result)) break;
        Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> record = sense.result();
        // The model is laid into the record just sensed, and that same record is sent back.
        // Failing here leaves `written` pointing at this drive.
        if (!it->UpdateConfigBuffer(controller, record, m_spareDriveMap))
            return failure("The configuration record cannot hold the logical drive's drive maps");
        SetLogicalDriveCommand<ChangeLogicalDriveConfigurationTrait> change(it->logicalDriveNumber(), record, 0, 0);
        // Counted only when the command went through and its status is good, so `written` stays
        // the index of the first drive not yet changed.
        if (DeviceCommandReturn::executeCommand(change, controller, result) && result) ++written;
    }
    return result;
}

Core::OperationReturn VirtualArray::write(bool finish) {
    LogicalDriveList order;
    const Core::OperationReturn scheduled = scheduleWrites(order);
    if (!scheduled) return scheduled;
    size_t written = 0;
    const Core::OperationReturn result = writeFrom(order, written);
    // With nothing written no drive has moved, so there is no split array to finish. Otherwise one
    // more pass runs from the drive that failed, and its result is the one returned.
    if (result || !finish || written == 0) return result;
    return writeFrom(order, written);
}

Core::OperationReturn VirtualArray::save() { return write(false); }

Core::OperationReturn VirtualArray::saveWhole() { return write(true); }

Common::string VirtualArray::signature() const {
    // The model holds the device, so while it is cached no other device can take the same address
    // and collide with its key.
    return Conversion::toString(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_device.get())));
}

bool VirtualArray::hasValidDevicePtr() const { return m_device.get() != 0; }

}  // namespace Operations
