/*
 * Answers the queries about one logical drive: its identity, its status, its configuration and the
 * configuration a change started from. Each handler looks the drive up by the command's unit
 * number under the owner of the configuration, then fills a fixed structure through a ReplyRecord.
 * A number with no drive is still answered successfully, with a record that describes none. Drive
 * maps may add areas behind the structure, so they are written before the total length is taken,
 * and finish() closes the record. A status query also moves a transformation or an erase forward
 * before reporting.
 */
#include "sim/bmic/bmic_replies.h"
#include "sim/bmic/drive_erase.h"
#include "sim/scsi/inquiry_pages.h"
#include "sim/state/logical_drive_health.h"
#include "sim/bmic/logical_drive_transformation.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/logical_drive_structures.h"

#include <algorithm>
#include <functional>

namespace Sim {

namespace {

constexpr uint16_t kBlockSize = 512;
constexpr uint8_t kHeads = 255;
// Both the exclusive limit for real cylinder counts and the mark for a size the geometry cannot
// express, so the two cannot be confused.
constexpr uint16_t kBigDriveCylinders = 0xFFFF;
constexpr uint8_t kTransforming = 0x02;
constexpr uint8_t kBootDisabled = 0x01;
constexpr uint8_t kBigLogicalDrive = 0x01;
constexpr uint8_t kPathFailure = 0x02;
constexpr uint8_t kNoDriveByte = 0xFF;
constexpr uint16_t kNoDriveWord = 0xFFFF;

// Expresses a size as cylinders of 255 heads, which works only for a whole number of cylinders
// below 0xFFFF. With 32 sectors a cylinder has 8160 blocks: 816000 blocks give 100 cylinders,
// while 816001 give the 0xFFFF mark. `sectors` must not be 0, as it is part of the divisor.
_DRIVE_PARAM_TABLE geometryFor(uint64_t blocks, uint8_t sectors) {
    _DRIVE_PARAM_TABLE table{};
    const uint64_t perCylinder = uint64_t{kHeads} * sectors;
    const uint64_t cylinders = blocks / perCylinder;
    const bool classic = blocks % perCylinder == 0 && cylinders < kBigDriveCylinders;
    table.wMaxCylinders = classic ? static_cast<uint16_t>(cylinders) : kBigDriveCylinders;
    table.bMaxHeads = kHeads;
    table.bPhysSectorsPerTrack = sectors;
    table.wMaxPhysicalCylinders = table.wMaxCylinders;
    table.bMaxPhysicalHeads = kHeads;
    table.bSectorsPerTrack = sectors;
    return table;
}

bool classicGeometry(const _DRIVE_PARAM_TABLE& table) { return table.wMaxCylinders != kBigDriveCylinders; }

// A logical drive belongs to the configuration its controller keeps: through either controller
// of a storage system it has the same identity, named after the controller that holds it.
std::string configurationSerial(Database& db, const ControllerRow& c) {
    if (c.configOwner == c.id) return c.serial;
    // If the owner's row cannot be found, the controller's own serial stands in, so there is a
    // name in either case.
    auto owner = controllerRow(db, c.configOwner);
    return owner ? owner->serial : c.serial;
}

// Hashes the serial and the number together, as in "S:3" for drive 3 of serial S, and keeps the
// low 32 bits. Identify and configuration both use it, so a drive shows the same value in both
// replies.
uint32_t volumeIdentifier(const std::string& configuration, int64_t number) {
    return static_cast<uint32_t>(std::hash<std::string>{}(configuration + ":" + std::to_string(number)));
}

// The lookup uses configOwner rather than the controller's own id, so both controllers sharing a
// configuration reach the same drives.
std::optional<LogicalDriveRow> addressedLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    return logicalDriveByNumber(db, c.configOwner, command.unit);
}

void configuration(Database& db, const ControllerRow& c, const std::optional<LogicalDriveRow>& ld,
                   std::vector<uint8_t>& bytes) {
    ReplyRecord<_LOGICAL_DRIVE_CONFIG> reply(bytes);
    auto& config = reply.head();
    // Both lists stay empty without a drive; the maps and lengths below are written all the same,
    // so the reply keeps its shape.
    std::vector<int64_t> data, spares;
    if (ld) {
        data = ld->dataDrives;
        spares = ld->spareDrives;
        const auto assigned = static_cast<uint16_t>(data.size());
        config.dwSignature = volumeIdentifier(configurationSerial(db, c), ld->number);
        config.bDataDistributionMode = ld->distribution;
        config.wPhysicalDrives = assigned;
        config.wAssignedDrives = assigned;
        config.wFaultToleranceMode = ld->faultTolerance;
        config.wDrivesConsumedForFaultTolerance = ld->consumedDrives;
        config.wBlockSize = kBlockSize;
        config.bNumberOfParityGroups = ld->parityGroups;
        config.logicalDriveParamTable = geometryFor(ld->blocks, ld->sectors);
        // The geometry decides which size field is valid. The largest classic size, 65534
        // cylinders of 255 heads and 255 sectors, is 4261348350 blocks and still fits in 32 bits,
        // so the narrowing below loses nothing.
        const bool classic = classicGeometry(config.logicalDriveParamTable);
        config.dwBlocksOnVolume = classic ? static_cast<uint32_t>(ld->blocks) : 0xFFFFFFFFu;
        config.qwBigBlocksInLogicalDrive = classic ? 0 : ld->blocks;
        config.wDistribution = static_cast<uint16_t>(ld->stripeBlocks);
        config.bConfigurationFlags = ld->transforming() ? kTransforming : 0;
        // The 32-bit field takes the low half; the 64-bit one next to it carries the whole offset.
        // Blocks per drive are reported in the same two ways further down.
        config.dwDataOffset = static_cast<uint32_t>(ld->dataOffset);
        config.qwExtendedOffsetToData = ld->dataOffset;
        config.bBIOSDisableFlag = ld->bootDisabled ? kBootDisabled : 0;
        const uint64_t perDrive = ld->blocksPerDrive();
        config.dwBlocksPerDrive = static_cast<uint32_t>(perDrive);
        config.qwExtendedBlocksPerDrive = perDrive;
        config.bConfigModMajorVer = ld->configVersion;
        // A size the geometry cannot express is kept in the big field, as the record says here.
        config.bLogicalDriveProperty = classic ? 0 : kBigLogicalDrive;
    }
    // Positions of the extended maps within the reply, unrelated to the drive's own data offset on
    // disk. They start at 0, which is what gets reported if writeDriveMap sets none.
    uint16_t dataOffset = 0, spareOffset = 0;
    config.dwDriveAssignmentMap = writeDriveMap(reply, c, config.pbBigDriveAssignmentMap, dataOffset, data);
    config.dwSpareAssignmentMap = writeDriveMap(reply, c, config.pbBigSpareAssignmentMap, spareOffset, spares);
    config.wOffsetToExtendedDriveAssignmentMap = dataOffset;
    config.wOffsetToExtendedSpareAssignmentMap = spareOffset;
    config.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    config.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    config.dwFixedStructureLength = sizeof(_LOGICAL_DRIVE_CONFIG);
    // Taken after both maps, so that anything they appended is counted.
    config.dwTotalStructureLength = reply.total();
    reply.finish();
}

// The spare standing in for a drive, as the status reports it in byte or word entries.
void spareToReplace(ReplyRecord<_LOGICAL_DRIVE_STATUS>& reply, const ControllerRow& c, uint16_t& offset,
                    const std::map<int64_t, int64_t>& spares) {
    auto& status = reply.head();
    // The entry's position is the spare's number without the bias, and its value is the replaced
    // drive's number with it. With a bias of 0 and spare 9 standing in for drive 2, the word 18
    // bytes into the area is 2; in the byte form, entry 9 is 2.
    if (c.extendedPhysical()) {
        offset = static_cast<uint16_t>(reply.append(2 * size_t{c.maxPhysical}));
        for (const auto& spare : spares)
            putLittleEndian(reply.at(offset + 2 * static_cast<uint32_t>(spare.first)),
                            static_cast<uint16_t>(spare.second + c.deviceIndexBias()));
        return;
    }
    for (const auto& spare : spares)
        status.pbBigSpareToReplaceMap[spare.first] = static_cast<uint8_t>(spare.second + c.deviceIndexBias());
}

void rebuilding(ReplyRecord<_LOGICAL_DRIVE_STATUS>& reply, const ControllerRow& c, const LogicalDriveRow& ld,
                const LogicalDriveHealth& health, uint16_t& percentOffset) {
    auto& status = reply.head();
    // All three fields start as "none", because 0 would name a drive. At most the fields that can
    // hold the index are overwritten below.
    status.bDriveRebuilding = kNoDriveByte;
    status.bBigDriveRebuilding = kNoDriveByte;
    status.wExtendedDriveRebuilding = kNoDriveWord;
    // The area is added before the early return, so the layout of the reply does not depend on
    // whether a rebuild is running.
    if (c.extendedPhysical()) percentOffset = static_cast<uint16_t>(reply.append(c.maxPhysical));
    if (health.rebuildingDrive == kNoDrive) return;
    const auto index = static_cast<uint32_t>(health.rebuildingDrive + c.deviceIndexBias());
    // Index 255 equals the "none" byte, so it goes to the word field, as do the indexes above it.
    // The oldest field is filled as well when the index is small enough for it.
    if (index < kNoDriveByte) {
        status.bBigDriveRebuilding = static_cast<uint8_t>(index);
        if (index < kOldestFormDrives) status.bDriveRebuilding = static_cast<uint8_t>(index);
    } else {
        status.wExtendedDriveRebuilding = static_cast<uint16_t>(index);
    }
    // The offset is still 0 when no area was added, so the caller has to pass it in as 0.
    if (percentOffset) {
        const uint64_t total = ld.blocksPerDrive();
        // With 1000 blocks per drive and 250 left, 750 are done and the entry is 75. More blocks
        // left than the drive has, or a size of 0, gives 0 instead of wrapping around or dividing
        // by zero. The entry is found by drive number, without the bias.
        const uint64_t done = total > health.blocksLeft ? total - health.blocksLeft : 0;
        *reply.at(percentOffset + static_cast<uint32_t>(health.rebuildingDrive)) =
            static_cast<uint8_t>(total ? done * 100 / total : 0);
    }
}

// What the status reports of the drives under a logical drive.
struct DriveStates {
    // The health keeps each spare with the drive it stands in for; the lists below hold plain
    // drive numbers, the form writeDriveMap takes.
    LogicalDriveHealth health;
    std::vector<int64_t> activeSpares, pathFailures;
};

DriveStates driveStates(Database& db, const ControllerRow& c, const LogicalDriveRow& ld) {
    std::vector<PhysicalDriveRow> drives;
    // Numbers without a physical drive row are left out, so healthOf may receive fewer drives than
    // the logical drive names.
    for (int64_t number : ld.dataDrives)
        if (auto drive = physicalDriveByNumber(db, c.configOwner, number)) drives.push_back(std::move(*drive));
    DriveStates states;
    states.health = healthOf(ld, drives);
    for (const auto& spare : states.health.activeSpares) states.activeSpares.push_back(spare.first);
    // One failed path is enough to list a drive, even if its other paths work. Spares are not
    // looked at here.
    for (const PhysicalDriveRow& d : drives)
        if (std::count(ld.dataDrives.begin(), ld.dataDrives.end(), d.number) &&
            std::any_of(d.paths.begin(), d.paths.end(), [](const DrivePath& p) { return p.failed; }))
            states.pathFailures.push_back(d.number);
    return states;
}

void unitState(_LOGICAL_DRIVE_STATUS& status, const LogicalDriveRow& ld, const LogicalDriveHealth& health) {
    status.bUnitStatus = health.unitStatus;
    status.bUnitFlags = health.unitFlags;
    // The 32-bit count stops at its maximum instead of wrapping: 5000000000 blocks left are
    // reported as 0xFFFFFFFF, with the exact count in the big field.
    status.dwBlocksLeftToRecover =
        health.blocksLeft > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(health.blocksLeft);
    status.qwBigBlocksLeftToRecover = health.blocksLeft;
    status.bMediaExchanged = ld.mediaExchanged ? 1 : 0;
    status.bExpandFailure = ld.expandFailure ? 1 : 0;
    status.bRedundantCablingFlags = health.pathFailure ? kPathFailure : 0;
}

// The drive maps and the rebuild, their extended areas in the order they follow the structure.
void driveMaps(ReplyRecord<_LOGICAL_DRIVE_STATUS>& reply, const ControllerRow& c,
               const std::optional<LogicalDriveRow>& ld, const DriveStates& states) {
    auto& status = reply.head();
    const LogicalDriveHealth& health = states.health;
    // Each offset is filled in by the call that writes its area and copied into the structure at
    // the end; one that no call sets stays 0.
    uint16_t failure = 0, replacement = 0, activeSpare = 0, replacedOk = 0, toReplace = 0, percent = 0, paths = 0;
    status.dwDriveFailureMap = writeDriveMap(reply, c, status.pbBigDriveFailureMap, failure, health.failedDrives);
    status.dwReplacementDriveMap =
        writeDriveMap(reply, c, status.pbBigReplacementDriveMap, replacement, health.replacedDrives);
    status.dwActiveSpareMap = writeDriveMap(reply, c, status.pbBigActiveSpareMap, activeSpare, states.activeSpares);
    // No drive is ever reported here, but the empty map is still written so that its place and
    // offset exist like the others'.
    status.dwReplacedMarkedOKMap = writeDriveMap(reply, c, status.pbBigReplacedMarkedOKMap, replacedOk, {});
    // For this map only the big form and the extended area are used; the 32-bit map that the call
    // returns is dropped.
    writeDriveMap(reply, c, status.pbBigRedundantPathFailureMap, paths, states.pathFailures);
    spareToReplace(reply, c, toReplace, health.activeSpares);
    if (ld) {
        rebuilding(reply, c, *ld, health, percent);
    } else {
        // Without a drive, rebuilding() is not called, so the "none" marks are set here. The
        // percentage area is not added either, and its offset stays 0.
        status.bDriveRebuilding = kNoDriveByte;
        status.bBigDriveRebuilding = kNoDriveByte;
        status.wExtendedDriveRebuilding = kNoDriveWord;
    }
    status.wOffsetToExtendedDriveFailureMap = failure;
    status.wOffsetToExtendedReplacementDriveMap = replacement;
    status.wOffsetToExtendedActiveSpareMap = activeSpare;
    status.wOffsetToExtendedReplacedMarkedOKMap = replacedOk;
    status.wOffsetToExtendedSpareToReplaceMap = toReplace;
    status.wOffsetToDriveRebuildPercentage = percent;
    status.wOffsetToExtendedRedundantPathFailureMap = paths;
}

void status(Database& db, const ControllerRow& c, const std::optional<LogicalDriveRow>& ld,
            std::vector<uint8_t>& bytes) {
    ReplyRecord<_LOGICAL_DRIVE_STATUS> reply(bytes);
    auto& status = reply.head();
    // Stays at its defaults when there is no drive, which gives driveMaps empty lists to write.
    DriveStates states;
    if (ld) {
        states = driveStates(db, c, *ld);
        unitState(status, *ld, states.health);
    } else {
        status.bUnitStatus = kUnitNotConfigured;
    }
    driveMaps(reply, c, ld, states);
    status.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    status.dwFixedStructureLength = sizeof(_LOGICAL_DRIVE_STATUS);
    // driveMaps has to run first, since its areas are part of this length.
    status.dwTotalStructureLength = reply.total();
    reply.finish();
}

}  // namespace

ControlOutcome identifyLogicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command,
                                    std::vector<uint8_t>& bytes) {
    // Without a drive, the block below is skipped and the command still succeeds; the caller has
    // to tell from the contents.
    auto ld = addressedLogicalDrive(db, c, command);
    ReplyRecord<_IDENTIFY_LOGICAL_DRIVE> reply(bytes);
    auto& id = reply.head();
    if (ld) {
        id.wBlockSize = kBlockSize;
        id.logicalDriveParamTable = geometryFor(ld->blocks, ld->sectors);
        // The limit here is the 32-bit range, not the geometry as in the configuration reply. A
        // drive of 816001 blocks with 32 sectors shows that size here, but 0xFFFFFFFF plus the big
        // field there.
        id.dwBlocksOnVolume = ld->blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ld->blocks);
        id.qwBigBlocksInLogicalDrive = ld->blocks;
        id.bFaultToleranceMode = static_cast<uint8_t>(ld->faultTolerance);
        id.bBIOSDisableFlag = ld->bootDisabled ? kBootDisabled : 0;
        const std::string owner = configurationSerial(db, c);
        id.dwVolumeIdentifier = volumeIdentifier(owner, ld->number);
        // All 64 bytes carry the label; only a shorter one ends in a zero byte.
        copyText(id.sVolumeLabel, sizeof(id.sVolumeLabel), ld->label);
        // The name the drive's device identification page gives it.
        const std::vector<uint8_t> name = extendedName(owner, static_cast<uint16_t>(ld->number));
        // The copy is bounded only by the name's own length, so extendedName must not return more
        // bytes than bPage83Identifier holds.
        std::copy(name.begin(), name.end(), id.bPage83Identifier);
    }
    reply.finish();
    return {};
}

ControlOutcome senseLogicalDriveStatus(Database& db, const ControllerRow& c, const BmicCommand& command,
                                       std::vector<uint8_t>& bytes) {
    auto ld = addressedLogicalDrive(db, c, command);
    // Progress is made before the status is read, so the reply shows the state after this step.
    // When the erase step returns false, the drive is treated as absent and reported as not
    // configured.
    if (ld) advanceTransformation(db, c, *ld);
    if (ld && !advanceLogicalDriveErase(db, c, *ld)) ld.reset();
    status(db, c, ld, bytes);
    return {};
}

ControlOutcome senseLogicalDriveConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command,
                                              std::vector<uint8_t>& bytes) {
    // Unlike the status query, this one does not advance a transformation or an erase; it reports
    // the row as it stands.
    configuration(db, c, addressedLogicalDrive(db, c, command), bytes);
    return {};
}

// A transformation in progress still has the layout it started from; otherwise the original
// configuration is the current one.
ControlOutcome senseOriginalLogicalDriveConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command,
                                                      std::vector<uint8_t>& bytes) {
    auto ld = addressedLogicalDrive(db, c, command);
    // A stored record is returned byte for byte, without going through configuration().
    if (ld && !ld->originalRecord.empty()) {
        bytes = ld->originalRecord;
        return {};
    }
    if (ld && ld->transforming()) {
        // Only the local copy is altered, so the stored row keeps its current drives. The reply
        // then counts and maps the drives the change started from.
        ld->dataDrives = ld->originalDrives;
        ld->originalDrives.clear();
    }
    configuration(db, c, ld, bytes);
    return {};
}

}  // namespace Sim
