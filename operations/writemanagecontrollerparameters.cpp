/*
 * Applies the controller settings whose arguments were given, in up to three steps: the cache
 * split, the block of controller parameters, and surface analysis. Both visit overloads lead to
 * visitBMICDevice, which reads the cache and parameter blocks, changes the requested fields and
 * writes back the blocks concerned, so their other fields keep the values read. A failed command
 * ends the operation, and writes made by earlier steps are not undone. The helper functions turn
 * argument text into the numbers the blocks hold.
 */
#include "operations/writemanagecontrollerparameters.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "common/conversion.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/cache_ratios.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/readarraycontrollerinfo.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using Settings::DevicePtr;

constexpr uint8_t kHigh = 0x76;
constexpr uint8_t kMedium = 0x40;
constexpr uint16_t kLongestDelay = 30;

// Text that matches neither name yields 0, which is how a low priority is written.
uint8_t priorityCode(const Common::string& text, const char* high, const char* medium) {
    if (text == high) return kHigh;
    if (text == medium) return kMedium;
    return 0;
}

// A delay of 0 or beyond the longest the controller takes is the longest.
uint16_t clampedDelay(const Common::string& text) {
    uint16_t delay = Conversion::toNumber<uint16_t>(text);
    return (delay == 0 || delay > kLongestDelay) ? kLongestDelay : delay;
}

// A percentage of memory as the controller counts it: on the size shifted up, then back down.
uint16_t shareOf(uint16_t total, uint8_t shiftFactor, double percent) {
    // With the shift kept below 32, a 16-bit total always fits the 64-bit value. For total 5,
    // shift 1 and 50 percent, 10 is halved to 5 and shifted back to 2, so fractions are dropped.
    const unsigned int shift = shiftFactor % 32u;
    const double scaled = static_cast<double>(static_cast<uint64_t>(total) << shift) * percent / 100.0;
    // A percentage below 0 or beyond any memory asks for nothing that can be counted.
    const uint64_t whole = (scaled > 0.0 && scaled < 9.0e18) ? static_cast<uint64_t>(scaled) : 0;
    return static_cast<uint16_t>(whole >> shift);
}

void applyCacheRatio(_CACHE_CONFIG_STATUS& cache, const Common::string& ratio) {
    const Schema::CacheShares shares = Schema::cacheSharesOf(ratio);
    const uint16_t total = cache.wTotalMemorySize;
    const uint16_t write = shareOf(total, cache.bMemorySizeShiftFactor, shares.writePercent);
    cache.wWriteCacheSize = write;
    // Read gets what write leaves rather than its own rounded share, so no unit is lost: of 1001
    // with 25 percent for write, write takes 250 and read 751. A read share of 0 stays 0 even if
    // rounding leaves a remainder.
    cache.wReadCacheSize = shares.readPercent > 0.0 ? static_cast<uint16_t>(total - write) : 0;
}

}  // namespace

WriteManageControllerParameters::WriteManageControllerParameters() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageControllerParameters::~WriteManageControllerParameters() {}

Common::shared_ptr<Core::Filter> WriteManageControllerParameters::pFilterImpl() const {
    return Core::makeVerdictFilter(Settings::localConfiguredController);
}

Core::OperationReturn WriteManageControllerParameters::visit(Schema::StorageSystem& storageSystem) {
    return visitBMICDevice(storageSystem);
}

Core::OperationReturn WriteManageControllerParameters::visit(Schema::ArrayController& controller) {
    return visitBMICDevice(controller);
}

Core::OperationReturn WriteManageControllerParameters::visitBMICDevice(BMICDevice& device) {
    Core::OperationReturn result = Settings::success();
    // Both blocks are read before the first write, so a read that fails here leaves the controller
    // as it was. The cache block is read even when no ratio was given.
    Settings::FreshSense<SenseControllerCacheConfigStatusTrait> senseCache;
    if (!DeviceCommandReturn::executeCommand(senseCache, device, result)) return result;
    Settings::FreshSense<SenseControllerParametersTrait> senseParameters;
    if (!DeviceCommandReturn::executeCommand(senseParameters, device, result)) return result;

    if (hasArgument(AC::ATTR_NAME_CACHE_RATIO)) {
        Common::copy_ptr<_CACHE_CONFIG_STATUS> cache = senseCache.result();
        applyCacheRatio(*cache.get(), getArgValue(AC::ATTR_NAME_CACHE_RATIO));
        SetControllerCommand<SetControllerCacheConfigStatusTrait> setCache(cache, 0, 0);
        if (!DeviceCommandReturn::executeCommand(setCache, device, result)) return result;
    }

    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters = senseParameters.result();
    // The three settings below share one block and go out in a single write; with none of them
    // given the block is not sent.
    bool changed = false;
    if (hasArgument(AC::ATTR_NAME_POST_PROMPT_TIMEOUT)) {
        changed = true;
        // The value is not limited here: the range for callers is the one getCapabilityPtr
        // publishes.
        parameters->bPOSTPromptTimeout = Conversion::toNumber<uint8_t>(getArgValue(AC::ATTR_NAME_POST_PROMPT_TIMEOUT));
    }
    if (hasArgument(AC::ATTR_NAME_EXPAND_PRIORITY)) {
        changed = true;
        parameters->bExpandPriority =
            priorityCode(getArgValue(AC::ATTR_NAME_EXPAND_PRIORITY), AC::ATTR_VALUE_EXPAND_PRIORITY_HIGH,
                         AC::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM);
    }
    if (hasArgument(AC::ATTR_NAME_REBUILD_PRIORITY)) {
        changed = true;
        parameters->bRebuildPriority =
            priorityCode(getArgValue(AC::ATTR_NAME_REBUILD_PRIORITY), AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH,
                         AC::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM);
    }
    if (changed) {
        SetControllerCommand<SetControllerParametersTrait> setParameters(parameters, 0, 0);
        if (!DeviceCommandReturn::executeCommand(setParameters, device, result)) return result;
    }

    // The priority decides the path. When it is given, the delay is written as part of the surface
    // status, so the separate delay command serves a delay that comes alone.
    if (hasArgument(AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY)) {
        writeSurfaceAnalysis(device, result);
    } else if (hasArgument(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) {
        Common::copy_ptr<_SURFACE_DELAY> delay;
        // The field holds ten times the argument: 15 is sent as 150, and 45, cut to 30, as 300.
        delay->wDelay = static_cast<uint16_t>(clampedDelay(getArgValue(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) * 10);
        SetControllerCommand<SetSurfaceAnalysisDelayTrait> setDelay(delay, 0, 0);
        DeviceCommandReturn::executeCommand(setDelay, device, result);
    }
    return result;
}

void WriteManageControllerParameters::writeSurfaceAnalysis(BMICDevice& device, Core::OperationReturn& result) {
    // A failed read fails the operation: a record the controller never sent would be written back.
    Settings::FreshSense<SenseSurfaceStatusTrait> sense;
    if (!DeviceCommandReturn::executeCommand(sense, device, result)) return;
    Common::copy_ptr<_SURFACE_STATUS> status = sense.result();
    // The offset comes from the device, so it is checked against the record's size before use. The
    // sum is made in 64 bits because an offset near the 32-bit maximum could otherwise wrap to a
    // small number and pass.
    const uint32_t offset = status->dwOffsetToControllerSurfaceAnalysis;
    // Without a settings block inside the record as read there is nothing to set.
    if (offset == 0 || static_cast<uint64_t>(offset) + sizeof(_SURFACE_ANALYSIS_SETTINGS) > status.size()) return;
    unsigned char* block = reinterpret_cast<unsigned char*>(status.get()) + offset;
    _SURFACE_ANALYSIS_SETTINGS settings;
    // Working on a copy avoids access through a pointer that may not be aligned for the structure.
    // The changes reach the record with the copy back after the loop.
    std::memcpy(&settings, block, sizeof(settings));

    const Common::string priority = getArgValue(AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    const uint16_t delay = static_cast<uint16_t>(clampedDelay(getArgValue(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) * 10);
    const bool scheduled = priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH ||
                           priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM ||
                           priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW;
    // Idle and disabled both get priority 0. They are told apart by the options, 0 for idle and 3
    // for disabled, and by the idle delay, which is 0 for disabled.
    settings.dwOptions = priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE ? 0 : 3;
    settings.wSurfaceAnalysisPriority = priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH     ? kHigh
                                        : priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM ? kMedium
                                        : priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW    ? 1
                                                                                                      : 0;
    settings.bNextScanFrequency = 1;
    // Disabled ignores the delay argument and puts the default, times ten, in the record.
    if (priority == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED) {
        status->wSurfaceDelay = static_cast<uint16_t>(ReadArrayControllerInfo::SURFACE_ANALYSIS_DEFAULT * 10);
        settings.wConcurrentIdleDelay = 0;
    } else {
        status->wSurfaceDelay = delay;
        settings.wConcurrentIdleDelay = delay;
    }
    for (unsigned int day = 0; day < 7; ++day) {
        // Idle and disabled have no weekly schedule, so their days are zeroed. With high, medium
        // or low, a start or duration without an argument keeps the value read from the
        // controller.
        if (!scheduled) {
            settings.bExpectedIdleTimeStart[day] = 0;
            settings.bExpectedIdleTimeDuration[day] = 0;
            continue;
        }
        if (hasArgument(kScheduleWeek[day].start))
            settings.bExpectedIdleTimeStart[day] = Conversion::toNumber<uint8_t>(getArgValue(kScheduleWeek[day].start));
        if (hasArgument(kScheduleWeek[day].duration))
            settings.bExpectedIdleTimeDuration[day] =
                Conversion::toNumber<uint8_t>(getArgValue(kScheduleWeek[day].duration));
    }
    std::memcpy(block, &settings, sizeof(settings));
    SetControllerCommand<SetSurfaceStatusTrait> set(status, 1, 0);
    DeviceCommandReturn::executeCommand(set, device, result);
}

}  // namespace Operations
