// External storage systems: how their controllers are reached, how they work as a pair, their
// configuration lock, the hosts they know and log in, and their selective storage presentation.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/logical_drive_structures.h"

#include <cstddef>

namespace {

// Gives a member's byte offset, so the tests pick fields out of a raw answer by structure layout
// instead of by written-out numbers.
#define AT(S, m) offsetof(S, m)

constexpr uint8_t kSenseSubsystem = 0x66;
constexpr uint8_t kSenseRedundantParameters = 0x82;
constexpr uint8_t kLockManagement = 0xD4;
constexpr uint8_t kReadServerNames = 0xD7;
constexpr uint8_t kLoggedInDevices = 0xD8;
constexpr uint8_t kIdentifyLogicalDrive = 0x10;
constexpr uint8_t kSenseConfiguration = 0x50;
// Both values go out as the detail of kLockManagement. The answer word tells the outcome: 1 when
// the lock was taken or released, 4 when another host holds it, 8 when this host already has it.
constexpr uint32_t kTakeLock = 0x80002400;
constexpr uint32_t kReleaseLock = 0x80000000;
// The program's default access key, which the shipped storage systems keep, and its probe key.
const std::string kProgramKey = "KDXSSPKY";
const std::string kProbeKey = "KDXPROBE";

// The range must lie within data, since the iterators are formed without a check. The callers ask
// for at least as many bytes as they cut out.
std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& data, size_t offset, size_t length) {
    return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + length);
}

// Reads four bytes with the most significant first, as SCSI parameter data has them: 00 00 00 44
// gives 68. The upper bytes are widened before the shift, so a first byte of 0x80 or more does not
// land in the sign bit of an int.
uint32_t bigEndian32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// The helpers expect the request to succeed at the SCSI level, apart from accessList, which hands
// its status to the caller. A test that waits for a refusal calls bmic directly.
class SimStorageSystem : public SimFixture {
protected:
    // Failures are recorded with EXPECT, so the answer is returned and the test runs on even after
    // a bad status. The unit is always 0; a request that needs another one has to go through bmic.
    BmicAnswer sense(IMHANDLE controller, uint8_t opcode, uint32_t length, uint32_t detail = 0) {
        BmicAnswer a = bmic(controller, opcode, detail, 0, length);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0) << "opcode " << int{opcode};
        return a;
    }

    // A lock held by another host is not a SCSI error: the request still ends with status 0 and
    // the refusal is in the returned word. That is why going through sense is right here.
    uint32_t lock(IMHANDLE controller, uint32_t detail) {
        return field<uint32_t>(sense(controller, kLockManagement, 4, detail).data, 0);
    }

    // The access-control report (service action 0) with the key in the CDB.
    ScsiAnswer accessList(IMHANDLE controller, const std::string& key) {
        // The key starts at byte 2 of the 16-byte CDB, and byte 1 stays 0 for the service action.
        // Byte 13 is the low byte of the allocation length; its 0xFF equals the 255-byte buffer
        // passed below, and the two must change together.
        std::vector<uint8_t> cdb(16, 0);
        cdb[0] = 0x86;
        std::copy(key.begin(), key.end(), cdb.begin() + 2);
        cdb[13] = 0xFF;
        return scsi(controller, InfoMgr::kControlScsi, cdb, InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(255));
    }
};

// Checks the redundancy record from both sides of a pair and for controllers that work alone.
TEST_F(SimStorageSystem, EachControllerOfAPairReportsItsRoleModeAndOwnership) {
    struct Case {
        const char* topology;
        const char* serial;
        uint8_t supported, mode, status, failure, slot;
        uint16_t moreSlot;
        const char* linked;
        uint32_t owned, preferred;
    };
    // The two rows of a pair mirror each other: KDXC00501 and KDXC00502 name one another as linked
    // and report slots 0 and 1. Ownership is a bit mask by logical drive number, so 0x2 is 1 << 1,
    // logical drive 1 alone.
    const Case cases[] = {
        {"storage-system", "KDXC00501", 0x05, 0x01, 0x04, 0, 0, 0, "KDXC00502", 0, 0},
        {"storage-system", "KDXC00502", 0x05, 0x01, 0x00, 0, 1, 0, "KDXC00501", 0, 0},
        {"two-paths", "KDXC20002", 0x05, 0x01, 0x00, 4, 1, 0, "KDXC20001", 0, 0},
        // The pair reports one ownership alike: the bits of the logical drives of slot 1 (here
        // the second controller owns logical drive 1 and the first logical drive 0).
        {"variety", "KDXC10101", 0x0C, 0x08, 0x04, 0, 0, 1, "KDXC10102", 0x2, 0x2},
        {"variety", "KDXC10102", 0x0C, 0x08, 0x04, 0, 1, 1, "KDXC10101", 0x2, 0x2},
        {"variety", "KDXC10201", 0x00, 0x00, 0x04, 0, 0, 0, "", 0, 0},
        {"variety", "KDXC10001", 0x00, 0x00, 0x00, 0, 0, 0, "", 0, 0},
    };
    using S = _REDUNDANT_CONTROLLER_PARAMETERS;
    // The topology is loaded anew for each row, and the controller is looked up after that,
    // because a handle belongs to the state it was opened in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        loadTopology(c.topology);
        BmicAnswer a = sense(controllerWithSerial(c.serial), kSenseRedundantParameters, sizeof(S));
        EXPECT_EQ(a.data[AT(S, bSupportedControllerModes)], c.supported);
        EXPECT_EQ(a.data[AT(S, bCurrentControllerMode)], c.mode);
        EXPECT_EQ(a.data[AT(S, bControllerStatus)], c.status);
        EXPECT_EQ(a.data[AT(S, bRedundantFailureReason)], c.failure);
        EXPECT_EQ(a.data[AT(S, bSlotControlFlags)], c.slot);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wMoreSlotControlFlags)), c.moreSlot);
        EXPECT_EQ(textAt(a.data, AT(S, sCurrentControllerIdentifier), 32), c.serial);
        EXPECT_EQ(textAt(a.data, AT(S, sLinkedControllerIdentifier), 32), c.linked);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwCurrentLunOwnership)), c.owned);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwPreferedLunOwnership)), c.preferred);
        // The record carries its own length, which has to agree with the structure the offsets
        // above come from.
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwTotalStructureLength)), sizeof(S));
    }
}

// The two controllers' port names differ only in the last byte, 01 and 02, while the node name
// ends in 00. A mix-up of own, linked and node name therefore shows in the comparison.
TEST_F(SimStorageSystem, SubsystemRecordOfARemoteControllerNamesItsPortNodeAndPartner) {
    useTopology("storage-system");
    using S = _SUBSYSTEM_PARAMETERS;
    BmicAnswer a = sense(controllerWithSerial("KDXC00501"), kSenseSubsystem, sizeof(S));
    EXPECT_EQ(bytesAt(a.data, AT(S, bPortName), 8), (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD2, 0, 0, 0x05, 0x01}));
    EXPECT_EQ(bytesAt(a.data, AT(S, bNodeName), 8), (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD1, 0, 0, 0x05, 0x00}));
    EXPECT_EQ(bytesAt(a.data, AT(S, bLinkedPortName), 8),
              (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD2, 0, 0, 0x05, 0x02}));
    EXPECT_EQ(textAt(a.data, AT(S, sChassisSerialNumber), 32), "KDXS00500");
    EXPECT_EQ(textAt(a.data, AT(S, sLinkedControllerSerialNumber), 32), "KDXC00502");
    EXPECT_EQ(textAt(a.data, AT(S, sLinkedCacheSerialNumber), 32), "KDXK00502");
    EXPECT_EQ(textAt(a.data, AT(S, sProductID), 16), "QV SERVENTA 1000");
}

TEST_F(SimStorageSystem, RemoteRecordGivesTheBusTypeAndTheHostPort) {
    struct Case {
        const char* topology;
        size_t host;  // which local controller, or the fibre adapters for SIZE_MAX
        uint8_t busType, port;
        const char* product;
    };
    // The host numbers of the last two rows are positions in the enumeration of local controllers,
    // so they depend on the order in which the topology lists them.
    const Case cases[] = {{"storage-system", SIZE_MAX, 4, 0, "QV SERVENTA 1000"},
                          {"variety", 0, 3, 2, "KDX SAS BOX 2000"},
                          {"variety", 1, 3, 1, "KDX SCSI BOX 300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        loadTopology(c.topology);
        IMHANDLE parent = nullptr;
        if (c.host == SIZE_MAX) {
            parent = children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices).at(0);
        } else {
            // at() throws when the topology has fewer controllers than the row expects, which ends
            // the test instead of reading past the vector.
            parent = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices).at(c.host);
        }
        auto remote = children(parent, InfoMgr::kEnumRemoteDevices);
        // Stops here on an empty list, as remote[0] below needs at least one device.
        ASSERT_FALSE(remote.empty());
        _INFOMGR_REMOTE_DEVICE_INFO info{};
        ASSERT_EQ(read(remote[0], InfoMgr::kInfoRemoteDevice, info), 0u);
        EXPECT_EQ(info.wDeviceType, InfoMgr::kRemoteTypeArrayController);
        EXPECT_EQ(info.bBusType, c.busType);
        EXPECT_EQ(info.bHbaPort, c.port);
        // The product field is read by its fixed width of 16, without relying on a terminating
        // zero. The expected names are exactly 16 characters long, so no padding has to be
        // trimmed.
        EXPECT_EQ(std::string(info.sProductId, 16), c.product);
    }
}

// A logical drive is the storage system's, not one controller's: both controllers of a pair give
// it the same volume identifier, signature and name, and the name is the one its own device
// identification page gives.
TEST_F(SimStorageSystem, ALogicalDriveHasOneIdentityThroughEitherControllerAndItsOwnInquiry) {
    struct Case {
        const char* topology;
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{"storage-system", "KDXC00501", "KDXC00502"}, Case{"variety", "KDXC10101", "KDXC10102"},
                          Case{"two-paths", "KDXC20002", "KDXC20001"}}) {
        SCOPED_TRACE(c.topology);
        loadTopology(c.topology);
        // One entry per controller, 20 bytes each: the 16-byte page 0x83 identifier followed by
        // the 4-byte volume identifier. A single comparison at the end covers both.
        std::vector<std::vector<uint8_t>> identities;
        for (const char* serial : {c.first, c.second}) {
            IMHANDLE controller = controllerWithSerial(serial);
            const BmicAnswer id = sense(controller, kIdentifyLogicalDrive, sizeof(_IDENTIFY_LOGICAL_DRIVE));
            const BmicAnswer config = sense(controller, kSenseConfiguration, sizeof(_LOGICAL_DRIVE_CONFIG));
            std::vector<uint8_t> identity = bytesAt(id.data, AT(_IDENTIFY_LOGICAL_DRIVE, bPage83Identifier), 16);
            const std::vector<uint8_t> volume = bytesAt(id.data, AT(_IDENTIFY_LOGICAL_DRIVE, dwVolumeIdentifier), 4);
            // The same four bytes are reached through two different commands, and both must give
            // them in the same byte order.
            EXPECT_EQ(volume, bytesAt(config.data, AT(_LOGICAL_DRIVE_CONFIG, dwSignature), 4));
            identity.insert(identity.end(), volume.begin(), volume.end());
            identities.push_back(identity);

            // The sense requests above ask for unit 0, while this takes the first enumerated
            // drive. The comparison below holds only as long as the two are the same logical
            // drive.
            auto drives = children(controller, InfoMgr::kEnumLogicalDrives);
            ASSERT_FALSE(drives.empty());
            // An INQUIRY with the vital product data bit set (byte 1) for page 0x83. The 255 in
            // the CDB matches the size of the buffer.
            ScsiAnswer page = scsi(drives[0], InfoMgr::kControlScsi, {0x12, 0x01, 0x83, 0, 255, 0},
                                   InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(255));
            ASSERT_EQ(page.scsiStatus, 0);
            // The page has a 4-byte header, so the first descriptor starts at offset 4. The low
            // half of its second byte is the identifier type, 3 for NAA, and the identifier itself
            // follows the 4-byte descriptor header, at offset 8.
            EXPECT_EQ(page.data[5] & 0x0F, 3) << "an NAA name first";
            EXPECT_EQ(bytesAt(page.data, 8, 16), bytesAt(identity, 0, 16)) << serial;
        }
        EXPECT_EQ(identities[0], identities[1]);
    }
}

// Both paths lead to the same two controllers, so what one path changes the other sees.
TEST_F(SimStorageSystem, AStorageSystemReachedOverTwoPathsIsOneStorageSystem) {
    useTopology("two-paths");
    auto hbas = children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices);
    ASSERT_EQ(hbas.size(), 2u);
    // The serials are kept per adapter, in enumeration order, so the comparison also requires that
    // both paths list the controllers in the same order.
    std::vector<std::vector<std::string>> serials;
    std::vector<IMHANDLE> firsts;
    for (IMHANDLE hba : hbas) {
        auto remote = children(hba, InfoMgr::kEnumRemoteDevices);
        serials.push_back({});
        for (IMHANDLE r : remote) serials.back().push_back(serialOf(r));
        firsts.push_back(remote.at(0));
    }
    EXPECT_EQ(serials, (std::vector<std::vector<std::string>>{{"KDXC20001", "KDXC20002"}, {"KDXC20001", "KDXC20002"}}));
    EXPECT_NE(firsts[0], firsts[1]) << "each path has its own handle";
    // The lock is taken over the first path and asked for over the second. The answer 8 instead of
    // 1 shows that the lock belongs to the storage system and the host, not to the handle or the
    // path.
    EXPECT_EQ(lock(firsts[0], kTakeLock), 1u);
    EXPECT_EQ(lock(firsts[1], kTakeLock), 8u) << "already held by this host";
}

TEST_F(SimStorageSystem, TheLockHasOneHolderAndAnotherHostCanTakeIt) {
    useTopology("storage-system");
    IMHANDLE c = controllerWithSerial("KDXC00501");
    struct Step {
        const char* what;
        const char* cli;  // kdxsim lock holder set first, or nullptr
        uint32_t detail, answer;
        const char* holder;
    };
    // The steps build on one another: each starts with the holder the previous one left, so they
    // cannot be reordered. For instance, the second take answers 8 only because the first
    // succeeded, and the last one answers 1 only because the command line set the holder to none
    // just before.
    const Step steps[] = {
        {"take a free lock", nullptr, kTakeLock, 1, "this"},
        {"take it again", nullptr, kTakeLock, 8, "this"},
        {"release it", nullptr, kReleaseLock, 1, "none"},
        {"another host holds it", "other", kTakeLock, 4, "other"},
        {"this host cannot release it", nullptr, kReleaseLock, 4, "other"},
        {"the other host gives it up", "none", kTakeLock, 1, "this"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.cli) {
            ASSERT_EQ(runCli(std::string("lock KDXS00500 ") + s.cli), 0);
        }
        // Both the answer and the stored holder are checked, so a release that answers 4 but still
        // clears the holder would fail.
        EXPECT_EQ(lock(c, s.detail), s.answer);
        EXPECT_EQ(query("SELECT lock_holder FROM storage_systems WHERE chassis_serial = 'KDXS00500'"),
                  (std::vector<std::string>{s.holder}));
    }
    // An unknown chassis serial and an unknown holder word must both end the command with a
    // non-zero exit status.
    EXPECT_NE(runCli("lock KDXS99999 other"), 0);
    EXPECT_NE(runCli("lock KDXS00500 somebody"), 0);

    // A detail that is neither take nor release is refused with 0x24, invalid field in CDB. It
    // goes through bmic because sense would count the check condition as a failure.
    BmicAnswer odd = bmic(c, kLockManagement, 0x80001234, 0, 4);
    EXPECT_EQ(odd.record.bScsiStatus, 2);
    EXPECT_EQ(odd.asc(), 0x24);
    loadTopology("variety");
    // Here the additional sense code is 0x20, invalid command operation code: the command itself
    // is unknown to this controller, rather than one of its fields being wrong.
    BmicAnswer local = bmic(controllerWithSerial("KDXC10001"), kLockManagement, kTakeLock, 0, 4);
    EXPECT_EQ(local.record.bScsiStatus, 2);
    EXPECT_EQ(local.asc(), 0x20) << "a controller in the host has no storage-system lock";
}

TEST_F(SimStorageSystem, ConnectionNamesAndLoggedInHostsComeFromTheInitiators) {
    useTopology("two-paths");
    IMHANDLE c = controllerWithSerial("KDXC20001");
    BmicAnswer names = sense(c, kReadServerNames, 2048);
    // The answer is a 2-byte count followed by 32-byte entries, each with 16 bytes of name and 16
    // of identifier. The last byte of the port name in entry 1 is thus at 2 + 32 + 16 + 7 = 57.
    ASSERT_EQ(field<uint16_t>(names.data, 0), 3);
    const char* expected[] = {"first port", "second port", "offline host"};
    const uint8_t lastBytes[] = {0x11, 0x21, 0xF1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(textAt(names.data, 2 + 32 * i, 16), expected[i]);
        EXPECT_EQ(names.data[2 + 32 * i + 16 + 7], lastBytes[i]);
    }
    BmicAnswer logged = sense(c, kLoggedInDevices, 1024);
    // Unlike the connection names, this list has a big-endian header: the count, then the length
    // of the entries in bytes. Two entries of 16 bytes give 32, and they start at offsets 8 and
    // 24.
    ASSERT_EQ(bigEndian32(&logged.data[0]), 2u) << "the offline host is not logged in";
    EXPECT_EQ(bigEndian32(&logged.data[4]), 32u);
    EXPECT_EQ(bytesAt(logged.data, 8, 8), (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x11}));
    EXPECT_EQ(bytesAt(logged.data, 24, 8), (std::vector<uint8_t>{0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x21}));
    // The detail selects what is reported: with this value the count is 0, although the request
    // with detail 0 has just listed two hosts.
    EXPECT_EQ(bigEndian32(&sense(c, kLoggedInDevices, 1024, 0x01000000).data[0]), 0u);
}

// Over fibre or with SAS features a storage system names its hosts by their 8-byte port names; a
// parallel one on a SCSI bus by text: the host adapter's access ID, else the port name's digits.
TEST_F(SimStorageSystem, HostIdentifiersAreBinaryOverFibreOrSasAndTextOnAParallelScsiBus) {
    struct Case {
        const char* topology;
        const char* serial;
        std::vector<std::vector<uint8_t>> named, loggedIn;  // 16-byte identifier fields
    };
    // An 8-byte port name fills only the first half of the 16-byte identifier field; the rest is
    // expected to be zero.
    const auto binary = [](std::vector<uint8_t> port) {
        port.resize(16, 0);
        return port;
    };
    // Text is padded in the same way: KDXA0002 is followed by eight zeros, while the 16 digits of
    // a port name fill the field with no terminator.
    const auto text = [](const std::string& t) {
        std::vector<uint8_t> field(t.begin(), t.end());
        field.resize(16, 0);
        return field;
    };
    const std::vector<uint8_t> sasHost = binary({0x50, 0x2A, 0xB5, 0xD3, 0, 0, 0x01, 0x03});
    const std::vector<uint8_t> fibreHosts[] = {binary({0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x11}),
                                               binary({0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x21})};
    // In the two variety rows the second host is named but not logged in, so named and loggedIn
    // differ. The first row shows both text forms: an access ID, and the digits of a port name.
    const Case cases[] = {
        {"variety", "KDXC10201", {text("KDXA0002"), text("502AB5D500000202")}, {text("KDXA0002")}},
        {"variety", "KDXC10101", {sasHost, binary({0x50, 0x2A, 0xB5, 0xD5, 0, 0, 0x01, 0x07})}, {sasHost}},
        {"two-paths", "KDXC20001", {fibreHosts[0], fibreHosts[1]}, {fibreHosts[0], fibreHosts[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        loadTopology(c.topology);
        IMHANDLE controller = controllerWithSerial(c.serial);
        BmicAnswer names = sense(controller, kReadServerNames, 2048);
        // Only a lower bound, since a storage system may know further hosts: two-paths has three
        // names and its row lists the first two. The logged-in count below is compared exactly.
        ASSERT_GE(field<uint16_t>(names.data, 0), c.named.size());
        for (size_t i = 0; i < c.named.size(); ++i)
            EXPECT_EQ(bytesAt(names.data, 2 + 32 * i + 16, 16), c.named[i]) << "connection name " << i;
        BmicAnswer logged = sense(controller, kLoggedInDevices, 1024);
        ASSERT_EQ(bigEndian32(&logged.data[0]), c.loggedIn.size());
        for (size_t i = 0; i < c.loggedIn.size(); ++i)
            EXPECT_EQ(bytesAt(logged.data, 8 + 16 * i, 16), c.loggedIn[i]) << "logged in " << i;
    }
}

TEST_F(SimStorageSystem, WithPresentationOnOnlyTheStorageSystemsKeyIsAccepted) {
    struct Case {
        const char* topology;
        const char* serial;
        std::string key;
        bool accepted;
    };
    // Both controllers of the pair accept the same key. The variety rows expect success with a key
    // that the other topologies refuse, because the key only counts while presentation is on.
    const Case cases[] = {
        {"storage-system", "KDXC00501", kProgramKey, true}, {"storage-system", "KDXC00501", kProbeKey, false},
        {"storage-system", "KDXC00501", "", false},         {"storage-system", "KDXC00502", kProgramKey, true},
        {"two-paths", "KDXC20001", kProgramKey, true},      {"two-paths", "KDXC20001", kProbeKey, false},
        {"variety", "KDXC10101", kProbeKey, true},          {"variety", "KDXC10101", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " key '" + c.key + "'");
        loadTopology(c.topology);
        ScsiAnswer a = accessList(controllerWithSerial(c.serial), c.key);
        // The request itself must get through in every case; a refused key shows only in the SCSI
        // status.
        ASSERT_EQ(a.status, 0u);
        EXPECT_EQ(a.scsiStatus, c.accepted ? 0 : 2);
        if (!c.accepted) {
            // Sense key 5 is an illegal request. The code 0x20 alone would also fit an unsupported
            // command, so the qualifier in byte 13 of the sense data is checked too: 0x03 stands
            // for an invalid management identifier key.
            EXPECT_EQ(a.senseKey(), 5);
            EXPECT_EQ(a.asc(), 0x20);
            EXPECT_EQ(a.sense[13], 0x03);
        }
    }
}

// A write names the entries it changes; the others stay as they were.
TEST_F(SimStorageSystem, AnAccessListWriteMergesTheChangedEntriesByIdentifier) {
    useTopology("storage-system");
    IMHANDLE c = controllerWithSerial("KDXC00501");
    ScsiAnswer before = accessList(c, kProgramKey);
    ASSERT_EQ(before.scsiStatus, 0);
    // The length field does not count its own four bytes: 4 for the generation and two entries of
    // 32 make 68.
    ASSERT_EQ(bigEndian32(&before.data[0]), 4u + 2 * 32);
    const uint32_t generation = bigEndian32(&before.data[4]);

    // A 28-byte header, a 32-byte entry and one 20-byte logical drive descriptor: 80 bytes, which
    // fits the single length byte set in the CDB below.
    std::vector<uint8_t> list(28 + 32 + 20, 0);
    // The header takes the present key at offset 4 and the new one at offset 12. Giving the same
    // key twice leaves it unchanged, which the later reads with this key depend on.
    std::copy(kProgramKey.begin(), kProgramKey.end(), list.begin() + 4);
    std::copy(kProgramKey.begin(), kProgramKey.end(), list.begin() + 12);
    // The generation just read is sent back, most significant byte first: 0x00000102 becomes 00 00
    // 01 02. It ties the write to the list it was based on.
    for (int i = 0; i < 4; ++i) list[24 + i] = static_cast<uint8_t>(generation >> (24 - 8 * i));
    uint8_t* e = &list[28];
    // The entry's length leaves out its first four bytes, so 28 + 20 = 48 describes an entry of
    // 52. The 24-byte transport identifier starts at e + 8 and has the port name 8 bytes in, at e
    // + 16.
    e[3] = 28 + 20;  // one logical drive listed
    e[5] = 1;        // a fibre channel transport identifier
    e[7] = 24;
    const uint8_t hostB[8] = {0x50, 0x2A, 0xB5, 0xD5, 0, 0, 0, 0xEF};
    std::memcpy(e + 16, hostB, 8);
    // The descriptor starts right after the 32 bytes of the entry, and its logical unit number at
    // byte 4 of it.
    e[32 + 4] = 0x40;  // logical drive 0, flat space
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = 0x87;
    cdb[13] = static_cast<uint8_t>(list.size());
    ScsiAnswer written = scsi(c, InfoMgr::kControlScsi, cdb, InfoMgr::kDirectionToDevice, list);
    ASSERT_EQ(written.scsiStatus, 0) << "asc " << int{written.asc()};

    ScsiAnswer after = accessList(c, kProgramKey);
    ASSERT_EQ(after.scsiStatus, 0);
    // A successful write raises the generation by one, which is what makes the repeated write at
    // the end out of date.
    EXPECT_EQ(bigEndian32(&after.data[4]), generation + 1);
    // Still two entries: the first keeps its 32 bytes and the second grew to 52 with its
    // descriptor. Had the write added an entry instead of replacing hostB's, the length would be
    // larger than 88.
    ASSERT_EQ(bigEndian32(&after.data[0]), 4u + 32 + 52);
    EXPECT_EQ(after.data[8], 1) << "hostA keeps everything";
    EXPECT_EQ(after.data[8 + 16 + 7], 0x01);
    EXPECT_EQ(after.data[40], 0) << "hostB now sees only its listed drive";
    EXPECT_EQ(bytesAt(after.data, 40 + 16, 8), std::vector<uint8_t>(hostB, hostB + 8));
    // The second entry starts at 8 + 32 = 40, so its listed drive is found at 40 + 32 + 4 = 76,
    // with the same addressing byte that was written.
    EXPECT_EQ(after.data[40 + 32 + 4], 0x40);

    // The same write again names a generation that is gone.
    EXPECT_EQ(scsi(c, InfoMgr::kControlScsi, cdb, InfoMgr::kDirectionToDevice, list).scsiStatus, 2);
}

}  // namespace
