// Simulated logical-drive writes: block data, volume state, configuration
// with its sizes, and labels.
#include "io/internal/virtual_state_simulations.h"

#include "commands/structures/logical_drive_structures.h"
#include "io/bounded_wire_fields.h"

namespace {

constexpr uint8_t kIdentifyLogicalDrive = 0x10;
constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kReadLogicalDrive = 0x20;
constexpr uint8_t kSenseLogicalDriveConfiguration = 0x50;

constexpr uint8_t kUnitStatusOk = 0;
// In the cylinder field this value says that the size is held in the 64-bit block count instead.
constexpr uint16_t kCylindersInBigBlocks = 0xFFFF;
constexpr uint8_t kDistributionAcrossAllDrives = 2;

// The codes are not the RAID levels: 3 is RAID 5 and 2 is RAID 1.
enum FaultTolerance : uint16_t { kRaid0 = 0, kRaid4 = 1, kRaid1 = 2, kRaid5 = 3, kRaid51 = 4, kRaid6 = 5 };

// Offsets from the start of the configuration: the table's place in it plus the field's place in
// the table.
constexpr uint32_t kParamTable = WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, logicalDriveParamTable);
constexpr uint32_t kMaxCylinders = kParamTable + WIRE_OFFSET(_DRIVE_PARAM_TABLE, wMaxCylinders);
constexpr uint32_t kMaxHeads = kParamTable + WIRE_OFFSET(_DRIVE_PARAM_TABLE, bMaxHeads);
constexpr uint32_t kSectorsPerTrack = kParamTable + WIRE_OFFSET(_DRIVE_PARAM_TABLE, bSectorsPerTrack);

// Shared by 0x52 and 0xE0, whose only simulated effect is this status byte. A drive whose status
// is not cached is left alone.
void markUnitOk(_CACHE_STATE& state, const _INFOMGR_BMIC_REQUEST& request) {
    if (_BMIC_READ_CACHE* status = cachedRead(state, kSenseLogicalDriveStatus, request.dwDetail, request.wUnit))
        BoundedWireFields::store(status->data.rawData(), status->data.size(),
                                 WIRE_OFFSET(_LOGICAL_DRIVE_STATUS, bUnitStatus), kUnitStatusOk);
}

// Sizes, geometry and fault tolerance of the new configuration into the
// cached identify data of the drive.
void updateIdentify(_BMIC_READ_CACHE& identify, const uint8_t* configuration, uint32_t length) {
    uint8_t* cached = reinterpret_cast<uint8_t*>(identify.data.rawData());
    const uint32_t cachedLength = identify.data.size();
    // Each value loaded here is stored only when the configuration is long enough to hold it;
    // otherwise the cached field stays as it was.
    uint32_t blocksOnVolume = 0;
    if (BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, dwBlocksOnVolume),
                                blocksOnVolume))
        BoundedWireFields::store(cached, cachedLength, WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, dwBlocksOnVolume),
                                 blocksOnVolume);
    BoundedWireFields::copy(cached, cachedLength, WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable),
                            configuration, length, kParamTable, sizeof(_DRIVE_PARAM_TABLE));
    // Two bytes wide in the configuration but one in the identify data, so only the low byte is
    // kept.
    uint16_t faultTolerance = 0;
    if (BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode),
                                faultTolerance))
        BoundedWireFields::store(cached, cachedLength, WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, bFaultToleranceMode),
                                 static_cast<uint8_t>(faultTolerance & 0xFF));
    uint64_t bigBlocks = 0;
    if (BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, qwBigBlocksInLogicalDrive),
                                bigBlocks))
        BoundedWireFields::store(cached, cachedLength, WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, qwBigBlocksInLogicalDrive),
                                 bigBlocks);
}

}  // namespace

void bmic30(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    if (_BMIC_READ_CACHE* block = cachedRead(state, kReadLogicalDrive, request.dwDetail, request.wUnit))
        takeWrittenBytes(*block, request);
}

void bmic52(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) { markUnitOk(state, request); }

void bmicE0(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) { markUnitOk(state, request); }

// Works in a fixed order: sizes are worked out in the request's buffer, drive roles are compared
// with the old configuration, then the cached configuration and identify data take the new values.
// The staged write was stored earlier and keeps the caller's sizes.
void bmic54(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    _BMIC_READ_CACHE* configuration =
        cachedRead(state, kSenseLogicalDriveConfiguration, request.dwDetail, request.wUnit);
    // Without the old configuration there is nothing to compare drive roles with, and the identify
    // data stays unchanged too.
    if (!configuration) return;
    uint8_t* bytes = requestBytes(request);
    const uint32_t length = requestLength(request);
    UpdateLogicalDriveGeometry(bytes, length);
    // Must precede takeWrittenBytes, which overwrites the old configuration passed here.
    UpdatePhysicalDriveDataSpareBits(state, configuration->data, bytes, length);
    takeWrittenBytes(*configuration, request);
    if (_BMIC_READ_CACHE* identify = cachedRead(state, kIdentifyLogicalDrive, request.dwDetail, request.wUnit))
        updateIdentify(*identify, bytes, length);
}

// Labels live in the identify data, so naming a drive changes that entry: the identifier, then the
// whole fixed-size label field.
void bmic57(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request) {
    _BMIC_READ_CACHE* identify = cachedRead(state, kIdentifyLogicalDrive, request.dwDetail, request.wUnit);
    if (!identify) return;
    const uint8_t* label = requestBytes(request);
    const uint32_t labelLength = requestLength(request);
    uint8_t* cached = reinterpret_cast<uint8_t*>(identify->data.rawData());
    uint32_t identifier = 0;
    if (BoundedWireFields::load(label, labelLength, WIRE_OFFSET(_LABEL_LOGICAL_DRIVE, dwLogicalDriveIdentifier),
                                identifier))
        BoundedWireFields::store(cached, identify->data.size(),
                                 WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, dwVolumeIdentifier), identifier);
    BoundedWireFields::copy(cached, identify->data.size(), WIRE_OFFSET(_IDENTIFY_LOGICAL_DRIVE, sVolumeLabel), label,
                            labelLength, WIRE_OFFSET(_LABEL_LOGICAL_DRIVE, pbLogicalDriveLabel),
                            sizeof(static_cast<_LABEL_LOGICAL_DRIVE*>(nullptr)->pbLogicalDriveLabel));
}

// Number of drives' worth of space left for data once mirrors and parity are taken off. A result
// of 0 makes UpdateLogicalDriveGeometry leave the blocks per drive as they are.
uint16_t dataDriveCount(uint16_t faultTolerance, uint16_t assignedDrives, uint8_t distributionMode,
                        uint16_t parityGroups) {
    const uint16_t d = assignedDrives;
    // In this mode the parity share is fixed and the parity groups are not looked at: 12 drives
    // under kRaid6 leave 10, against 8 with two groups.
    const bool acrossAll = distributionMode == kDistributionAcrossAllDrives;
    switch (faultTolerance) {
        case kRaid6:
            if (acrossAll) return static_cast<uint16_t>(d - 2);
            // Each parity group gives up two drives to parity. Without groups, or with more
            // parity drives than drives, there is no valid layout and no data drive.
            return parityGroups && 2u * parityGroups < d ? static_cast<uint16_t>(d - 2 * parityGroups) : 0;
        case kRaid51:
            // Half the drives are mirrors and one of the other half goes to parity: 8 drives leave
            // 3.
            return static_cast<uint16_t>(d / 2 - 1);
        case kRaid5:
            if (acrossAll) return static_cast<uint16_t>(d - 1);
            // Each parity group gives up one drive to parity.
            return parityGroups && parityGroups < d ? static_cast<uint16_t>(d - parityGroups) : 0;
        case kRaid1:
            return static_cast<uint16_t>(d / 2);
        case kRaid4:
            return static_cast<uint16_t>(d - 1);
        // kRaid0 and codes not listed above give up no drive.
        default:
            return d;
    }
}

// Derives the volume's block counts and the blocks per drive from the configuration and writes
// them back into the same bytes.
void UpdateLogicalDriveGeometry(uint8_t* configuration, uint32_t length) {
    uint16_t cylinders = 0, assigned = 0, faultTolerance = 0, stripe = 0;
    uint8_t heads = 0, sectors = 0, distribution = 0, parityGroups = 0;
    // These checks come before the first store, so a buffer that fails one comes back untouched
    // instead of half updated.
    if (!BoundedWireFields::load(configuration, length, kMaxCylinders, cylinders) ||
        !BoundedWireFields::load(configuration, length, kMaxHeads, heads) ||
        !BoundedWireFields::load(configuration, length, kSectorsPerTrack, sectors) ||
        !BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wAssignedDrives),
                                 assigned) ||
        !BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode),
                                 faultTolerance) ||
        !BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, bDataDistributionMode),
                                 distribution) ||
        !BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, bNumberOfParityGroups),
                                 parityGroups) ||
        !BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wDistribution), stripe) ||
        !BoundedWireFields::reaches(length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, dwBlocksPerDrive), 4))
        return;

    uint64_t total = 0;
    if (cylinders != kCylindersInBigBlocks) {
        // Fits 32 bits even at the limit: 255 * 255 * 65534 is 4261348350.
        const uint32_t blocks = static_cast<uint32_t>(heads) * sectors * cylinders;
        BoundedWireFields::store(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, dwBlocksOnVolume), blocks);
        BoundedWireFields::store(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, qwBigBlocksInLogicalDrive),
                                 uint64_t(0));
        total = blocks;
    } else {
        // The 32-bit field gets all ones, and the total comes from the 64-bit count that the
        // caller wrote.
        BoundedWireFields::store(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, dwBlocksOnVolume),
                                 uint32_t(0xFFFFFFFF));
        BoundedWireFields::load(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, qwBigBlocksInLogicalDrive),
                                total);
    }

    const uint64_t s = stripe;
    const uint64_t n = dataDriveCount(faultTolerance, assigned, distribution, parityGroups);
    // No stripe or no data drive: there is nothing to divide by.
    if (!s || !n) return;
    // Blocks in one row, a stripe on each data drive. The product of two 16-bit values fits 32
    // bits, and it is not zero because s and n are at least 1 here.
    const uint64_t stripeRow = static_cast<uint32_t>(s * n);
    // Takes the share of the fullest drive. With s 128 and n 4, a total of 10300 is 80 whole
    // stripes and 60 blocks: 20 full rows, and the 60 fall on one drive, giving 2620. A total of
    // 10400 has 81 whole stripes, so a full stripe begins another row and the result is 21 * 128 =
    // 2688.
    uint64_t perDrive;
    if ((total / s) % n == 0)
        perDrive = s * (total / stripeRow) + total % s;
    else
        perDrive = s * (total / stripeRow + 1);
    BoundedWireFields::store(configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, dwBlocksPerDrive),
                             static_cast<uint32_t>(perDrive));
}
