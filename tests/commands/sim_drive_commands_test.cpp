// Logical-drive, physical-drive and logged-in-devices commands against the simulated library,
// read back from its request log and checked against the state of the shipped topologies.
#include "commands/commandtraits.h"
#include "commands/getloggedindevices.h"
#include "commands/logicaldrivecommand.h"
#include "commands/mnpcommands.h"
#include "commands/sensephysicaldrivecommand.h"
#include "io/concretebmicdevice.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "tests/commands/bmic_send_outcome.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim_drive_commands_test {

// This is the sense key; the three constants after it are additional sense codes that come with
// it.
constexpr unsigned char kIllegalRequest = 5;
constexpr unsigned char kInvalidOpcode = 0x20;
constexpr unsigned char kInvalidField = 0x24;
constexpr unsigned char kInvalidParameterList = 0x26;
// What the pair table holds for a drive that is not mirrored, whether it belongs to the volume or
// not.
constexpr uint16_t NO_PARTNER = 0xFFFF;

// Reads a fixed-size character field up to its first zero byte, or to its end if it is full and
// has no terminator. Pass the field itself: the template takes its size from the type, so a
// pointer would give the size of the pointer.
template <class S>
std::string text(const S& field) {
    const char* begin = reinterpret_cast<const char*>(&field);
    return std::string(begin, strnlen(begin, sizeof(field)));
}

// Puts a little-endian word together byte by byte, which works at any alignment and on any host:
// the bytes 8E 00 give 0x008E, or 142. The caller must make sure that offset + 1 is inside the
// buffer.
uint16_t wordAt(const unsigned char* bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Offers two ways to a controller, a local one and the external storage system behind a Fibre
// Channel adapter. Both leave the device in m_controller, and a test calls one of them before
// anything else.
class SimDriveCommands : public SimulatedStateFixture {
protected:
    void openLocal(const char* topology, uint16_t logical, uint16_t physical) {
        useTopologyFile(shippedTopology(topology));
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        m_controller.reset(new ConcreteBMICDevice(*controllers.begin(), false, logical, physical));
    }
    // The storage system is found through its adapter, so the adapter has to be listed first. The
    // `true` passed to the device marks it as remote, where the local controllers pass `false`;
    // this changes how drives are addressed.
    void openStorageSystem() {
        useTopologyFile(shippedTopology("storage-system.json"));
        FibreHBAIterator adapters;
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_GT(remotes.count(), 0u);
        m_controller.reset(new ConcreteBMICDevice(*remotes.begin(), true, 32, 128));
    }
    std::vector<LoggedRequest> sends(int opcode) {
        return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode));
    }
    std::unique_ptr<ConcreteBMICDevice> m_controller;
};

// One row of the table: how to send the command, the request expected in the log, and whether the
// controller answers or refuses.
struct Variant {
    const char* name;
    std::function<Outcome(BMICDevice&)> send;
    int opcode;
    uint32_t direction;
    uint32_t length;
    uint32_t detail;
    uint32_t unit;
    bool answered;
    // Compared just for rows that are not answered; the others carry 0 here.
    unsigned char asc;  // of the refusal
};

template <class Trait>
Outcome senseLogical(BMICDevice& device, unsigned short drive) {
    SenseLogicalDriveCommand<Trait> command(drive, 0, 0);
    return run(command, device);
}
// Writes the record as its default constructor leaves it. An empty label is accepted, while a
// layout without drives is refused.
template <class Trait>
Outcome setLogical(BMICDevice& device, unsigned short drive) {
    SetLogicalDriveCommand<Trait> command(drive, Common::copy_ptr<typename Trait::Structure>(), 0, 0);
    return run(command, device);
}
template <class Trait>
Outcome noTransferLogical(BMICDevice& device, unsigned short drive) {
    NoTransferLogicalDriveCommand<Trait> command(drive, 0, 0);
    return run(command, device);
}
// `swap` is a property of the command and selects the byte-reversed detail word. On a local
// controller it makes no visible difference: drive 3 is 0x03000000 with either setting. It shows
// on the remote one, where identify sends 0x00000081 for drive 129.
template <class Trait, bool swap>
Outcome sensePhysical(BMICDevice& device, unsigned short drive) {
    SensePhysicalDriveCommand<Trait, swap> command(drive, 0);
    return run(command, device);
}

// The logical drive number is expected in the unit field and the detail word must be 0. The row's
// name is put together from the form, the trait and the drive, so a failure says which variant
// broke.
#define LOGICAL(form, T, drive, direction, len, answered, asc)                                                        \
    {                                                                                                                 \
#form "<" #T ">(" #drive ")", [](BMICDevice & d) { return form<T>(d, drive); }, T::command(), direction, len, \
                                                                                     0, drive, answered, asc          \
    }
// Detail and unit are written out by hand instead of being computed from the drive, so the rows
// check the packing independently. Drive 0x0105 splits into its low byte, giving detail
// 0x05000000, and its high byte, giving unit 0x0100.
#define PHYSICAL(T, swap, drive, detail, unit, len, answered)                                                          \
    {                                                                                                                  \
#T "(" #drive ")", [](BMICDevice & d) { return sensePhysical<T, swap>(d, drive); }, T::command(),              \
                                                                                         LIBRARY_READ, len, detail,    \
                                                                                         unit, answered, kInvalidField \
    }

TEST_F(SimDriveCommands, EveryVariantReachesTheControllerWithItsAddressAndLength) {
    openLocal("default.json", 32, 128);
    // Several rows come in pairs on either side of what the default board has: physical drive 11
    // answers and 12 does not, and logical drives 7 and 31 are refused where lower numbers are
    // accepted. Changing the shipped topology can therefore change which rows must fail.
    const std::vector<Variant> variants = {
        LOGICAL(senseLogical, IdentifyLogicalDriveTrait, 1, LIBRARY_READ, 512, true, 0),
        LOGICAL(senseLogical, SenseLogicalDriveStatusTrait, 2, LIBRARY_READ, 1536, true, 0),
        LOGICAL(senseLogical, SenseLogicalDriveConfigurationTrait, 1, LIBRARY_READ, 512, true, 0),
        LOGICAL(senseLogical, SenseOriginalLogicalDriveConfigurationTrait, 1, LIBRARY_READ, 512, true, 0),
        LOGICAL(senseLogical, MirrorDrivePairInfoTrait, 2, LIBRARY_READ, 1024, true, 0),
        LOGICAL(senseLogical, MirrorDrivePairInfoTrait, 7, LIBRARY_READ, 1024, false, kInvalidField),
        LOGICAL(senseLogical, ReadVolumeProfileDataTrait, 0, LIBRARY_READ, 24368, true, 0),
        LOGICAL(setLogical, LabelLogicalDriveTrait, 1, LIBRARY_WRITE, 512, true, 0),
        // A change, join or split to a layout without drives is refused.
        LOGICAL(setLogical, ChangeLogicalDriveConfigurationTrait, 1, LIBRARY_WRITE, 512, false, kInvalidParameterList),
        LOGICAL(setLogical, JoinSplitLogicalDriveTrait, 1, LIBRARY_WRITE, 512, false, kInvalidParameterList),
        LOGICAL(noTransferLogical, BypassVolumeStateTrait, 2, LIBRARY_NONE, 0, true, 0),
        LOGICAL(noTransferLogical, AcceptMediaExchangeTrait, 0, LIBRARY_NONE, 0, true, 0),
        LOGICAL(noTransferLogical, AcceptMediaExchangeTrait, 31, LIBRARY_NONE, 0, false, kInvalidField),
        PHYSICAL(IdentifyPhysicalDriveTrait, true, 3, 0x03000000u, 0, 2048, true),
        PHYSICAL(GetSerialSCSIPhysicalDriveErrorLogTrait, false, 3, 0x03000000u, 0, 1536, true),
        PHYSICAL(PassThroughSpecialInquiryTrait, false, 11, 0x0B000000u, 0, 802, true),
        PHYSICAL(PassThroughSpecialInquiryTrait, false, 12, 0x0C000000u, 0, 802, false),
        PHYSICAL(GetSerialSCSIPhysicalDriveErrorLogTrait, false, 0x0105, 0x05000000u, 0x0100, 1536, false),
        {"SenseMNPStatistics(4, 0, 2)",
         [](BMICDevice& d) {
             // The drive goes into the top byte and the last argument into the second lowest, so
             // (4, 0, 2) is logged as 0x04000200.
             SenseMNPStatistics command(4, 0, 2);
             return run(command, d);
         },
         0xA0, LIBRARY_READ, 256, 0x04000200u, 0, true, 0},
        {"MNPParameterControl(4, 0, 0)",
         [](BMICDevice& d) {
             MNPParameterControl command(4, 0, 0);
             return run(command, d);
         },
         0xA4, LIBRARY_READ, 128, 0x04000000u, 0, true, 0},
        {"MNPParameterControl(200, 0, 0)",
         [](BMICDevice& d) {
             // 200 is 0xC8 in the top byte of the detail word. The board has no such drive, so the
             // address is checked together with the refusal.
             MNPParameterControl command(200, 0, 0);
             return run(command, d);
         },
         0xA4, LIBRARY_READ, 128, 0xC8000000u, 0, false, kInvalidField},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Opcodes repeat between rows, for example the mirror pair reads of drives 2 and 7, so
        // each row counts from where the log stands.
        const size_t before = sends(variant.opcode).size();
        const Outcome outcome = variant.send(*m_controller);
        const std::vector<LoggedRequest> log = sends(variant.opcode);
        // Fatal, because the checks below read the last entry and would otherwise compare the
        // request of an earlier row. It also shows that no variant is probed or retried on this
        // board.
        ASSERT_EQ(log.size(), before + 1);
        const LoggedRequest& sent = log.back();
        EXPECT_EQ(sent.code, 0x8001u);
        EXPECT_EQ(sent.direction, variant.direction);
        EXPECT_EQ(sent.length, variant.length);
        EXPECT_EQ(sent.detail, variant.detail);
        EXPECT_EQ(sent.unit, variant.unit);
        EXPECT_EQ(sent.extra, 0u);
        EXPECT_EQ(outcome.ok, variant.answered);
        if (!variant.answered) {
            EXPECT_EQ(outcome.senseKey, kIllegalRequest);
            EXPECT_EQ(outcome.asc, variant.asc);
        }
    }
}

TEST_F(SimDriveCommands, TheOriginalConfigurationIsTheCurrentOne) {
    openLocal("default.json", 32, 128);
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> current(1, 0, 0);
    SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(1, 0, 0);
    ASSERT_TRUE(current(*m_controller));
    ASSERT_TRUE(original(*m_controller));
    EXPECT_EQ(original.result()->wFaultToleranceMode, 3) << "the RAID 5 volume";
    EXPECT_EQ(original.result()->wPhysicalDrives, 4);
    // The sizes are compared first and fatally, because memcmp reads current.result().size() bytes
    // from both buffers.
    ASSERT_EQ(original.result().size(), current.result().size());
    EXPECT_EQ(std::memcmp(original.result().get(), current.result().get(), current.result().size()), 0);
}

// Checks the pair table from both sides: if drive 2 names 4 as its partner, then 4 must name 2.
// Drives outside the volume are looked up as well and must have no partner.
TEST_F(SimDriveCommands, MirrorPairsFollowEachVolumesLayout) {
    openLocal("default.json", 32, 128);
    struct Case {
        unsigned short logicalDrive;
        std::vector<std::pair<int, uint16_t>> pairs;  // drive, partner
    };
    // In the RAID 1+0 volume the first half of the drives is mirrored by the second half, so
    // partners are two apart: 2 with 4 and 3 with 5. Drive 6 lies just past the volume and guards
    // against an entry too many.
    const std::vector<Case> cases = {
        {0, {{0, 1}, {1, 0}, {2, NO_PARTNER}}},                    // RAID 1 over drives 0 and 1
        {1, {{0, NO_PARTNER}, {2, NO_PARTNER}, {5, NO_PARTNER}}},  // RAID 5: nothing mirrored
        {2, {{2, 4}, {3, 5}, {4, 2}, {5, 3}, {6, NO_PARTNER}}},    // RAID 1+0 over drives 2 to 5
    };
    for (const Case& c : cases) {
        SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> pairs(c.logicalDrive, 0, 0);
        ASSERT_TRUE(pairs(*m_controller)) << "logical drive " << c.logicalDrive;
        EXPECT_EQ(pairs.result()->dwTotalStructureLength, 1024u);
        // An offset of 0 means that there is no extended table. With at most 128 physical drives
        // the fixed part covers them all, and the total length stays at 1024.
        EXPECT_EQ(pairs.result()->wOffsetToExtendedPairedDrive, 0);
        for (const auto& pair : c.pairs)
            EXPECT_EQ(pairs.result()->pwPairedDrive[pair.first], pair.second)
                << "logical drive " << c.logicalDrive << ", drive " << pair.first;
    }
}

TEST_F(SimDriveCommands, ALabelWrittenToALogicalDriveIsReadBackByIdentify) {
    openLocal("default.json", 32, 128);
    Common::copy_ptr<_LABEL_LOGICAL_DRIVE> label;
    // Copies 7 characters without a terminator. The rest of the new record is zero, which is what
    // ends the label when it is read back.
    std::memcpy(label->pbLogicalDriveLabel, "archive", 7);
    SetLogicalDriveCommand<LabelLogicalDriveTrait> write(1, label, 0, 0);
    ASSERT_TRUE(write(*m_controller));
    // Drive 2 is read as well, to show that the write changed the addressed volume and left its
    // neighbour's label alone.
    for (unsigned short drive : {1, 2}) {
        SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(drive, 0, 0);
        ASSERT_TRUE(identify(*m_controller));
        EXPECT_EQ(text(identify.result()->sVolumeLabel), drive == 1 ? "archive" : "logs");
    }
}

TEST_F(SimDriveCommands, PhysicalDriveReadsDescribeTheAddressedDrive) {
    openLocal("default.json", 32, 128);
    // The same drive is read through different commands, and the serial numbers must agree. A
    // command that packed the drive number wrongly would describe another drive.
    SenseMNPStatistics statistics(3, 0, 2);
    ASSERT_TRUE(statistics(*m_controller));
    EXPECT_EQ(text(statistics.result()->bSerialNumber), "KXS00004");
    EXPECT_EQ(text(statistics.result()->bFirmwareRevision), "KX04");

    SensePhysicalDriveCommand<GetSerialSCSIPhysicalDriveErrorLogTrait, false> log(3, 0);
    ASSERT_TRUE(log(*m_controller));
    // The entry size is given even though the log is empty, so a reader must go by the entry
    // count.
    EXPECT_EQ(log.result()->bEntrySize, 20);
    // EXPECT_EQ takes its arguments by reference, and a reference cannot safely point into a
    // packed structure, so the word is copied first.
    const uint16_t entries = log.result()->wEntryCount;  // a packed word at an odd offset
    EXPECT_EQ(entries, 0);

    SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> inquiry(3, 0);
    ASSERT_TRUE(inquiry(*m_controller));
    // A reference into the buffer owned by `inquiry`, so that object has to stay alive and must
    // not be run again while the reference is in use.
    const auto& answer = *inquiry.result().get();
    EXPECT_EQ(answer.dwNumberInquiryCommands, 3u);
    // The low five bits of the first inquiry byte are the device type; the upper three are masked
    // off.
    EXPECT_EQ(answer.standardInquiryResponse.deviceInfo[0] & 0x1F, 0) << "a disk";
    // The vendor field is padded with blanks to 8 characters and has no terminator, so it is
    // compared at full width instead of through text().
    EXPECT_EQ(std::string(answer.standardInquiryResponse.sVendorID, 8), "QV      ");
    EXPECT_EQ(text(answer.standardInquiryResponse.sProductID), "KX0300SAS15");
    EXPECT_EQ(answer.deviceInformationResponse.bPageCode, 0x80);
    EXPECT_EQ(text(answer.deviceInformationResponse.sSerialNumber), "KXS00004");
}

// The controllers of the external storage system are remote and parallel: their device numbers
// start at 128, and only identify takes its detail word byte-reversed.
TEST_F(SimDriveCommands, ARemoteControllerTakesOnlyIdentifyReversed) {
    openStorageSystem();
    // 129 is 0x81. Reversed, it ends up in the lowest byte of the detail word, while the commands
    // below carry it in the top byte.
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(129, 0);
    ASSERT_TRUE(identify(*m_controller));
    EXPECT_EQ(text(identify.result()->sDriveSerialNumber), "KXS00502");
    SenseMNPStatistics statistics(129, 0, 2);
    ASSERT_TRUE(statistics(*m_controller));
    EXPECT_EQ(text(statistics.result()->bSerialNumber), "KXS00502");
    SensePhysicalDriveCommand<GetParallelSCSIPhysicalDriveErrorLogTrait, false> log(129, 0);
    ASSERT_TRUE(log(*m_controller));
    // The offset of 128 is written out: the tape is device 6 behind it, logged as 134 or 0x86 in
    // the top byte.
    SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> tape(128 + 6, 0);
    ASSERT_TRUE(tape(*m_controller));
    EXPECT_EQ(tape.result()->deviceInformationResponse.bDeviceType & 0x7F, 1) << "a tape drive";
    EXPECT_EQ(text(tape.result()->standardInquiryResponse.sProductID), "TAPE LTO3");
    EXPECT_EQ(text(tape.result()->deviceInformationResponse.sSerialNumber), "TP00001");
    // Device 6 without the offset. The number is sent as given and not corrected on the way, so
    // the controller refuses it, and the log shows 0x06000000 as the second inquiry.
    SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> belowOffset(6, 0);
    EXPECT_FALSE(belowOffset(*m_controller));

    EXPECT_EQ(sends(0x15).back().detail, 0x00000081u);
    EXPECT_EQ(sends(0xA0).back().detail, 0x81000200u);
    EXPECT_EQ(sends(0xA6).back().detail, 0x81000000u);
    // The parallel error log is read at 512 bytes here, while the local table of all command forms
    // expects 1536 for the same trait after a size has been cached for the opcode.
    EXPECT_EQ(sends(0xA6).back().length, 512u);
    const std::vector<LoggedRequest> inquiries = sends(0x92);
    ASSERT_EQ(inquiries.size(), 2u);
    EXPECT_EQ(inquiries[0].detail, 0x86000000u);
    EXPECT_EQ(inquiries[1].detail, 0x06000000u);
}

TEST_F(SimDriveCommands, TheStorageSystemListsItsLoggedInHostsInTwoTransfers) {
    openStorageSystem();
    GetLoggedInDevices hosts(0, 0);
    ASSERT_TRUE(hosts(*m_controller));
    // Two hosts: an 8-byte header followed by one 16-byte entry for each.
    ASSERT_EQ(hosts.result().size(), 8u + 2 * 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(hosts.result().get());
    const std::vector<unsigned char> header(bytes, bytes + 8);
    // The header holds two big-endian words, the number of entries and their size in bytes: 2 and
    // 32. The second word leaves out the header itself, which is why the second transfer asks for
    // 40.
    EXPECT_EQ(header, (std::vector<unsigned char>{0, 0, 0, 2, 0, 0, 0, 32})) << "big-endian counts";
    const std::vector<unsigned char> first(bytes + 8, bytes + 24);
    const std::vector<unsigned char> second(bytes + 24, bytes + 40);
    EXPECT_EQ(first,
              (std::vector<unsigned char>{0x50, 0x2A, 0xB5, 0xD4, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(second,
              (std::vector<unsigned char>{0x50, 0x2A, 0xB5, 0xD5, 0x00, 0x00, 0x00, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The argument's low byte, 1, is what reaches the top of the detail word. The higher bits of
    // 0x101 show up neither there nor in the unit, which is logged as 0.
    GetLoggedInDevices secondList(0x101, 0);
    ASSERT_TRUE(secondList(*m_controller));
    // An empty list is a success and returns the bare header.
    EXPECT_EQ(secondList.result().size(), 8u);

    const std::vector<LoggedRequest> log = sends(0xD8);
    ASSERT_EQ(log.size(), 4u);
    // Both commands make two transfers, header first and then header with entries. For the empty
    // list the second one is again 8 bytes, so it is not left out when there is nothing more to
    // fetch.
    const uint32_t lengths[] = {8, 40, 8, 8};
    const uint32_t details[] = {0, 0, 0x01000000u, 0x01000000u};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].direction, LIBRARY_READ) << i;
        EXPECT_EQ(log[i].length, lengths[i]) << i;
        EXPECT_EQ(log[i].detail, details[i]) << i;
        EXPECT_EQ(log[i].unit, 0u) << i;
    }
}

TEST_F(SimDriveCommands, AHostResidentControllerHasNoLoggedInHosts) {
    openLocal("default.json", 32, 128);
    GetLoggedInDevices hosts(0, 0);
    // Goes through run() because the sense codes are needed along with the result.
    const Outcome outcome = run(hosts, *m_controller);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.senseKey, kIllegalRequest);
    EXPECT_EQ(outcome.asc, kInvalidOpcode);
    EXPECT_EQ(sends(0xD8).size(), 1u) << "no list transfer after a refused header";
}

// Reads structures that grow with the controller, then compares the log with the expected sends.
// Lengths learned by the first command of a kind are used by the next, so the order of the
// commands here decides what the table at the end must hold.
TEST_F(SimDriveCommands, ALargeControllerAnswersAtItsExtendedLengthsAfterOneProbe) {
    openLocal("large.json", 64, 256);
    // Logical drive 35 is RAID 1+0 over drives 140 to 143, beyond the fixed 128-drive part.
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> pairs(35, 0, 0);
    ASSERT_TRUE(pairs(*m_controller));
    // The fixed 1024 bytes plus one 2-byte word for each of 256 drives, 1536 in all.
    const uint32_t total = 1024 + 256 * 2;
    ASSERT_EQ(pairs.result().size(), total);
    const auto* bytes = reinterpret_cast<const unsigned char*>(pairs.result().get());
    const uint16_t offset = pairs.result()->wOffsetToExtendedPairedDrive;
    ASSERT_EQ(offset, 1024);
    // The extended table starts again at drive 0 and does not continue from 128, so drive 140 is
    // found at 1024 + 280 = 1304. The four drives 140 to 143 pair up two apart, as on the small
    // board.
    EXPECT_EQ(wordAt(bytes, offset + 2 * 140), 142);
    EXPECT_EQ(wordAt(bytes, offset + 2 * 143), 141);
    // Drive 139 comes just before the volume and must have no partner.
    EXPECT_EQ(wordAt(bytes, offset + 2 * 139), NO_PARTNER);
    // A second read for another volume. It no longer needs the probe, which the log check below
    // confirms, and the extended table also covers low drive numbers: drive 4 is paired with 6.
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> other(1, 0, 0);
    ASSERT_TRUE(other(*m_controller));
    EXPECT_EQ(wordAt(reinterpret_cast<const unsigned char*>(other.result().get()), offset + 2 * 4), 6);

    SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(33, 0, 0);
    ASSERT_TRUE(original(*m_controller));
    const uint32_t configTotal = original.result()->dwTotalStructureLength;
    EXPECT_GT(configTotal, 512u);
    EXPECT_EQ(original.result().size(), configTotal);

    // The profile has a fixed length of 24368 bytes, so a single send is expected for it even on
    // this controller.
    SenseLogicalDriveCommand<ReadVolumeProfileDataTrait> profile(33, 0, 0);
    ASSERT_TRUE(profile(*m_controller));
    SenseMNPStatistics statistics(140, 0, 2);
    ASSERT_TRUE(statistics(*m_controller));
    EXPECT_EQ(text(statistics.result()->bSerialNumber), "KXS01140");

    // The sends expected for one opcode in the order they were made; `lengths` and `units` run in
    // parallel and must have the same number of entries.
    struct Expected {
        int opcode;
        std::vector<uint32_t> lengths;
        std::vector<uint32_t> units;
    };
    // Opcode 0x5D shows the rule: a probe of 1024 bytes and a full read for drive 35, then one
    // full read for drive 1. The configuration read has the same probe and full read for drive 33,
    // and the last two opcodes have no probe.
    const std::vector<Expected> expected = {
        {0x5D, {1024, total, total}, {35, 35, 1}},
        {0x55, {512, configTotal}, {33, 33}},
        {0xAD, {24368}, {33}},
        {0xA0, {256}, {0}},
    };
    for (const Expected& e : expected) {
        const std::vector<LoggedRequest> log = sends(e.opcode);
        // Fatal, so that the loop below cannot index past the end of the expected lists.
        ASSERT_EQ(log.size(), e.lengths.size()) << "opcode " << e.opcode;
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].length, e.lengths[i]) << "opcode " << e.opcode << ", send " << i;
            EXPECT_EQ(log[i].unit, e.units[i]) << "opcode " << e.opcode << ", send " << i;
        }
    }
    // Drive 140 is 0x8C. Drive numbers above 127 still fit in the top byte, so the unit stays 0 as
    // listed above.
    EXPECT_EQ(sends(0xA0)[0].detail, 0x8C000200u);
}

}  // namespace sim_drive_commands_test
