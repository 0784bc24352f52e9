// The logical drives of one controller.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "commands/drivemap.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "io/imhandleiterator.h"

class LogicalDriveIterator : public IMHandleIterator {
public:
    struct _LOGICAL_DRIVE_INFO {
        uint16_t number = 0;
        bool inUse = false;           // in use by the host
        Common::string accessName;    // the host's name for the drive
        bool hostAccessRead = false;  // whether the two facts above were read, not defaults
    };

    explicit LogicalDriveIterator(IMHANDLE controllerHandle);

    // The listing of the controller's logical drives. Every array of a controller asks for it in one
    // re-enumeration: while the library's walk that a listing was read from still stands, and its
    // every record was read, that listing is the answer again (the library is still greeted).
    static Common::shared_ptr<LogicalDriveIterator> keptFor(IMHANDLE controllerHandle);

    uint16_t getLogicalDriveNumber(IMHANDLE handle);
    bool isLogicalDriveInUse(IMHANDLE handle);
    Common::string getDriveAccessName(IMHANDLE handle);
    // False when the drive's host access could not be read whole: its in-use flag and name are
    // then defaults, not what the host has.
    bool hostAccessRead(IMHANDLE handle);
    // The drives whose numbers the map holds, in the listing's order.
    std::vector<IMHANDLE> numbered(const DriveMap& numbers);

private:
    // An empty listing.
    LogicalDriveIterator() = default;
    // False when a record of the child could not be read whole.
    bool examine(IMHANDLE child);

    bool m_complete = true;
    // The places in the listing of each number's drives.
    std::unordered_map<uint16_t, std::vector<std::size_t>> m_places;
    std::vector<IMHANDLE> m_order;

    // Found by hashing the handle: a controller lists thousands of drives.
    std::unordered_map<IMHANDLE, _LOGICAL_DRIVE_INFO> m_driveInfo;
};
