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
    // The numbers of the map that no listed drive has, while the library failed an index of the
    // listing or a drive's address: the drives it would have listed there. None when the listing
    // was read whole.
    std::vector<uint16_t> leftOut(const DriveMap& numbers);

private:
    // An empty listing.
    LogicalDriveIterator() = default;
    void examine(IMHANDLE child);

    // Whether every index of the listing and every drive's address was read.
    bool m_everyDriveListed = true;
    // Whether every listed drive's host access was read.
    bool m_everyHostAccessRead = true;
    // The places in the listing of each number's drives.
    std::unordered_map<uint16_t, std::vector<std::size_t>> m_places;
    std::vector<IMHANDLE> m_order;

    // Found by hashing the handle: a controller lists thousands of drives.
    std::unordered_map<IMHANDLE, _LOGICAL_DRIVE_INFO> m_driveInfo;
};
