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
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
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

Core::OperationReturn statusOf(bool ok) {
    return Core::OperationReturn(ok ? ATTR_VALUE_STATUS_SUCCESS : ATTR_VALUE_STATUS_FAILURE);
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
    ConcreteSCSIDevice& scsi = storageSystem;
    SSP2AccessList probeEntries;
    unsigned int generation = 0;
    SSP2ReportACL probe(&probeEntries, &generation);
    probe.SSPKeyIs(AccessControl::PROBE_KEY);
    if (probe(scsi)) {
        publishText(storageSystem, SS::ATTR_NAME_SSP_STATE, SS::ATTR_VALUE_SSP_STATE_DISABLED);
        return true;
    }
    // Only the box's refusal of the probe key, a check condition, says that presentation is on; a
    // probe that got no whole answer, or that the controller did not carry out, says nothing: the
    // state stays unknown and the box is marked, but the other sources are still worth reading.
    if (probe.i32LowLevelStatus() != 0 || probe.bScsiStatus() != SenseData::CHECK_CONDITION) {
        markRead(storageSystem, kPresentationReadFailed, false);
        return true;
    }
    publishText(storageSystem, SS::ATTR_NAME_SSP_STATE, SS::ATTR_VALUE_SSP_STATE_ENABLED);
    SSP2AccessList entries;
    SSP2ReportACL report(&entries, &generation);
    report.SSPKeyIs(AccessControl::sspAccessKey());
    SSP2ReportACL keyless(&entries, &generation);
    keyless.SSPKeyIs(Common::string());
    const bool read = report(scsi) || (!unsound(report) && keyless(scsi));
    // An answer that is no list of this kind (a box that keeps its list in another form answers
    // so) records no access; the box is marked, so that no presentation write is made from it.
    if (!read && (unsound(report) || unsound(keyless))) {
        markRead(storageSystem, kPresentationReadFailed, false);
        return true;
    }
    if (!read) return false;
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
    for (Core::DeviceList::iterator it = adapters.begin(); it != adapters.end(); ++it) {
        const Core::Device& adapter = **it;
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
    return true;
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
    const DevicePtr self = storageSystem.getDevicePtr();
    const DevicePtr controller = firstOfType(self, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, Core::DeviceFinder::DOWN);
    const Common::string busType = controller.get() != nullptr && controller->hasAttribute(AC::ATTR_NAME_BUS_TYPE)
                                       ? controller->getValueFor(AC::ATTR_NAME_BUS_TYPE)
                                       : Common::string(storageSystem.busType());
    markRead(storageSystem, kPresentationReadFailed, true);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, storageSystem, result) || !result) {
        markRead(storageSystem, kPresentationReadFailed, false);
        return result;
    }
    const bool binaryIds = isSas(*identify.result().get()) || busType == AC::ATTR_VALUE_BUS_TYPE_FIBRE;
    // A source that fails keeps its failure in the return; the others are still read.
    const auto note = [&result](bool ok) {
        if (!ok && result) result = statusOf(false);
    };
    IdList merged, loggedIn, local;
    IdMap names, hostModes;
    if (FilterIsSSP2Controller().apply(self)) note(getSSP2InitiatorIDs(storageSystem, merged));
    IdList named;
    note(getConnectionNames(binaryIds, busType, storageSystem, names, named));
    Merge(merged, named);
    bool refused = false;
    note(getLogggedInInitiatorIDs(binaryIds, busType, storageSystem, loggedIn, 0, refused));
    // The second list is optional: a controller may refuse it, but one that did not arrive leaves
    // hosts out.
    const bool allRead = getLogggedInInitiatorIDs(binaryIds, busType, storageSystem, loggedIn, 1, refused) || refused;
    Merge(merged, loggedIn);
    getLocalInitiatorIDs(busType, storageSystem, local);
    Merge(merged, local);
    const bool hostModeBox = static_cast<bool>(FilterIsHostModeController().apply(self));
    IdList withModes;
    if (hostModeBox) note(getHostModes(storageSystem, hostModes, withModes));
    Merge(merged, withModes);
    for (IdList::const_iterator it = merged.begin(); it != merged.end(); ++it) {
        if ((*it).empty()) continue;
        Schema::Initiator* initiator = new Schema::Initiator(*it);
        const DevicePtr device(initiator);
        IdMap::const_iterator name = names.find(*it);
        Core::AttributePublisher::Publish(
            *initiator,
            Core::Attribute(I::ATTR_NAME_CONNECTION_NAME,
                            Core::AttributeValue(name != names.end() ? (*name).second : Common::string())),
            true);
        publishText(*initiator, I::ATTR_NAME_LOCATION,
                    contains(local, *it) ? I::ATTR_VALUE_LOCATION_LOCAL : I::ATTR_VALUE_LOCATION_REMOTE);
        publishText(*initiator, I::ATTR_NAME_STATUS,
                    contains(loggedIn, *it) ? I::ATTR_VALUE_STATUS_ONLINE : I::ATTR_VALUE_STATUS_OFFLINE);
        if (hostModeBox) {
            IdMap::const_iterator mode = hostModes.find(*it);
            publishText(
                *initiator, I::ATTR_NAME_HOST_MODE,
                mode != hostModes.end() && !(*mode).second.empty() ? (*mode).second : Common::string(kDefaultHostMode));
        }
        publish(storageSystem, device);
    }
    if (!allRead || !result) markRead(storageSystem, kPresentationReadFailed, false);
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverInitiator::pFilterImpl() const { return makeVerdictFilter(availability); }

}  // namespace Operations
