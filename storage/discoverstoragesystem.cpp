/*
 * Builds one storage system per chassis from the remote controllers behind the host's ports. The
 * root visit calls FindStorageSystems, which gathers the host handles, walks the remote
 * controllers of each and passes them to addRemoteController. The map keyed by chassis serial
 * number is what turns two controllers of one box into two paths of one storage system. A failed
 * read does not stop the walk: it only makes the returned flag false, and visit records that flag
 * on the root before publishing what was found.
 */
#include "storage/discoverstoragesystem.h"

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "core/kelmmod.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "schema/modroot.h"
#include "storage/box_readings.h"
#include "storage/discovery_support.h"
#include "storage/wire_text.h"
#include "storage/writeallowedcontrollerdiscovery.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
typedef Common::list<IMHANDLE> HandleList;
typedef Schema::StorageSystem::_STORAGE_SYSTEM_PATH Path;

constexpr uint8_t kBusScsi = 3;

// Host ports that remote controllers hang behind: the fibre adapters first, then the host's
// own controllers. `allListed` is false when a port may have been left out for a failed read:
// the remote controllers behind it are then not known.
HandleList hostHandles(bool& allListed) {
    HandleList hosts;
    FibreHBAIterator adapters;
    for (FibreHBAIterator::iterator it = adapters.begin(); it != adapters.end(); ++it) hosts.push_back(*it);
    LocalArrayControllerIterator controllers;
    for (LocalArrayControllerIterator::iterator it = controllers.begin(); it != controllers.end(); ++it)
        hosts.push_back(*it);
    // One adapter or controller that did not answer is enough to clear the flag, but the hosts
    // that were gathered are still returned and searched.
    allListed = adapters.everyAdapterAnswered() && controllers.everyControllerAnswered();
    return hosts;
}

// The box's model name; for the two models that share their product identification with
// others, the box's own inquiry data decides when it can be read.
Common::string boxModel(ConcreteBMICDevice& device, const Common::string& productId) {
    Common::string name = WriteAllowedControllerDiscovery::storageSystemIDTostring(productId);
    if (name == SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL ||
        name == SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF) {
        const BoxReadings::ReadingPtr<_EXTERNAL_BOX_PARAMETERS> box =
            BoxReadings::sense<SenseExternalBoxParametersTrait>(device.handle(), device, 0);
        // Without an answer the name taken from the product identification stands, so a failed
        // read here does not drop the box.
        if (box->answered)
            name = WriteAllowedControllerDiscovery::storageSystemIDTostring(
                wholeWireText(box->reply->boxInquiryData.sProductID));
    }
    return name;
}

unsigned short limitOr(uint16_t reported, unsigned short fallback) { return reported != 0 ? reported : fallback; }

// One remote controller: its path joins the storage system of its chassis. False when the
// controller could not tell which chassis it belongs to.
bool addRemoteController(DiscoverStorageSystem::StorageSystemMap& systems, IMHANDLE host, IMHANDLE remote,
                         const _INFOMGR_REMOTE_DEVICE_INFO& info) {
    // The fixed limits serve the reads made in this function; the controller's own maximums are
    // read further down and go to the storage system instead.
    ConcreteBMICDevice device(remote, true, LayoutLimits::FIXED_LOGICAL_DRIVES, LayoutLimits::FIXED_PHYSICAL_DRIVES);
    Path path;
    path.handle = remote;
    path.hostHandle = host;
    DiscoverStorageSystem::IsControllerActive(device, path.active, path.slot);
    path.busType = info.bBusType;
    // On any other bus type hbaPort keeps the value the path was constructed with.
    if (path.busType == kBusScsi) path.hbaPort = info.bHbaPort;
    const Common::string busText = WriteAllowedControllerDiscovery::busTypeToString(path.busType);
    const Common::string productId = wholeWireText(info.sProductId);
    const Common::string name = boxModel(device, productId);
    // True, because leaving out an unknown or masked model is a decision and not a failed read;
    // false would mark the root as incompletely read.
    if (name.empty() || !WriteAllowedControllerDiscovery::isStorageSystemEnabled(name)) return true;

    const BoxReadings::ReadingPtr<_SUBSYSTEM_PARAMETERS> subsystem =
        BoxReadings::sense<SenseSubsystemInformationTrait>(remote, device, 0);
    // By now the model is known to be enabled, so a box does exist here whose chassis cannot be
    // named; the caller has to learn that something is lacking.
    if (!subsystem->answered) return false;
    const Common::string chassis = wireText(subsystem->reply->sChassisSerialNumber);
    path.controllerSerialNumber = wireText(subsystem->reply->sControllerSerialNumber);
    if (chassis.empty() || path.controllerSerialNumber.empty()) return true;

    // Two controllers that report the same chassis meet here: the first creates the storage
    // system, the second finds the key and adds only its path, so its own limits, product
    // identification and bus text go unused.
    DiscoverStorageSystem::StorageSystemMap::iterator known = systems.find(chassis);
    if (known != systems.end()) {
        (*known).second->AddStorageSystemPath(path);
        return true;
    }
    // Unanswered, the zero-filled reply leaves the default limits.
    const BoxReadings::ReadingPtr<_IDENTIFY_CONTROLLER> identify =
        BoxReadings::sense<IdentifyControllerTrait>(remote, device, 0);
    // The map holds this as a raw pointer, so it belongs to whoever called FindStorageSystems.
    Schema::StorageSystem* storageSystem = new Schema::StorageSystem(
        path, limitOr(identify->reply->wMaximumLogicalDevicesSupported, LayoutLimits::FIXED_LOGICAL_DRIVES),
        limitOr(identify->reply->wMaximumPhysicalDevicesSupported, LayoutLimits::FIXED_PHYSICAL_DRIVES), chassis,
        productId, busText);
    Core::AttributePublisher::Publish(
        *storageSystem, Core::Attribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME, Core::AttributeValue(name)), false);
    systems[chassis] = storageSystem;
    return true;
}

}  // namespace

DiscoverStorageSystem::DiscoverStorageSystem() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverStorageSystem::~DiscoverStorageSystem() {}

bool DiscoverStorageSystem::FindStorageSystems(StorageSystemMap& systems) {
    bool allRead = true;
    const HandleList hosts = hostHandles(allRead);
    for (HandleList::const_iterator host = hosts.begin(); host != hosts.end(); ++host) {
        RemoteArrayControllerIterator remotes(*host);
        // Joined with the earlier value, so a later host that answers in full cannot hide an
        // earlier failure. The call in the inner loop stands left of && for a further reason: with
        // allRead first, one failure would short-circuit and skip all controllers after it.
        allRead = remotes.everyDeviceAnswered() && allRead;
        for (RemoteArrayControllerIterator::iterator it = remotes.begin(); it != remotes.end(); ++it)
            allRead = addRemoteController(systems, *host, *it, remotes.getRemoteDeviceInfo(*it)) && allRead;
    }
    return allRead;
}

void DiscoverStorageSystem::IsControllerActive(ConcreteBMICDevice device, bool& active, unsigned char& slot) {
    active = true;
    // Unanswered, the zero-filled reply reads as an active controller in slot 0.
    const BoxReadings::ReadingPtr<_REDUNDANT_CONTROLLER_PARAMETERS> redundancy =
        BoxReadings::sense<SenseRedundantParameterTrait>(device.handle(), device, 0);
    const _REDUNDANT_CONTROLLER_PARAMETERS& parameters = *redundancy->reply.get();
    // Only bit 0 counts, so the slot is 0 or 1; it is set before the early return below, so the
    // caller gets it in each case.
    slot = parameters.bSlotControlFlags & 0x01;
    const uint8_t mode = parameters.bCurrentControllerMode;
    if (mode == 0) return;
    active = false;
    // The 0x18 bits are tested first and settle the matter without the status: mode 0x0A is active
    // whatever the status says. Mode 0x02 is active only when status bit 0x04 is set, and mode
    // 0x20 matches neither test and stays inactive.
    if ((mode & 0x18) != 0)
        active = true;
    else if ((mode & 0x03) != 0)
        active = (parameters.bControllerStatus & 0x04) != 0;
}

Core::OperationReturn DiscoverStorageSystem::visit(Schema::ModRoot& root) {
    StorageSystemMap systems;
    // The search runs while this argument is evaluated, so the map is filled before the loop below
    // reads it.
    DiscoverySupport::markRead(root, Schema::kRemoteControllersNotAllRead, FindStorageSystems(systems));
    // Each raw pointer is handed to a shared pointer exactly once, which ends the map's ownership;
    // deleting through the map afterwards would free the object twice.
    for (StorageSystemMap::iterator it = systems.begin(); it != systems.end(); ++it)
        publish(root, Common::shared_ptr<Core::Device>((*it).second));
    return Core::OperationReturn(ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
