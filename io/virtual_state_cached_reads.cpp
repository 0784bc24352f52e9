/*
 * Looks up cached controller reads for the simulated writes and gives them the bytes of a request,
 * copying in the written buffer whole.
 */
#include "io/internal/virtual_state_simulations.h"

_BMIC_READ_CACHE* cachedRead(_CACHE_STATE& state, uint8_t opcode, uint32_t detail, uint16_t unit) {
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, opcode, detail, unit);
    BMICReadCache::iterator found = state.bmicReadCache.find(key);
    return found == state.bmicReadCache.end() ? nullptr : &found->second;
}

void takeWrittenBytes(_BMIC_READ_CACHE& entry, const _INFOMGR_BMIC_REQUEST& request) {
    entry.data = cacheBytes(requestBytes(request), requestLength(request));
}

uint8_t* requestBytes(const _INFOMGR_BMIC_REQUEST& request) { return static_cast<uint8_t*>(request.pBuffer); }

// A request without a buffer counts as empty, whatever length it states.
uint32_t requestLength(const _INFOMGR_BMIC_REQUEST& request) { return request.pBuffer ? request.dwBufferLength : 0; }
