/*
 * Reads the disk extents below one logical drive from the library and publishes each as a child of
 * that drive. The filter runs on the same device and turns down one that carries no library
 * handle, since the walk in visit has nothing else to enumerate from. A walk that misses something
 * still returns success; what it missed is told only through the kDiskExtentsUnread mark on the
 * drive.
 */
#include "storage/discoverdiskextent.h"

#include <cstring>

#include "io/infomgr_binding.h"
#include "schema/diskextent.h"
#include "schema/logicaldrive.h"
#include "storage/discovery_support.h"

namespace Operations {

namespace {

using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// A shift by 9 divides by 512, so a start of 1048576 bytes becomes block 2048. A remainder below
// 512 bytes is dropped.
constexpr unsigned int kBlockShift = 9;

// The library wants its two class roots opened before it lists objects below a volume.
void touchClassRoots() {
    // Only the opening matters here: each handle is closed again at once, and a root that does not
    // open is passed over without failing the discovery.
    const uint32_t roots[] = {InfoMgr::kClassLocalArrayControllers, InfoMgr::kClassFibreHostBusAdapters};
    for (uint32_t root : roots) {
        IMHANDLE handle = nullptr;
        if (InfoMgrOpenObject(nullptr, root, &handle, 0, 0) == InfoMgr::kStatusSuccess && handle != nullptr)
            InfoMgrCloseObject(handle);
    }
}

// The mount point, read no further than its field even when the library ends it with no NUL.
Common::string mountPoint(const _INFOMGR_DISK_EXTENT_INFO& record) {
    // The flag went in as a request, and the name is taken only if the flag still holds that value
    // after the call.
    if (record.dwNameFlag != InfoMgr::kExtentNameWanted) return Common::string();
    return Common::string(record.sName, static_cast<unsigned int>(strnlen(record.sName, sizeof(record.sName))));
}

// Checks the handle that visit later uses unconditionally, so a drive without one has to be turned
// down here.
Core::FilterReturn listedByTheLibrary(const DiscoverySupport::DevicePtr& device) {
    const ConcreteSCSIDevice* volume = dynamic_cast<const ConcreteSCSIDevice*>(device.get());
    if (volume == nullptr || volume->handle() == nullptr) return Core::FilterReturn(DiscoverySupport::kNotApplicable);
    return Core::FilterReturn();
}

}  // namespace

DiscoverDiskExtent::DiscoverDiskExtent() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverDiskExtent::~DiscoverDiskExtent() {}

Core::OperationReturn DiscoverDiskExtent::visit(Schema::LogicalDrive& logicalDrive) {
    const Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    touchClassRoots();
    const IMHANDLE volume = static_cast<ConcreteSCSIDevice&>(logicalDrive).handle();
    bool whole = true;
    // The loop has no bound of its own: it ends at the library's end-of-list status or at the
    // first listing error. A record that cannot be read still advances the index, so the extents
    // after it are published.
    for (uint32_t index = 0;; ++index) {
        IMHANDLE extent = nullptr;
        const IMSTATUS listed = InfoMgrEnumObject(volume, InfoMgr::kEnumDiskExtents, index, &extent, 0, 0);
        if (listed == InfoMgr::kStatusNoMoreObjects) break;
        // A library that keeps failing would otherwise be asked forever; what it would have listed
        // from here on is not known.
        if (listed != InfoMgr::kStatusSuccess) {
            whole = false;
            break;
        }
        _INFOMGR_DISK_EXTENT_INFO record;
        std::memset(&record, 0, sizeof(record));
        // Has to follow the memset, which would otherwise wipe the request for the name.
        record.dwNameFlag = InfoMgr::kExtentNameWanted;
        uint32_t size = sizeof(record);
        // The size goes in as the room available and is checked again afterwards: a record shorter
        // than the structure counts as unread, because its last fields would only hold the zeros
        // from the memset.
        if (InfoMgrGetObjectInfo(extent, InfoMgr::kInfoDiskExtent, 0, &record, &size) != InfoMgr::kStatusSuccess ||
            size < sizeof(record)) {
            whole = false;
            continue;
        }
        const unsigned int number = record.dwExtentNumber;
        const unsigned long long offset = record.qwStartBytes >> kBlockShift;
        const unsigned long long length = record.qwLengthBytes >> kBlockShift;
        publish(logicalDrive,
                DiscoverySupport::DevicePtr(new Schema::DiskExtent(number, offset, length, mountPoint(record))));
    }
    // Called for whole and partial walks alike, so the mark follows the outcome of this walk.
    DiscoverySupport::markRead(logicalDrive, DiscoverySupport::kDiskExtentsUnread, whole);
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverDiskExtent::pFilterImpl() const {
    return Core::makeVerdictFilter(listedByTheLibrary);
}

}  // namespace Operations
