/*
 * Sends raw controller and SCSI commands to a simulated controller and compares the returned bytes
 * with what the loaded topology should produce. A fixture loads its topology first and then takes
 * the handle of the first local controller, which the tests use directly or to reach its logical
 * drives. Fields are read at their structure offsets in the returned buffer. Two results are kept
 * apart throughout: the status of the library call, and the SCSI status with sense data, which
 * says whether the controller accepted the command. The second fixture uses a larger topology,
 * whose answers run past the fixed structures.
 */
#include "tests/sim/sim_fixture.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

#include <cstddef>

namespace {

constexpr uint8_t kIdentifyLogicalDrive = 0x10;
constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kSenseLogicalDriveStatus = 0x12;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kSenseConfiguration = 0x50;
constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint8_t kSenseSubsystem = 0x66;

#define AT(S, m) offsetof(S, m)

class SimControllerCommands : public SimFixture {
protected:
    // The topology has to be loaded before the controller is looked up. A null handle is a fatal
    // failure here, so the test body does not run with it.
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("default");
        m_controller = firstLocalController();
        ASSERT_NE(m_controller, nullptr);
    }
    IMHANDLE m_controller = nullptr;
};

// A successful command must leave no trace of an error: both status fields are zero and no sense
// bytes are reported.
TEST_F(SimControllerCommands, ControllerParameterProbeSucceeds) {
    BmicAnswer a = bmic(m_controller, kSenseControllerParameters, 0, 0, sizeof(_CONTROLLER_PARAMETERS));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.record.bScsiStatus, 0);
    EXPECT_EQ(a.record.wCommandStatus, 0);
    EXPECT_EQ(a.record.dwSenseLength, 0u);
}

TEST_F(SimControllerCommands, IdentifyControllerDescribesTheTopology) {
    BmicAnswer a = bmic(m_controller, kIdentifyController, 0, 0, sizeof(_IDENTIFY_CONTROLLER));
    ASSERT_EQ(a.status, 0u);
    ASSERT_EQ(a.record.bScsiStatus, 0);
    using S = _IDENTIFY_CONTROLLER;
    EXPECT_EQ(a.data[AT(S, bConfiguredLogicalDrives)], 3);
    // Four characters are taken by length, so the check does not depend on a terminator after the
    // firmware revision.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&a.data[AT(S, sRAMFirmwareRev)]), 4), "2.50");
    EXPECT_TRUE(a.data[AT(S, bMoreControllerFlags)] & 0x20);  // SAS
    EXPECT_EQ(field<uint16_t>(a.data, AT(S, wMaximumLogicalDevicesSupported)), 32);
    EXPECT_EQ(field<uint16_t>(a.data, AT(S, wMaximumPhysicalDevicesSupported)), 128);
    // Drives 0 to 11 exist; going on to 15 also proves that the bits after the last drive stay
    // clear.
    for (unsigned d = 0; d < 16; ++d) EXPECT_EQ(bitSet(a.data, AT(S, pbBigDrivePresentMap), d), d < 12) << d;
    EXPECT_EQ(a.data[AT(S, bEnclosureCount)], 2);
}

TEST_F(SimControllerCommands, SubsystemInformationCarriesTheSerialNumbers) {
    BmicAnswer a = bmic(m_controller, kSenseSubsystem, 0, 0, sizeof(_SUBSYSTEM_PARAMETERS));
    ASSERT_EQ(a.status, 0u);
    // The string comparison reads up to a zero byte, so this also requires the serial number to be
    // terminated inside the record.
    EXPECT_STREQ(reinterpret_cast<char*>(&a.data[offsetof(_SUBSYSTEM_PARAMETERS, sControllerSerialNumber)]),
                 "KDXC00001");
    EXPECT_STREQ(reinterpret_cast<char*>(&a.data[offsetof(_SUBSYSTEM_PARAMETERS, sCacheSerialNumber)]), "KDXK00001");
}

// Logical drive 1 has four data members, drives 2 to 5, and spare 6. One member's worth of each
// stripe is parity, so a full stripe carries 3 * 128 = 384 blocks of data. 838,860,800 / 384 is
// 2,184,533.3, rounded up to 2,184,534 stripes, and times 128 that gives the expected 279,620,352
// blocks per drive. Plain division by three would give a smaller number.
TEST_F(SimControllerCommands, ConfigurationOfARaid5DriveWithSpare) {
    BmicAnswer a = bmic(m_controller, kSenseConfiguration, 0, 1, sizeof(_LOGICAL_DRIVE_CONFIG));
    ASSERT_EQ(a.status, 0u);
    ASSERT_EQ(a.record.bScsiStatus, 0);
    using S = _LOGICAL_DRIVE_CONFIG;
    EXPECT_EQ(field<uint16_t>(a.data, AT(S, wAssignedDrives)), 4);
    EXPECT_EQ(field<uint16_t>(a.data, AT(S, wFaultToleranceMode)), 3);
    EXPECT_EQ(a.data[AT(S, bDataDistributionMode)], 2);             // RAID 5, one parity group
    EXPECT_EQ(field<uint16_t>(a.data, AT(S, wDistribution)), 128);  // 64 KiB stripe in blocks
    for (unsigned d = 0; d < 12; ++d) {
        EXPECT_EQ(bitSet(a.data, AT(S, pbBigDriveAssignmentMap), d), d >= 2 && d <= 5) << d;
        EXPECT_EQ(bitSet(a.data, AT(S, pbBigSpareAssignmentMap), d), d == 6) << d;
    }
    // 838860800 blocks over three data drives in 128-block stripes.
    EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwBlocksPerDrive)), 279620352u);
    // The first 16 bits of the parameter table decide where the size is found. At 0xFFFF the
    // cylinder count is full and the 64-bit field holds the size; otherwise the 32-bit volume
    // field does.
    const uint16_t cylinders = field<uint16_t>(a.data, AT(S, logicalDriveParamTable));
    const uint32_t onVolume = field<uint32_t>(a.data, AT(S, dwBlocksOnVolume));
    if (cylinders != 0xFFFF) {
        EXPECT_EQ(onVolume, 838860800u);
    } else {
        EXPECT_EQ(field<uint64_t>(a.data, AT(S, qwBigBlocksInLogicalDrive)), 838860800u);
    }
}

// A number up to 31 is answered even when no logical drive has it, as 3 and 31 show with zero
// assigned drives. Only a number outside the supported range of 32 is refused, so callers must
// look at the drive count to tell whether a logical drive exists.
TEST_F(SimControllerCommands, LogicalDriveNumbersByExistence) {
    struct Case {
        uint16_t unit;
        bool answered;
        uint16_t assigned;
    } cases[] = {{0, true, 2}, {2, true, 4}, {3, true, 0}, {31, true, 0}, {32, false, 0}};
    for (const Case& c : cases) {
        BmicAnswer a = bmic(m_controller, kSenseConfiguration, 0, c.unit, sizeof(_LOGICAL_DRIVE_CONFIG));
        // The call itself succeeds even for unit 32; the refusal travels in the SCSI status and
        // the sense data.
        ASSERT_EQ(a.status, 0u) << c.unit;
        if (c.answered) {
            EXPECT_EQ(a.record.bScsiStatus, 0) << c.unit;
            EXPECT_EQ(field<uint16_t>(a.data, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives)), c.assigned) << c.unit;
        } else {
            // Refused with a condition the retry rule does not resend.
            EXPECT_EQ(a.record.bScsiStatus, 2) << c.unit;
            // In the SCSI standard, sense key 5 is ILLEGAL REQUEST and additional code 0x24 is
            // INVALID FIELD IN CDB.
            EXPECT_EQ(a.senseKey(), 5);
            EXPECT_EQ(a.asc(), 0x24);
        }
    }
}

TEST_F(SimControllerCommands, IdentifyLogicalDriveGivesSizeLabelAndUniqueIdentifier) {
    BmicAnswer first = bmic(m_controller, kIdentifyLogicalDrive, 0, 0, sizeof(_IDENTIFY_LOGICAL_DRIVE));
    BmicAnswer second = bmic(m_controller, kIdentifyLogicalDrive, 0, 1, sizeof(_IDENTIFY_LOGICAL_DRIVE));
    ASSERT_EQ(first.status, 0u);
    using S = _IDENTIFY_LOGICAL_DRIVE;
    EXPECT_EQ(field<uint64_t>(second.data, AT(S, qwBigBlocksInLogicalDrive)), 838860800u);
    EXPECT_STREQ(reinterpret_cast<char*>(&second.data[AT(S, sVolumeLabel)]), "data");
    EXPECT_EQ(second.data[AT(S, bFaultToleranceMode)], 3);
    // The identifiers are 16 raw bytes that may contain zeros, so they are compared with memcmp.
    // Two logical drives of one controller must not share one.
    EXPECT_NE(std::memcmp(&first.data[AT(S, bPage83Identifier)], &second.data[AT(S, bPage83Identifier)], 16), 0);
}

TEST_F(SimControllerCommands, LogicalDriveStatusIsHealthy) {
    BmicAnswer a = bmic(m_controller, kSenseLogicalDriveStatus, 0, 1, sizeof(_LOGICAL_DRIVE_STATUS));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.record.bScsiStatus, 0);
    EXPECT_EQ(a.data[offsetof(_LOGICAL_DRIVE_STATUS, bUnitStatus)], 0);
    EXPECT_EQ(field<uint32_t>(a.data, offsetof(_LOGICAL_DRIVE_STATUS, dwTotalStructureLength)), 1536u);
}

// The drive number sits in the top byte of the detail word, so drive 6 is asked for with
// 0x06000000. The mask 0x60 keeps the two role bits: drive 6, the spare of logical drive 1, shows
// 0x40, drive 0 shows 0x20, and drive 11 has neither.
TEST_F(SimControllerCommands, IdentifyPhysicalDriveByIndexInTheDetailWord) {
    using S = _PHYSICAL_DRIVE_STATUS;
    struct Case {
        uint32_t number;
        const char* serial;
        uint8_t box, bay;
        uint8_t roleFlags;
    } cases[] = {{0, "KXS00001", 1, 1, 0x20}, {6, "KXS00007", 1, 7, 0x40}, {11, "KXS00012", 2, 4, 0}};
    for (const Case& c : cases) {
        BmicAnswer a = bmic(m_controller, kIdentifyPhysicalDrive, c.number << 24, 0, sizeof(S));
        ASSERT_EQ(a.status, 0u);
        ASSERT_EQ(a.record.bScsiStatus, 0) << c.number;
        EXPECT_STREQ(reinterpret_cast<char*>(&a.data[AT(S, sDriveSerialNumber)]), c.serial);
        EXPECT_EQ(a.data[AT(S, bPhysicalBox)], c.box);
        EXPECT_EQ(a.data[AT(S, bPhysicalBay)], c.bay);
        EXPECT_EQ(a.data[AT(S, bMoreDeviceFlags)] & 0x60, c.roleFlags) << c.number;
    }
    // The topology has only drives 0 to 11, so number 40 must be refused and not answered with an
    // empty record.
    BmicAnswer missing = bmic(m_controller, kIdentifyPhysicalDrive, 40u << 24, 0, sizeof(S));
    EXPECT_EQ(missing.record.bScsiStatus, 2);
}

TEST_F(SimControllerCommands, UnknownOpcodeIsAnIllegalRequest) {
    BmicAnswer a = bmic(m_controller, 0xEE, 0, 0, 512);
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.record.bScsiStatus, 2);
    EXPECT_EQ(a.senseKey(), 5);
    // Additional code 0x20 is INVALID COMMAND OPERATION CODE, which separates an unknown opcode
    // from a known one with a bad field (0x24).
    EXPECT_EQ(a.asc(), 0x20);
    // In fixed-format sense data the additional code and its qualifier are bytes 12 and 13, so 14
    // bytes is the shortest length that covers both.
    EXPECT_GE(a.record.dwSenseLength, 14u);
}

// The size passed with the request must match the structure. A mismatch fails the call itself,
// before the request is logged, which the empty log confirms.
TEST_F(SimControllerCommands, RecordOfTheWrongSizeIsRefused) {
    _INFOMGR_BMIC_REQUEST r{};
    r.bOpcode = kIdentifyController;
    uint32_t size = 40;  // a 32-bit layout
    EXPECT_NE(m_lib.control(m_controller, InfoMgr::kControlBmic, 1, &r, &size, nullptr, 0), 0u);
    EXPECT_TRUE(query("SELECT seq FROM request_log").empty());
}

// A buffer shorter than the structure is no error: the answer is cut to the 8 bytes asked for, and
// its first bytes are unchanged.
TEST_F(SimControllerCommands, ShortBufferGetsThePrefixOfTheAnswer) {
    BmicAnswer a = bmic(m_controller, kIdentifyController, 0, 0, 8);
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.data[0], 3);
    EXPECT_EQ(a.data.size(), 8u);
}

TEST_F(SimControllerCommands, ScsiInquiryAndTestUnitReady) {
    IMHANDLE ld = children(m_controller, InfoMgr::kEnumLogicalDrives)[0];
    // INQUIRY with an allocation length of 36, the size of the standard inquiry data. The buffer
    // is larger at 96 bytes.
    uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[96] = {};
    uint8_t sense[32] = {};
    _INFOMGR_SCSI_REQUEST r{};
    r.pCdb = cdb;
    r.bCdbLength = 6;
    r.pBuffer = data;
    r.dwBufferLength = sizeof(data);
    r.pSenseBuffer = sense;
    r.dwSenseLength = sizeof(sense);
    uint32_t size = sizeof(r);
    ASSERT_EQ(m_lib.control(ld, InfoMgr::kControlScsi, 1, &r, &size, nullptr, 0), 0u);
    EXPECT_EQ(r.bScsiStatus, 0);
    // The low five bits of byte 0 are the peripheral device type; the upper three are masked off.
    // The product identification starts at byte 16.
    EXPECT_EQ(data[0] & 0x1F, 0);  // a disk
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 16), 14), "LOGICAL VOLUME");

    // Six zero bytes are TEST UNIT READY. It transfers no data, so the buffer pointer and length
    // left from the inquiry are cleared before the request is reused, this time on the controller
    // handle.
    uint8_t ready[6] = {};
    r.pCdb = ready;
    r.dwBufferLength = 0;
    r.pBuffer = nullptr;
    ASSERT_EQ(m_lib.control(m_controller, InfoMgr::kControlScsi, 3, &r, &size, nullptr, 0), 0u);
    EXPECT_EQ(r.bScsiStatus, 0);
}

// The log must show the four codes in call order. The last call is refused for its size and still
// appears as 6004, unlike a control request of the wrong size, which leaves no row.
TEST_F(SimControllerCommands, SetCodesAnswerAndAreLogged) {
    IMHANDLE ld = children(m_controller, InfoMgr::kEnumLogicalDrives)[0];
    uint8_t zeros[10] = {};
    // The size is passed by pointer and set anew before calls whose data has another length: 10
    // bytes for the rescan, 2 for the removal, the whole structure for the registration.
    uint32_t size = 10;
    EXPECT_EQ(m_lib.set(m_controller, InfoMgr::kSetRescanScsiBus, 0, zeros, &size), 0u);
    size = 2;
    EXPECT_EQ(m_lib.set(ld, InfoMgr::kSetRemoveLogicalDrive, 0, zeros, &size), 0u);
    _INFOMGR_EVENT_REGISTRATION registration{};
    size = sizeof(registration);
    EXPECT_EQ(m_lib.set(nullptr, InfoMgr::kSetRegisterEvents, 0, &registration, &size), 0u);
    size = 16;  // a 32-bit layout
    EXPECT_NE(m_lib.set(nullptr, InfoMgr::kSetUnregisterEvents, 0, &registration, &size), 0u);
    EXPECT_EQ(query("SELECT printf('%x', code) FROM request_log WHERE call = 'set' ORDER BY seq"),
              (std::vector<std::string>{"6001", "6002", "6003", "6004"}));
}

class SimLargeController : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("large");
        m_controller = firstLocalController();
    }
    IMHANDLE m_controller = nullptr;
};

// Reads in two steps, as a caller has to: the fixed structure first, for the total length, then
// the whole answer. The 8-bit logical drive count reads 0xFF here, and the real count of 36 is in
// the 16-bit field.
TEST_F(SimLargeController, IdentifyReportsItsWholeLengthAndExtendedPresentMap) {
    using S = _IDENTIFY_CONTROLLER;
    BmicAnswer probe = bmic(m_controller, kIdentifyController, 0, 0, sizeof(S));
    ASSERT_EQ(probe.status, 0u);
    const uint32_t total = field<uint32_t>(probe.data, AT(S, dwTotalStructureLength));
    ASSERT_GT(total, sizeof(S));
    EXPECT_EQ(probe.data[AT(S, bConfiguredLogicalDrives)], 0xFF);
    EXPECT_EQ(field<uint16_t>(probe.data, AT(S, wExtendedLogicalUnitCount)), 36);

    BmicAnswer full = bmic(m_controller, kIdentifyController, 0, 0, total);
    const uint16_t present = field<uint16_t>(full.data, AT(S, wOffsetToExtendedDrivePresentMap));
    // The map's offset is checked against both ends before any bit is read: it must lie after the
    // fixed structure, and its 32 bytes must fit in the answer. Otherwise the loop below would
    // read outside the buffer.
    ASSERT_GE(present, sizeof(S));
    ASSERT_LE(present + 32u, total);  // 256 drives, one bit each
    unsigned count = 0;
    for (unsigned d = 0; d < 256; ++d) count += bitSet(full.data, present, d);
    EXPECT_EQ(count, 146u);
    EXPECT_TRUE(bitSet(full.data, present, 145));
}

// Logical drive 35, the last of the 36, uses drives 140 to 143. The fixed map ends at drive 127
// and must stay empty, so the members appear only in the extended map, found through its offset.
TEST_F(SimLargeController, ConfigurationCarriesExtendedDriveMaps) {
    using S = _LOGICAL_DRIVE_CONFIG;
    BmicAnswer probe = bmic(m_controller, kSenseConfiguration, 0, 35, sizeof(S));
    const uint32_t total = field<uint32_t>(probe.data, AT(S, dwTotalStructureLength));
    ASSERT_GT(total, sizeof(S));
    BmicAnswer full = bmic(m_controller, kSenseConfiguration, 0, 35, total);
    const uint16_t data = field<uint16_t>(full.data, AT(S, wOffsetToExtendedDriveAssignmentMap));
    ASSERT_GE(data, sizeof(S));
    for (unsigned d = 0; d < 256; ++d) EXPECT_EQ(bitSet(full.data, data, d), d >= 140 && d < 144) << d;
    for (unsigned d = 0; d < 128; ++d) EXPECT_FALSE(bitSet(full.data, AT(S, pbBigDriveAssignmentMap), d));
}

// The full number is the unit's high byte times 256 plus the top byte of the detail word: 0x0100
// with 145 means 256 + 145 = 401. The constant has to be unsigned, since 145 shifted by 24 does
// not fit a signed 32-bit integer.
TEST_F(SimLargeController, DriveAboveTwoFiftyFiveIsAddressedThroughTheUnitHighByte) {
    // Drive 145 has its low byte in the detail word; the unit's high byte is 0.
    BmicAnswer a = bmic(m_controller, kIdentifyPhysicalDrive, 145u << 24, 0, sizeof(_PHYSICAL_DRIVE_STATUS));
    ASSERT_EQ(a.record.bScsiStatus, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(&a.data[offsetof(_PHYSICAL_DRIVE_STATUS, sDriveSerialNumber)]), "KXS01145");
    BmicAnswer high = bmic(m_controller, kIdentifyPhysicalDrive, 145u << 24, 0x0100, sizeof(_PHYSICAL_DRIVE_STATUS));
    EXPECT_EQ(high.record.bScsiStatus, 2);  // drive 401 does not exist
}

}  // namespace
