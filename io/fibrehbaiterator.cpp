/*
 * Builds the adapter list once, in the constructor, by walking the children of the fibre class
 * root and keeping those whose two records both read whole.
 */
#include "io/fibrehbaiterator.h"

#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"

FibreHBAIterator::FibreHBAIterator() {
    // Has to come before the class root is opened: this call binds the library, and an unbound
    // open answers only kStatusNotBound.
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    HandleEnumeration::ClassRoot root(InfoMgr::kClassFibreHostBusAdapters);
    if (!root.isOpen()) return;
    if (!HandleEnumeration::forEachChild(root.handle(), InfoMgr::kEnumHostDevices,
                                         [this](IMHANDLE child) { examine(child); }))
        m_everyAnswered = false;
}

void FibreHBAIterator::examine(IMHANDLE child) {
    _INFOMGR_HOST_DEVICE_INFO host;
    _INFOMGR_FIBRE_DEVICE_INFO fibre;
    // Both records are read before anything is stored, so each listed handle has an entry in both
    // maps.
    if (!HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoHostDevice, host) ||
        !HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoFibreDevice, fibre)) {
        m_everyAnswered = false;
        return;
    }
    Insert(child);
    m_hostDeviceInfo[child] = host;
    m_fibreDeviceInfo[child] = fibre;
}

_INFOMGR_FIBRE_DEVICE_INFO FibreHBAIterator::getFibreDeviceInfo(IMHANDLE handle) { return m_fibreDeviceInfo[handle]; }

_INFOMGR_HOST_DEVICE_INFO FibreHBAIterator::getHostDeviceInfo(IMHANDLE handle) { return m_hostDeviceInfo[handle]; }
