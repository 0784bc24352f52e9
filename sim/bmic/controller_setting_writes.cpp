#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/bmic/reply_record.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <cstring>
#include <string>

namespace Sim {

namespace {

constexpr uint16_t kQueueDepths[] = {2, 4, 8, 16, 32, 0xFFFF};  // 0xFFFF: automatic
constexpr uint32_t kSurfaceDelayOnly = 0;
constexpr uint32_t kSurfaceStatus = 1;
constexpr uint16_t kSurfacePriorities[] = {0, 1, 0x40, 0x76};  // idle or off, low, medium, high
constexpr uint8_t kHoursADay = 24;
constexpr uint16_t kLongestMnpDelay = 60;  // minutes
constexpr uint16_t kFlushCache = 0;
constexpr uint16_t kDisableCache = 1;

template <class S>
bool holdsRecord(const BmicCommand& command) {
    return command.dataOut.size() >= sizeof(S);
}

template <class S>
S recordOf(const BmicCommand& command) {
    S record{};
    std::memcpy(&record, command.dataOut.data(), sizeof(S));
    return record;
}

std::string textOf(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool testBit(const uint8_t* map, int64_t bit) { return (map[bit / 8] >> (bit % 8)) & 1; }

// The logical drives whose accelerator the written record switches off: the 32-bit map up to 32
// logical drives, else the extended map at the offset the record gives, which must lie inside it.
std::optional<std::vector<bool>> disabledMapOf(const ControllerRow& c, const BmicCommand& command,
                                               const _CACHE_CONFIG_STATUS& record) {
    std::vector<bool> disabled(c.maxLogical, false);
    if (!c.extendedLogical()) {
        for (uint16_t n = 0; n < c.maxLogical; ++n) disabled[n] = (record.dwCacheDisabledMap >> n) & 1;
        return disabled;
    }
    const size_t offset = record.wOffsetToExtendedCacheDisabledMap;
    if (offset < sizeof(record) || offset + logicalMapBytes(c) > command.dataOut.size()) return std::nullopt;
    for (uint16_t n = 0; n < c.maxLogical; ++n) disabled[n] = testBit(command.dataOut.data() + offset, n);
    return disabled;
}

uint8_t percentOf(uint64_t part, uint64_t whole) {
    return whole ? static_cast<uint8_t>((part * 100 + whole / 2) / whole) : 0;
}

template <class T, size_t N>
bool oneOf(const T (&values)[N], T value) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

// The settings the controller takes from a written surface record: what it scans with and when.
// The state of its current and last runs stays its own.
std::optional<std::vector<uint8_t>> surfaceSettingsOf(const BmicCommand& command, const _SURFACE_STATUS& record,
                                                      std::vector<uint8_t> kept) {
    const size_t offset = record.dwOffsetToControllerSurfaceAnalysis;
    if (offset < offsetof(_SURFACE_STATUS, reserved1) ||
        offset + sizeof(_SURFACE_ANALYSIS_SETTINGS) > command.dataOut.size())
        return std::nullopt;
    _SURFACE_ANALYSIS_SETTINGS written{};
    std::memcpy(&written, command.dataOut.data() + offset, sizeof(written));
    if (!oneOf(kSurfacePriorities, written.wSurfaceAnalysisPriority)) return std::nullopt;
    for (size_t day = 0; day < 7; ++day)
        if (written.bExpectedIdleTimeStart[day] > kHoursADay || written.bExpectedIdleTimeDuration[day] > kHoursADay)
            return std::nullopt;
    _SURFACE_ANALYSIS_SETTINGS settings{};
    std::memcpy(&settings, kept.data(), std::min(kept.size(), sizeof(settings)));
    settings.dwOptions = written.dwOptions;
    settings.wSurfaceAnalysisPriority = written.wSurfaceAnalysisPriority;
    settings.wConcurrentIdleDelay = written.wConcurrentIdleDelay;
    settings.bNextScanFrequency = written.bNextScanFrequency;
    std::memcpy(settings.bExpectedIdleTimeStart, written.bExpectedIdleTimeStart, 7);
    std::memcpy(settings.bExpectedIdleTimeDuration, written.bExpectedIdleTimeDuration, 7);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&settings);
    return std::vector<uint8_t>(bytes, bytes + sizeof(settings));
}

}  // namespace

// The whole record is kept as written; a storage system's box name travels in its hardware name.
ControlOutcome setControllerParameters(Database& db, const ControllerRow& c, const BmicCommand& command,
                                       std::vector<uint8_t>&) {
    if (command.detail != 0 || !holdsRecord<_CONTROLLER_PARAMETERS>(command)) return invalidField();
    const auto record = recordOf<_CONTROLLER_PARAMETERS>(command);
    if (!oneOf(kQueueDepths, record.wQueueDepth)) return invalidField();
    const std::vector<uint8_t> bytes(command.dataOut.begin(), command.dataOut.begin() + sizeof(record));
    storeControllerRecord(db, c, kParameterRecord, bytes);
    if (c.remote()) setBoxName(db, c.storageSystemId, textOf(record.sHardwareName, sizeof(record.sHardwareName)));
    return {};
}

// The split of the cache memory between reading and writing, the accelerator switched off as a
// whole, and per logical drive. A controller cannot give out more memory than it has, nor set a
// cache it does not have.
ControlOutcome setCacheConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command,
                                     std::vector<uint8_t>&) {
    if (command.detail != 0 || !holdsRecord<_CACHE_CONFIG_STATUS>(command)) return invalidField();
    auto cache = cacheModule(db, c.id);
    if (!cache || !cache->present) return invalidField();
    const auto record = recordOf<_CACHE_CONFIG_STATUS>(command);
    const uint8_t shift = cacheSizeShift(*cache);
    const uint64_t readKiB = uint64_t{record.wReadCacheSize} << shift;
    const uint64_t writeKiB = uint64_t{record.wWriteCacheSize} << shift;
    if (readKiB + writeKiB > cache->totalKiB) return invalidField();
    const auto disabled = disabledMapOf(c, command, record);
    if (!disabled) return invalidField();
    cache->readKiB = static_cast<uint32_t>(readKiB);
    cache->writeKiB = static_cast<uint32_t>(writeKiB);
    cache->readPercent = percentOf(readKiB, cache->totalKiB);
    cache->writePercent = percentOf(writeKiB, cache->totalKiB);
    cache->disabled = record.bDisableFlag != 0;
    storeCacheSettings(db, c.id, *cache);
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        if (ld.number < c.maxLogical)
            Statement(db, "UPDATE logical_drives SET cache_disabled = ? WHERE id = ?")
                .bind(1, (*disabled)[static_cast<size_t>(ld.number)] ? 1 : 0)
                .bind(2, ld.id)
                .run();
    return {};
}

// A flush writes out what the cache holds and changes no setting; a disable switches the
// accelerator off until a later configuration write switches it on again.
ControlOutcome flushDisableCache(Database& db, const ControllerRow& c, const BmicCommand& command,
                                 std::vector<uint8_t>&) {
    if (command.detail != 0 || !holdsRecord<_FLUSH_DISABLE_CACHE>(command)) return invalidField();
    auto cache = cacheModule(db, c.id);
    if (!cache || !cache->present) return invalidField();
    const uint16_t flag = recordOf<_FLUSH_DISABLE_CACHE>(command).wDisableFlag;
    if (flag != kFlushCache && flag != kDisableCache) return invalidField();
    if (flag == kDisableCache) {
        cache->disabled = true;
        storeCacheSettings(db, c.id, *cache);
    }
    return {};
}

// Detail 0 sets the delay alone; detail 1 the whole surface record, of which the controller takes
// the delay and, where it has them, its surface-analysis settings.
ControlOutcome setSurfaceStatus(Database& db, const ControllerRow& c, const BmicCommand& command,
                                std::vector<uint8_t>&) {
    if (command.detail == kSurfaceDelayOnly) {
        if (!holdsRecord<_SURFACE_DELAY>(command)) return invalidField();
        storeSurfaceDelay(db, c, recordOf<_SURFACE_DELAY>(command).wDelay);
        return {};
    }
    if (command.detail != kSurfaceStatus || !holdsRecord<_SURFACE_STATUS>(command)) return invalidField();
    const auto record = recordOf<_SURFACE_STATUS>(command);
    std::vector<uint8_t> kept = controllerRecord(db, c.id, kSurfaceSettingsRecord);
    if (!kept.empty()) {
        const auto settings = surfaceSettingsOf(command, record, kept);
        if (!settings) return invalidField();
        storeControllerRecord(db, c, kSurfaceSettingsRecord, *settings);
    }
    storeSurfaceDelay(db, c, record.wSurfaceDelay);
    return {};
}

// Monitoring and performance waits at most an hour between its samples.
ControlOutcome setMnpDelay(Database& db, const ControllerRow& c, const BmicCommand& command, std::vector<uint8_t>&) {
    if (command.detail != 0 || !holdsRecord<_MNP_DELAY>(command)) return invalidField();
    const uint16_t minutes = recordOf<_MNP_DELAY>(command).wDelay;
    if (minutes > kLongestMnpDelay) return invalidField();
    storeMnpDelay(db, c, minutes);
    return {};
}

}  // namespace Sim
