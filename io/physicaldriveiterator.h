// The physical drives of one controller.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class PhysicalDriveIterator : public IMHandleIterator {
public:
    struct _PHYSICAL_DRIVE_INFO {
        uint32_t deviceIndex = 0;
    };

    explicit PhysicalDriveIterator(IMHANDLE controllerHandle);

    uint32_t getDeviceIndex(IMHANDLE handle);

private:
    Common::map<IMHANDLE, _PHYSICAL_DRIVE_INFO> m_driveInfo;
};
