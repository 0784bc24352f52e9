/*
 * Keeps stacks of snapshots of the six caches of a handle and of the handles listed below it.
 * AddCacheToHistory copies the live caches onto the front of each history; RemoveCacheFromHistory
 * puts the newest copies back and drops them. Both walk the handle tree with a list of visited
 * handles. The Clone overloads make each copy own its bytes, so later changes to live entries
 * cannot reach a snapshot. The six histories of a handle grow and shrink together.
 */
#include "io/internal/cache_history.h"

#include "io/command_cache.h"

namespace {

// A copy that owns its bytes: plain copies of a byte string share them.
Common::string freshBytes(const Common::string& bytes) { return cacheBytes(bytes.c_str(), bytes.size()); }

// The newest snapshot is at the front. An empty cache is inserted first and filled in place, which
// avoids copying a filled one into the list.
template <class Cache>
void pushSnapshot(const Cache& live, Common::list<Cache>& history) {
    history.push_front(Cache());
    Clone(live, *history.begin());
}

// Needs a non-empty history. The live cache is reset first because Clone only adds or overwrites:
// with A and B live and only A in the snapshot, B would otherwise survive.
template <class Cache>
void popSnapshot(Cache& live, Common::list<Cache>& history) {
    live = Cache();
    Clone(*history.begin(), live);
    history.pop_front();
}

// Each walk visits a handle once, so a handle listed under two parents gets
// one snapshot per begin and a listing cycle cannot recurse for ever.
typedef HandleList VisitedHandles;

// False when the handle was already visited; records it otherwise.
bool firstVisit(VisitedHandles& visited, IMHANDLE handle) {
    for (VisitedHandles::iterator it = visited.begin(); it != visited.end(); ++it)
        if (*it == handle) return false;
    visited.push_back(handle);
    return true;
}

// Returns a copy, empty when the handle has no list, so the walks do not iterate over the stored
// list itself.
HandleList listedUnder(IMHANDLE handle) {
    const HandleList* listed = handleListOf(handle);
    return listed ? *listed : HandleList();
}

void addToHistory(IMHANDLE handle, VisitedHandles& visited) {
    _CACHE_STATE* state = cacheStateOf(handle);
    // A handle without a cache state ends the walk on this branch, and its children are not looked
    // at.
    if (!state || !firstVisit(visited, handle)) return;
    // With caching off no snapshot is taken, but the children are still walked since each has its
    // own switch.
    if (state->cacheEnabled) {
        pushSnapshot(state->imReadCache, state->imReadHistory);
        pushSnapshot(state->imWriteCache, state->imWriteHistory);
        pushSnapshot(state->bmicReadCache, state->bmicReadHistory);
        pushSnapshot(state->bmicWriteCache, state->bmicWriteHistory);
        pushSnapshot(state->scsiReadCache, state->scsiReadHistory);
        pushSnapshot(state->scsiWriteCache, state->scsiWriteHistory);
    }
    HandleList children = listedUnder(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it) addToHistory(*it, visited);
}

void removeFromHistory(IMHANDLE handle, VisitedHandles& visited) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state || !firstVisit(visited, handle)) return;
    // The depth is asked, not cacheEnabled: a handle switched off since its snapshot still gets it
    // back, and one that never had a snapshot is not popped from an empty list.
    if (transactionDepthOf(*state)) {
        popSnapshot(state->imReadCache, state->imReadHistory);
        popSnapshot(state->imWriteCache, state->imWriteHistory);
        popSnapshot(state->bmicReadCache, state->bmicReadHistory);
        popSnapshot(state->bmicWriteCache, state->bmicWriteHistory);
        popSnapshot(state->scsiReadCache, state->scsiReadHistory);
        popSnapshot(state->scsiWriteCache, state->scsiWriteHistory);
    }
    HandleList children = listedUnder(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it) removeFromHistory(*it, visited);
}

}  // namespace

// Adds to the destination without clearing it; entries under the same key are overwritten.
void Clone(const IMReadCache& source, IMReadCache& destination) {
    for (IMReadCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        _IM_READ_CACHE entry;
        entry.data = freshBytes(it->second.data);
        destination[it->first] = entry;
    }
}

void Clone(const IMWriteCache& source, IMWriteCache& destination) {
    for (IMWriteCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        _IM_WRITE_CACHE entry;
        entry.data = freshBytes(it->second.data);
        destination[it->first] = entry;
    }
}

void Clone(const BMICReadCache& source, BMICReadCache& destination) {
    for (BMICReadCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        // Copying the entry first brings along its plain fields, such as extra; the byte strings
        // are then replaced by copies of their own.
        _BMIC_READ_CACHE entry = it->second;
        entry.data = freshBytes(it->second.data);
        entry.sense = freshBytes(it->second.sense);
        destination[it->first] = entry;
    }
}

void Clone(const BMICWriteCache& source, BMICWriteCache& destination) {
    for (BMICWriteCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        _BMIC_WRITE_CACHE entry = it->second;
        entry.data = freshBytes(it->second.data);
        destination[it->first] = entry;
    }
}

void Clone(const SCSIReadCache& source, SCSIReadCache& destination) {
    for (SCSIReadCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        // As with BMIC reads, the plain fields come with the entry copy, and data and sense get
        // separate bytes.
        _SCSI_READ_CACHE entry = it->second;
        entry.data = freshBytes(it->second.data);
        entry.sense = freshBytes(it->second.sense);
        destination[it->first] = entry;
    }
}

// Both byte strings of an entry are copied separately, so neither is shared with the source.
void Clone(const SCSIWriteCache& source, SCSIWriteCache& destination) {
    for (SCSIWriteCache::const_iterator it = source.begin(); it != source.end(); ++it) {
        _SCSI_WRITE_CACHE entry;
        entry.data = freshBytes(it->second.data);
        entry.second = freshBytes(it->second.second);
        destination[it->first] = entry;
    }
}

// Every call starts with an empty visited list, so nested calls stack up: two in a row give an
// enabled handle two snapshots.
void AddCacheToHistory(IMHANDLE handle) {
    VisitedHandles visited;
    addToHistory(handle, visited);
}

// Undoes the latest AddCacheToHistory by restoring its contents; entries cached since then are
// lost.
void RemoveCacheFromHistory(IMHANDLE handle) {
    VisitedHandles visited;
    removeFromHistory(handle, visited);
}

// One history can speak for all six because they are pushed and popped together. Two adds and one
// removal leave a depth of 1.
uint32_t transactionDepthOf(const _CACHE_STATE& state) { return state.bmicReadHistory.size(); }
