// The tape drives of one controller.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class TapeDriveIterator : public IMHandleIterator {
public:
    struct _TAPE_DRIVE_INFO {
        uint32_t deviceIndex = 0;
    };

    explicit TapeDriveIterator(IMHANDLE controllerHandle);

    uint32_t getDeviceIndex(IMHANDLE handle);

private:
    Common::map<IMHANDLE, _TAPE_DRIVE_INFO> m_driveInfo;
};
