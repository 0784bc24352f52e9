/*
 * Lists the array controllers reached through one adapter and keeps each one's record for lookup
 * by handle. The constructor hands every child to examine, which drops other device types and
 * generically named devices. Only a failed listing or record read clears m_everyAnswered; a device
 * dropped by the filter does not.
 */
#include "io/remotearraycontrolleriterator.h"

#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <cstring>

namespace {

// A device that names itself only by the generic identification is not listed.
constexpr char kGenericProductId[] = "ARRAY CONTROLLER";

}  // namespace

RemoteArrayControllerIterator::RemoteArrayControllerIterator(IMHANDLE adapterHandle) {
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    if (!HandleEnumeration::forEachChild(adapterHandle, InfoMgr::kEnumRemoteDevices,
                                         [this](IMHANDLE child) { examine(child); }))
        m_everyAnswered = false;
}

void RemoteArrayControllerIterator::examine(IMHANDLE child) {
    _INFOMGR_REMOTE_DEVICE_INFO info;
    if (!HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoRemoteDevice, info)) {
        m_everyAnswered = false;
        return;
    }
    // The comparison below covers the whole field, which has no room for a terminating zero, so
    // the constant's text must be exactly as wide.
    static_assert(sizeof(kGenericProductId) - 1 == sizeof(info.sProductId), "identification width");
    if (info.wDeviceType != InfoMgr::kRemoteTypeArrayController ||
        std::memcmp(info.sProductId, kGenericProductId, sizeof(info.sProductId)) == 0)
        return;
    Insert(child);
    m_remoteDeviceInfo[child] = info;
}

_INFOMGR_REMOTE_DEVICE_INFO RemoteArrayControllerIterator::getRemoteDeviceInfo(IMHANDLE handle) {
    return m_remoteDeviceInfo[handle];
}
