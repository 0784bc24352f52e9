/*
 * Decodes the raw bytes of a written logical-drive configuration record and pairs the result with
 * the stored drive it is aimed at. readDriveWrite checks the length, looks up the drive and has
 * readWrittenLayout decode the record, which reads the data map and the spare map through
 * driveMap. Inside, a record that cannot be read is an empty optional; readDriveWrite turns it
 * into a refusal. The database is only read here, so carrying out the change is left to the
 * caller.
 */
#include "sim/bmic/written_configuration.h"

#include "commands/structures/logical_drive_structures.h"

#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;
constexpr uint8_t kBigLogicalDrive = 0x01;
constexpr uint8_t kBootDisabled = 0x01;
constexpr uint16_t kMostCylinders = 0xFFFF;

// The drives whose bits are set in the map at `at`, which covers `drives` drives.
std::vector<int64_t> drivesIn(const uint8_t* at, size_t drives) {
    std::vector<int64_t> numbers;
    // Drive d is bit d % 8 of byte d / 8, lowest bit first: 0x05 in byte 1 gives drives 8 and 10.
    // Counting upwards is what keeps the list ascending.
    for (size_t d = 0; d < drives; ++d)
        if ((at[d / 8] >> (d % 8)) & 1u) numbers.push_back(static_cast<int64_t>(d));
    return numbers;
}

// The big map up to 128 drives, else the extended map the offset field locates.
std::optional<std::vector<int64_t>> driveMap(const ControllerRow& c, const std::vector<uint8_t>& record,
                                             const uint8_t* bigMap, uint16_t extendedOffset) {
    if (!c.extendedPhysical()) return drivesIn(bigMap, c.maxPhysical);
    const size_t bytes = (c.maxPhysical + 7u) / 8u;
    // The map must start after the fixed structure and end inside the record. An offset of 0
    // therefore fails, even for a drive without spares.
    if (extendedOffset < sizeof(_LOGICAL_DRIVE_CONFIG) || extendedOffset + bytes > record.size()) return std::nullopt;
    return drivesIn(record.data() + extendedOffset, c.maxPhysical);
}

}  // namespace

std::optional<WrittenLayout> readWrittenLayout(const ControllerRow& c, const std::vector<uint8_t>& record) {
    if (record.size() < sizeof(_LOGICAL_DRIVE_CONFIG)) return std::nullopt;
    _LOGICAL_DRIVE_CONFIG config;
    std::memcpy(&config, record.data(), sizeof(config));
    auto data = driveMap(c, record, config.pbBigDriveAssignmentMap, config.wOffsetToExtendedDriveAssignmentMap);
    auto spares = driveMap(c, record, config.pbBigSpareAssignmentMap, config.wOffsetToExtendedSpareAssignmentMap);
    // Only the data drives are checked against a count; the spare map is taken as it stands.
    if (!data || !spares || data->size() != config.wAssignedDrives) return std::nullopt;
    WrittenLayout layout;
    layout.faultTolerance = config.wFaultToleranceMode;
    layout.distribution = config.bDataDistributionMode;
    layout.parityGroups = config.bNumberOfParityGroups;
    layout.stripeBlocks = config.wDistribution;
    const _DRIVE_PARAM_TABLE& geometry = config.logicalDriveParamTable;
    layout.sectors = geometry.bSectorsPerTrack;
    layout.blocksPerCylinder = uint32_t{geometry.bMaxHeads} * geometry.bSectorsPerTrack;
    // A size beyond the cylinders travels in the big field; a change of layout clears that field
    // for a size the cylinders hold but leaves the record's big-drive flag as it was.
    const uint64_t big = config.qwBigBlocksInLogicalDrive;
    const bool useBig = big != 0 && ((config.bLogicalDriveProperty & kBigLogicalDrive) != 0 ||
                                     geometry.wMaxCylinders == kMostCylinders);
    // The first factor is widened so that the whole product is computed in 64 bits. With 100
    // cylinders, 255 heads and 32 sectors the size is 816,000 blocks.
    layout.blocks = useBig ? big : uint64_t{geometry.wMaxCylinders} * geometry.bMaxHeads * geometry.bSectorsPerTrack;
    layout.dataOffset = config.dwDataOffset;
    layout.bootDisabled = (config.bBIOSDisableFlag & kBootDisabled) != 0;
    layout.configVersion = config.bConfigModMajorVer;
    layout.breakUpFlags = config.bBreakUpFlags;
    layout.otherVolume = config.wOtherVolumeDriveNumber;
    layout.dataDrives = std::move(*data);
    layout.spareDrives = std::move(*spares);
    return layout;
}

DriveWrite readDriveWrite(Database& db, const ControllerRow& c, uint16_t unit, const std::vector<uint8_t>& record) {
    DriveWrite write;
    if (record.size() < sizeof(_LOGICAL_DRIVE_CONFIG)) {
        write.refusal = shortRecord();
        return write;
    }
    auto drive = logicalDriveByNumber(db, c.configOwner, unit);
    auto layout = readWrittenLayout(c, record);
    // A missing drive is reported ahead of an unreadable record. On any refusal the drive and
    // layout keep their defaults, so test the refusal before using them.
    if (!drive) {
        write.refusal = invalidField();
    } else if (!layout) {
        write.refusal = refusedRecord();
    } else {
        write.drive = std::move(*drive);
        write.layout = std::move(*layout);
    }
    return write;
}

ControlOutcome refusedRecord() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidFieldInParameterList);
}

ControlOutcome shortRecord() { return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscParameterListLength); }

}  // namespace Sim
