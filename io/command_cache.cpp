#include "io/command_cache.h"

#include <unordered_map>

#include "io/listing_replay.h"

uint8_t g_cacheModEnabled = 0;
uint8_t g_virtualStateFlag = 0;
uint8_t g_defaultCacheFlag = 0;
uint8_t g_inheritanceFlag = 0;

Common::map<IMHANDLE, _CACHE_STATE> g_cacheStateMap;
Common::map<IMHANDLE, HandleList> g_handleListMap;

namespace {

typedef Common::map<IMHANDLE, _CACHE_STATE>::value_type CacheStateEntry;
typedef Common::map<IMHANDLE, HandleList>::value_type HandleListEntry;

unsigned long g_writesSent = 0;

// Where each handle's entries lie in the two maps. The maps stay sorted lists searched from the
// front; this index finds a handle's entry without walking every handle the enumerations have
// met, which every request and every enumerated child would otherwise do.
struct HandleEntries {
    _CACHE_STATE* state = nullptr;
    HandleList* list = nullptr;
};
std::unordered_map<IMHANDLE, HandleEntries>& entriesIndex() {
    static auto* index = new std::unordered_map<IMHANDLE, HandleEntries>();
    return *index;
}

bool contains(const HandleList& list, IMHANDLE handle) {
    for (HandleList::const_iterator it = list.begin(); it != list.end(); ++it)
        if (*it == handle) return true;
    return false;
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

}  // namespace

_CACHE_STATE* cacheStateOf(IMHANDLE handle) {
    const auto found = entriesIndex().find(handle);
    return found == entriesIndex().end() ? nullptr : found->second.state;
}

HandleList* handleListOf(IMHANDLE handle) {
    const auto found = entriesIndex().find(handle);
    return found == entriesIndex().end() ? nullptr : found->second.list;
}

void RecordEnumeratedChild(IMHANDLE parent, uint32_t index, IMHANDLE child) {
    if (HandleList* listed = handleListOf(parent)) {
        if (index == 0) listed->clear();
        listed->push_back(child);
    }
    if (handleListOf(child)) return;
    InsertCacheState(child);
    // Inserted, not looked up first: the handle is known to be missing, and each walk of the map
    // passes every handle met so far.
    entriesIndex()[child].list = &g_handleListMap.insert(HandleListEntry(child, HandleList())).first->second;
}

void ForgetHandles() {
    g_cacheStateMap.clear();
    g_handleListMap.clear();
    entriesIndex().clear();
    ListingReplay::forgetAll();
}

IMHANDLE listingParentOf(IMHANDLE child) {
    for (Common::map<IMHANDLE, HandleList>::iterator it = g_handleListMap.begin(); it != g_handleListMap.end(); ++it)
        if (contains(it->second, child)) return it->first;
    return nullptr;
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
    entriesIndex()[handle].state = &g_cacheStateMap.insert(CacheStateEntry(handle, state)).first->second;
}

void SetCacheStateFor(IMHANDLE handle, bool enabled) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return;
    if (!enabled) {
        emptyLiveCaches(*state);
        ListingReplay::forget(handle);
    }
    state->cacheEnabled = enabled ? 1 : 0;
    HandleList children = childrenOf(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it)
        if (*it != handle && inherits(*it)) SetCacheStateFor(*it, enabled);
}

void EmptyCacheFor(IMHANDLE handle, bool recursive) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (state) emptyLiveCaches(*state);
    ListingReplay::forget(handle);
    if (!recursive) return;
    HandleList children = childrenOf(handle);
    for (HandleList::iterator it = children.begin(); it != children.end(); ++it)
        if (*it != handle && inherits(*it)) EmptyCacheFor(*it, true);
}

IMHANDLE findInheritedParent(IMHANDLE handle) {
    IMHANDLE current = handle;
    // Bounded by the number of listed handles, so a cycle cannot hang the climb.
    const unsigned limit = g_cacheStateMap.size();
    for (unsigned steps = 0; inherits(current) && steps < limit; ++steps) {
        IMHANDLE parent = listingParentOf(current);
        if (!parent) break;
        current = parent;
    }
    return current;
}

void invalidateBeforeWrite(IMHANDLE handle) {
    ++g_writesSent;
    EmptyCacheFor(findInheritedParent(handle), true);
}

unsigned long writesSent() { return g_writesSent; }

void ForgetBMICRead(IMHANDLE handle, uint8_t opcode, uint32_t detail, uint16_t unit) {
    _CACHE_STATE* state = cacheStateOf(handle);
    if (!state) return;
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, opcode, detail, unit);
    state->bmicReadCache.erase(key);
}
