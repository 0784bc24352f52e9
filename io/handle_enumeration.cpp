/*
 * Holds a class root open for one scope and closes it in the destructor, so an early return cannot
 * leave it open.
 */
#include "io/handle_enumeration.h"

#include "io/infomgr_binding.h"

namespace HandleEnumeration {

ClassRoot::ClassRoot(uint32_t objectClass) : m_handle(nullptr), m_open(false) {
    m_open = InfoMgrOpenObject(nullptr, objectClass, &m_handle, 0, 0) == InfoMgr::kStatusSuccess;
}

ClassRoot::~ClassRoot() {
    // After a failed open there is no handle to give back.
    if (m_open) InfoMgrCloseObject(m_handle);
}

bool ClassRoot::isOpen() const { return m_open; }

IMHANDLE ClassRoot::handle() const { return m_handle; }

void touchClassRoots() {
    { ClassRoot local(InfoMgr::kClassLocalArrayControllers); }
    { ClassRoot fibre(InfoMgr::kClassFibreHostBusAdapters); }
}

}  // namespace HandleEnumeration
