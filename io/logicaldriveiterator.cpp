/*
 * Reads a controller's logical drives once, at construction, and answers later questions from the
 * stored facts. Each child handle the library lists goes through examine, which files its facts
 * under the handle and its place in the listing under the drive number. From these, numbered and
 * leftOut turn a drive map into handles or unlisted numbers with no further library call. Two
 * flags remember whether anything failed to read, and keptFor reuses a listing only if both still
 * hold.
 */
#include "io/logicaldriveiterator.h"

#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"
#include "io/listing_replay.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kInUseByHost = 0x01;

}  // namespace

LogicalDriveIterator::LogicalDriveIterator(IMHANDLE controllerHandle) {
    HandleEnumeration::touchClassRoots();
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    if (!HandleEnumeration::forEachChild(controllerHandle, InfoMgr::kEnumLogicalDrives,
                                         [this](IMHANDLE child) { examine(child); }))
        m_everyDriveListed = false;
}

Common::shared_ptr<LogicalDriveIterator> LogicalDriveIterator::keptFor(IMHANDLE controllerHandle) {
    struct Kept {
        unsigned long walk = 0;
        Common::shared_ptr<LogicalDriveIterator> listing;
    };
    // Allocated once and never deleted, so no destructor runs on the kept listings at program
    // exit.
    static auto* kept = new std::unordered_map<IMHANDLE, Kept>();
    Kept& known = (*kept)[controllerHandle];
    const unsigned long walk = ListingReplay::standingWalk(controllerHandle, InfoMgr::kEnumLogicalDrives);
    // A walk of 0 never matches. A fresh entry holds 0, so the first request for a controller
    // always builds a listing.
    if (walk != 0 && walk == known.walk) {
        HandleEnumeration::touchClassRoots();
        if (InfoMgrInitStatus() == InfoMgr::kStatusSuccess) return known.listing;
        // The caller gets an empty listing, while the kept one stays in place for a later call
        // that finds the library ready.
        return Common::shared_ptr<LogicalDriveIterator>(new LogicalDriveIterator());
    }
    known.listing = Common::shared_ptr<LogicalDriveIterator>(new LogicalDriveIterator(controllerHandle));
    const bool whole = known.listing->m_everyDriveListed && known.listing->m_everyHostAccessRead;
    // The walk is asked for again because the construction just above enumerates the drives
    // itself. A listing with any failed read is filed under 0, so the next call reads afresh.
    known.walk = whole ? ListingReplay::standingWalk(controllerHandle, InfoMgr::kEnumLogicalDrives) : 0;
    return known.listing;
}

// A drive whose address cannot be read whole is left out. One whose host access cannot be read
// whole is still listed, under the number its address gives, with default facts: no drive takes
// another's number.
void LogicalDriveIterator::examine(IMHANDLE child) {
    _INFOMGR_LOGICAL_DRIVE_ADDRESS address;
    if (!HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoLogicalDriveAddress, address)) {
        m_everyDriveListed = false;
        return;
    }
    Insert(child);
    m_order.push_back(child);
    _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access;
    const bool read = HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoLogicalDriveHostAccess, access);
    _LOGICAL_DRIVE_INFO& info = m_driveInfo[child];
    info.number = address.bLogicalDriveNumber;
    info.hostAccessRead = read;
    if (read) {
        info.inUse = (access.bFlags & kInUseByHost) != 0;
        // The name may fill its field without a terminating zero, so the length is bounded by the
        // field's size.
        info.accessName.assign(access.sAccessName, strnlen(access.sAccessName, sizeof(access.sAccessName)));
    }
    // The place is the index of the handle pushed above, so the third drive listed gets place 2.
    // Drives that share a number each add a place.
    m_places[info.number].push_back(m_order.size() - 1);
    if (!read) m_everyHostAccessRead = false;
}

std::vector<IMHANDLE> LogicalDriveIterator::numbered(const DriveMap& numbers) {
    std::vector<std::size_t> places;
    numbers.forEach([&](unsigned int number) {
        const auto found = m_places.find(static_cast<uint16_t>(number));
        if (found != m_places.end()) places.insert(places.end(), found->second.begin(), found->second.end());
    });
    // Places were gathered number by number; sorting them restores the listing's order, so places
    // 4 and 1 come out as 1, 4.
    std::sort(places.begin(), places.end());
    std::vector<IMHANDLE> drives;
    for (std::size_t place : places) drives.push_back(m_order[place]);
    return drives;
}

std::vector<uint16_t> LogicalDriveIterator::leftOut(const DriveMap& numbers) {
    std::vector<uint16_t> missing;
    if (m_everyDriveListed) return missing;
    numbers.forEach([&](unsigned int number) {
        if (m_places.count(static_cast<uint16_t>(number)) == 0) missing.push_back(static_cast<uint16_t>(number));
    });
    return missing;
}

// Looking up a handle that was not listed adds a default record, so the answer is then 0.
uint16_t LogicalDriveIterator::getLogicalDriveNumber(IMHANDLE handle) { return m_driveInfo[handle].number; }

bool LogicalDriveIterator::isLogicalDriveInUse(IMHANDLE handle) { return m_driveInfo[handle].inUse; }

Common::string LogicalDriveIterator::getDriveAccessName(IMHANDLE handle) { return m_driveInfo[handle].accessName; }

bool LogicalDriveIterator::hostAccessRead(IMHANDLE handle) { return m_driveInfo[handle].hostAccessRead; }
