// The physical drives of one controller.
#pragma once

#include <unordered_map>

#include "io/imhandleiterator.h"

class PhysicalDriveIterator : public IMHandleIterator {
public:
    struct _PHYSICAL_DRIVE_INFO {
        uint32_t deviceIndex = 0;
    };

    explicit PhysicalDriveIterator(IMHANDLE controllerHandle);

    uint32_t getDeviceIndex(IMHANDLE handle);
    // False when the library could not be reached or a drive's index could not be read.
    bool complete() const { return m_complete; }

private:
    bool m_complete = false;
    // Found by hashing the handle: a controller lists thousands of drives.
    std::unordered_map<IMHANDLE, _PHYSICAL_DRIVE_INFO> m_driveInfo;
};
