/*
 * Routes the BMIC requests of a handle either through that handle's read cache or straight to
 * InfoMgrControlObject. Reads go to processRead, which gives cachedRead the rules for matching,
 * sending and storing. Writes and commands without data empty cached answers before they are sent,
 * unless they are passed through or simulated. A selective read does not replace an entry but
 * refreshes chosen parts of it through ProcessBMICReadSelectiveCacheRequest.
 */
#include "io/internal/bmic_request_cache.h"

#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "io/internal/cached_read.h"
#include "io/command_cache.h"
#include "io/control_request_replay.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"
#include "io/internal/virtual_state.h"

#include <cstring>

namespace {

constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kSenseSurfaceStatus = 0x70;
constexpr uint8_t kSenseMnpStatus = 0x72;

using ControllerStructures::MemberLayout;
using ControllerStructures::memberOf;

// Progress counters of the logical-drive status: blocks left to recover, in
// the 32-bit field and in its 64-bit successor.
constexpr const MemberLayout& kBlocksLeftToRecover = memberOf<_LOGICAL_DRIVE_STATUS>("dwBlocksLeftToRecover");
constexpr const MemberLayout& kBigBlocksLeftToRecover = memberOf<_LOGICAL_DRIVE_STATUS>("qwBigBlocksLeftToRecover");
// Current drive and time remaining of the monitor-and-performance status.
constexpr const MemberLayout& kCurrentDrive = memberOf<_MNP_STATUS>("wCurrentDrive");
constexpr const MemberLayout& kTimerRemaining = memberOf<_MNP_STATUS>("wTimerRemaining");

// Copies one member at the same offset in both buffers, and leaves the cached bytes alone if it
// ends past either length. A member at offset 4 of size 2 needs both lengths to be at least 6.
void copyField(uint8_t* cached, uint32_t cachedLength, const uint8_t* fresh, uint32_t freshLength,
               const MemberLayout& field) {
    if (field.offset + field.size <= cachedLength && field.offset + field.size <= freshLength)
        std::memcpy(cached + field.offset, fresh + field.offset, field.size);
}

IMSTATUS send(IMHANDLE handle, uint32_t direction, void* record, uint32_t* inOutRecordSize, void* reserved1,
              uint32_t reserved2) {
    return InfoMgrControlObject(handle, InfoMgr::kControlBmic, direction, record, inOutRecordSize, reserved1,
                                reserved2);
}

// The key is built from opcode, detail and unit but not from dwExtra, which the entry keeps and
// the match compares. Requests that differ only in dwExtra therefore share one slot, and the later
// stored answer replaces the earlier.
IMSTATUS processRead(_CACHE_STATE& state, IMHANDLE handle, uint32_t cacheFlags, _INFOMGR_BMIC_REQUEST& request,
                     uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, request.bOpcode, request.dwDetail, request.wUnit);
    // cachedRead receives three callables: does an entry fit this request, how to ask the
    // controller, and how to keep the answer. They capture by reference, so they are valid only
    // during this call.
    return cachedRead(
        state.bmicReadCache, key, cacheFlags, request,
        [&](const _BMIC_READ_CACHE& entry) { return entry.extra == request.dwExtra; },
        [&] { return send(handle, InfoMgr::kDirectionFromDevice, &request, inOutRecordSize, reserved1, reserved2); },
        [&](uint32_t senseRoom) {
            // An ordinary read stores a whole new entry. Its extra value must be set as well,
            // since the match above relies on it.
            if (!(cacheFlags & InfoMgr::kCacheFlagSelective)) {
                _BMIC_READ_CACHE entry = answeredEntry<_BMIC_READ_CACHE>(request, senseRoom);
                entry.extra = request.dwExtra;
                state.bmicReadCache[key] = entry;
                return;
            }
            // find is used instead of operator[], so a selective read never creates an entry; with
            // none present, or no request buffer, nothing is kept. The merge writes into the
            // entry's own bytes and leaves its size as it was.
            BMICReadCache::iterator found = state.bmicReadCache.find(key);
            if (found != state.bmicReadCache.end() && request.pBuffer)
                ProcessBMICReadSelectiveCacheRequest(
                    key, reinterpret_cast<uint8_t*>(found->second.data.rawData()), found->second.data.size(),
                    static_cast<const uint8_t*>(request.pBuffer), request.dwBufferLength);
        });
}

}  // namespace

// Handles all directions of a request and returns the status of whichever path took it. The record
// is read as _INFOMGR_BMIC_REQUEST only after the null check.
IMSTATUS ProcessBMICRequest(IMHANDLE handle, uint32_t direction, uint32_t cacheFlags, void* record,
                            uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    _CACHE_STATE* state = cacheStateOf(handle);
    // Without a cache state, with caching off for the handle, or with a null record, the request
    // is sent unchanged and no cache is touched.
    if (!state || !state->cacheEnabled || !record)
        return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
    _INFOMGR_BMIC_REQUEST& request = *static_cast<_INFOMGR_BMIC_REQUEST*>(record);

    if (direction == InfoMgr::kDirectionFromDevice)
        return processRead(*state, handle, cacheFlags, request, inOutRecordSize, reserved1, reserved2);

    if (direction == InfoMgr::kDirectionToDevice || direction == InfoMgr::kDirectionNone) {
        // Pass-through is tested before the virtual state, so such a write is sent even while
        // writes are simulated. It also skips the emptying below, and cached answers stay in
        // place.
        if (cacheFlags & InfoMgr::kCacheFlagPassThrough)
            return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
        // A simulated write returns here, before the emptying and the ordinary send.
        if (g_virtualStateFlag)
            return SimulateBMICWrite(handle, *state, direction, request, inOutRecordSize, reserved1, reserved2);
    }
    // Emptied before the send, so even a failed write leaves no stale entry.
    invalidateBeforeWrite(handle);
    return send(handle, direction, record, inOutRecordSize, reserved1, reserved2);
}

// The command in the key decides which bytes of the cached answer are refreshed; for other
// commands the entry stays as it is.
void ProcessBMICReadSelectiveCacheRequest(BMIC_KEY key, uint8_t* cached, uint32_t cachedLength, const uint8_t* fresh,
                                          uint32_t freshLength) {
    switch (GET_BMIC_COMMAND(key)) {
        case kSenseLogicalDriveStatus:
            // Both counters or neither: a short buffer holds no full status.
            if (cachedLength >= kBigBlocksLeftToRecover.offset + kBigBlocksLeftToRecover.size &&
                freshLength >= kBigBlocksLeftToRecover.offset + kBigBlocksLeftToRecover.size) {
                // The length test above covers the end of the 64-bit counter; copyField still
                // checks the 32-bit one by itself.
                copyField(cached, cachedLength, fresh, freshLength, kBlocksLeftToRecover);
                copyField(cached, cachedLength, fresh, freshLength, kBigBlocksLeftToRecover);
            }
            break;
        case kSenseSurfaceStatus:
            // Copied whole, and only between equal, non-zero lengths: 512 against 512 is taken,
            // 512 against 256 leaves the cached bytes alone.
            if (cachedLength == freshLength && cachedLength) std::memcpy(cached, fresh, cachedLength);
            break;
        case kSenseMnpStatus:
            // Unlike the two counters above, these fields are independent: a buffer that reaches
            // just one of them refreshes that one.
            copyField(cached, cachedLength, fresh, freshLength, kCurrentDrive);
            copyField(cached, cachedLength, fresh, freshLength, kTimerRemaining);
            break;
        default:
            break;
    }
}
