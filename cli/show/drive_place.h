// How the printers write a physical drive's place: by box and bay, with the port in front where
// the drive has one, or by SCSI bus and id. A drive whose identify failed is written as the
// drives beside it are (with none beside it, as its controller or storage system places drives),
// with the pieces the other readings gave it and the mark of a value not known for the rest.
#pragma once

#include "cli/model/cmfacade.h"

// The printers' mark for a value that is not known.
extern const char kUnknownValue[];

struct CDrivePlace {
    bool boxBay;
    bool port;
    // Its identify failed: a piece it lacks is not known, and shows as the mark.
    bool unread;
};

CDrivePlace drivePlaceOf(const DevicePtr& drive);
