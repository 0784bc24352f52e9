/*
 * Represents a storage system that can be reached over several paths and keeps its requests on the
 * best one. The path list is sorted, and the handle of its first entry is bound to the three
 * device bases, so each change to the list must end in sortAndRebind(). Reenumerate first
 * refreshes the handles through the installed finder and goes on to the children only if this box
 * was found again. A private attribute on the tree's root records that some remote boxes were not
 * all read; its value tells a fresh mark (true) from an aged one (false).
 */
#include "schema/storagesystem.h"

#include "common/ctlalgorithm.h"
#include "core/devicefinder.h"
#include "core/publishers.h"

namespace Schema {

namespace {

// Shared by all storage systems. While it is null, refreshHandles finds no box, drops the paths
// and reports failure, so the finder has to be installed before any reenumeration.
StorageSystemFinderFunction s_finder = 0;

// Keeps equivalent paths in place, so the path that requests use does not
// flip between two equally good ones on every re-sort.
struct PathNotAfter {
    bool operator()(const StorageSystem::_STORAGE_SYSTEM_PATH& a, const StorageSystem::_STORAGE_SYSTEM_PATH& b) const {
        return !(b < a);
    }
};

// Climbs until a device has no parent; a device outside any tree is its own root, and marks then
// land on that device.
Core::Device& rootOf(Core::Device& device) {
    Core::Device* top = &device;
    while (top->hasParent()) top = top->pParent().get();
    return *top;
}

}  // namespace

void SetStorageSystemFinder(StorageSystemFinderFunction finder) { s_finder = finder; }

bool remoteControllersNotAllRead(Core::Device& device) {
    // The presence of the mark is the answer, not its value, so an aged mark still says that not
    // all were read.
    return rootOf(device).hasPrivateAttribute(kRemoteControllersNotAllRead);
}

// Turns an existing mark to false without creating one. That keeps the warning standing but allows
// the next complete reading in refreshHandles to take it off.
void ageRemoteControllersMark(Core::Device& device) {
    Core::Device& root = rootOf(device);
    if (root.hasPrivateAttribute(kRemoteControllersNotAllRead))
        Core::PrivateAttributePublisher::PublishPrivateAttribute(
            root, Core::PrivateAttribute(kRemoteControllersNotAllRead, Common::Any(false)));
}

// Puts the better path first: an active path in slot 5 comes before an inactive one in slot 1, and
// slot and port decide only between paths with equal activity. The host handle is the last
// tie-breaker, compared as a number because the built-in order of unrelated pointers is not
// specified.
bool StorageSystem::_STORAGE_SYSTEM_PATH::operator<(const _STORAGE_SYSTEM_PATH& other) const {
    if (active != other.active) return active;
    if (slot != other.slot) return slot < other.slot;
    if (hbaPort != other.hbaPort) return hbaPort < other.hbaPort;
    return reinterpret_cast<uintptr_t>(hostHandle) < reinterpret_cast<uintptr_t>(other.hostHandle);
}

StorageSystem::StorageSystem(const _STORAGE_SYSTEM_PATH& path, const unsigned short& maxLogicalDrives,
                             const unsigned short& maxPhysicalDrives, const Common::string& chassisSerialNumber,
                             const Common::string& productIdText, const Common::string& busType)
    : ConcreteBMICDevice(path.handle, true, maxLogicalDrives, maxPhysicalDrives),
      ConcreteZOLPDevice(path.handle),
      ConcreteSCSIDevice(path.handle),
      m_productId(productIdText),
      m_busTypeText(busType),
      m_hasActiveActive(false) {
    // A storage system keeps a lock of its own that its descendants share.
    m_useParentMutex = false;
    // Enters the first path and binds the bases through the same route as later paths, so list and
    // handle agree from the start.
    AddStorageSystemPath(path);
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                            Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM));
    Receive(
        Core::Attribute(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER, chassisSerialNumber));
}

StorageSystem::StorageSystem(const StorageSystem& other)
    : KindBase(other),
      ConcreteBMICDevice(other),
      ConcreteZOLPDevice(other),
      ConcreteSCSIDevice(other),
      m_aclEntries(other.m_aclEntries),
      m_paths(other.m_paths),
      m_productId(other.m_productId),
      m_busTypeText(other.m_busTypeText),
      m_hasActiveActive(other.m_hasActiveActive),
      m_ownership(other.m_ownership) {}

StorageSystem::~StorageSystem() {}

bool StorageSystem::operator==(const Core::Device& other) const {
    const char* name = Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER;
    // The attribute is tested for first, so a device without a chassis serial number is unequal
    // and is never asked for the value.
    return other.hasAttribute(name) && other.getValueFor(name) == getValueFor(name);
}

void StorageSystem::sortAndRebind() {
    Common::sort(m_paths.begin(), m_paths.end(), PathNotAfter());
    // An empty list gives a null handle, which replaces the old one in all three bases. Each base
    // has an UpdateHandle of its own, so leaving one out would keep it on the former path.
    void* handle = m_paths.begin() != m_paths.end() ? (*m_paths.begin()).handle : 0;
    ConcreteBMICDevice::UpdateHandle(handle);
    ConcreteZOLPDevice::UpdateHandle(handle);
    ConcreteSCSIDevice::UpdateHandle(handle);
}

void StorageSystem::AddStorageSystemPath(const _STORAGE_SYSTEM_PATH& path) {
    m_paths.push_back(path);
    sortAndRebind();
}

void StorageSystem::ClearStorageSystemPathList() {
    m_paths.clear();
    sortAndRebind();
}

StorageSystem::PathList StorageSystem::storageSystemPathList() const { return m_paths; }
Common::string StorageSystem::productID() const { return m_productId; }
Common::string StorageSystem::busType() const { return m_busTypeText; }

void StorageSystem::ActiveActiveSettings(const bool& hasSettings, const LogicalDriveMap& map) {
    m_hasActiveActive = hasSettings;
    m_ownership = map;
}

bool StorageSystem::hasActiveActiveSettings() const { return m_hasActiveActive; }
LogicalDriveMap StorageSystem::lunOwnership() const { return m_ownership; }
StorageSystem::ACLList StorageSystem::aclEntryList() const { return m_aclEntries; }
void StorageSystem::AddACLEntry(const ACLEntry& entry) { m_aclEntries.push_back(entry); }
void StorageSystem::ClearACLList() { m_aclEntries.clear(); }

Core::OperationReturn StorageSystem::refreshHandles() {
    FoundBoxes found;
    Common::string own = getValueFor(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    if (s_finder != 0) {
        // A reading of every box that finds them all takes off an earlier line's mark, not this
        // line's (the line keeps its first answer), nor while a box it found is not in the tree
        // whole: this pass updates this box alone.
        Core::Device& root = rootOf(*this);
        // The tree is compared only if the finder reports a complete reading. This must happen
        // before the loop below, because that loop hands the raw pointers in the map over to
        // DevicePtr. Only a mark whose value is false is revoked; a true one stays even after a
        // complete reading.
        if (!s_finder(found) || !treeHoldsEvery(found, own))
            Core::PrivateAttributePublisher::PublishPrivateAttribute(
                root, Core::PrivateAttribute(kRemoteControllersNotAllRead, Common::Any(true)));
        else if (root.hasPrivateAttribute(kRemoteControllersNotAllRead) &&
                 !root.getPrivateValueFor(kRemoteControllersNotAllRead).value<bool>())
            Core::PrivateAttributePublisher::RevokePrivateAttribute(root, kRemoteControllersNotAllRead);
    }
    bool matched = false;
    for (Common::map<Common::string, StorageSystem*, Common::DefaultAllocator>::iterator it = found.begin();
         it != found.end(); ++it) {
        // Each found box is wrapped, also those that do not match, so that none of the finder's
        // objects is left without an owner.
        DevicePtr fresh((*it).second);
        if ((*it).first == own) {
            matched = true;
            UpdateWith(fresh);
        }
    }
    if (!matched) {
        // The box is gone: no request may go out on a stale handle, and the
        // caller must not carry on as if it were still reachable.
        ClearStorageSystemPathList();
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    }
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

// Tells whether each found box other than this one is already a child of the root with at least as
// many paths. A box found with two paths but held with one counts as missing, and so does one that
// is not in the tree.
bool StorageSystem::treeHoldsEvery(const FoundBoxes& found, const Common::string& own) {
    Core::Device& root = rootOf(*this);
    for (auto it = found.begin(); it != found.end(); ++it) {
        // This box is left out because the caller updates it from the same reading right
        // afterwards.
        if ((*it).first == own) continue;
        bool held = false;
        for (Core::DeviceIterator child = root.beginChild(); child != root.endChild() && !held; ++child) {
            const StorageSystem* box = dynamic_cast<const StorageSystem*>(child->get());
            held = box != nullptr &&
                   box->getValueFor(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER) ==
                       (*it).first &&
                   box->m_paths.size() >= (*it).second->m_paths.size();
        }
        if (!held) return false;
    }
    return true;
}

Core::OperationReturnList StorageSystem::Reenumerate(const ReenumeratePredicate& predicate) {
    // Held across both the refresh and the enumeration, so other holders of this mutex do not see
    // the handles change halfway.
    Lock lock(mutex());
    Core::OperationReturn handles = refreshHandles();
    if (handles.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS) !=
        Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS) {
        // The failed refresh becomes the only result, and the children are not enumerated over
        // paths that were just cleared.
        Core::OperationReturnList returns;
        returns.push_back(handles);
        return returns;
    }
    return KindBase::Reenumerate(predicate);
}

void StorageSystem::UpdateWith(DevicePtr other) {
    StorageSystem* fresh = dynamic_cast<StorageSystem*>(other.get());
    // Another kind of device, or null, changes nothing.
    if (fresh == 0) return;
    m_aclEntries = fresh->m_aclEntries;
    m_productId = fresh->m_productId;
    m_busTypeText = fresh->m_busTypeText;
    m_paths = fresh->m_paths;
    m_ownership = fresh->m_ownership;
    // The copied paths bring new handles; without this step the bases would go on using the handle
    // of the replaced list.
    sortAndRebind();
}

bool StorageSystem::rescanScsiBus() const {
    DevicePtr self = getDevicePtr();
    // Without a pointer to itself there is no starting point for the search, and that counts as
    // success, just like finding no controllers.
    if (self.get() == 0) return true;
    Core::DeviceFinder finder(self);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    Core::DeviceList controllers;
    finder.find(controllers, Core::DeviceFinder::DOWN);
    for (Core::DeviceList::iterator it = controllers.begin(); it != controllers.end(); ++it) {
        SCSIDevice* scsi = dynamic_cast<SCSIDevice*>((*it).get());
        // Stops at the first controller that fails, so those after it are not rescanned.
        if (scsi != 0 && !scsi->rescanScsiBus()) return false;
    }
    return true;
}

uint32_t StorageSystem::bufferSizeLimit() const {
    // The first path is the one requests use, so its bus type alone sets the limit. The emptiness
    // test has to come first, since an empty list has no first entry to read; it then gets the
    // SCSI base's limit.
    if (m_paths.begin() != m_paths.end() && (*m_paths.begin()).busType == 3) return 500000;
    return ConcreteSCSIDevice::bufferSizeLimit();
}

Common::string StorageSystem::toStringImpl() const {
    // Unlike the keys of drives and enclosures, this one has no anchor part: the serial number
    // alone identifies the box.
    return joinedKey({"SS:", getValueFor(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER)});
}

Core::OperationReturn StorageSystem::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorStorageSystem>(*this, visitor);
}

}  // namespace Schema
