/*
 * Answers the three requests that describe a controller: its identity and present state, its
 * serial numbers and ports, and which logical drives can be transformed. Each answer builds a
 * ReplyRecord over the caller's bytes, fills its head, adds any variable areas, stores the total
 * length and calls finish() last. The identity answer is split among helpers that each fill their
 * own part of one shared head. Drives, enclosures and logical drives are looked up by configOwner,
 * but the cache module and ports by the controller's own id. None of the answers reads the
 * command.
 */
#include "sim/bmic/bmic_replies.h"
#include "sim/bmic/board_identity.h"
#include "sim/state/controller_state_rows.h"
#include "sim/state/enclosure_rows.h"
#include "sim/state/redundancy_state.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kMoreControllerFlagSas = 0x20;
constexpr uint8_t kParallelDrivesPerBus = 16;
constexpr uint8_t kMostPortsPerList = 8;
constexpr uint8_t kPhysPerPort = 4;
constexpr uint32_t kKiBPerMB = 1024;

// Parallel controllers have one protocol chip per bus; the topology names the count, or it is
// as many buses as the drives and enclosures occupy.
uint8_t busCount(Database& db, const ControllerRow& c) {
    // A count of zero from the topology means it named none, and the buses are then worked out
    // below.
    if (!c.sas && c.buses) return c.buses;
    if (c.sas) return 1;
    // Starting at one gives a controller without drives or enclosures one bus. The highest place
    // decides, not the number of buses in use: a single drive numbered 35 gives 35 / 16 + 1 = 3.
    int64_t buses = 1;
    for (const DrivePlace& d : drivePlaces(db, c.configOwner))
        buses = std::max<int64_t>(buses, d.number / kParallelDrivesPerBus + 1);
    for (const EnclosureRow& e : enclosures(db, c.configOwner))
        for (const EnclosureLocation& l : e.locations) buses = std::max<int64_t>(buses, l.bus + 1);
    return static_cast<uint8_t>(buses);
}

void identifyCache(Database& db, const ControllerRow& c, _IDENTIFY_CONTROLLER& id) {
    auto cache = cacheModule(db, c.id);
    // Without a module that is present, the cache fields of the head are left as they were.
    if (!cache || !cache->present) return;
    id.bPercentWriteCache = cache->writePercent;
    // Whole megabytes, rounded down: 524288 KiB gives 512. The total memory field below gets the
    // same figure.
    id.wDaughterboardSizeInMB = static_cast<uint16_t>(cache->totalKiB / kKiBPerMB);
    id.bCacheBatteryCount = static_cast<uint8_t>(cache->batteries);
    id.wTotalAvailableMemorySize = static_cast<uint16_t>(cache->totalKiB / kKiBPerMB);
}

// Who the controller is, what it runs and the feature flags it reports.
void identifyBoard(const ControllerRow& c, _IDENTIFY_CONTROLLER& id) {
    copyText(id.sRAMFirmwareRev, sizeof(id.sRAMFirmwareRev), c.firmware);
    copyText(id.sROMFirmwareRev, sizeof(id.sROMFirmwareRev), c.firmware);
    id.dwBoardID = reportedBoardId(c);
    id.dwConfigurationSignature = kConfigurationSignature;
    id.cMarketingRevision = static_cast<char>(c.marketingRevision);
    id.bControllerFlags = c.controllerFlags;
    id.bPKWSupport = c.pkw;
    // The feature word is split low byte first, so 0x0102 is stored as 0x02, 0x01.
    id.pbFeaturesSupported[0] = static_cast<uint8_t>(c.features);
    id.pbFeaturesSupported[1] = static_cast<uint8_t>(c.features >> 8);
    // The SAS bit is added to the configured flags, so a SAS controller reports it even when
    // moreFlags lacks it.
    id.bMoreControllerFlags = static_cast<uint8_t>((c.sas ? kMoreControllerFlagSas : 0) | c.moreFlags);
    id.dwYetMoreControllerFlags = c.yetMoreFlags;
    id.bPCISlot = static_cast<uint8_t>(c.location.slot);
    id.wFirmwareBuildNumber = c.build;
    copyText(id.sVendorID, sizeof(id.sVendorID), "QV", ' ');
    copyText(id.sProductID, sizeof(id.sProductID), c.productId, ' ');
}

// The drives and stripes it takes.
void identifyLimits(const ControllerRow& c, _IDENTIFY_CONTROLLER& id) {
    id.bDrivesPerBus = c.sas ? 0 : kParallelDrivesPerBus;
    id.wMaximumLogicalDevicesSupported = c.maxLogical;
    id.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    id.wMaximumPhysicalDrivesPerLogicalUnit = c.maxPhysical;
    id.dwMaximumSafeFullStripeSizeMB = c.maxSafeStripeMB;
    id.wMaximumRAID01StripeSize = c.maxStripeRaid01;
    id.wMaximumRAID45StripeSize = c.maxStripeRaid45;
    id.wMaximumRAID6StripeSize = c.maxStripeRaid6;
}

// What it holds now: logical drives, protocol chips, enclosures and expanders, its redundancy and
// its cache.
void identifyState(Database& db, const ControllerRow& c, _IDENTIFY_CONTROLLER& id) {
    const auto count = static_cast<uint16_t>(logicalDriveCount(db, c.configOwner));
    // The byte cannot hold every count an extended controller may have, so 0xFF stands in it there
    // and the reader takes the real number from the 16-bit field below.
    id.bConfiguredLogicalDrives = c.extendedLogical() ? 0xFF : static_cast<uint8_t>(count);
    id.wExtendedLogicalUnitCount = count;
    id.bProtocolChipCount = busCount(db, c);
    id.bEnclosureCount = static_cast<uint8_t>(reportedEnclosureCount(db, c.configOwner));
    id.bExpanderCount = static_cast<uint8_t>(expanderCount(db, c.configOwner));
    const RedundancyState redundancy = redundancyOf(db, c);
    id.bSupportedControllerModes = redundancy.supportedModes;
    id.bCurrentControllerMode = redundancy.currentMode;
    id.bControllerStatus = redundancy.status;
    id.bRedundantFailureReason = redundancy.failureReason;
    identifyCache(db, c, id);
}

// The present, external and non-disk drive maps, their extended areas in that order.
void identifyDriveMaps(Database& db, const ControllerRow& c, ReplyRecord<_IDENTIFY_CONTROLLER>& reply) {
    std::vector<int64_t> present, external, nonDisk;
    for (const DrivePlace& d : drivePlaces(db, c.configOwner)) {
        present.push_back(d.number);
        // A port name ending in E, such as 1E, marks the drive as external. The empty test must
        // come first, since back() on an empty string is undefined.
        if (!d.port.empty() && d.port.back() == 'E') external.push_back(d.number);
    }
    // Tapes count as present too, so the non-disk map is a subset of the present map. Their port
    // is not looked at, and they never enter the external map.
    for (const TapeDriveRow& t : tapeDrives(db, c.configOwner)) {
        present.push_back(t.number);
        nonDisk.push_back(t.number);
    }
    auto& id = reply.head();
    uint16_t presentOffset = 0, externalOffset = 0, nonDiskOffset = 0;
    id.dwDrivePresentMap = writeDriveMap(reply, c, id.pbBigDrivePresentMap, presentOffset, present);
    id.dwExternalDriveMap = writeDriveMap(reply, c, id.pbBigExternalDriveMap, externalOffset, external);
    id.dwNonDiskMap = writeDriveMap(reply, c, id.pbBigNonDiskMap, nonDiskOffset, nonDisk);
    id.wOffsetToExtendedDrivePresentMap = presentOffset;
    id.wOffsetToExtendedExternalDriveMap = externalOffset;
    id.wOffsetToExtendedNonDiskMap = nonDiskOffset;
}

}  // namespace

ControlOutcome identifyController(Database& db, const ControllerRow& c, const BmicCommand&,
                                  std::vector<uint8_t>& bytes) {
    ReplyRecord<_IDENTIFY_CONTROLLER> reply(bytes);
    auto& id = reply.head();
    identifyBoard(c, id);
    identifyLimits(c, id);
    identifyState(db, c, id);
    // The drive maps come after the other parts and before the lengths, because their extended
    // areas can make the record longer; a total taken earlier would leave them out.
    identifyDriveMaps(db, c, reply);
    id.dwFixedStructureLength = sizeof(_IDENTIFY_CONTROLLER);
    id.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome senseSubsystemInformation(Database& db, const ControllerRow& c, const BmicCommand&,
                                         std::vector<uint8_t>& bytes) {
    ReplyRecord<_SUBSYSTEM_PARAMETERS> reply(bytes);
    auto& s = reply.head();
    s.bControllerSlotNumber = static_cast<uint8_t>(c.location.slot);
    copyText(s.sChassisSerialNumber, sizeof(s.sChassisSerialNumber), c.chassisSerial);
    copyText(s.sControllerSerialNumber, sizeof(s.sControllerSerialNumber), c.serial);
    copyText(s.sCacheSerialNumber, sizeof(s.sCacheSerialNumber), c.cacheSerial);
    copyText(s.sProductID, sizeof(s.sProductID), c.productId);
    if (c.remote()) {
        // This and the copies below are cut to the shorter of the stored name and the field, so
        // neither side is overrun.
        std::copy_n(c.portWwn.begin(), std::min<size_t>(c.portWwn.size(), sizeof(s.bPortName)), s.bPortName);
        if (auto system = storageSystemRow(db, c.storageSystemId))
            std::copy_n(system->nodeWwn.begin(), std::min<size_t>(system->nodeWwn.size(), sizeof(s.bNodeName)),
                        s.bNodeName);
        // A controller without a partner leaves all the linked fields untouched.
        if (auto other = partnerController(db, c)) {
            std::copy_n(other->portWwn.begin(), std::min<size_t>(other->portWwn.size(), sizeof(s.bLinkedPortName)),
                        s.bLinkedPortName);
            copyText(s.sLinkedControllerSerialNumber, sizeof(s.sLinkedControllerSerialNumber), other->serial);
            copyText(s.sLinkedCacheSerialNumber, sizeof(s.sLinkedCacheSerialNumber), other->cacheSerial);
        }
    }
    if (c.sas) {
        // Phys are numbered across internal and external ports together, in the order
        // controllerPorts returns them.
        uint8_t phy = 0;
        for (const ControllerPortRow& port : controllerPorts(db, c.id)) {
            // The count in the reply doubles as the next free index of its list. It is a
            // reference, so the increment at the end of the loop updates the reply itself, and it
            // has to start from zero.
            uint8_t& count = port.external ? s.bExternalPortCount : s.bInternalPortCount;
            // A full list skips the port without using up phy numbers. The loop goes on because
            // the other list may still have room.
            if (count == kMostPortsPerList) continue;
            _PHYSICAL_PORT_INFO& info = port.external ? s.externalPortInfo[count] : s.internalPortInfo[count];
            _ADDITIONAL_PHYSICAL_PORT_INFO& address =
                port.external ? s.additionalExternalPortInfo[count] : s.additionalInternalPortInfo[count];
            // Four consecutive bits a port: the first gets 0x0F, the second 0xF0. The remainder
            // keeps the shift below the 32 bits of the map, so a ninth port starts again at 0x0F.
            info.dwControllerPhyMap = ((1u << kPhysPerPort) - 1) << (phy % 32);
            phy = static_cast<uint8_t>(phy + kPhysPerPort);
            copyText(info.sPhysicalPort, sizeof(info.sPhysicalPort), port.name);
            std::copy_n(port.sasAddress.begin(), std::min<size_t>(port.sasAddress.size(), sizeof(address.bSASAddress)),
                        address.bSASAddress);
            ++count;
        }
    }
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

ControlOutcome senseExpansionAbility(Database& db, const ControllerRow& c, const BmicCommand&,
                                     std::vector<uint8_t>& bytes) {
    constexpr uint8_t kNotConfigured = 1;
    ReplyRecord<_SENSE_EXPANSION_ABILITY> reply(bytes);
    auto& e = reply.head();
    e.dwExpansionMemorySize = c.expansionMemory;
    e.wMaximumLogicalDevicesSupported = c.maxLogical;
    // One status per logical-drive number: configured ones can be transformed.
    std::vector<uint8_t> status(c.maxLogical, kNotConfigured);
    // Zero marks a drive that can be transformed. Numbers at or past maxLogical are passed over,
    // as they would fall outside the vector.
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        if (ld.number < c.maxLogical) status[ld.number] = 0;
    // The fixed array is used only when extendedLogical() is false, so that must hold only for
    // limits the array has room for; the copy itself does not check.
    if (c.extendedLogical()) {
        // The offset that append returns is both what the reader follows and what at() takes to
        // find the area. The head is still written through e afterwards, so it must stay in place
        // while the record grows.
        e.wOffsetToExtendedTransformationCapabilityStatus = static_cast<uint16_t>(reply.append(status.size()));
        std::copy(status.begin(), status.end(), reply.at(e.wOffsetToExtendedTransformationCapabilityStatus));
    } else {
        std::copy(status.begin(), status.end(), e.pbTransformationCapabilityStatus);
    }
    e.dwFixedStructureLength = sizeof(_SENSE_EXPANSION_ABILITY);
    e.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

}  // namespace Sim
