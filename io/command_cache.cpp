#include "io/command_cache.h"

#include <map>
#include <unordered_set>
#include <vector>

#include "io/listing_replay.h"

uint8_t g_cacheModEnabled = 0;
uint8_t g_virtualStateFlag = 0;
uint8_t g_defaultCacheFlag = 0;
uint8_t g_inheritanceFlag = 0;

std::unordered_map<IMHANDLE, _CACHE_STATE> g_cacheStateMap;
std::unordered_map<IMHANDLE, HandleList> g_handleListMap;

namespace {

unsigned long g_writesSent = 0;
unsigned long g_changesRequested = 0;
unsigned int g_readingRequests = 0;

// For each listed handle, the handles whose lists hold it, in address order, each with the number
// of times it holds it: the parent a new handle inherits from and a write climbs to is the lowest
// of them, found here instead of by searching every list.
typedef std::map<IMHANDLE, unsigned> ListingParents;
std::unordered_map<IMHANDLE, ListingParents>& listingParents() {
    static auto* parents = new std::unordered_map<IMHANDLE, ListingParents>();
    return *parents;
}

void unlist(IMHANDLE parent, const HandleList& children) {
    for (HandleList::const_iterator it = children.begin(); it != children.end(); ++it) {
        ListingParents& parents = listingParents()[*it];
        ListingParents::iterator held = parents.find(parent);
        if (held != parents.end() && --held->second == 0) parents.erase(held);
    }
}

void emptyLiveCaches(_CACHE_STATE& state) {
    state.imReadCache.clear();
    state.imWriteCache.clear();
    state.bmicReadCache.clear();
    state.bmicWriteCache.clear();
    state.scsiReadCache.clear();
    state.scsiWriteCache.clear();
}

// The children of the handle as last enumerated; a copy, because the walks
// below may be given a handle listed under itself.
HandleList childrenOf(IMHANDLE handle) {
    const HandleList* listed = handleListOf(handle);
    return listed ? *listed : HandleList();
}

bool inherits(IMHANDLE handle) {
    _CACHE_STATE* state = cacheStateOf(handle);
    return state && state->inherited;
}

// For each handle a write has emptied, the count of writes when it last did. Kept when the handles
// are forgotten, so that a handle enumerated again still shows the write.
std::unordered_map<IMHANDLE, unsigned long>& emptiedByWrite() {
    static auto* emptied = new std::unordered_map<IMHANDLE, unsigned long>();
    return *emptied;
}

// Every emptying of a handle's caches is counted; each handle keeps the count of its last one, and
// forgetting every handle is one emptying of them all.
unsigned long g_emptyings = 0;
unsigned long g_allForgotten = 0;
std::unordered_map<IMHANDLE, unsigned long>& lastEmptying() {
    static auto* emptied = new std::unordered_map<IMHANDLE, unsigned long>();
    return *emptied;
}

void noteEmptied(IMHANDLE handle) { lastEmptying()[handle] = ++g_emptyings; }

// Each write and each forgetting of every handle is counted on one clock; each handle keeps its
// count of the last write that went to it or to a handle listed below it (kept when the handles
// are forgotten, as the emptyings by a write are).
unsigned long g_hardwareEvents = 0;
unsigned long g_lastForgetting = 0;
std::unordered_map<IMHANDLE, unsigned long>& writesWithin() {
    static auto* written = new std::unordered_map<IMHANDLE, unsigned long>();
    return *written;
}

// Marks the handle written to and every handle whose list holds it, at any depth, each once.
void noteWrittenWithin(IMHANDLE handle, unsigned long write) {
    std::vector<IMHANDLE> pending(1, handle);
    std::unordered_set<IMHANDLE> seen;
    while (!pending.empty()) {
        const IMHANDLE next = pending.back();
        pending.pop_back();
        if (!seen.insert(next).second) continue;
        writesWithin()[next] = write;
        const auto parents = listingParents().find(next);
        if (parents == listingParents().end()) continue;
        for (const auto& parent : parents->second) pending.push_back(parent.first);
    }
}

// Empties the handle's caches and, when recursive, those of every child that inherits from it;
// a write (its count, 0 for none) marks each handle it empties.
void emptyFrom(IMHANDLE handle, bool recursive, unsigned long write) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (state) emptyLiveCaches(*state);
    ListingReplay::forget(handle);
    noteEmptied(handle);
    if (write != 0) emptiedByWrite()[handle] = write;
    if (!recursive) return;
    HandleList children = childrenOf(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it)
        if (*it != handle && inherits(*it)) emptyFrom(*it, true, write);
}

}  // namespace

_CACHE_STATE* cacheStateOf(IMHANDLE handle) {
    const auto found = g_cacheStateMap.find(handle);
    return found == g_cacheStateMap.end() ? nullptr : &found->second;
}

const HandleList* handleListOf(IMHANDLE handle) {
    const auto found = g_handleListMap.find(handle);
    return found == g_handleListMap.end() ? nullptr : &found->second;
}

void RecordEnumeratedChild(IMHANDLE parent, uint32_t index, IMHANDLE child) {
    const auto listed = g_handleListMap.find(parent);
    if (listed != g_handleListMap.end()) {
        if (index == 0) {
            unlist(parent, listed->second);
            listed->second.clear();
        }
        listed->second.push_back(child);
        ++listingParents()[child][parent];
    }
    if (g_handleListMap.count(child)) return;
    InsertCacheState(child);
    g_handleListMap[child];
}

void ForgetHandles() {
    g_lastForgetting = ++g_hardwareEvents;
    lastEmptying().clear();
    g_allForgotten = ++g_emptyings;
    g_cacheStateMap.clear();
    g_handleListMap.clear();
    listingParents().clear();
    ListingReplay::forgetAll();
}

IMHANDLE listingParentOf(IMHANDLE child) {
    const auto found = listingParents().find(child);
    return found == listingParents().end() || found->second.empty() ? nullptr : found->second.begin()->first;
}

void InsertCacheState(IMHANDLE handle) {
    if (cacheStateOf(handle)) return;
    _CACHE_STATE state;
    state.cacheEnabled = g_defaultCacheFlag;
    if (g_inheritanceFlag) {
        _CACHE_STATE* parent = cacheStateOf(listingParentOf(handle));
        if (parent) {
            state.cacheEnabled = parent->cacheEnabled;
            state.inherited = 1;
        }
    }
    g_cacheStateMap.emplace(handle, state);
}

void SetCacheStateFor(IMHANDLE handle, bool enabled) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return;
    if (!enabled) {
        emptyLiveCaches(*state);
        ListingReplay::forget(handle);
        noteEmptied(handle);
    }
    state->cacheEnabled = enabled ? 1 : 0;
    HandleList children = childrenOf(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it)
        if (*it != handle && inherits(*it)) SetCacheStateFor(*it, enabled);
}

void EmptyCacheFor(IMHANDLE handle, bool recursive) { emptyFrom(handle, recursive, 0); }

IMHANDLE findInheritedParent(IMHANDLE handle) {
    IMHANDLE current = handle;
    // Bounded by the number of listed handles, so a cycle cannot hang the climb.
    const size_t limit = g_cacheStateMap.size();
    for (size_t steps = 0; inherits(current) && steps < limit; ++steps) {
        IMHANDLE parent = listingParentOf(current);
        if (!parent) break;
        current = parent;
    }
    return current;
}

void invalidateBeforeWrite(IMHANDLE handle) {
    ++g_writesSent;
    noteWrittenWithin(handle, ++g_hardwareEvents);
    emptyFrom(findInheritedParent(handle), true, g_writesSent);
}

unsigned long writesSent() { return g_writesSent; }

unsigned long cacheReading(IMHANDLE handle) {
    const _CACHE_STATE* state = cacheStateOf(handle);
    if (!g_cacheModEnabled || !state || !state->cacheEnabled) return 0;
    const auto found = lastEmptying().find(handle);
    const unsigned long emptied = found == lastEmptying().end() ? 0 : found->second;
    return (emptied > g_allForgotten ? emptied : g_allForgotten) + 1;
}

unsigned long writtenWithin(IMHANDLE handle) {
    const auto found = writesWithin().find(handle);
    const unsigned long written = found == writesWithin().end() ? 0 : found->second;
    return written > g_lastForgetting ? written : g_lastForgetting;
}

unsigned long lastWriteEmptying(IMHANDLE handle) {
    const auto found = emptiedByWrite().find(handle);
    return found == emptiedByWrite().end() ? 0 : found->second;
}

void ForgetSCSIRead(IMHANDLE handle, const uint8_t* cdb, unsigned cdbLength) {
    _CACHE_STATE* state = cacheStateOf(handle);
    _SCSI_KEY key;
    if (state && MAKE_SCSI_KEY(key, cdb, cdbLength)) state->scsiReadCache.erase(key);
}

unsigned long changesRequested() { return g_changesRequested; }

void noteChangeRequested() {
    if (g_readingRequests == 0) ++g_changesRequested;
}

ReadingRequests::ReadingRequests() { ++g_readingRequests; }

ReadingRequests::~ReadingRequests() { --g_readingRequests; }

void ForgetBMICRead(IMHANDLE handle, uint8_t opcode, uint32_t detail, uint16_t unit) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return;
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, opcode, detail, unit);
    state->bmicReadCache.erase(key);
}
