/*
 * Lets a caller query and set the global cache switches and the cache of one handle through small
 * records whose bytes are both input and output. InfoMgrCachePolicy settles the module switch
 * first, because the three sub-switches depend on it. InfoMgrCacheState applies the state byte
 * before the contents byte, so contents are reported or emptied under the new state.
 */
#include "io/cache_control_entries.h"

#include "io/command_cache.h"

namespace {

uint8_t answer(bool on) { return on ? InfoMgr::kCacheOn : InfoMgr::kCacheOff; }

// A sub-switch can be on only while the module is.
void setOrAnswer(uint8_t& byte, uint8_t& flag) {
    if (byte == InfoMgr::kCacheQuery)
        byte = answer(flag);
    else
        flag = (byte == InfoMgr::kCacheOn && g_cacheModEnabled) ? 1 : 0;
}

// Looks at the six live caches only; snapshots in the history do not count as held entries.
bool holdsEntries(const _CACHE_STATE& state) {
    return !state.imReadCache.empty() || !state.imWriteCache.empty() || !state.bmicReadCache.empty() ||
           !state.bmicWriteCache.empty() || !state.scsiReadCache.empty() || !state.scsiWriteCache.empty();
}

}  // namespace

IMSTATUS InfoMgrCachePolicy(_INFOMGR_CACHE_POLICY* policy) {
    if (!policy) return InfoMgr::kStatusNullRecord;
    if (policy->cacheModule == InfoMgr::kCacheQuery) {
        policy->cacheModule = answer(g_cacheModEnabled);
    } else {
        const uint8_t wanted = policy->cacheModule == InfoMgr::kCacheOn ? 1 : 0;
        // A change of state forgets every handle: they must be enumerated again.
        if (wanted != g_cacheModEnabled) ForgetHandles();
        g_cacheModEnabled = wanted;
        // Turning the module off clears the sub-switches even where the record only asks about
        // them, so those answers come back as off.
        if (!g_cacheModEnabled) {
            g_virtualStateFlag = 0;
            g_defaultCacheFlag = 0;
            g_inheritanceFlag = 0;
        }
    }
    // The record 2, 2, 0, 1 switches on the module and then the virtual state, answers the default
    // cache and switches inheritance off.
    setOrAnswer(policy->virtualState, g_virtualStateFlag);
    setOrAnswer(policy->defaultCache, g_defaultCacheFlag);
    setOrAnswer(policy->inheritance, g_inheritanceFlag);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS InfoMgrCacheState(_INFOMGR_DEVICE_CACHE_STATE* record) {
    if (!record) return InfoMgr::kStatusNullRecord;
    _CACHE_STATE* state = cacheStateOf(record->handle);
    if (!state) return InfoMgr::kStatusNoCacheState;

    if (record->state == InfoMgr::kCacheQuery) {
        record->state = answer(state->cacheEnabled);
    } else {
        const bool wanted = record->state == InfoMgr::kCacheOn;
        if (wanted != (state->cacheEnabled != 0)) SetCacheStateFor(record->handle, wanted);
        // Set explicitly, the handle no longer follows its parent.
        state->inherited = 0;
    }

    // This byte can only be asked, and other values are ignored. After an explicit state it
    // answers off.
    if (record->inherited == InfoMgr::kCacheQuery) record->inherited = answer(state->inherited);

    switch (record->contents) {
        case InfoMgr::kCacheQuery:
            record->contents = holdsEntries(*state) ? InfoMgr::kCacheContentsHeld : InfoMgr::kCacheContentsEmpty;
            break;
        case InfoMgr::kCacheEmptyHandle:
            // Emptying is skipped while the handle's cache is off, yet the call still reports
            // success.
            if (state->cacheEnabled) EmptyCacheFor(record->handle, false);
            break;
        case InfoMgr::kCacheEmptySubtree:
            if (state->cacheEnabled) EmptyCacheFor(record->handle, true);
            break;
        default:
            break;
    }
    return InfoMgr::kStatusSuccess;
}
