// What each controller of a topology reports about itself: identity and feature flags, its
// subsystem record and ports, its cache module, settings, and surface and MNP status.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <cstddef>

namespace sim_controller_records_test {

#define AT(S, m) offsetof(S, m)

constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kSenseExpansionAbility = 0x59;
constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint8_t kSenseSubsystem = 0x66;
constexpr uint8_t kSenseSurfaceStatus = 0x70;
constexpr uint8_t kSenseMnpStatus = 0x72;
constexpr uint8_t kSenseCacheConfiguration = 0xC1;

// The topology has several controllers, so no handle is kept here; tests name the one they want by
// serial number.
class SimControllerRecords : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("variety");
    }

    // Uses non-fatal checks, so a refusal is reported with its serial and opcode while the test
    // goes on with the answer. Where a refusal is expected, call bmic() directly. The opcode is
    // converted to int because a uint8_t would be printed as a character.
    BmicAnswer readOf(const std::string& serial, uint8_t opcode, uint32_t length, uint32_t detail = 0) {
        BmicAnswer a = bmic(controllerWithSerial(serial), opcode, detail, 0, length);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0) << serial << " refused opcode " << int{opcode};
        return a;
    }
};

// One row holds the expected identity of one controller. The rows differ in cache size, batteries,
// chips and drive counts, so a value taken from the wrong controller shows up as a mismatch.
TEST_F(SimControllerRecords, IdentifyControllerReportsEachControllersModelFeaturesAndCache) {
    struct Case {
        const char* serial;
        // Written as the topology has it; the record holds the two halves swapped, so 0x4A2B1A7C
        // is expected as 0x1A7C4A2B. The host device record keeps the unswapped form.
        uint32_t board;
        const char* firmware;
        uint8_t moreFlags, chips, drivesPerBus, logicalDrives, enclosures, expanders;
        uint32_t yetMoreFlags;
        uint16_t supported, cacheMB;
        uint8_t batteries, writePercent, pkw;
        char revision;
        uint16_t build;
    };
    // Zeros in the last columns expect the field to be reported as zero, not to be left out of the
    // check. The last two serials lie outside the five local array controllers and are found by
    // serial number all the same.
    const Case cases[] = {
        {"KDXC10001", 0x4A2B1A7C, "3.10", 0xA0, 1, 0, 7, 3, 2, 0x20214, 0x1551, 512, 2, 75, 0xC2, 'B', 412},
        {"KDXC10002", 0x4A2B1A81, "2.80", 0x00, 2, 16, 1, 0, 0, 0, 0, 128, 2, 75, 0, 0, 0},
        {"KDXC10003", 0x4A2B1A84, "1.80", 0x20, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"KDXC10004", 0x4A2B1A80, "2.04", 0x20, 1, 0, 0, 0, 0, 0, 0, 256, 2, 75, 0, 0, 0},
        {"KDXC10005", 0x4A2B1A82, "1.10", 0x20, 1, 0, 0, 0, 0, 0, 0, 256, 2, 75, 0, 0, 0},
        {"KDXC10101", 0x4A2B3002, "1.50", 0x20, 1, 0, 2, 1, 0, 0, 0, 256, 2, 75, 0, 0, 0},
        {"KDXC10201", 0x4A2B3003, "4.20", 0x00, 1, 16, 1, 1, 0, 0, 0, 256, 2, 75, 0, 0, 0},
    };
    using S = _IDENTIFY_CONTROLLER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        BmicAnswer a = readOf(c.serial, kIdentifyController, sizeof(S));
        // The board as the controller's registers hold it: the subsystem vendor in the low half.
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwBoardID)), (c.board << 16) | (c.board >> 16));
        // The expected text is compared with exactly four characters of the record.
        EXPECT_EQ(textAt(a.data, AT(S, sRAMFirmwareRev), 4), c.firmware);
        EXPECT_EQ(a.data[AT(S, bMoreControllerFlags)], c.moreFlags);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwYetMoreControllerFlags)), c.yetMoreFlags);
        // The supported features are a byte array in the record; reading its first two bytes as
        // one number checks them in a single comparison, in host byte order.
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, pbFeaturesSupported)), c.supported);
        EXPECT_EQ(a.data[AT(S, bProtocolChipCount)], c.chips);
        EXPECT_EQ(a.data[AT(S, bDrivesPerBus)], c.drivesPerBus);
        EXPECT_EQ(a.data[AT(S, bConfiguredLogicalDrives)], c.logicalDrives);
        EXPECT_EQ(a.data[AT(S, bEnclosureCount)], c.enclosures);
        EXPECT_EQ(a.data[AT(S, bExpanderCount)], c.expanders);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wDaughterboardSizeInMB)), c.cacheMB);
        EXPECT_EQ(a.data[AT(S, bCacheBatteryCount)], c.batteries);
        EXPECT_EQ(a.data[AT(S, bPercentWriteCache)], c.writePercent);
        EXPECT_EQ(a.data[AT(S, bPKWSupport)], c.pkw);
        EXPECT_EQ(static_cast<char>(a.data[AT(S, cMarketingRevision)]), c.revision);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wFirmwareBuildNumber)), c.build);
    }
    // The stripe limits are checked for the first controller alone, outside the table.
    BmicAnswer first = readOf("KDXC10001", kIdentifyController, sizeof(S));
    EXPECT_EQ(field<uint32_t>(first.data, AT(S, dwMaximumSafeFullStripeSizeMB)), 64u);
    EXPECT_EQ(field<uint16_t>(first.data, AT(S, wMaximumRAID01StripeSize)), 512);
    EXPECT_EQ(field<uint16_t>(first.data, AT(S, wMaximumRAID45StripeSize)), 1024);
    EXPECT_EQ(field<uint16_t>(first.data, AT(S, wMaximumRAID6StripeSize)), 512);
}

// The present map holds every disk and tape, the external map the disks behind an external
// port, the non-disk map the tapes: all read from the topology file itself.
TEST_F(SimControllerRecords, DriveMapsHoldTheTopologysDisksAndTapes) {
    using S = _IDENTIFY_CONTROLLER;
    const nlohmann::json topology = topologyJson("variety");
    for (const auto& c : topology["controllers"]) {
        const std::string serial = c["serial"];
        SCOPED_TRACE(serial);
        BmicAnswer a = readOf(serial, kIdentifyController, sizeof(S));
        // A controller without such a list gets an empty array, so none of its numbers count as a
        // disk. The reference keeps the returned temporary alive for the loop.
        const auto& disks = c.value("physical_drives", nlohmann::json::array());
        const size_t tapes = c.value("tape_drives", nlohmann::json::array()).size();
        // Going on past the last drive checks that unused numbers are clear in all three maps.
        for (unsigned n = 0; n < 40; ++n) {
            const bool disk = n < disks.size();
            const bool tape = n >= disks.size() && n < disks.size() + tapes;
            // The disk test must come first: it keeps n inside the list, since tapes and unused
            // numbers have no entry in it. A port name ending in E before the colon marks a disk
            // as external.
            const bool external = disk && disks[n]["location"].get<std::string>().find("E:") != std::string::npos;
            EXPECT_EQ(bitSet(a.data, AT(S, pbBigDrivePresentMap), n), disk || tape) << n;
            EXPECT_EQ(bitSet(a.data, AT(S, pbBigExternalDriveMap), n), external) << n;
            EXPECT_EQ(bitSet(a.data, AT(S, pbBigNonDiskMap), n), tape) << n;
        }
    }
}

// Form 0 comes with cabinet, cell and I/O position filled in; form 1 is the answer for a
// controller whose topology entry gives the slot without them. The test relies on the enumeration
// order, with the controller in slot 1 first and the one in slot 2 second.
TEST_F(SimControllerRecords, HostRecordGivesTheFullLocationWhereTheTopologyHasOne) {
    auto controllers = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices);
    ASSERT_EQ(controllers.size(), 5u);
    _INFOMGR_HOST_DEVICE_INFO full{}, slotOnly{};
    ASSERT_EQ(read(controllers[0], InfoMgr::kInfoHostDevice, full), 0u);
    EXPECT_EQ(full.dwLocationForm, 0u);
    EXPECT_EQ(full.wSlot, 1);
    EXPECT_EQ((std::vector<uint16_t>{full.wCabinet, full.wCell, full.wIOCabinet, full.wIOBay, full.wIOChassis}),
              (std::vector<uint16_t>{1, 2, 3, 4, 5}));
    // The host record holds the board number unswapped, unlike the identify record of the same
    // controller.
    EXPECT_EQ(full.dwBoardId, 0x4A2B1A7Cu);
    EXPECT_EQ(full.bPciBus, 6);
    ASSERT_EQ(read(controllers[1], InfoMgr::kInfoHostDevice, slotOnly), 0u);
    EXPECT_EQ(slotOnly.dwLocationForm, 1u);
    EXPECT_EQ(slotOnly.wSlot, 2);
    EXPECT_EQ(slotOnly.dwBoardId, 0x4A2B1A81u);
    EXPECT_EQ(slotOnly.bPciBus, 7);
}

// Port entries are 8 bytes long, with a 32-bit map first and the two-character name at byte 4. The
// matching address entries are 32 bytes long and begin with the 8-byte address. Internal and
// external ports have separate tables, so the second port of a kind is found 8 and 32 bytes
// further on.
TEST_F(SimControllerRecords, SubsystemRecordListsTheSasPortsWithTheirAddresses) {
    using S = _SUBSYSTEM_PARAMETERS;
    BmicAnswer a = readOf("KDXC10001", kSenseSubsystem, sizeof(S));
    EXPECT_EQ(a.data[AT(S, bControllerSlotNumber)], 1);
    EXPECT_EQ(textAt(a.data, AT(S, sChassisSerialNumber), 32), "KDXS10001");
    EXPECT_EQ(textAt(a.data, AT(S, sCacheSerialNumber), 32), "KDXK10001");
    ASSERT_EQ(a.data[AT(S, bInternalPortCount)], 2);
    ASSERT_EQ(a.data[AT(S, bExternalPortCount)], 2);
    struct Port {
        size_t info, address;
        const char* name;
        // The last address byte, the only one in which the four ports differ. It counts on from
        // the internal to the external ports, so 1E has 3, not 1.
        uint8_t last;
    };
    const Port ports[] = {{AT(S, internalPortInfo), AT(S, additionalInternalPortInfo), "1I", 0x01},
                          {AT(S, internalPortInfo) + 8, AT(S, additionalInternalPortInfo) + 32, "2I", 0x02},
                          {AT(S, externalPortInfo), AT(S, additionalExternalPortInfo), "1E", 0x03},
                          {AT(S, externalPortInfo) + 8, AT(S, additionalExternalPortInfo) + 32, "2E", 0x04}};
    // Collects the maps of the ports already seen. Every map must have a bit set, and none may
    // share a bit with an earlier port; for example, 0x0F followed by 0x18 would fail on bit 3.
    uint32_t phys = 0;
    for (const Port& p : ports) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(textAt(a.data, p.info + 4, 2), p.name);
        const std::vector<uint8_t> address(a.data.begin() + p.address, a.data.begin() + p.address + 8);
        EXPECT_EQ(address, (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD3, 0, 0, 0x01, p.last}));
        const uint32_t map = field<uint32_t>(a.data, p.info);
        EXPECT_NE(map, 0u);
        EXPECT_EQ(map & phys, 0u);
        phys |= map;
    }
    BmicAnswer parallel = readOf("KDXC10002", kSenseSubsystem, sizeof(S));
    // Both counts are unsigned bytes, so a sum of zero means that both are zero: this controller
    // lists no such ports.
    EXPECT_EQ(parallel.data[AT(S, bInternalPortCount)] + parallel.data[AT(S, bExternalPortCount)], 0);
}

// Sizes are stored as 16-bit numbers to be shifted left by the record's own factor. 512 MiB is
// 524,288 KiB, which needs a shift of at least 4, giving 32,768; a shift of 3 would leave 65,536,
// one too many for the field. The test accepts any factor that yields the right sizes.
TEST_F(SimControllerRecords, CacheRecordDescribesTheModuleItsBatteriesAndTheDisabledLogicalDrives) {
    struct Case {
        const char* serial;
        uint8_t present;
        uint32_t totalKiB;
        // The count is a plain number, while charged and failed are maps with a bit per battery.
        // For KDXC10002, 0x1 and 0x2 mean that the first battery is charged and the second has
        // failed.
        uint16_t batteries, charged, failed;
        // One bit per logical drive: 1u << 11 stands for logical drive 11 with its cache disabled.
        uint32_t disabledMap;
    };
    const Case cases[] = {{"KDXC10001", 1, 512 * 1024, 2, 0x1, 0x0, 1u << 11},
                          {"KDXC10002", 1, 128 * 1024, 2, 0x1, 0x2, 0},
                          {"KDXC10003", 0, 0, 0, 0, 0, 0},
                          {"KDXC10004", 1, 256 * 1024, 2, 0x3, 0x0, 0}};
    using S = _CACHE_CONFIG_STATUS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        BmicAnswer a = readOf(c.serial, kSenseCacheConfiguration, sizeof(S));
        const uint8_t shift = a.data[AT(S, bMemorySizeShiftFactor)];
        EXPECT_EQ(a.data[AT(S, bBoardPresent)], c.present);
        EXPECT_EQ(uint32_t{field<uint16_t>(a.data, AT(S, wTotalMemorySize))} << shift, c.totalKiB);
        // A quarter of the module is read cache and three quarters write cache, matching the 25
        // and 75 percent below. For 512 MiB that is 131,072 and 393,216 KiB. Without a module all
        // of them are zero.
        EXPECT_EQ(uint32_t{field<uint16_t>(a.data, AT(S, wReadCacheSize))} << shift, c.totalKiB / 4);
        EXPECT_EQ(uint32_t{field<uint16_t>(a.data, AT(S, wWriteCacheSize))} << shift, c.totalKiB / 4 * 3);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wBatteryCount)), c.batteries);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wBatteryStatus)), c.charged);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wFailedBatteries)), c.failed);
        EXPECT_EQ(a.data[AT(S, bPercentReadCache)], c.present ? 25 : 0);
        EXPECT_EQ(a.data[AT(S, bPercentWriteCache)], c.present ? 75 : 0);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwCacheDisabledMap)), c.disabledMap);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwTotalStructureLength)), sizeof(S));
    }
    // Detail 1 is the partner's module; nothing else is a cache.
    BmicAnswer partner = readOf("KDXC10101", kSenseCacheConfiguration, sizeof(S), 1);
    EXPECT_EQ(partner.data[AT(S, bBoardPresent)], 1);
    // Sent with bmic() because readOf() would report the expected refusal as a failure. The
    // additional code 0x24 blames the field, not the opcode.
    BmicAnswer other = bmic(controllerWithSerial("KDXC10001"), kSenseCacheConfiguration, 2, 0, sizeof(S));
    EXPECT_EQ(other.record.bScsiStatus, 2);
    EXPECT_EQ(other.asc(), 0x24);
}

// The first row differs from the others in all its numeric settings, so a record filled with the
// same values for every controller cannot pass. The name and the access identifier are covered by
// the later rows, and an empty string there expects a blank field.
TEST_F(SimControllerRecords, ControllerParametersCarryTheTopologysSettings) {
    struct Case {
        const char* serial;
        uint16_t queueDepth;
        uint8_t rebuild, expand, postTimeout, configurationFlags, driveWriteCache;
        const char* hardwareName;
        const char* accessId;
    };
    const Case cases[] = {{"KDXC10001", 32, 128, 0, 10, 0x08, 0x01, "", ""},
                          {"KDXC10002", 0xFFFF, 64, 64, 15, 0, 0, "", "KDXA0002"},
                          {"KDXC10101", 0xFFFF, 64, 64, 15, 0, 0, "sas shelf", ""},
                          {"KDXC10201", 0xFFFF, 64, 64, 15, 0, 0, "scsi shelf", ""}};
    using S = _CONTROLLER_PARAMETERS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        BmicAnswer a = readOf(c.serial, kSenseControllerParameters, sizeof(S));
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wQueueDepth)), c.queueDepth);
        EXPECT_EQ(a.data[AT(S, bRebuildPriority)], c.rebuild);
        EXPECT_EQ(a.data[AT(S, bExpandPriority)], c.expand);
        EXPECT_EQ(a.data[AT(S, bPOSTPromptTimeout)], c.postTimeout);
        EXPECT_EQ(a.data[AT(S, bControllerConfigurationFlags)], c.configurationFlags);
        EXPECT_EQ(a.data[AT(S, bDriveConfigurationFlags)], c.driveWriteCache);
        EXPECT_EQ(a.data[AT(S, bElevatorState)], 0);
        // The whole 32-byte field is read, so the padding after the name must not count as part of
        // the text.
        EXPECT_EQ(textAt(a.data, AT(S, sHardwareName), 32), c.hardwareName);
        EXPECT_EQ(textAt(a.data, AT(S, sAccessID), 16), c.accessId);
    }
}

// Counters are arrays indexed by logical drive number. The status has one byte per drive, so drive
// 11 is at byte 11; the others have four, which puts it at byte 44. Logical drive 12 is checked
// for zero to show that the values of drive 11 have not spread to its neighbour.
TEST_F(SimControllerRecords, SurfaceAndMnpStatusCarryTheDelaysAndPerLogicalDriveCounters) {
    using S = _SURFACE_STATUS;
    BmicAnswer surface = readOf("KDXC10001", kSenseSurfaceStatus, sizeof(S));
    EXPECT_EQ(field<uint16_t>(surface.data, AT(S, wSurfaceDelay)), 50);  // tenths of a second
    EXPECT_EQ(surface.data[AT(S, pbBigSurfaceAnalysisStatus) + 11], 1);
    EXPECT_EQ(field<uint32_t>(surface.data, AT(S, pdwSurfaceAnalysisPassTime) + 4 * 11), 3600u);
    EXPECT_EQ(field<uint32_t>(surface.data, AT(S, pdwSurfaceAnalysisPassCount) + 4 * 11), 7u);
    EXPECT_EQ(field<uint32_t>(surface.data, AT(S, pdwBlocksReassigned) + 4 * 11), 2u);
    EXPECT_EQ(field<uint32_t>(surface.data, AT(S, pdwSurfaceAnalysisPassCount) + 4 * 12), 0u);
    EXPECT_EQ(field<uint32_t>(surface.data, AT(S, dwTotalStructureLength)), sizeof(S));
    // A second controller with another delay proves that the value comes from its own settings.
    EXPECT_EQ(field<uint16_t>(readOf("KDXC10002", kSenseSurfaceStatus, sizeof(S)).data, AT(S, wSurfaceDelay)), 30);

    struct Case {
        const char* serial;
        uint16_t delay;
    };
    for (const Case& c : {Case{"KDXC10001", 30}, Case{"KDXC10002", 60}}) {
        BmicAnswer mnp = readOf(c.serial, kSenseMnpStatus, sizeof(_MNP_STATUS));
        EXPECT_EQ(field<uint16_t>(mnp.data, AT(_MNP_STATUS, wMNPDelay)), c.delay) << c.serial;
    }
}

// The status array has one byte per logical drive number, 0 for a configured one and 1 for a free
// one. KDXC10003 has two logical drives, so entries 0 and 1 are 0 and entry 2 is 1.
TEST_F(SimControllerRecords, ExpansionAbilityMarksTheConfiguredLogicalDrivesAndTheMemory) {
    using S = _SENSE_EXPANSION_ABILITY;
    BmicAnswer a = readOf("KDXC10003", kSenseExpansionAbility, sizeof(S));
    EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwExpansionMemorySize)), 64u * 1024);
    EXPECT_EQ(a.data[AT(S, pbTransformationCapabilityStatus)], 0);
    EXPECT_EQ(a.data[AT(S, pbTransformationCapabilityStatus) + 1], 0);
    EXPECT_EQ(a.data[AT(S, pbTransformationCapabilityStatus) + 2], 1);
    BmicAnswer first = readOf("KDXC10001", kSenseExpansionAbility, sizeof(S));
    for (unsigned n = 0; n < 16; ++n) {
        // Numbers 0, 5 and 9 to 13 make the seven logical drives that the identify record counts
        // for this controller. The gaps matter: a status derived from the count alone would mark 0
        // to 6 and fail at 1.
        const bool configured = n == 0 || n == 5 || (n >= 9 && n <= 13);
        EXPECT_EQ(first.data[AT(S, pbTransformationCapabilityStatus) + n], configured ? 0 : 1) << n;
    }
}

}  // namespace sim_controller_records_test
