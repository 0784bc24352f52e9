/*
 * Builds the replies to the host's questions about a controller's settings: its parameters,
 * surface analysis, monitoring, cache and redundancy. The handlers read rows from the database and
 * lay them into wire structures in the caller's byte vector. Except for the parameters, which come
 * from a stored record, replies are built through a ReplyRecord: fixed fields go in through
 * head(), variable-length areas are appended behind them, and finish() comes last. Total lengths
 * are read after the last append, so that they cover the appended areas. Whether per-drive data
 * uses fixed or appended arrays follows from the extendedLogical() and extendedPhysical() answers
 * of the controller row.
 */
#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/base/fixed_forms.h"
#include "sim/state/redundancy_state.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint32_t kOwnCache = 0;
constexpr uint32_t kPartnerCache = 1;

// Numbers come out in the order of the rows. The test is a plain function pointer, so a lambda
// passed here cannot capture anything.
std::vector<int64_t> numbersWhere(const std::vector<LogicalDriveRow>& drives, bool (*test)(const LogicalDriveRow&)) {
    std::vector<int64_t> numbers;
    for (const LogicalDriveRow& ld : drives)
        if (test(ld)) numbers.push_back(ld.number);
    return numbers;
}

// Sizes leave as KiB shifted right by the module's shift, because the fields hold 16 bits: with a
// shift of 4, 524288 KiB goes out as 32768. setCacheConfiguration shifts left by the same
// cacheSizeShift() value to get KiB back, so both directions must keep using that function. Low
// bits lost in the shift do not come back.
void fillCacheModule(_CACHE_CONFIG_STATUS& s, const CacheModuleRow& cache) {
    const uint8_t shift = cacheSizeShift(cache);
    const auto scaled = [shift](uint64_t kib) { return static_cast<uint16_t>(kib >> shift); };
    s.bBoardPresent = cache.present ? 1 : 0;
    // For an absent module the presence flag is the one field written; sizes, shift and counters
    // stay as the record began.
    if (!cache.present) return;
    s.bMemorySizeShiftFactor = shift;
    s.wTotalMemorySize = scaled(cache.totalKiB);
    s.wTotalAvailableMemorySize = scaled(cache.totalKiB);
    s.wNonBatteryBackedMemorySize = scaled(cache.nonBatteryKiB);
    s.wReadCacheSize = scaled(cache.readKiB);
    s.wWriteCacheSize = scaled(cache.writeKiB);
    s.bPercentReadCache = cache.readPercent;
    s.bPercentWriteCache = cache.writePercent;
    s.bDefaultPercentReadCache = cache.defaultReadPercent;
    s.bDefaultPercentWriteCache = cache.defaultWritePercent;
    s.dwCacheFlags = cache.flags;
    s.wCacheDisableCode = cache.disableCode;
    s.wBatteryCount = cache.batteries;
    s.wBatteryStatus = cache.charged;
    s.wFailedBatteries = cache.failed;
    s.wParityReadErrors = cache.parityReadErrors;
    s.wParityWriteErrors = cache.parityWriteErrors;
    s.bDisableFlag = cache.disabled ? 1 : 0;
}

}  // namespace

ControlOutcome senseControllerParameters(Database& db, const ControllerRow& c, const BmicCommand&,
                                         std::vector<uint8_t>& bytes) {
    bytes = controllerRecord(db, c.id, kParameterRecord);
    // The stored record may be empty or of another length. Padding with zeros or cutting to the
    // structure size gives a full reply and keeps the name written below inside the buffer.
    bytes.resize(sizeof(_CONTROLLER_PARAMETERS), 0);
    // The box name is laid over the stored bytes, so for a remote controller the storage system's
    // row wins over the name in the record. If that row is not found, the stored name stands.
    if (c.remote())
        if (auto system = storageSystemRow(db, c.storageSystemId))
            copyText(bytes.data() + offsetof(_CONTROLLER_PARAMETERS, sHardwareName),
                     sizeof(_CONTROLLER_PARAMETERS::sHardwareName), system->boxName);
    return {};
}

namespace {

void fixedSurfaceCounters(_SURFACE_STATUS& s, const std::vector<LogicalDriveRow>& drives) {
    for (const LogicalDriveRow& ld : drives) {
        // The drive number is the array index, so drives numbered past the fixed arrays are left
        // out instead of being written beyond them.
        if (ld.number >= kFixedLogicalDrives) continue;
        s.pbBigSurfaceAnalysisStatus[ld.number] = ld.surfaceStatus;
        s.pdwSurfaceAnalysisPassTime[ld.number] = ld.surfacePassTime;
        s.pdwSurfaceAnalysisPassCount[ld.number] = ld.surfacePassCount;
        s.pdwBlocksReassigned[ld.number] = ld.surfaceReassigned;
    }
}

// The extended arrays in the order they follow the structure; the block numbers are 64 bits wide.
void extendedSurfaceCounters(ReplyRecord<_SURFACE_STATUS>& reply, const ControllerRow& c,
                             const std::vector<LogicalDriveRow>& drives) {
    auto& s = reply.head();
    const size_t n = c.maxLogical;
    // Each append reserves one area and yields its offset, so the order of these lines is the
    // layout of the reply. With n = 64 the status area takes 2 * 64 = 128 bytes and the pass times
    // 4 * 64 = 256. The areas for resets, inconsistent blocks and current blocks get room here but
    // no values in the loop below.
    s.dwOffsetToExtendedSurfaceAnalysisStatus = reply.append(2 * n);
    s.dwOffsetToExtendedSurfaceAnalysisPassTime = reply.append(4 * n);
    s.dwOffsetToExtendedSurfaceAnalysisPassCount = reply.append(4 * n);
    s.dwOffsetToExtendedControllerResets = reply.append(2 * n);
    s.dwOffsetToExtendedBlocksReassigned = reply.append(4 * n);
    s.dwOffsetToExtendedInconsistentBlock = reply.append(8 * n);
    // This area has an entry per physical drive, unlike the ones above, which go by logical drive.
    s.dwOffsetToExtendedCurrentBlock = reply.append(8 * size_t{c.maxPhysical});
    for (const LogicalDriveRow& ld : drives) {
        const auto i = static_cast<uint32_t>(ld.number);
        // The status is written as two bytes and the counters as four, and the index is scaled to
        // match: drive 40 has its status 80 bytes into its area and its pass time 160 bytes into
        // its own. The multipliers must agree with the sizes appended above.
        putLittleEndian(reply.at(s.dwOffsetToExtendedSurfaceAnalysisStatus + 2 * i), uint16_t{ld.surfaceStatus});
        putLittleEndian(reply.at(s.dwOffsetToExtendedSurfaceAnalysisPassTime + 4 * i), ld.surfacePassTime);
        putLittleEndian(reply.at(s.dwOffsetToExtendedSurfaceAnalysisPassCount + 4 * i), ld.surfacePassCount);
        putLittleEndian(reply.at(s.dwOffsetToExtendedBlocksReassigned + 4 * i), ld.surfaceReassigned);
    }
}

}  // namespace

// Per-logical-drive arrays sit in the fixed structure up to 32 logical drives and past it,
// at the offsets the structure gives, above that. The controller's own settings sit in the
// fixed structure's free space.
ControlOutcome senseSurfaceStatus(Database& db, const ControllerRow& c, const BmicCommand&,
                                  std::vector<uint8_t>& bytes) {
    ReplyRecord<_SURFACE_STATUS> reply(bytes);
    auto& s = reply.head();
    s.wSurfaceDelay = c.surfaceDelay;
    s.wMaximumLogicalDevicesSupported = c.maxLogical;
    s.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    // Drives are looked up under the owner of the configuration, while the settings record further
    // down belongs to the controller's own id.
    const std::vector<LogicalDriveRow> drives = logicalDrives(db, c.configOwner);
    if (!c.extendedLogical()) {
        fixedSurfaceCounters(s, drives);
    } else {
        extendedSurfaceCounters(reply, c, drives);
    }
    const std::vector<uint8_t> settings = controllerRecord(db, c.id, kSurfaceSettingsRecord);
    // The offset is set only when a settings record exists. setSurfaceStatus follows the same rule
    // and takes analysis settings only for a controller that already has such a record.
    if (!settings.empty()) {
        static_assert(sizeof(s.reserved1) >= sizeof(_SURFACE_ANALYSIS_SETTINGS), "the settings fit the record");
        s.dwOffsetToControllerSurfaceAnalysis = offsetof(_SURFACE_STATUS, reserved1);
        std::memcpy(s.reserved1, settings.data(), std::min(settings.size(), sizeof(s.reserved1)));
    }
    s.dwFixedStructureLength = sizeof(_SURFACE_STATUS);
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome senseMnpStatus(Database&, const ControllerRow& c, const BmicCommand&, std::vector<uint8_t>& bytes) {
    ReplyRecord<_MNP_STATUS> reply(bytes);
    reply.head().wMNPDelay = c.mnpDelay;
    reply.finish();
    return {};
}

// A drive that predicts its own failure has exceeded a monitoring threshold since power-on. The
// fixed array numbers drives past the buses on a parallel controller; the extended one by number.
ControlOutcome senseMnpViolations(Database& db, const ControllerRow& c, const BmicCommand&,
                                  std::vector<uint8_t>& bytes) {
    constexpr uint8_t kExceededSincePower = 0x01;
    ReplyRecord<_SENSE_MNP_VIOLATIONS> reply(bytes);
    auto& s = reply.head();
    // The extended flags, one byte per drive, must be appended before the loop, which sets bits in
    // them.
    if (c.extendedPhysical())
        s.wOffsetToExtendedThresholdViolationFlags = static_cast<uint16_t>(reply.append(c.maxPhysical));
    s.wMaximumPhysicalDevicesSupported = static_cast<uint16_t>(c.maxPhysical);
    for (const PhysicalDriveRow& d : physicalDrives(db, c.configOwner)) {
        if (d.status != "predictive") continue;
        // The two arrays count differently: with a bias of 8, drive 3 sets element 11 of the fixed
        // array but byte 3 of the extended one. Each index has its own bound check, so a drive can
        // appear in one array and not the other.
        const int64_t element = d.number + c.deviceIndexBias();
        if (element < 256) s.pbThresholdViolationFlags[element] |= kExceededSincePower;
        if (c.extendedPhysical() && d.number < c.maxPhysical)
            *reply.at(s.wOffsetToExtendedThresholdViolationFlags + static_cast<uint32_t>(d.number)) |=
                kExceededSincePower;
    }
    s.dwFixedStructureLength = sizeof(_SENSE_MNP_VIOLATIONS);
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

// Detail 0 reports the controller's own cache module; detail 1 the one of its partner in a
// storage system (its own when it has none).
ControlOutcome senseCacheConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command,
                                       std::vector<uint8_t>& bytes) {
    // An unknown detail is refused before the reply is touched.
    if (command.detail != kOwnCache && command.detail != kPartnerCache) return invalidField();
    ReplyRecord<_CACHE_CONFIG_STATUS> reply(bytes);
    auto& s = reply.head();
    // A controller without a partner reports its own module both ways.
    auto partner = command.detail == kPartnerCache ? partnerController(db, c) : std::nullopt;
    const int64_t module = partner ? partner->id : c.id;
    // Without a module row the module fields stay unfilled, but the maps and lengths below are
    // still reported.
    if (auto cache = cacheModule(db, module)) fillCacheModule(s, *cache);
    // The disabled drives come from this controller's configuration even when the partner's module
    // was asked for.
    const std::vector<int64_t> disabled =
        numbersWhere(logicalDrives(db, c.configOwner), [](const LogicalDriveRow& ld) { return ld.cacheDisabled; });
    // Each call returns the 32-bit map for the fixed field and hands back the offset of the
    // extended map through its third argument. An empty list marks no drive. For the read and
    // write maps only the offset is kept. The order of the calls sets the order of the maps behind
    // the structure.
    uint16_t disabledOffset = 0, failureOffset = 0, readOffset = 0, writeOffset = 0;
    s.dwCacheDisabledMap = writeLogicalDriveMap(reply, c, disabledOffset, disabled);
    s.dwCacheFailureMap = writeLogicalDriveMap(reply, c, failureOffset, {});
    writeLogicalDriveMap(reply, c, readOffset, {});
    writeLogicalDriveMap(reply, c, writeOffset, {});
    s.wOffsetToExtendedCacheDisabledMap = disabledOffset;
    s.wOffsetToExtendedCacheFailureMap = failureOffset;
    s.wOffsetToExtendedReadCacheDisabledMap = readOffset;
    s.wOffsetToExtendedWriteCacheDisabledMap = writeOffset;
    s.wMaximumLogicalDevicesSupported = c.maxLogical;
    s.dwFixedStructureLength = sizeof(_CACHE_CONFIG_STATUS);
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

// Modes, status and drive ownership are worked out by redundancyOf(); the identifiers are taken
// from the controller rows, the controller's own serial as the current one and the chassis serial
// as the common one.
ControlOutcome senseRedundantParameters(Database& db, const ControllerRow& c, const BmicCommand&,
                                        std::vector<uint8_t>& bytes) {
    ReplyRecord<_REDUNDANT_CONTROLLER_PARAMETERS> reply(bytes);
    auto& r = reply.head();
    const RedundancyState state = redundancyOf(db, c);
    r.bSupportedControllerModes = state.supportedModes;
    r.bCurrentControllerMode = state.currentMode;
    r.bControllerStatus = state.status;
    r.bRedundantFailureReason = state.failureReason;
    r.bSlotControlFlags = state.slotFlags;
    r.wMoreSlotControlFlags = state.moreSlotFlags;
    copyText(r.sCurrentControllerIdentifier, sizeof(r.sCurrentControllerIdentifier), c.serial);
    copyText(r.sCommonControllerIdentifier, sizeof(r.sCommonControllerIdentifier), c.chassisSerial);
    // With no partner the linked identifier is left unwritten.
    if (auto other = partnerController(db, c))
        copyText(r.sLinkedControllerIdentifier, sizeof(r.sLinkedControllerIdentifier), other->serial);
    uint16_t currentOffset = 0, preferredOffset = 0;
    // Owned and preferred drives go out as separate maps, since a drive can be owned by one
    // controller while it prefers the other.
    r.dwCurrentLunOwnership = writeLogicalDriveMap(reply, c, currentOffset, state.ownedLogicalDrives);
    r.dwPreferedLunOwnership = writeLogicalDriveMap(reply, c, preferredOffset, state.preferredLogicalDrives);
    r.wOffsetToExtendedCurrentLunOwnership = currentOffset;
    r.wOffsetToExtendedPreferedLunOwnership = preferredOffset;
    r.wMaximumLogicalDevicesSupported = c.maxLogical;
    r.dwFixedStructureLength = sizeof(_REDUNDANT_CONTROLLER_PARAMETERS);
    r.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

}  // namespace Sim
