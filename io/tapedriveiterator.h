// The tape drives of one controller.
#pragma once

#include <unordered_map>

#include "io/imhandleiterator.h"

class TapeDriveIterator : public IMHandleIterator {
public:
    struct _TAPE_DRIVE_INFO {
        uint32_t deviceIndex = 0;
    };

    explicit TapeDriveIterator(IMHANDLE controllerHandle);

    uint32_t getDeviceIndex(IMHANDLE handle);

private:
    // Found by hashing the handle: a controller lists thousands of drives.
    std::unordered_map<IMHANDLE, _TAPE_DRIVE_INFO> m_driveInfo;
};
