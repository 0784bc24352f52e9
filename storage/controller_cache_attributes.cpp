// The array accelerator of a controller: cache status and state, board and batteries, sizes,
// the cache that array transformations may use, and the read/write ratio.
#include <bitset>

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "common/ctllist.h"
#include "schema/arraycontroller.h"
#include "schema/cache_ratios.h"
#include "storage/lookupbyteword.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/reader_publishing.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

// One disable code of the cache record with the state it is published as. disabledStatus finds the
// row by comparing codes, so rows need no particular order.
struct DisableCodeRow {
    uint16_t code;
    const char* state;
    bool cacheProblem;  // marks the whole controller not OK
};

// The codes have gaps, so the table is searched and never indexed. A code without a row, such as
// 4, keeps the state that disabledStatus sets beforehand. Keep each code unique: the search runs
// through to the end, so of two rows with one code the later would give the state while either
// could mark the controller.
const DisableCodeRow kDisableCodes[] = {
    {0, AC::ATTR_VALUE_CACHE_STATE_DISABLED_WRONG_BOARD, true},
    {1, AC::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES, false},
    {2, AC::ATTR_VALUE_CACHE_STATE_DISABLED_REQUIRES_REBOOT, false},
    {3, AC::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_RESOURCES, false},
    {5, AC::ATTR_VALUE_CACHE_STATE_DISABLED_EXPAND_IN_PROGRESS, false},
    {6, AC::ATTR_VALUE_CACHE_STATE_DISABLED_SNAPSHOT_IN_PROGRESS, false},
    {7, AC::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES_ON_REDUNDANT_CONTROLLER, false},
    {8, AC::ATTR_VALUE_CACHE_STATE_DISABLED_CACHE_SIZE_MISMATCH, false},
    {17, AC::ATTR_VALUE_CACHE_STATE_DISABLED_READ_ERROR, true},
    {18, AC::ATTR_VALUE_CACHE_STATE_DISABLED_WRITE_ERROR, true},
    {22, AC::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED, false},
};

// Battery-less models whose expansion memory serves array transformations.
const char* const kExpansionMemoryModels[] = {
    AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE,  AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE,
    AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL, AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC,
    AC::ATTR_VALUE_CONTROLLER_NAME_ORVENTH, AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL,
    AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND, AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
    AC::ATTR_VALUE_CONTROLLER_NAME_BRILMAR,
};

// Without the exemption a transformation may use at most this many blocks of cache.
constexpr unsigned long long kTransformationCacheCap = 65535;
// That model's firmware below this version lacks the exemption.
constexpr float kExemptionFirmware = 1.22f;

// The record's sizes, scaled to units of 1024 bytes; a shift of 32 or more is taken as none.
struct CacheSizes {
    explicit CacheSizes(const _CACHE_CONFIG_STATUS& record) {
        const unsigned int shift = record.bMemorySizeShiftFactor < 32 ? record.bMemorySizeShiftFactor : 0;
        read = scaled(record.wReadCacheSize, shift);
        write = scaled(record.wWriteCacheSize, shift);
        total = scaled(record.wTotalMemorySize, shift);
        nonBatteryBacked = scaled(record.wNonBatteryBackedMemorySize, shift);
        available = scaled(record.wTotalAvailableMemorySize, shift);
        // More memory without batteries than in all would wrap: nothing is battery backed then.
        batteryBacked = total > nonBatteryBacked ? total - nonBatteryBacked : 0;
    }

    // The size is widened before the shift: the largest case, 65535 shifted by 31, needs 47 bits
    // and would overflow an int. A size of 512 with a shift of 3 gives 4096 units, or 4 MiB.
    static unsigned long long scaled(uint16_t size, unsigned int shift) {
        return static_cast<unsigned long long>(size) << shift;
    }

    unsigned long long read, write, total, nonBatteryBacked, available, batteryBacked;
};

// Published sizes count 512-byte blocks.
Common::string blocks(unsigned long long kilobytes) { return decimal(kilobytes * 2); }

// The record's shares count only when they add up to exactly 100; otherwise the callers work from
// the sizes. The sum is formed as unsigned int, since in a byte 200 and 156 would wrap to 100 and
// pass. The answer steers both which sizes are published and how the ratio is found.
bool percentagesGiven(const _CACHE_CONFIG_STATUS& record) {
    return static_cast<unsigned int>(record.bPercentReadCache) + record.bPercentWriteCache == 100;
}

bool hasValue(const Core::Device& device, const char* name, const char* value) {
    return device.hasAttribute(name) && device.getValueFor(name) == value;
}

bool oneOf(const Common::string& name, const char* const* first, const char* const* last) {
    for (; first != last; ++first)
        if (name == *first) return true;
    return false;
}

// The cache a transformation may use before the cap: the battery-backed cache while every
// battery (the partner's too, in an active-active pair) is charged, or a battery-less model's
// expansion memory.
unsigned long long transformationBase(Schema::ArrayController& controller, const _CACHE_CONFIG_STATUS& record,
                                      const CacheSizes& sizes) {
    ConcreteBMICDevice& bmic = controller;
    if (record.wBatteryCount == 0) {
        if (!oneOf(controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME), std::begin(kExpansionMemoryModels),
                   std::end(kExpansionMemoryModels)))
            return 0;
        SenseControllerCommand<SenseExpansionAbilityTrait> expansion(0, 0);
        return expansion(bmic) ? static_cast<unsigned long long>(expansion.result()->dwExpansionMemorySize) : 0;
    }
    // Reads back what publishBoard published, so the board step has to come before the size step
    // in the same refresh.
    if (!hasValue(controller, AC::ATTR_NAME_BATTERY_STATUS, AC::ATTR_VALUE_BATTERY_STATUS_OK)) return 0;
    if (hasValue(controller, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE)) {
        SenseControllerCommand<SenseRedundantParameterTrait> redundant(0, 0);
        // The partner is looked at only when the redundancy read succeeds and either bit of 0x18
        // is set. A failed read of the partner, or a partner without a board, does not lower the
        // result; a partner board whose status is anything but OK, one without batteries included,
        // brings it to 0.
        if (redundant(bmic) && (redundant.result()->bCurrentControllerMode & 0x18) != 0) {
            SenseControllerCommand<SenseControllerCacheConfigStatusTrait> partner(1, 0);
            if (partner(bmic) && partner.result()->bBoardPresent != 0 &&
                getBatteryStatus(controller, partner.result()) != AC::ATTR_VALUE_BATTERY_STATUS_OK)
                return 0;
        }
    }
    return sizes.batteryBacked;
}

// The exemption takes the controller flag 0x04 and a board already published as present. One model
// must pass a firmware test as well; the others are exempt at once.
bool capExempt(const Schema::ArrayController& controller, const _IDENTIFY_CONTROLLER& identify) {
    if ((identify.bControllerFlags & 0x04) == 0 ||
        !hasValue(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE))
        return false;
    if (controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME) != AC::ATTR_VALUE_CONTROLLER_NAME_LUNDRAS) return true;
    float firmware = 0;
    Conversion::toNumber(firmware, controller.getValueFor(AC::ATTR_NAME_FIRMWARE_VERSION));
    // The limit itself qualifies, so version 1.20 is refused and 1.24 is exempt.
    return !(firmware < kExemptionFirmware);
}

// A percentage computed from sizes, kept within 0 to 100.
unsigned int boundedPercent(unsigned long long value) { return value > 100 ? 100u : static_cast<unsigned int>(value); }

// The attributes the board and size steps publish anew on every read.
const char* const kRebuiltNames[] = {AC::ATTR_NAME_CACHE_SIZE_READ,
                                     AC::ATTR_NAME_CACHE_SIZE_WRITE,
                                     AC::ATTR_NAME_CACHE_SIZE_TOTAL,
                                     AC::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC,
                                     AC::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC,
                                     AC::ATTR_NAME_CACHE_RATIO,
                                     AC::ATTR_NAME_BATTERY_PACK_COUNT,
                                     AC::ATTR_NAME_BATTERY_STATUS,
                                     AC::ATTR_NAME_BATTERY_FAILED_LIST};

// What the cache read gives besides those: its status and state, the board, the parity counts
// and the cache transformations may use.
const char* const kCacheAttributes[] = {AC::ATTR_NAME_CACHE_STATUS,
                                        AC::ATTR_NAME_CACHE_STATE,
                                        AC::ATTR_NAME_CACHE_BOARD_PRESENT,
                                        AC::ATTR_NAME_CACHE_PARITY_READ_ERRORS,
                                        AC::ATTR_NAME_CACHE_PARITY_WRITE_ERRORS,
                                        AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE,
                                        AC::ATTR_NAME_CACHE_HAS_BBWC};

// A cache that is not configured but disabled: permanently or for now, its state from the
// disable code, and a code of a board or cache fault marks the whole controller not OK.
const char* disabledStatus(Schema::ArrayController& controller, const _CACHE_CONFIG_STATUS& record,
                           const char*& state) {
    const uint32_t flags = record.dwCacheFlags;
    state = AC::ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD;
    for (const DisableCodeRow& row : kDisableCodes) {
        if (row.code != record.wCacheDisableCode) continue;
        state = row.state;
        if (row.cacheProblem) controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM);
    }
    return (flags & 0x4) != 0 ? AC::ATTR_VALUE_CACHE_STATUS_PERMANENTLY_DISABLED
                              : AC::ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED;
}

// The cache status and state from the record's flags.
void publishCacheState(Schema::ArrayController& controller, const _CACHE_CONFIG_STATUS& record) {
    revokeAttribute(controller, AC::ATTR_NAME_CACHE_STATUS);
    revokeAttribute(controller, AC::ATTR_NAME_CACHE_STATE);
    const uint32_t flags = record.dwCacheFlags;
    const char* status = AC::ATTR_VALUE_CACHE_STATUS_OK;
    const char* state = "";
    // Bit 0x1 is the configured bit and settles the status by itself: 0x5 gives OK although 0x4 is
    // set, 0x0 gives not configured, 0x2 temporarily disabled, and 0x4 or 0x6 permanently
    // disabled.
    if ((flags & 0x1) == 0) {
        status = AC::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED;
        if ((flags & 0x6) != 0) status = disabledStatus(controller, record, state);
    }
    // The last of these that applies wins, whatever the configured bit says.
    if (flags & 0x8) state = AC::ATTR_VALUE_CACHE_STATE_VALID_DATA_FOUND_IN_CACHE;
    if (flags & 0x10) state = AC::ATTR_VALUE_CACHE_STATE_ERROR_POSSIBLE_DATA_LOSS_FROM_LOW_BATT;
    // Covers every bit from 0x20 up. Flags of 0x39 hold 0x20, 0x10, 0x8 and 0x1, so the status is
    // OK while the state reports the detected error.
    if (flags & 0xFFFFFFE0u) state = AC::ATTR_VALUE_CACHE_STATE_ERROR_DETECTED_RUN_RXD;
    publishText(controller, AC::ATTR_NAME_CACHE_STATUS, status);
    publishText(controller, AC::ATTR_NAME_CACHE_STATE, state);
}

// Whether the board is present; with it, its batteries: count, status and which have failed.
// Without it the controller shows no cache status.
bool publishBoard(Schema::ArrayController& controller, const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache) {
    const _CACHE_CONFIG_STATUS& record = *cache.get();
    if (record.bBoardPresent == 0) {
        publishText(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE);
        // Takes back the status publishCacheState has just published, so this step must follow
        // that one. The false result keeps publishAcceleratorInfo from publishing sizes for a
        // board that is not there.
        revokeAttribute(controller, AC::ATTR_NAME_CACHE_STATUS);
        return false;
    }
    publishText(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    publishText(controller, AC::ATTR_NAME_BATTERY_PACK_COUNT, decimal(record.wBatteryCount));
    publishText(controller, AC::ATTR_NAME_BATTERY_STATUS, getBatteryStatus(controller, cache));
    const uint16_t failed = record.wFailedBatteries;
    // The list appears only when something failed; publishAcceleratorInfo has already revoked the
    // one from the last read, so a battery that no longer fails does not linger in it.
    if (record.wBatteryCount != 0 && failed != 0) {
        Common::list<Core::AttributeValue> numbers;
        // Numbers are bit positions counted from 0: a mask of 0x0005 lists 0 and 2.
        for (unsigned char bit = 0; bit < 16; ++bit)
            if (failed & (1u << bit)) numbers.push_back(Core::AttributeValue(bit));
        publishValue(controller, AC::ATTR_NAME_BATTERY_FAILED_LIST, Core::AttributeValue(numbers));
    }
    return true;
}

}  // namespace

// A count of 2 with charge bits 0x3 is OK, with 0x1 not fully charged, and with any failed bit it
// is failed whatever the charge. The answer rests only on the record handed in, which lets
// transformationBase judge the partner's record by the same rules.
Common::string getBatteryStatus(Schema::ArrayController&, const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache) {
    const _CACHE_CONFIG_STATUS& record = *cache.get();
    const uint16_t count = record.wBatteryCount;
    if (count == 0 || record.bBoardPresent == 0) return Common::string();
    if (record.wFailedBatteries != 0) return AC::ATTR_VALUE_BATTERY_STATUS_FAILED;
    // One bit per charged battery.
    if (std::bitset<16>(record.wBatteryStatus).count() != count) return AC::ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED;
    return AC::ATTR_VALUE_BATTERY_STATUS_OK;
}

// Refreshes the accelerator attributes in a fixed order: status and state, removal of the last
// read's sizes and battery data, board, sizes. The removal stands before the board step because
// without a board the method ends there, and old sizes would otherwise remain. The cache reply
// must be present, as it is used without a check.
void ReadArrayControllerInfo::publishAcceleratorInfo(Schema::ArrayController& controller,
                                                     const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache,
                                                     const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    const _CACHE_CONFIG_STATUS& record = *cache.get();
    publishCacheState(controller, record);
    revokeAll(controller, kRebuiltNames);
    if (!publishBoard(controller, cache)) return;
    publishCacheSizeInfo(controller, cache, identify);
}

void ReadArrayControllerInfo::publishCacheSizeInfo(Schema::ArrayController& controller,
                                                   const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache,
                                                   const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    const _CACHE_CONFIG_STATUS& record = *cache.get();
    const CacheSizes sizes(record);
    if (record.bBoardPresent != 0) {
        publishText(controller, AC::ATTR_NAME_CACHE_PARITY_READ_ERRORS, decimal(record.wParityReadErrors));
        publishText(controller, AC::ATTR_NAME_CACHE_PARITY_WRITE_ERRORS, decimal(record.wParityWriteErrors));
    }
    const unsigned long long totalBlocks = sizes.total * 2;
    // This private total stays the record's full memory even where the public one below shows the
    // available part. It is held in an unsigned int, so a doubled size beyond 32 bits is pinned to
    // the largest value instead of wrapping.
    publishPrivate(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL,
                   Common::Any(static_cast<unsigned int>(totalBlocks > 0xFFFFFFFFull ? 0xFFFFFFFFull : totalBlocks)));
    // With shares given, no read and write sizes are published, and the total counts available
    // memory only.
    if (percentagesGiven(record)) {
        publishText(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL, blocks(sizes.available));
    } else {
        publishText(controller, AC::ATTR_NAME_CACHE_SIZE_READ, blocks(sizes.read));
        publishText(controller, AC::ATTR_NAME_CACHE_SIZE_WRITE, blocks(sizes.write));
        publishText(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL, blocks(sizes.total));
    }
    publishText(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, blocks(sizes.nonBatteryBacked));
    publishText(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, blocks(sizes.batteryBacked));

    // Doubled to blocks before the comparison, as the cap counts blocks: 65536 units become 131072
    // blocks and are cut to 65535, just under 32 MiB, unless the controller is exempt. The
    // identify reply is consulted here only when the cap would apply.
    unsigned long long transformation = transformationBase(controller, record, sizes) * 2;
    if (transformation > kTransformationCacheCap && !capExempt(controller, *identify.get()))
        transformation = kTransformationCacheCap;
    publishText(controller, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, decimal(transformation));
    publishText(
        controller, AC::ATTR_NAME_CACHE_HAS_BBWC,
        flag(sizes.batteryBacked != 0, AC::ATTR_VALUE_CACHE_HAS_BBWC_TRUE, AC::ATTR_VALUE_CACHE_HAS_BBWC_FALSE));
    if (controller.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_LOCAL)
        publishCacheRatioInfo(controller, identify, cache);
}

void ReadArrayControllerInfo::publishCacheRatioInfo(Core::Device& device,
                                                    const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                                    const Common::copy_ptr<_CACHE_CONFIG_STATUS>& cache) {
    const _CACHE_CONFIG_STATUS& record = *cache.get();
    const CacheSizes sizes(record);
    Common::string defaultRatio = AC::ATTR_VALUE_CACHE_RATIO_50_50;
    // With no battery-backed memory everything goes to reading. Otherwise the record's default
    // shares count if either is set, and 50/50 stands only when both are 0.
    if (sizes.total == sizes.nonBatteryBacked)
        defaultRatio = AC::ATTR_VALUE_CACHE_RATIO_100_0;
    else if (record.bDefaultPercentReadCache != 0 || record.bDefaultPercentWriteCache != 0)
        defaultRatio = Schema::cacheRatioName(record.bDefaultPercentReadCache, record.bDefaultPercentWriteCache);
    publishPrivate(device, AC::ATTR_NAME_DEFAULT_CACHE_RATIO, Common::Any(defaultRatio));

    Common::string current = defaultRatio;
    const unsigned short configured = ConfiguredLogicalDriveCount(identify);
    // The test for a zero total also guards the divisions further down.
    if (configured == 0 || sizes.total == 0) {
        // No logical drives, or no memory to share out: the default stands.
    } else if (percentagesGiven(record)) {
        current = Schema::cacheRatioName(record.bPercentReadCache, record.bPercentWriteCache);
    } else if (sizes.read == 0 && sizes.write == 0) {
        current = AC::ATTR_VALUE_CACHE_RATIO_100_0;
    } else if (hasValue(device, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL)) {
        // Both quotients are rounded down, so 100 and 200 of 300 give 33 and 66, which need not
        // add up to 100. They are bounded before the cast: a read size three times the total would
        // make 300, which an unsigned char would turn into 44.
        const unsigned char readPercent = static_cast<unsigned char>(boundedPercent(sizes.read * 100 / sizes.total));
        const unsigned char writePercent = static_cast<unsigned char>(boundedPercent(sizes.write * 100 / sizes.total));
        current =
            Schema::cacheRatioName(Conversion::clampPercentage(readPercent), Conversion::clampPercentage(writePercent));
    } else {
        // Away from the local location the read share is cut to whole tenths and the write share
        // is the remainder, so the pair adds up to 100. For 128 of 512, tenths is 2.5, which
        // becomes 2 and then 20, giving 20 and 80.
        const double tenths = static_cast<double>(sizes.read) * 10.0 / static_cast<double>(sizes.total);
        const unsigned int readPercent =
            boundedPercent(static_cast<unsigned long long>(tenths > 10.0 ? 10.0 : tenths) * 10);
        current = Schema::cacheRatioName(readPercent, 100 - readPercent);
    }
    publishText(device, AC::ATTR_NAME_CACHE_RATIO, current);
}

// Undoes what the publishing steps leave on the device, private values included. An attribute
// newly published there must join one of the two name lists or be revoked here, or it outlives the
// accelerator data.
void ReadArrayControllerInfo::forgetAcceleratorInfo(Core::Device& controller) {
    revokeAll(controller, kCacheAttributes);
    revokeAll(controller, kRebuiltNames);
    Core::PrivateAttributePublisher::RevokePrivateAttribute(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL);
    forgetCacheRatioInfo(controller);
}

void ReadArrayControllerInfo::forgetCacheRatioInfo(Core::Device& device) {
    revokeAttribute(device, AC::ATTR_NAME_CACHE_RATIO);
    Core::PrivateAttributePublisher::RevokePrivateAttribute(device, AC::ATTR_NAME_DEFAULT_CACHE_RATIO);
}

}  // namespace Operations
