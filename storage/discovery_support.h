// What the discovery operations share: the kind and place tests their filters make, the drive-map
// fields of the controller replies they read, and publishing a text attribute.
#pragma once

#include <initializer_list>

#include "commands/drive_map_bindings.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "common/conversion.h"
#include "common/sharedtext.h"
#include "core/device.h"
#include "core/filter.h"
#include "core/filterreturn.h"
#include "core/kelmmod.h"
#include "core/namedoperation.h"
#include "io/infomgr_abi.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

#include <unordered_map>

namespace DiscoverySupport {

typedef Common::shared_ptr<Core::Device> DevicePtr;

inline const char* const kNotApplicable =
    Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
inline const char* const kUnknownReason =
    Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN;

inline bool isOfType(const Core::Device& device, const char* type) {
    return device.hasAttribute(Interface::KELMMod::Device::ATTR_NAME_TYPE) &&
           device.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == type;
}

inline bool isController(const Core::Device& device) {
    return isOfType(device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

inline bool isStorageSystem(const Core::Device& device) {
    return isOfType(device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}

// A controller in this host (not one reached inside a storage system).
inline bool isLocal(const Core::Device& device) {
    namespace AC = Interface::StorageMod::ArrayController;
    return device.hasAttribute(AC::ATTR_NAME_LOCATION) &&
           device.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_LOCAL;
}

// Whether the storage system's first path (active paths sort first) leads to an active controller.
inline bool firstPathActive(const Schema::StorageSystem& storageSystem) {
    const Schema::StorageSystem::PathList paths = storageSystem.storageSystemPathList();
    return !paths.empty() && (*paths.begin()).active;
}

// The handles of a device walk by device index, each index with the first handle listed under it.
// Built once per walk: asking the walk for each drive in turn would read its whole list per drive.
class HandlesByIndex {
public:
    HandlesByIndex() = default;
    template <class Walk>
    explicit HandlesByIndex(Walk& walk) {
        add(walk);
    }
    // Adds the handles the walk lists; an index listed already keeps its first handle.
    template <class Walk>
    void add(Walk& walk) {
        for (typename Walk::iterator it = walk.begin(); it != walk.end(); ++it)
            m_handles.emplace(walk.getDeviceIndex(*it), *it);
    }
    // The handle listed under this device index; null when the walk lists none.
    IMHANDLE operator()(uint32_t index) const {
        const auto found = m_handles.find(index);
        return found == m_handles.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<uint32_t, IMHANDLE> m_handles;
};

// A controller inside a storage system reaches its drives and tapes through the storage system.
inline Core::FilterReturn notOnARemoteController(const DevicePtr& device) {
    if (isController(*device) && !isLocal(*device)) return Core::FilterReturn(kNotApplicable);
    return Core::FilterReturn();
}

// Publishes a text, leaving the attribute out when the text is empty.
inline void publishText(Core::Device& device, const char* name, const Common::string& value) {
    Core::AttributePublisher::Publish(device, Core::Attribute(Common::sharedTextOf(name), Core::AttributeValue(value)),
                                      false);
}

template <class Number>
Common::string decimal(Number number) {
    return Conversion::toString(number);
}

// Marks of a device whose drives discovery could not all read, one per reader so that each reader
// clears only its own: a drive whose identify failed; a controller or storage system whose
// enclosure or cage-position replies came up short; an enclosure whose drive cage did not answer,
// and a drive listed under its controller or storage system because its cage could not be read.
// A command whose result depends on which drives exist must not act on a marked tree.
inline const char* const kDriveIdentifyFailed = "DriveIdentifyFailed";
inline const char* const kEnclosureReplyFailed = "EnclosureReplyFailed";
inline const char* const kCageReplyFailed = "CageReplyFailed";

// The marks of a tape drive whose drive status failed (its place and paths are not known; the mark
// holds whether its controller places it by box and bay) or whose inquiry failed (its names, serial
// number and status are not known).
inline const char* const kTapeIdentifyFailed = "TapeIdentifyFailed";
inline const char* const kTapeInquiryFailed = "TapeInquiryFailed";

inline void markRead(Core::Device& device, const char* mark, bool allRead) {
    if (allRead)
        Core::PrivateAttributePublisher::RevokePrivateAttribute(device, mark);
    else
        Core::PrivateAttributePublisher::PublishPrivateAttribute(device,
                                                                 Core::PrivateAttribute(mark, Common::Any(true)));
}

inline void markDrivesRead(Core::Device& device, const char* mark, bool allRead) { markRead(device, mark, allRead); }

// Takes the mark off the device's children of the type: a discovery that publishes them anew marks
// again those its reading leaves unread (publishing merges a device's marks into the child it
// finds, and so never takes one away).
inline void unmarkChildren(Core::Device& device, const char* type, const char* mark) {
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it)
        if ((*it)->hasPrivateAttribute(mark) && isOfType(**it, type)) markRead(**it, mark, true);
}

// The mark of an enclosure processor whose configuration-mode read failed alone, or whose saved
// mode byte names no mode: whether its mode can be set is not known.
inline const char* const kSepModesUnread = "SepModesUnread";

// The mark of a storage system whose presentation state, access list, connection names, logged-in
// hosts or host modes discovery could not all read: what its initiators show is not known to be
// the box's, so no presentation write may be composed from it.
inline const char* const kPresentationReadFailed = "PresentationReadFailed";

inline bool presentationNotAllRead(const Core::Device& storageSystem) {
    return storageSystem.hasPrivateAttribute(kPresentationReadFailed);
}

// The mark of a local controller's host adapter whose ports discovery could not read (the
// controller's identify, which tells how its ports are named, or the read of its SAS addresses
// failed), and of the root when a local controller was left out of the host's list for a failed
// read and has no adapter: which hosts are this host's ports on a SCSI bus is then not all known.
inline const char* const kAdapterPortsUnread = "AdapterPortsUnread";
// The root's mark when a fibre adapter was left out of the host's list for a failed read: which
// hosts are this host's ports on a fibre bus is then not all known.
inline const char* const kFibrePortsUnread = "FibrePortsUnread";
// The root's mark when a controller of this host was left out of the host's list of controllers
// for a failed read (its list entry, its host record, missing or short, or its parameters read):
// the controllers listed may not be all there are.
inline const char* const kLocalControllersNotAllRead = "LocalControllersNotAllRead";
// The mark of a storage system's controller whose host adapters are not all known: the tree lacks
// the adapter of a path that reaches it, or a path may be missing. Which adapter is its first is
// then not known.
inline const char* const kInterconnectPathsUnread = "InterconnectPathsUnread";

// The mark of a logical drive whose walk of its host disk extents met a failed index or a record
// that failed or came short: which mount points it has is not known.
inline const char* const kDiskExtentsUnread = "DiskExtentsUnread";

// The mark of a controller whose surface-status read failed: whether it has a scan priority, and
// so which way its scan settings are set, is not known.
inline const char* const kSurfaceStatusUnread = "SurfaceStatusUnread";

inline bool surfaceStatusUnread(const Core::Device& device) { return device.hasPrivateAttribute(kSurfaceStatusUnread); }

// Whether a walk of SAS box numbers read every enclosure: box numbers may have gaps that do not
// answer, but a reported enclosure never found after a failed reply may be the one that failed.
inline bool enclosuresAllRead(bool replyFailed, unsigned int found, unsigned int reported) {
    return !(replyFailed && found < reported);
}

// Whether the device or anything below it carries one of the marks.
inline bool marked(const Core::Device& device, std::initializer_list<const char*> marks) {
    for (const char* mark : marks)
        if (device.hasPrivateAttribute(mark)) return true;
    for (Core::DeviceIterator it = device.beginChild(); it != device.endChild(); ++it)
        if (marked(**it, marks)) return true;
    return false;
}

inline bool drivesNotAllRead(const Core::Device& device) {
    return marked(device, {kDriveIdentifyFailed, kEnclosureReplyFailed, kCageReplyFailed});
}

// Whether a drive below the device could not be identified, so that what it is is not known.
inline bool drivesNotAllIdentified(const Core::Device& device) { return marked(device, {kDriveIdentifyFailed}); }

// Bits of `drives` that `data` does not hold.
inline PhysicalDriveMap withoutDrives(const PhysicalDriveMap& drives, const PhysicalDriveMap& data) {
    PhysicalDriveMap rest(drives.size());
    drives.forEach([&](unsigned int n) { rest.set(n, !data.test(n)); });
    return rest;
}

using Core::makeVerdictFilter;

// The configuration and status replies a logical drive is read from.
typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> ConfigBuffer;
typedef Common::copy_ptr<_LOGICAL_DRIVE_STATUS> StatusBuffer;

constexpr unsigned char kSasFeatures = 0x20;
constexpr unsigned char kExtendedCountFollows = 255;

inline bool isSas(const _IDENTIFY_CONTROLLER& identify) {
    const unsigned char flags = identify.bMoreControllerFlags;
    return (flags & kSasFeatures) != 0;
}

// How many configured logical drives the controller reports.
inline unsigned int configuredLogicalDrives(const _IDENTIFY_CONTROLLER& identify) {
    const unsigned char count = identify.bConfiguredLogicalDrives;
    const unsigned short extended = identify.wExtendedLogicalUnitCount;
    return count == kExtendedCountFollows ? extended : count;
}

}  // namespace DiscoverySupport
