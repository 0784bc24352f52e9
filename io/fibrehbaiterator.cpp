#include "io/fibrehbaiterator.h"

#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

FibreHBAIterator::FibreHBAIterator() {
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    HandleEnumeration::ClassRoot root(InfoMgr::kClassFibreHostBusAdapters);
    if (!root.isOpen()) return;
    HandleEnumeration::forEachChild(root.handle(), InfoMgr::kEnumHostDevices,
                                    [this](IMHANDLE child) { examine(child); });
}

void FibreHBAIterator::examine(IMHANDLE child) {
    _INFOMGR_HOST_DEVICE_INFO host{};
    uint32_t hostSize = sizeof(host);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoHostDevice, 0, &host, &hostSize) != InfoMgr::kStatusSuccess) return;
    _INFOMGR_FIBRE_DEVICE_INFO fibre{};
    uint32_t fibreSize = sizeof(fibre);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoFibreDevice, 0, &fibre, &fibreSize) != InfoMgr::kStatusSuccess)
        return;
    Insert(child);
    m_hostDeviceInfo[child] = host;
    m_fibreDeviceInfo[child] = fibre;
}

_INFOMGR_FIBRE_DEVICE_INFO FibreHBAIterator::getFibreDeviceInfo(IMHANDLE handle) { return m_fibreDeviceInfo[handle]; }

_INFOMGR_HOST_DEVICE_INFO FibreHBAIterator::getHostDeviceInfo(IMHANDLE handle) { return m_hostDeviceInfo[handle]; }
