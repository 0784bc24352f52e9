/*
 * Gathers one controller's physical drives and their device indexes at construction, and remembers
 * whether the gathering was complete.
 */
#include "io/physicaldriveiterator.h"

#include "io/device_index_enumeration.h"

PhysicalDriveIterator::PhysicalDriveIterator(IMHANDLE controllerHandle) {
    m_complete = DeviceIndexEnumeration::collect(controllerHandle, InfoMgr::kEnumPhysicalDrives, *this, m_driveInfo);
}

uint32_t PhysicalDriveIterator::getDeviceIndex(IMHANDLE handle) { return m_driveInfo[handle].deviceIndex; }
