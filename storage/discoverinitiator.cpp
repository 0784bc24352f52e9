#include "storage/discoverinitiator.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "commands/accesscontrolkey.h"
#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/reply_checks.h"
#include "commands/getloggedindevices.h"
#include "commands/hostmodecommands.h"
#include "commands/sensecontrollercommand.h"
#include "commands/sensedata.h"
#include "commands/ssp2accesslist.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "operations/filters/filterishostmodecontroller.h"
#include "operations/filters/filterisssp2controller.h"
#include "schema/initiator.h"
#include "schema/storagesystem.h"
#include "storage/discovery_support.h"
#include "storage/initiator_identifier.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace SS = Interface::StorageMod::StorageSystem;
namespace AC = Interface::StorageMod::ArrayController;
namespace I = Interface::StorageMod::Initiator;
namespace HBA = Interface::StorageMod::HostBusAdapter;

constexpr unsigned short kAllLogicalDrives = 0xFFFF;
constexpr const char* kDefaultHostMode = "Default";

DevicePtr firstOfType(const DevicePtr& from, const char* type, Core::DeviceFinder::EnDirection direction) {
    Core::DeviceFinder finder(from);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    return finder.find(direction);
}

uint32_t bigEndian32(const unsigned char* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

bool unsound(const SCSIStatus& command) { return command.i32LowLevelStatus() == ReplyChecks::UNSOUND_REPLY; }

// What the box's answer to the probe key says of its presentation. Only the box's refusal of the
// key, a check condition, says that presentation is on; a probe that got no whole answer, or that
// the controller did not carry out, says nothing: the state stays unknown, and the other sources
// are still worth reading.
enum class Presentation { Off, On, Unknown };

Presentation probePresentation(ConcreteSCSIDevice& scsi, unsigned int& generation) {
    SSP2AccessList entries;
    SSP2ReportACL probe(&entries, &generation);
    probe.SSPKeyIs(AccessControl::PROBE_KEY);
    if (probe(scsi)) return Presentation::Off;
    if (probe.i32LowLevelStatus() != 0 || probe.bScsiStatus() != SenseData::CHECK_CONDITION)
        return Presentation::Unknown;
    return Presentation::On;
}

// Reads the access list under the system's key or, refused that, without a key; a keyed answer
// that is no list (a box that keeps its list in another form answers so) is not asked again.
bool readAccessList(ConcreteSCSIDevice& scsi, unsigned int& generation, SSP2AccessList& entries) {
    SSP2ReportACL report(&entries, &generation);
    report.SSPKeyIs(AccessControl::sspAccessKey());
    SSP2ReportACL keyless(&entries, &generation);
    keyless.SSPKeyIs(Common::string());
    return report(scsi) || (!unsound(report) && keyless(scsi));
}

// Each entry's identifier goes into the list; its logical drives, or all of them for a grant-all
// entry, go onto the box's access list.
void recordAccessList(Schema::StorageSystem& storageSystem, const SSP2AccessList& entries,
                      DiscoverInitiator::IdList& ids) {
    for (SSP2AccessList::const_iterator it = entries.begin(); it != entries.end(); ++it) {
        const SSP2_ACLENTRY& entry = *it;
        const Common::string id = entry.bIdentifierType == 1 ? InitiatorIdentifier::transportText(entry.initiatorID)
                                                             : InitiatorIdentifier::accessText(entry.initiatorID);
        ids.push_back(id);
        if (entry.isGrantAll) {
            storageSystem.AddACLEntry(Schema::StorageSystem::ACLEntry(kAllLogicalDrives, id));
            continue;
        }
        for (auto number = entry.wLogicalDriveList.begin(); number != entry.wLogicalDriveList.end(); ++number)
            storageSystem.AddACLEntry(Schema::StorageSystem::ACLEntry(*number, id));
    }
}

// The bus type of the first controller below the box, or the box's own.
Common::string busTypeOf(Schema::StorageSystem& storageSystem) {
    const DevicePtr controller =
        firstOfType(storageSystem.getDevicePtr(), AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, Core::DeviceFinder::DOWN);
    return controller.get() != nullptr && controller->hasAttribute(AC::ATTR_NAME_BUS_TYPE)
               ? controller->getValueFor(AC::ATTR_NAME_BUS_TYPE)
               : Common::string(storageSystem.busType());
}

// The mark of the root or an adapter whose reading left this host's ports on the bus not all
// known; none for a bus on which no port of this host is read.
const char* portsUnreadMark(const Common::string& busType) {
    if (busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE) return kFibrePortsUnread;
    if (busType == AC::ATTR_VALUE_BUS_TYPE_SCSI) return kAdapterPortsUnread;
    return nullptr;
}

// Only storage systems of the second generation, configured and reached through an active
// controller, have initiators to find.
Core::FilterReturn availability(const DevicePtr& device) {
    Core::AttributePublisher::Revoke(*device, SS::ATTR_NAME_SSP_STATE);
    markRead(*device, kPresentationReadFailed, true);
    Core::FilterReturn verdict = FilterIsSSP2Controller().apply(device);
    if (!verdict) return verdict;
    const Schema::StorageSystem* storage = dynamic_cast<const Schema::StorageSystem*>(device.get());
    const bool configured =
        device->hasAttribute(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT) &&
        Conversion::toNumber<unsigned int>(device->getValueFor(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT)) != 0;
    if (storage == nullptr || !firstPathActive(*storage) || !configured)
        return Core::FilterReturn(
            Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
    return Core::FilterReturn();
}

}  // namespace

DiscoverInitiator::DiscoverInitiator() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverInitiator::~DiscoverInitiator() {}

void DiscoverInitiator::Merge(IdList& into, const IdList& from) {
    for (IdList::const_iterator it = from.begin(); it != from.end(); ++it) {
        bool held = false;
        for (IdList::const_iterator have = into.begin(); have != into.end() && !held; ++have) held = *have == *it;
        if (!held) into.push_back(*it);
    }
}

bool DiscoverInitiator::contains(const IdList& list, const Common::string& id) const {
    for (IdList::const_iterator it = list.begin(); it != list.end(); ++it)
        if (*it == id) return true;
    return false;
}

bool DiscoverInitiator::getSSP2InitiatorIDs(Schema::StorageSystem& storageSystem, IdList& ids) {
    storageSystem.ClearACLList();
    if (!storageSystem.hasAttribute(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT) ||
        storageSystem.getValueFor(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT) == "0")
        return true;
    unsigned int generation = 0;
    switch (probePresentation(storageSystem, generation)) {
        case Presentation::Off:
            publishText(storageSystem, SS::ATTR_NAME_SSP_STATE, SS::ATTR_VALUE_SSP_STATE_DISABLED);
            return true;
        case Presentation::Unknown:
            markRead(storageSystem, kPresentationReadFailed, false);
            return true;
        case Presentation::On:
            break;
    }
    SSP2AccessList entries;
    if (!readAccessList(storageSystem, generation, entries)) {
        // Presentation is on, but who may reach which drive is not known: no state is published,
        // so that no drive shows as masked from a list never read, and the box is marked, so that
        // no presentation write is made from it.
        markRead(storageSystem, kPresentationReadFailed, false);
        return true;
    }
    publishText(storageSystem, SS::ATTR_NAME_SSP_STATE, SS::ATTR_VALUE_SSP_STATE_ENABLED);
    recordAccessList(storageSystem, entries, ids);
    return true;
}

bool DiscoverInitiator::getConnectionNames(bool binaryIds, const Common::string& busType,
                                           Schema::StorageSystem& storageSystem, IdMap& names, IdList& ids) {
    SenseControllerCommand<ReadServerNameTrait> read(0, 0);
    if (!read(storageSystem)) return false;
    const _CONNECTION_NAME_INTIATORID_ENTRIES& table = *read.result().get();
    const bool binary = binaryIds || busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE;
    const unsigned int rows = table.wNumberEntries;
    // The count is the controller's; no more rows are read than the reply holds.
    for (unsigned int i = 0; i < rows && i < std::size(table.connectionNameWWNPair); ++i) {
        const _CONNECTION_NAME_INITIATORID_PAIR& pair = table.connectionNameWWNPair[i];
        const Common::string id = binary ? InitiatorIdentifier::transportText(pair.initiatorID)
                                         : InitiatorIdentifier::accessText(pair.initiatorID);
        names[id] = InitiatorIdentifier::accessText(pair.bConnectionName);
        ids.push_back(id);
    }
    return true;
}

bool DiscoverInitiator::getLogggedInInitiatorIDs(bool binaryIds, const Common::string& busType,
                                                 Schema::StorageSystem& storageSystem, IdList& ids,
                                                 unsigned int listType, bool& refused) {
    GetLoggedInDevices read(listType, 0);
    refused = false;
    if (!read(storageSystem)) {
        refused = read.i32LowLevelStatus() == 0;
        return false;
    }
    const Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>& buffer = read.result();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    const unsigned int size = buffer.size();
    if (bytes == nullptr || size < GetLoggedInDevices::HEADER_LENGTH) return true;
    const bool binary = binaryIds || busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE;
    const uint32_t count = bigEndian32(bytes + offsetof(_LOGGED_IN_DEVICES_BUFFER, dwInitiatorCount));
    const uint32_t held = (size - GetLoggedInDevices::HEADER_LENGTH) / GetLoggedInDevices::ENTRY_LENGTH;
    for (uint32_t i = 0; i < count && i < held; ++i) {
        const unsigned char* entry = bytes + GetLoggedInDevices::HEADER_LENGTH + i * GetLoggedInDevices::ENTRY_LENGTH;
        ids.push_back(binary ? InitiatorIdentifier::transportText(entry) : InitiatorIdentifier::accessText(entry));
    }
    return true;
}

bool DiscoverInitiator::getLocalInitiatorIDs(const Common::string& busType, Schema::StorageSystem& storageSystem,
                                             IdList& ids) {
    const DevicePtr parent = storageSystem.pParent();
    const DevicePtr root =
        parent.get() != nullptr
            ? firstOfType(parent, Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT, Core::DeviceFinder::UP)
            : DevicePtr();
    if (root.get() == nullptr) return true;
    Core::DeviceFinder finder(root);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, HBA::ATTR_VALUE_TYPE_HBA));
    Core::DeviceList adapters;
    finder.find(adapters, Core::DeviceFinder::DOWN);
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> AddressList;
    // Ports not read (of an adapter, or of an adapter or controller left out of the host's list)
    // leave the list short: the fibre adapters' on a fibre bus, the local controllers' on a SCSI bus.
    const char* const unread = portsUnreadMark(busType);
    bool whole = unread == nullptr || !root->hasPrivateAttribute(unread);
    for (Core::DeviceList::iterator it = adapters.begin(); it != adapters.end(); ++it) {
        const Core::Device& adapter = **it;
        if (unread != nullptr && adapter.hasPrivateAttribute(unread)) whole = false;
        if (busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE && adapter.hasAttribute(HBA::ATTR_NAME_WWN_PORT)) {
            ids.push_back(adapter.getValueFor(HBA::ATTR_NAME_WWN_PORT));
        } else if (busType == AC::ATTR_VALUE_BUS_TYPE_SCSI && adapter.hasAttribute(HBA::ATTR_NAME_SAS_ADDRESS)) {
            const AddressList addresses = adapter.getPublicValueFor(HBA::ATTR_NAME_SAS_ADDRESS);
            for (AddressList::const_iterator a = addresses.begin(); a != addresses.end(); ++a)
                ids.push_back(Common::string(*a));
        } else if (busType == AC::ATTR_VALUE_BUS_TYPE_SCSI && adapter.hasAttribute(HBA::ATTR_NAME_ACCESS_ID)) {
            ids.push_back(adapter.getValueFor(HBA::ATTR_NAME_ACCESS_ID));
        }
    }
    return whole;
}

bool DiscoverInitiator::getHostModes(Schema::StorageSystem& storageSystem, IdMap& modes, IdList& ids) {
    ConcreteSCSIDevice& scsi = storageSystem;
    HostModeTable table;
    HostAttributeList hosts;
    unsigned int generation = 0;
    ReportHostModes keyed(&table, &generation);
    keyed.HostModeKeyIs(AccessControl::sspAccessKey());
    if (keyed(scsi)) {
        // Without the hosts' attributes every host shows the default mode, which may not be the
        // box's: the box is marked, so that no presentation write is made from it.
        ReportHostAttributes attributes(&hosts, &generation);
        attributes.HostModeKeyIs(AccessControl::sspAccessKey());
        if (!attributes(scsi)) markRead(storageSystem, kPresentationReadFailed, false);
    } else {
        table.clear();
        ReportHostModes keyless(&table, &generation);
        keyless.HostModeKeyIs(Common::string());
        ReportHostAttributes attributes(&hosts, &generation);
        attributes.HostModeKeyIs(Common::string());
        if (!keyless(scsi) || !attributes(scsi)) return false;
    }
    static const unsigned char kNoPort[8] = {};
    for (HostAttributeList::const_iterator it = hosts.begin(); it != hosts.end(); ++it) {
        if (std::memcmp((*it).bWWPN, kNoPort, sizeof(kNoPort)) == 0) continue;
        const Common::string id = InitiatorIdentifier::transportText((*it).bWWPN);
        HostModeTable::const_iterator name = table.find((*it).bHostModeNumber);
        modes[id] = name != table.end() ? (*name).second : Common::string();
        ids.push_back(id);
    }
    return true;
}

Core::OperationReturn DiscoverInitiator::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    Core::AttributePublisher::Revoke(storageSystem, SS::ATTR_NAME_SSP_STATE);
    const Common::string busType = busTypeOf(storageSystem);
    markRead(storageSystem, kPresentationReadFailed, true);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, storageSystem, result) || !result) {
        markRead(storageSystem, kPresentationReadFailed, false);
        return result;
    }
    const bool binaryIds = isSas(*identify.result().get()) || busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE;
    Hosts hosts;
    readHosts(storageSystem, binaryIds, busType, hosts);
    for (IdList::const_iterator it = hosts.merged.begin(); it != hosts.merged.end(); ++it)
        if (!(*it).empty()) publish(storageSystem, initiatorOf(*it, hosts));
    if (!hosts.allRead) markRead(storageSystem, kPresentationReadFailed, false);
    return result;
}

// Reads the sources in their order into `hosts`. A source that cannot be read leaves out what it
// would have told and clears `allRead`; the others are still read. The second logged-in list is
// optional: a controller may refuse it, but one that did not arrive leaves hosts out.
void DiscoverInitiator::readHosts(Schema::StorageSystem& storageSystem, bool binaryIds, const Common::string& busType,
                                  Hosts& hosts) {
    const DevicePtr self = storageSystem.getDevicePtr();
    if (FilterIsSSP2Controller().apply(self)) getSSP2InitiatorIDs(storageSystem, hosts.merged);
    IdList named;
    hosts.allRead = getConnectionNames(binaryIds, busType, storageSystem, hosts.names, named);
    Merge(hosts.merged, named);
    bool refused = false;
    hosts.loggedOutKnown = getLogggedInInitiatorIDs(binaryIds, busType, storageSystem, hosts.loggedIn, 0, refused);
    hosts.allRead &= hosts.loggedOutKnown;
    hosts.allRead &= getLogggedInInitiatorIDs(binaryIds, busType, storageSystem, hosts.loggedIn, 1, refused) || refused;
    Merge(hosts.merged, hosts.loggedIn);
    hosts.remoteKnown = getLocalInitiatorIDs(busType, storageSystem, hosts.local);
    hosts.allRead &= hosts.remoteKnown;
    Merge(hosts.merged, hosts.local);
    hosts.hostModeBox = static_cast<bool>(FilterIsHostModeController().apply(self));
    IdList withModes;
    if (hosts.hostModeBox) hosts.allRead &= getHostModes(storageSystem, hosts.modes, withModes);
    Merge(hosts.merged, withModes);
}

// One initiator, with what the sources tell of it: its connection name (published even when
// empty), whether it is a port of this host (not told of a host outside a short list of this
// host's ports), whether it is logged in and, on a box that keeps host modes, its mode.
DevicePtr DiscoverInitiator::initiatorOf(const Common::string& id, const Hosts& hosts) const {
    Schema::Initiator* initiator = new Schema::Initiator(id);
    const DevicePtr device(initiator);
    const IdMap::const_iterator name = hosts.names.find(id);
    Core::AttributePublisher::Publish(
        *initiator,
        Core::Attribute(I::ATTR_NAME_CONNECTION_NAME,
                        Core::AttributeValue(name != hosts.names.end() ? (*name).second : Common::string())),
        true);
    if (contains(hosts.local, id))
        publishText(*initiator, I::ATTR_NAME_LOCATION, I::ATTR_VALUE_LOCATION_LOCAL);
    else if (hosts.remoteKnown)
        publishText(*initiator, I::ATTR_NAME_LOCATION, I::ATTR_VALUE_LOCATION_REMOTE);
    if (contains(hosts.loggedIn, id))
        publishText(*initiator, I::ATTR_NAME_STATUS, I::ATTR_VALUE_STATUS_ONLINE);
    else if (hosts.loggedOutKnown)
        publishText(*initiator, I::ATTR_NAME_STATUS, I::ATTR_VALUE_STATUS_OFFLINE);
    if (!hosts.hostModeBox) return device;
    const IdMap::const_iterator mode = hosts.modes.find(id);
    publishText(
        *initiator, I::ATTR_NAME_HOST_MODE,
        mode != hosts.modes.end() && !(*mode).second.empty() ? (*mode).second : Common::string(kDefaultHostMode));
    return device;
}

Common::shared_ptr<Core::Filter> DiscoverInitiator::pFilterImpl() const { return makeVerdictFilter(availability); }

}  // namespace Operations
