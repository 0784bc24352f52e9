/*
 * Answers BMIC commands by building the reply records of a simulated controller from its database
 * rows. answerBmic first offers a command to the logical-drive data and drive command responders,
 * and dispatches by opcode only when both decline. Each record function fills the head of a Reply,
 * appends drive maps where the controller needs them, stores their offsets and the total length,
 * and calls finish() last. Commands that cannot be answered come back as a check condition with an
 * illegal-request sense key.
 */
#include "sim/bmic_responder.h"

#include "sim/drive_command_responder.h"
#include "sim/logical_drive_data_responder.h"
#include "sim/wire_text.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Sim {

namespace {

constexpr uint8_t kIdentifyLogicalDrive = 0x10;
constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kSenseLogicalDriveConfiguration = 0x50;
constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint8_t kSenseSubsystemInformation = 0x66;

constexpr uint16_t kBlockSize = 512;
constexpr uint8_t kHeads = 255;
constexpr uint8_t kSectorsPerTrack = 32;
// Doubles as a marker: a drive with this cylinder count has its real size in the 64-bit block
// field.
constexpr uint16_t kBigDriveCylinders = 0xFFFF;
constexpr uint8_t kMoreControllerFlagSas = 0x20;
constexpr uint8_t kDeviceFlagData = 0x20;
constexpr uint8_t kDeviceFlagSpare = 0x40;
// Physical-drive commands to a controller that is not SAS count from here, so index 128 means
// drive 0.
constexpr uint32_t kParallelDriveOffset = 128;
constexpr uint8_t kParallelDrivesPerBus = 16;
constexpr uint32_t kConfigurationSignature = 0x4B445853;
constexpr uint8_t kUnitStatusNotConfigured = 2;

// Bit 10 lands in byte 1 with mask 0x04, the same order in which written maps are read back. There
// is no bounds check, so the caller must keep the number within the map.
void setBit(uint8_t* map, int64_t bit) { map[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); }

// A record of structure S, followed by the extended maps of controllers above
// 32 logical or 128 physical drives.
template <class S>
class Reply {
public:
    // Whatever the caller's vector held is dropped. The first sizeof(S) bytes stay zero until
    // finish() fills them.
    explicit Reply(std::vector<uint8_t>& bytes) : bytes_(bytes) { bytes_.assign(sizeof(S), 0); }

    // The head lives apart from the byte vector, so a reference to it stays valid when appendMap()
    // makes the vector reallocate.
    S& head() { return head_; }

    // Appends a zeroed map of the given length; returns its offset.
    uint16_t appendMap(size_t length) {
        size_t offset = bytes_.size();
        bytes_.resize(offset + length, 0);
        // The record's offset fields are 16 bits wide, so a reply must stay small enough for each
        // map to start below 65536.
        return static_cast<uint16_t>(offset);
    }
    // Callers keep the offset rather than this pointer, because a later appendMap() may move the
    // bytes.
    uint8_t* at(uint16_t offset) { return bytes_.data() + offset; }
    uint32_t total() const { return static_cast<uint32_t>(bytes_.size()); }

    // Must run after the last change to the head, offsets and total length included; later changes
    // would not reach the reply. It overwrites just the fixed part, so the appended maps survive.
    void finish() { std::memcpy(bytes_.data(), &head_, sizeof(S)); }

private:
    std::vector<uint8_t>& bytes_;
    S head_{};
};

// Rounds up to whole bytes: 128 drives take 16 bytes, 129 take 17.
size_t physicalMapBytes(const ControllerRow& c) { return (c.maxPhysical + 7u) / 8u; }

// One physical drive map in the form the controller uses: the big map up to
// 128 drives, else an extended map located by its offset field.
template <class S>
void writeDriveMap(Reply<S>& reply, const ControllerRow& c, uint8_t* bigMap, uint16_t& offsetField,
                   const std::vector<int64_t>& drives) {
    // An extended map is appended even when the drive list is empty, so its offset always points
    // at a real map. On smaller controllers the offset is left alone and keeps the caller's 0.
    if (c.maxPhysical > 128) {
        offsetField = reply.appendMap(physicalMapBytes(c));
        for (int64_t d : drives) setBit(reply.at(offsetField), d);
    } else {
        for (int64_t d : drives) setBit(bigMap, d);
    }
}

_DRIVE_PARAM_TABLE geometryFor(uint64_t blocks) {
    _DRIVE_PARAM_TABLE table{};
    const uint64_t perCylinder = uint64_t{kHeads} * kSectorsPerTrack;
    const uint64_t cylinders = blocks / perCylinder;
    // A cylinder holds 255 * 32 = 8160 blocks. 816,000 blocks are exactly 100 cylinders and stay
    // classic; 816,001 blocks leave a remainder and get the marker. A size of exactly 65535
    // cylinders must take the marker too, since its count could not be told from it.
    const bool classic = blocks % perCylinder == 0 && cylinders < kBigDriveCylinders;
    table.wMaxCylinders = classic ? static_cast<uint16_t>(cylinders) : kBigDriveCylinders;
    table.bMaxHeads = kHeads;
    table.bPhysSectorsPerTrack = kSectorsPerTrack;
    table.wMaxPhysicalCylinders = table.wMaxCylinders;
    table.bMaxPhysicalHeads = kHeads;
    table.bSectorsPerTrack = kSectorsPerTrack;
    return table;
}

bool classicGeometry(const _DRIVE_PARAM_TABLE& table) { return table.wMaxCylinders != kBigDriveCylinders; }

uint32_t volumeIdentifier(const ControllerRow& c, int64_t number) {
    // The colon keeps serial and number apart: without it, serial "A1" with drive 2 and serial "A"
    // with drive 12 would hash the same text. The identify and configuration replies both call
    // this, so their identifiers for a drive agree. The standard promises equal hashes only within
    // one run of the program, so don't store the value.
    return static_cast<uint32_t>(std::hash<std::string>{}(c.serial + ":" + std::to_string(number)));
}

ControlOutcome identifyController(Database& db, const ControllerRow& c, std::vector<uint8_t>& bytes) {
    Reply<_IDENTIFY_CONTROLLER> reply(bytes);
    auto& id = reply.head();
    const auto logical = logicalDrives(db, c.configOwner);
    const auto drives = physicalDrives(db, c.configOwner);
    const uint16_t count = static_cast<uint16_t>(logical.size());
    // Above 32 logical drives this byte is fixed at 0xFF and the real count is found only in the
    // extended field below.
    id.bConfiguredLogicalDrives = c.maxLogical > 32 ? 0xFF : static_cast<uint8_t>(count);
    id.wExtendedLogicalUnitCount = count;
    copyText(id.sRAMFirmwareRev, sizeof(id.sRAMFirmwareRev), c.firmware);
    copyText(id.sROMFirmwareRev, sizeof(id.sROMFirmwareRev), c.firmware);
    id.dwBoardID = c.modelCode;
    id.dwConfigurationSignature = kConfigurationSignature;
    id.bProtocolChipCount = 1;
    id.bDrivesPerBus = c.sas ? 0 : kParallelDrivesPerBus;
    id.bMoreControllerFlags = c.sas ? kMoreControllerFlagSas : 0;
    id.wMaximumLogicalDevicesSupported = c.maxLogical;
    id.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    id.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    id.bPCISlot = static_cast<uint8_t>(c.slot);
    Statement enclosures(db, "SELECT count(*) FROM enclosures WHERE controller_id = ?");
    // count(*) yields one row even when there are no enclosures, so a single step is enough.
    enclosures.bind(1, c.configOwner).step();
    id.bEnclosureCount = static_cast<uint8_t>(enclosures.integer(0));

    std::vector<int64_t> present, external, nonDisk;
    for (const auto& d : drives) {
        present.push_back(d.number);
        // A port name ending in 'E', such as "1E", marks an external drive. The empty check must
        // come first because back() on an empty string is undefined.
        if (!d.port.empty() && d.port.back() == 'E') external.push_back(d.number);
        // This older map has 32 bits, so it covers drives 0 to 31; a larger shift would be
        // undefined. Higher numbers appear only in the map written further down.
        if (d.number < 32) id.dwDrivePresentMap |= 1u << d.number;
    }
    // Tape drives have their own table and are added here to the non-disk map alone, not to the
    // present map.
    Statement tapes(db, "SELECT number FROM tape_drives WHERE controller_id = ? ORDER BY number");
    tapes.bind(1, c.configOwner);
    while (tapes.step()) nonDisk.push_back(tapes.integer(0));
    // These stay 0 when the maps fit in the fixed structure, and 0 is then what the offset fields
    // report.
    uint16_t presentOffset = 0, externalOffset = 0, nonDiskOffset = 0;
    writeDriveMap(reply, c, id.pbBigDrivePresentMap, presentOffset, present);
    writeDriveMap(reply, c, id.pbBigExternalDriveMap, externalOffset, external);
    writeDriveMap(reply, c, id.pbBigNonDiskMap, nonDiskOffset, nonDisk);
    id.wOffsetToExtendedDrivePresentMap = presentOffset;
    id.wOffsetToExtendedExternalDriveMap = externalOffset;
    id.wOffsetToExtendedNonDiskMap = nonDiskOffset;
    id.dwFixedStructureLength = sizeof(_IDENTIFY_CONTROLLER);
    // Read the total only after all three maps are appended. With 129 drives it is the fixed
    // length plus 3 * 17 bytes.
    id.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome senseControllerParameters(const ControllerRow& c, std::vector<uint8_t>& bytes) {
    Reply<_CONTROLLER_PARAMETERS> reply(bytes);
    auto& p = reply.head();
    copyText(p.sAccessID, sizeof(p.sAccessID), c.accessId);
    copyText(p.sHardwareName, sizeof(p.sHardwareName), c.hardwareName);
    reply.finish();
    return {};
}

ControlOutcome senseSubsystemInformation(const ControllerRow& c, std::vector<uint8_t>& bytes) {
    Reply<_SUBSYSTEM_PARAMETERS> reply(bytes);
    auto& s = reply.head();
    s.bControllerSlotNumber = static_cast<uint8_t>(c.slot);
    copyText(s.sChassisSerialNumber, sizeof(s.sChassisSerialNumber), c.chassisSerial);
    copyText(s.sControllerSerialNumber, sizeof(s.sControllerSerialNumber), c.serial);
    copyText(s.sCacheSerialNumber, sizeof(s.sCacheSerialNumber), c.cacheSerial);
    copyText(s.sProductID, sizeof(s.sProductID), c.productId);
    // No map is appended to this record, so the total is just the size of the structure.
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome identifyLogicalDrive(const ControllerRow& c, const std::optional<LogicalDriveRow>& ld,
                                    std::vector<uint8_t>& bytes) {
    Reply<_IDENTIFY_LOGICAL_DRIVE> reply(bytes);
    auto& id = reply.head();
    // A unit without a logical drive still succeeds: the reply has its normal length and is all
    // zeros, so a caller tells an empty unit by its zero block size and block count.
    if (ld) {
        id.wBlockSize = kBlockSize;
        id.logicalDriveParamTable = geometryFor(ld->blocks);
        // Sizes beyond 32 bits are capped here instead of wrapping to a small number; the 64-bit
        // field next to it holds the true size.
        id.dwBlocksOnVolume = ld->blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ld->blocks);
        id.qwBigBlocksInLogicalDrive = ld->blocks;
        id.bFaultToleranceMode = static_cast<uint8_t>(ld->faultTolerance);
        id.dwVolumeIdentifier = volumeIdentifier(c, ld->number);
        // One byte less than the field is offered, so the last byte of the label keeps its zero
        // from the cleared head.
        copyText(id.sVolumeLabel, sizeof(id.sVolumeLabel) - 1, ld->label);
        // NAA 6 identifier: the volume id twice behind a fixed company prefix.
        uint8_t page83[16] = {0x60, 0x05, 0x08, 0xB1};
        uint32_t volume = id.dwVolumeIdentifier;
        // The volume id goes into the last four bytes, highest byte first: 0x11223344 becomes 11
        // 22 33 44. The byte before them takes the low 8 bits of the drive number, and bytes 4 to
        // 10 stay zero.
        for (int i = 0; i < 4; ++i) page83[12 + i] = static_cast<uint8_t>(volume >> (24 - 8 * i));
        page83[11] = static_cast<uint8_t>(ld->number);
        std::memcpy(id.bPage83Identifier, page83, sizeof(page83));
    }
    reply.finish();
    return {};
}

ControlOutcome senseLogicalDriveConfiguration(const ControllerRow& c, const std::optional<LogicalDriveRow>& ld,
                                              std::vector<uint8_t>& bytes) {
    Reply<_LOGICAL_DRIVE_CONFIG> reply(bytes);
    auto& config = reply.head();
    std::vector<int64_t> data, spares;
    // For a unit without a drive this block is skipped, but the maps, limits and lengths below are
    // still filled, with both maps empty.
    if (ld) {
        data = ld->dataDrives;
        spares = ld->spareDrives;
        const uint16_t assigned = static_cast<uint16_t>(data.size());
        config.dwSignature = volumeIdentifier(c, ld->number);
        config.bDataDistributionMode = ld->distribution;
        config.wPhysicalDrives = assigned;
        config.wAssignedDrives = assigned;
        config.wFaultToleranceMode = ld->faultTolerance;
        config.wDrivesConsumedForFaultTolerance = ld->consumedDrives;
        config.wBlockSize = kBlockSize;
        config.bNumberOfParityGroups = ld->parityGroups;
        config.logicalDriveParamTable = geometryFor(ld->blocks);
        const bool classic = classicGeometry(config.logicalDriveParamTable);
        config.dwBlocksOnVolume = classic ? static_cast<uint32_t>(ld->blocks) : 0xFFFFFFFFu;
        // Zero tells a reader to work the size out from the geometry, which is how
        // readWrittenLayout treats it when the record is written back. The identify reply differs:
        // it always gives the 64-bit size.
        config.qwBigBlocksInLogicalDrive = classic ? 0 : ld->blocks;
        config.wDistribution = static_cast<uint16_t>(ld->stripeBlocks);
        config.dwDataOffset = static_cast<uint32_t>(ld->dataOffset);
        config.qwExtendedOffsetToData = ld->dataOffset;
        // Drives used up by fault tolerance hold no user data. The row must leave at least one
        // data drive and have a nonzero stripe size, since the next step divides by their product.
        const uint64_t dataDrives = assigned - ld->consumedDrives;
        // Rounds the volume up to whole stripes and takes one drive's share. For 1000 blocks,
        // 128-block stripes and 3 data drives, (1000 + 384 - 1) / 384 is 3 stripes, or 384 blocks
        // on each drive.
        const uint64_t perDrive =
            (ld->blocks + ld->stripeBlocks * dataDrives - 1) / (ld->stripeBlocks * dataDrives) * ld->stripeBlocks;
        config.dwBlocksPerDrive = static_cast<uint32_t>(perDrive);
        config.qwExtendedBlocksPerDrive = perDrive;
    }
    uint16_t dataOffset = 0, spareOffset = 0;
    writeDriveMap(reply, c, config.pbBigDriveAssignmentMap, dataOffset, data);
    writeDriveMap(reply, c, config.pbBigSpareAssignmentMap, spareOffset, spares);
    // The 32-bit map is filled only on controllers that use the big map, and only for drives 0 to
    // 31. Above 128 drives it stays 0 and the extended map is the sole source.
    for (int64_t d : data)
        if (d < 32 && c.maxPhysical <= 128) config.dwDriveAssignmentMap |= 1u << d;
    config.wOffsetToExtendedDriveAssignmentMap = dataOffset;
    config.wOffsetToExtendedSpareAssignmentMap = spareOffset;
    config.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    config.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    config.dwFixedStructureLength = sizeof(_LOGICAL_DRIVE_CONFIG);
    config.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome senseLogicalDriveStatus(const ControllerRow& c, const std::optional<LogicalDriveRow>& ld,
                                       std::vector<uint8_t>& bytes) {
    Reply<_LOGICAL_DRIVE_STATUS> reply(bytes);
    auto& status = reply.head();
    // Only a missing drive sets a status; an existing one keeps the 0 of the cleared head.
    if (!ld) status.bUnitStatus = kUnitStatusNotConfigured;
    // Every simulated volume is healthy: all maps empty, in whichever form the controller uses.
    const std::vector<int64_t> none;
    uint16_t failure = 0, replacement = 0, activeSpare = 0, replacedOk = 0;
    // The empty maps are still written because a controller above 128 drives must return four
    // zeroed maps with valid offsets. Skipping them would leave the offsets 0 and shorten the
    // reply.
    writeDriveMap(reply, c, status.pbBigDriveFailureMap, failure, none);
    writeDriveMap(reply, c, status.pbBigReplacementDriveMap, replacement, none);
    writeDriveMap(reply, c, status.pbBigActiveSpareMap, activeSpare, none);
    writeDriveMap(reply, c, status.pbBigReplacedMarkedOKMap, replacedOk, none);
    status.wOffsetToExtendedDriveFailureMap = failure;
    status.wOffsetToExtendedReplacementDriveMap = replacement;
    status.wOffsetToExtendedActiveSpareMap = activeSpare;
    status.wOffsetToExtendedReplacedMarkedOKMap = replacedOk;
    status.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    status.dwFixedStructureLength = sizeof(_LOGICAL_DRIVE_STATUS);
    status.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome identifyPhysicalDrive(const ControllerRow& c, const PhysicalDriveRow& d, std::vector<uint8_t>& bytes) {
    Reply<_PHYSICAL_DRIVE_STATUS> reply(bytes);
    auto& s = reply.head();
    // Parallel drives are split into a bus and an ID, 16 to a bus: drive 35 is bus 2, ID 3. SAS
    // drives report bus 0 and the low 8 bits of their number.
    s.bSCSIBus = c.sas ? 0 : static_cast<uint8_t>(d.number / kParallelDrivesPerBus);
    s.bSCSIID = static_cast<uint8_t>(c.sas ? d.number : d.number % kParallelDrivesPerBus);
    s.wBlockSize = kBlockSize;
    s.dwTotalBlocks = d.blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(d.blocks);
    s.qwBIGTotalBlockCount = d.blocks;
    copyText(s.sDriveModel, sizeof(s.sDriveModel), d.model);
    copyText(s.sDriveSerialNumber, sizeof(s.sDriveSerialNumber), d.serial);
    copyText(s.sDriveFirmwareRevision, sizeof(s.sDriveFirmwareRevision), d.firmware);
    // A drive in any other role gets neither flag.
    if (d.role == "data") s.bMoreDeviceFlags |= kDeviceFlagData;
    if (d.role == "spare") s.bMoreDeviceFlags |= kDeviceFlagSpare;
    copyText(s.sPhysicalPort, sizeof(s.sPhysicalPort), d.port);
    s.bPhysicalBox = static_cast<uint8_t>(d.box);
    s.bPhysicalBay = static_cast<uint8_t>(d.bay);
    s.dwRPM = d.rpm;
    // A world-wide id unique to the drive's serial number.
    uint64_t wwid = 0x5000C50000000000ull | (std::hash<std::string>{}(d.serial) & 0xFFFFFFFFFFull);
    // The id is stored highest byte first. Its upper 24 bits are fixed and the lower 40 come from
    // the serial number's hash.
    for (int i = 0; i < 8; ++i) s.bWWID[i] = static_cast<uint8_t>(wwid >> (56 - 8 * i));
    s.bNegotiatedLinkRate[0] = d.linkRate;
    reply.finish();
    return {};
}

// Drive number from the index a physical-drive command carries.
int64_t driveNumberOf(const ControllerRow& c, const BmicCommand& command) {
    // The low byte of the index comes from the lowest byte of the detail on a remote controller
    // and from the highest on a local one. The unit's high byte supplies bits 8 to 15. A local
    // command with detail 0x05000000 and unit 0x0100 gives 0x105, or 261, which is drive 261 on
    // SAS and 133 otherwise.
    uint32_t index = c.remote() ? (command.detail & 0xFF) : ((command.detail >> 24) & 0xFF);
    index |= command.unit & 0xFF00u;
    if (!c.sas) {
        // Must be tested before subtracting: the index is unsigned and would wrap to a huge drive
        // number. The -1 tells the caller that no drive is meant.
        if (index < kParallelDriveOffset) return -1;
        index -= kParallelDriveOffset;
    }
    return index;
}

}  // namespace

ControlOutcome answerBmic(Database& db, const ControllerRow& c, const BmicCommand& command,
                          std::vector<uint8_t>& reply) {
    // The first responder to return an outcome ends the search, even if that outcome is a refusal.
    // An opcode claimed here never reaches the switch below, so the order matters when adding one.
    if (auto outcome = answerLogicalDriveData(db, c, command, reply)) return *outcome;
    if (auto outcome = answerDriveCommand(db, c, command, reply)) return *outcome;
    // Everything below only returns data, so a command in any other direction is refused as an
    // unknown opcode before its opcode is looked at.
    if (command.direction != InfoMgr::kDirectionFromDevice)
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    switch (command.opcode) {
        case kIdentifyController:
            return identifyController(db, c, reply);
        case kSenseControllerParameters:
            return senseControllerParameters(c, reply);
        case kSenseSubsystemInformation:
            return senseSubsystemInformation(c, reply);
        case kIdentifyLogicalDrive:
        case kSenseLogicalDriveStatus:
        case kSenseLogicalDriveConfiguration: {
            // Only a unit beyond the controller's limit is an error. One within it but without a
            // drive passes an empty row on, and each reply function describes the empty unit in
            // its own way.
            if (command.unit >= c.maxLogical)
                return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);
            auto ld = logicalDriveByNumber(db, c.configOwner, command.unit);
            if (command.opcode == kIdentifyLogicalDrive) return identifyLogicalDrive(c, ld, reply);
            if (command.opcode == kSenseLogicalDriveStatus) return senseLogicalDriveStatus(c, ld, reply);
            return senseLogicalDriveConfiguration(c, ld, reply);
        }
        case kIdentifyPhysicalDrive: {
            int64_t number = driveNumberOf(c, command);
            // A negative number skips the query and counts as not found. Unlike an empty logical
            // unit, an absent physical drive is refused, so identifyPhysicalDrive can rely on
            // having a row.
            auto drive = number < 0 ? std::nullopt : physicalDriveByNumber(db, c.configOwner, number);
            if (!drive) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);
            return identifyPhysicalDrive(c, *drive, reply);
        }
        default:
            return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    }
}

}  // namespace Sim
