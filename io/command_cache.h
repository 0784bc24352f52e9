// The command cache's process-wide state: the four switches, the cache state
// of every handle an enumeration has met, and the handles listed under each.
// One thread at a time: nothing here is locked.
#pragma once

#include <unordered_map>

#include "common/ctllist.h"
#include "io/internal/command_cache_state.h"
#include "io/infomgr_abi.h"

typedef Common::list<IMHANDLE> HandleList;

extern uint8_t g_cacheModEnabled;
extern uint8_t g_virtualStateFlag;
extern uint8_t g_defaultCacheFlag;
extern uint8_t g_inheritanceFlag;

// Every handle of every controller is met once per discovery, so these are hashed by handle: a
// list searched from the front would make a discovery cost the square of the devices. Entries
// stay where they are while others come and go (callers keep pointers to them).
extern std::unordered_map<IMHANDLE, _CACHE_STATE> g_cacheStateMap;
extern std::unordered_map<IMHANDLE, HandleList> g_handleListMap;

namespace InfoMgr {
// Result codes of the cache layer.
constexpr IMSTATUS kStatusNullRecord = 0x80000005;
constexpr IMSTATUS kStatusNoCacheState = 0x80000008;
constexpr IMSTATUS kStatusCacheOff = 0x8000000E;
}  // namespace InfoMgr

// The handle's cache state, or null when an enumeration never returned it.
_CACHE_STATE* cacheStateOf(IMHANDLE handle);
// The handles last listed under the handle, or null when it has no list yet.
const HandleList* handleListOf(IMHANDLE handle);
// Books a child that an enumeration of the parent returned at the index: the parent's list (when
// it has one) restarts at index 0 and takes the child; a child met for the first time gets its
// cache state and an empty list.
void RecordEnumeratedChild(IMHANDLE parent, uint32_t index, IMHANDLE child);
// Forgets every handle's cache state and list: they must be enumerated again.
void ForgetHandles();

// The lowest handle (in address order) whose list holds the child; null if none.
IMHANDLE listingParentOf(IMHANDLE child);

void InsertCacheState(IMHANDLE handle);
void SetCacheStateFor(IMHANDLE handle, bool enabled);
void EmptyCacheFor(IMHANDLE handle, bool recursive);
IMHANDLE findInheritedParent(IMHANDLE handle);

// Drops the handle's cached answer to one BMIC read (a reply that failed its checks).
void ForgetBMICRead(IMHANDLE handle, uint8_t opcode, uint32_t detail, uint16_t unit);

// Drops the handle's cached answer to one SCSI read.
void ForgetSCSIRead(IMHANDLE handle, const uint8_t* cdb, unsigned cdbLength);

// Empties the caches a write to the handle may make stale.
void invalidateBeforeWrite(IMHANDLE handle);
// The writes sent through the cache so far: a reading taken at the same count is still what the
// controllers hold.
unsigned long writesSent();
// A number for the reading the handle's cached answers belong to: it changes whenever they are
// emptied or forgotten (a write, a clear, the cache switched off), so two equal numbers mean the
// cache answered for one reading of the hardware the whole time between them. 0 while the handle
// caches nothing.
unsigned long cacheReading(IMHANDLE handle);
// The count of writes when a write last emptied the handle's cached answers (a write empties the
// inheriting tree it is sent into, from its top down): a reading of the handle taken at that count
// or later is still what it holds. 0 when no write has.
unsigned long lastWriteEmptying(IMHANDLE handle);
// A number for what the hardware behind the handle holds: it changes when a write is sent to the
// handle or to a handle listed below it, and when every handle is forgotten; never when cached
// answers are only emptied (a read afresh, or a write elsewhere that empties the tree it climbs).
// Two equal numbers mean nothing was written there between them.
unsigned long writtenWithin(IMHANDLE handle);
// The requests so far that may change what the hardware holds, whether the cache saw them or not:
// every setting and every control request that does not only read, sent or staged. Two equal counts
// mean nothing was written between them.
unsigned long changesRequested();
void noteChangeRequested();
// While one stands, the requests sent are a read (a bus rescan) and count as no change.
class ReadingRequests {
public:
    ReadingRequests();
    ~ReadingRequests();
    ReadingRequests(const ReadingRequests&) = delete;
    ReadingRequests& operator=(const ReadingRequests&) = delete;
};
