// The logical drives of one controller.
#pragma once

#include "common/ctlmap.h"
#include "common/ctlstring.h"
#include "io/imhandleiterator.h"

class LogicalDriveIterator : public IMHandleIterator {
public:
    struct _LOGICAL_DRIVE_INFO {
        uint16_t number = 0;
        bool inUse = false;         // in use by the host
        Common::string accessName;  // the host's name for the drive
    };

    explicit LogicalDriveIterator(IMHANDLE controllerHandle);

    uint16_t getLogicalDriveNumber(IMHANDLE handle);
    bool isLogicalDriveInUse(IMHANDLE handle);
    Common::string getDriveAccessName(IMHANDLE handle);

private:
    void examine(IMHANDLE child);

    Common::map<IMHANDLE, _LOGICAL_DRIVE_INFO> m_driveInfo;
};
