// Simulated controller-wide writes: delays, parameters, cache ratio, server name.
#include "io/internal/virtual_state_simulations.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "common/conversion.h"
#include "io/bounded_wire_fields.h"

namespace {

constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kSenseSurfaceStatus = 0x70;
constexpr uint8_t kSenseMnpStatus = 0x72;
constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint8_t kSenseRedundantParameter = 0x82;
constexpr uint8_t kSenseCacheConfigStatus = 0xC1;
constexpr uint8_t kReadServerName = 0xD7;

constexpr uint8_t kSasControllerFlag = 0x20;

// The written delay word into the cached status at the given offset.
void copyDelay(_CACHE_STATE& state, uint8_t senseOpcode, uint32_t delayOffset, const _INFOMGR_BMIC_REQUEST& request) {
    // Looks only at the start of the request, where the delay word lies; with no cached status or
    // a buffer too short for the word, the cache stays as it was.
    uint16_t delay = 0;
    _BMIC_READ_CACHE* status = cachedRead(state, senseOpcode, 0, 0);
    if (!status || !BoundedWireFields::load(requestBytes(request), requestLength(request), 0, delay)) return;
    BoundedWireFields::store(status->data.rawData(), status->data.size(), delayOffset, delay);
}

// Swaps the entry's data for the written buffer, but only when that read is already cached; no
// entry is created here.
void replaceCachedRead(_CACHE_STATE& state, uint8_t senseOpcode, const _INFOMGR_BMIC_REQUEST& request) {
    if (_BMIC_READ_CACHE* entry = cachedRead(state, senseOpcode, 0, 0)) takeWrittenBytes(*entry, request);
}

// The share of the total as a percentage rounded to a multiple of 5; false
// when there is no total to divide by.
bool percentageOf(uint32_t part, uint32_t total, uint8_t& percentage) {
    if (!total) return false;
    // Widened to 64 bits because part * 100 no longer fits 32 bits once part passes 42949672. A
    // part of 2048 in a total of 8192 gives 25.
    const uint64_t share = static_cast<uint64_t>(part) * 100 / total;
    percentage = Conversion::clampPercentage(static_cast<uint8_t>(share & 0xFF));
    return true;
}

}  // namespace

void bmic60(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    copyDelay(state, kSenseSurfaceStatus, WIRE_OFFSET(_SURFACE_STATUS, wSurfaceDelay), request);
}

void bmic62(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    copyDelay(state, kSenseMnpStatus, WIRE_OFFSET(_MNP_STATUS, wMNPDelay), request);
}

void bmic63(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    replaceCachedRead(state, kSenseControllerParameters, request);
}

void bmic81(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    replaceCachedRead(state, kSenseRedundantParameter, request);
}

// Brings the percentages in line with the written sizes before caching them. It edits the
// request's own buffer, while the write staged earlier by SimulateBMICWrite keeps the caller's
// bytes. With no cached status it leaves the buffer alone too.
void bmicC0(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    _BMIC_READ_CACHE* cached = cachedRead(state, kSenseCacheConfigStatus, 0, 0);
    if (!cached) return;
    uint8_t* bytes = requestBytes(request);
    const uint32_t length = requestLength(request);
    uint16_t readSize = 0, writeSize = 0, totalSize = 0;
    uint8_t shift = 0;
    BoundedWireFields::load(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, wReadCacheSize), readSize);
    BoundedWireFields::load(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, wWriteCacheSize), writeSize);
    BoundedWireFields::load(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, wTotalMemorySize), totalSize);
    BoundedWireFields::load(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, bMemorySizeShiftFactor), shift);
    // Keeps the shift count within 0 to 31, since shifting a 32-bit value by 32 or more is
    // undefined.
    shift &= 0x1F;
    // All three sizes are scaled by the same factor before dividing: total 512 and read 128 with
    // shift 4 become 8192 and 2048, a read share of 25.
    const uint32_t total = static_cast<uint32_t>(totalSize) << shift;
    uint8_t percentage = 0;
    // Without a total the caller's percentages stay as they were written.
    if (percentageOf(static_cast<uint32_t>(readSize) << shift, total, percentage))
        BoundedWireFields::store(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, bPercentReadCache), percentage);
    if (percentageOf(static_cast<uint32_t>(writeSize) << shift, total, percentage))
        BoundedWireFields::store(bytes, length, WIRE_OFFSET(_CACHE_CONFIG_STATUS, bPercentWriteCache), percentage);
    // Has to come last: it copies the buffer, so the entry would otherwise miss the percentages
    // just stored.
    takeWrittenBytes(*cached, request);
}

void bmicD6(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) { replaceCachedRead(state, kReadServerName, request); }

// Counts the controller as SAS unless cached identify data long enough to hold the flags shows the
// bit clear, so an unknown controller gets SAS drive numbering in markDrive.
bool isSASController(const _CACHE_STATE& state) {
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, kIdentifyController, 0, 0);
    BMICReadCache::const_iterator found = state.bmicReadCache.find(key);
    uint8_t flags = 0;
    if (found == state.bmicReadCache.end() ||
        !BoundedWireFields::load(found->second.data.c_str(), found->second.data.size(),
                                 WIRE_OFFSET(_IDENTIFY_CONTROLLER, bMoreControllerFlags), flags))
        return true;
    return (flags & kSasControllerFlag) != 0;
}

// Judged by the presence of the record in the cache alone; its contents are not read, and a record
// not cached yet gives false.
bool isExternalController(const _CACHE_STATE& state) {
    // Only controllers behind a host bus adapter have the remote-device record.
    return state.imReadCache.find(static_cast<int32_t>(InfoMgr::kInfoRemoteDevice)) != state.imReadCache.end();
}
