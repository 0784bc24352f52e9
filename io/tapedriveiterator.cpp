/*
 * Gathers one controller's tape drives at construction and answers the device index of each by
 * handle.
 */
#include "io/tapedriveiterator.h"

#include "io/device_index_enumeration.h"

TapeDriveIterator::TapeDriveIterator(IMHANDLE controllerHandle) {
    DeviceIndexEnumeration::collect(controllerHandle, InfoMgr::kEnumTapeDrives, *this, m_driveInfo);
}

uint32_t TapeDriveIterator::getDeviceIndex(IMHANDLE handle) { return m_driveInfo[handle].deviceIndex; }
