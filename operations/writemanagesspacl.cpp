/*
 * Changes which initiators may reach one logical drive, or all of them, by editing the
 * controller's access list. Both visit methods lead to manageSSP2ACL, which reads the list and its
 * generation, applies the add and remove arguments to a local copy and sends back the entries that
 * changed. The isUpdated flag links these steps: the add and remove helpers set it, and
 * UpdatedSSP2Entries selects by it. For the choice of initiators, getCapabilityPtr compares
 * against the list held by the storage system object instead of asking for a new report.
 */
#include "operations/writemanagesspacl.h"

#include <algorithm>
#include <vector>

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisssp2controller.h"
#include "operations/filters/unit_controller.h"
#include "operations/ssp_keyed_send.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"
#include "storage/initiator_identifier.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
namespace I = Interface::StorageMod::Initiator;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;
using Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The answer comes from the first controller of the storage system; without a controller it is
// false.
bool ssp2Box(const DevicePtr& storageSystem) {
    const DevicePtr controller = UnitController::firstControllerOf(storageSystem);
    return controller.get() != nullptr && FilterIsSSP2Controller().apply(controller);
}

// Gives the end of the list when no entry has this identifier, so callers compare with end before
// they use the result.
SSP2AccessList::iterator entryFor(const Common::string& id, SSP2AccessList& list) {
    SSP2AccessList::iterator it = list.begin();
    while (it != list.end() && InitiatorIdentifier::of(*it) != id) ++it;
    return it;
}

// Looks only at the drives named one by one and does not consult isGrantAll, which is why
// RemoveSSP2Entries tests that flag before it calls this.
bool listHolds(const SSP2_ACLENTRY& entry, unsigned short number) {
    for (auto it = entry.wLogicalDriveList.begin(); it != entry.wLogicalDriveList.end(); ++it)
        if (*it == number) return true;
    return false;
}

// Both halves have to match: access to drive 3 does not make the same initiator current for drive
// 2, nor for ALL_LOGICAL_DRIVES.
bool discovered(const Schema::StorageSystem::ACLList& access, const Schema::StorageSystem::ACLEntry& pair) {
    for (Schema::StorageSystem::ACLList::const_iterator it = access.begin(); it != access.end(); ++it)
        if ((*it).first == pair.first && (*it).second == pair.second) return true;
    return false;
}

DevicePtr firstWithUniqueId(const DevicePtr& storageSystem, const Common::string& uniqueId) {
    Core::DeviceFinder finder(storageSystem);
    finder.AddAttribute(Core::Attribute(ATTR_NAME_UNIQUE_ID, uniqueId));
    return finder.find(Core::DeviceFinder::DOWN);
}

// The numbers of the logical drives below the storage system, in ascending order.
std::vector<unsigned short> logicalDriveNumbers(const DevicePtr& storageSystem) {
    Core::DeviceFinder finder(storageSystem);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    Core::DeviceList drives;
    finder.find(drives, Core::DeviceFinder::DOWN);
    std::vector<unsigned short> numbers;
    for (Core::DeviceList::iterator it = drives.begin(); it != drives.end(); ++it) {
        const Schema::LogicalDrive* drive = dynamic_cast<const Schema::LogicalDrive*>((*it).get());
        // A device that matches the type attribute but is not a LogicalDrive object has no number
        // to give and is left out.
        if (drive != nullptr) numbers.push_back(drive->logicalDriveNumber());
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

WriteManageSSPACL::WriteManageSSPACL() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageSSPACL::~WriteManageSSPACL() {}

Core::OperationReturn WriteManageSSPACL::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // On a storage system without an SSP2 controller nothing is sent and the result stays a
    // success; the visit for a logical drive starts from failure instead.
    if (ssp2Box(storageSystem.getDevicePtr()) && !manageSSP2ACL(storageSystem, ALL_LOGICAL_DRIVES))
        result = Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    return result;
}

Core::OperationReturn WriteManageSSPACL::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_FAILURE);
    // The access list belongs to the storage system, so a logical drive is handled through the
    // unit above it, with its own number telling which access to change.
    const DevicePtr unit = storageSystemFinder(logicalDrive.getDevicePtr());
    Schema::StorageSystem* storageSystem = dynamic_cast<Schema::StorageSystem*>(unit.get());
    if (storageSystem != nullptr && ssp2Box(unit) && manageSSP2ACL(*storageSystem, logicalDrive.logicalDriveNumber()))
        result = Core::OperationReturn(ATTR_VALUE_STATUS_SUCCESS);
    return result;
}

bool WriteManageSSPACL::manageSSP2ACL(Schema::StorageSystem& storageSystem, unsigned short number) {
    ConcreteSCSIDevice& scsi = storageSystem;
    const DevicePtr self = storageSystem.getDevicePtr();
    SSP2AccessList copy;
    unsigned int generation = 0;
    bool done = sendKeyed([&](const Common::string& key) {
        // Each run starts from an empty copy, so if the report is asked for again with another
        // key, entries from an earlier try cannot appear twice.
        copy.clear();
        SSP2ReportACL report(&copy, &generation);
        report.SSPKeyIs(key);
        return report(scsi);
    });
    // Without a list that was read there is nothing to work from: no argument is applied, nothing
    // is written, and the failure is returned.
    if (done) {
        // Arguments are applied in order to the same copy, so a later one sees what an earlier one
        // did: adding and then removing drive 4 for one initiator leaves it without drive 4. An id
        // that matches no device is skipped and does not fail the operation.
        for (const_iterator it = beginArgument(); it != endArgument(); ++it) {
            if ((*it).second.first != ATTR_NAME_UNIQUE_ID) continue;
            const DevicePtr initiator = firstWithUniqueId(self, Common::string((*it).second.second));
            if (initiator.get() == nullptr) continue;
            const Common::string id = initiator->getValueFor(I::ATTR_NAME_INITIATOR_ID);
            if ((*it).first == ACTION_ADD) AddSSP2Entries(id, copy, number, self);
            if ((*it).first == ACTION_REMOVE) RemoveSSP2Entries(id, copy, number, self);
        }
        SSP2AccessList changed;
        // If no entry was marked, nothing is written and the method returns the success of the
        // read.
        UpdatedSSP2Entries(copy, changed);
        // Only the changed entries go back: the controller merges them by identifier.
        if (!changed.empty())
            done = sendKeyed([&](const Common::string& key) {
                // The generation filled in by the report goes back with the entries, so the write
                // names the state of the list it was worked out from.
                SSP2ManageACL write(&changed, AccessControl::sspAccessKey(), generation);
                write.SSPKeyIs(key);
                return write(scsi);
            });
    }
    // The rescan runs whatever the outcome, also after a failed read or write.
    storageSystem.rescanScsiBus();
    return done;
}

void WriteManageSSPACL::AddSSP2Entries(const Common::string& id, SSP2AccessList& list, unsigned short number,
                                       const DevicePtr& storageSystem) {
    SSP2AccessList::iterator entry = entryFor(id, list);
    // If the entry lists drives 1 and 3, adding 3 changes nothing and leaves it unmarked, while
    // adding 5 makes it 1, 3, 5 and marks it. Adding ALL_LOGICAL_DRIVES empties the list, as the
    // single flag then covers every drive.
    if (entry != list.end()) {
        if (number == ALL_LOGICAL_DRIVES) {
            (*entry).wLogicalDriveList.clear();
            (*entry).isGrantAll = true;
            (*entry).isUpdated = true;
        } else if (!listHolds(*entry, number)) {
            (*entry).wLogicalDriveList.push_back(number);
            (*entry).isUpdated = true;
        }
        return;
    }
    SSP2_ACLENTRY added;
    // The identifier is written in the form that belongs to this storage system.
    InitiatorIdentifier::name(added, id, InitiatorIdentifier::formOf(storageSystem));
    // A new entry uses either the flag or the list: drive 4 gives a list with just 4 and no grant
    // for all, ALL_LOGICAL_DRIVES gives the flag and an empty list.
    added.isGrantAll = number == ALL_LOGICAL_DRIVES;
    if (number != ALL_LOGICAL_DRIVES) added.wLogicalDriveList.push_back(number);
    added.isUpdated = true;
    list.push_back(added);
}

void WriteManageSSPACL::RemoveSSP2Entries(const Common::string& id, SSP2AccessList& list, unsigned short number,
                                          const DevicePtr& storageSystem) {
    SSP2AccessList::iterator entry = entryFor(id, list);
    // An initiator without an entry has no access here to take away.
    if (entry == list.end()) return;
    // The emptied entry stays in the list instead of being erased: only an entry that is still
    // there can be marked and sent, and the controller merges what it is sent.
    if (number == ALL_LOGICAL_DRIVES) {
        (*entry).wLogicalDriveList.clear();
        (*entry).isGrantAll = false;
        (*entry).isUpdated = true;
    } else if ((*entry).isGrantAll) {
        // An entry cannot grant all but one drive: it names each of the others instead.
        (*entry).isGrantAll = false;
        (*entry).wLogicalDriveList.clear();
        // With drives 0 to 3 present, removing 2 leaves 0, 1 and 3. If the removed drive was the
        // only one, the entry ends up granting nothing. The list is fixed at this moment, so a
        // drive created later is not in it.
        for (unsigned short other : logicalDriveNumbers(storageSystem))
            if (other != number) (*entry).wLogicalDriveList.push_back(other);
        (*entry).isUpdated = true;
    } else if (listHolds(*entry, number)) {
        (*entry).wLogicalDriveList.remove(number);
        (*entry).isUpdated = true;
    }
}

// Entries are appended as copies and the target is not cleared first, so the caller passes an
// empty list.
void WriteManageSSPACL::UpdatedSSP2Entries(const SSP2AccessList& list, SSP2AccessList& updated) {
    for (SSP2AccessList::const_iterator it = list.begin(); it != list.end(); ++it)
        if ((*it).isUpdated) updated.push_back(*it);
}

Common::shared_ptr<Core::Capability> WriteManageSSPACL::getCapabilityPtr(DevicePtr device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> adapters = CapabilityNodes::classOf(
        ATTR_NAME_UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_MULTIPLE,
        CAP::ATTR_VALUE_ACTION_RELATIVE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    // The class is attached before the storage system is looked up, so a device without one still
    // gets the choice, only with no initiators in it.
    CapabilityPublisher::Publish(*root, adapters);
    const DevicePtr unit = storageSystemFinder(device);
    const Schema::StorageSystem* storageSystem = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    if (storageSystem == nullptr) return root;
    // The drive number attribute tells the two kinds of device apart: a logical drive with "7"
    // asks about drive 7, and a device without the attribute asks about all drives.
    const unsigned short number =
        device->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)
            ? Conversion::toNumber<unsigned short>(device->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER))
            : ALL_LOGICAL_DRIVES;
    const Schema::StorageSystem::ACLList access = storageSystem->aclEntryList();
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, I::ATTR_VALUE_TYPE_INITIATOR));
    Core::DeviceList initiators;
    finder.find(initiators, Core::DeviceFinder::DOWN);
    for (Core::DeviceList::iterator it = initiators.begin(); it != initiators.end(); ++it) {
        const Schema::StorageSystem::ACLEntry pair(number, (*it)->getValueFor(I::ATTR_NAME_INITIATOR_ID));
        // An initiator is current only when the list holds it under this very number.
        const bool current = discovered(access, pair);
        CapabilityPublisher::Publish(
            *adapters, CapabilityNodes::instance((*it)->getValueFor(ATTR_NAME_UNIQUE_ID), false, current));
    }
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageSSPACL::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) {
        // The tests are handed over as functions, not results, so a later one need not run once an
        // earlier one has refused.
        return Core::firstRefusal(
            [&] { return FilterControllerStatus().apply(device); },
            [&] { return FilterConfiguredController().apply(device); },
            [&] { return FilterIsSSP2Controller().apply(device); },
            [&] {
                const DevicePtr unit = storageSystemFinder(device);
                // A missing storage system or a missing state attribute counts as not enabled, the
                // same as any value other than enabled.
                const bool on = unit.get() != nullptr && unit->hasAttribute(SS::ATTR_NAME_SSP_STATE) &&
                                unit->getValueFor(SS::ATTR_NAME_SSP_STATE) == SS::ATTR_VALUE_SSP_STATE_ENABLED;
                // A default FilterReturn stands for a pass; a refusal carries its reason.
                return on ? Core::FilterReturn()
                          : Core::FilterReturn(Interface::ConfigMod::UnavailableOperationReason::
                                                   ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_ENABLED);
            });
    });
}

}  // namespace Operations
