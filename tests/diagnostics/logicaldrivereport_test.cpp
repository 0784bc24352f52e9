// A logical drive's report from canned replies: its blocks in order with the mirror pairs only for
// RAID 1 and 1+0, the identify and configuration blocks, the drive sets that limit per-drive
// entries, the unit status, the two rebuilding-drive rules, the big and extended layouts and the
// mirror pairs.
#include "tests/diagnostics/diagnostic_fixture.h"
#include "tests/diagnostics/report_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace {

using DiagnosticTree::NodePtr;
namespace AC = Interface::StorageMod::ArrayController;
namespace LDN = Interface::StorageMod::LogicalDrive;

// Runs the whole diagnostic report of one logical drive against a scripted controller and compares
// the resulting nodes as text. A test calls build() for the devices, then answer() or configure()
// for the replies it cares about, and then report(), which performs the operation and picks out
// one structure. Requests without a scripted answer are refused, and their structures are still
// reported. The configuration reply also matters to the status and mirror structures, since it
// decides which drives get per-drive entries.
typedef ScriptedScsiKind<Schema::LogicalDrive> ScriptedLogicalDrive;

constexpr uint8_t kIdentify = 0x10, kConfiguration = 0x50, kStatus = 0x12, kMirror = 0x5D;
// Lengths of the replies without extended parts. Tests for more than 128 drives append those parts
// from these offsets on.
constexpr unsigned int kConfigLength = 512, kStatusLength = 1536, kMirrorLength = 1024;
// Where each reply states its own total length; answer() fills the field in.
constexpr unsigned int kConfigTotalAt = 256, kStatusTotalAt = 1020, kMirrorTotalAt = 516;

// Index and drive number are separate because an array position need not be the number of the
// drive it names: driveIndex(3, 200) is entry 3 naming drive 200. The attributes have to stay in
// the order the dump prints them, with STATUS between ASSOCIATION and VALUE.
std::string driveIndex(unsigned int index, unsigned int number, bool warns = false) {
    return "INDEX ASSOCIATION={DEVICE_NUMBER=u16:" + std::to_string(number) + "}" +
           (warns ? " STATUS=\"ATTR_VALUE_STATUS_WARNING\"" : "") + " VALUE=u16:" + std::to_string(index);
}

// Holds the device tree and the last result for one test. The script comes from the base fixture,
// so it is shared by every build() within a test.
class LogicalDriveReportTest : public DiagnosticTest {
protected:
    // A logical drive 2 behind a controller of eight drives a port; `smallMap` false and `sas`
    // false give per-drive numbers 128 past the device numbers.
    void build(const char* raid, uint16_t maxPhysical = 128, bool sas = true, bool smallMap = true) {
        // Replaces the whole tree, which lets a test call build() once for each case.
        tree.reset(new Schema::ModRoot());
        controller = Schema::DevicePtr(new ScriptedController(script, "KDXC-1", sas, 32, maxPhysical));
        if (!smallMap) {
            Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
            reinterpret_cast<unsigned char*>(identify.get())[41] = 0x80;
            if (sas) reinterpret_cast<unsigned char*>(identify.get())[145] = 0x20;
            // The cast is unchecked, so the scripted controller has to remain a
            // Schema::ArrayController.
            static_cast<Schema::ArrayController&>(*controller).InitializeSupport(identify);
        }
        controller->Receive(Core::Attribute(AC::ATTR_NAME_DRIVES_PER_PORT, Core::AttributeValue(Common::string("8"))));
        tree->getDevicePtr()->receive(controller);
        drive = Schema::DevicePtr(new ScriptedLogicalDrive(script, "LD-2", 2, nullptr, false, ""));
        // A null `raid` leaves the attribute out altogether, which is a different case from a
        // level without mirroring.
        if (raid != nullptr)
            drive->Receive(Core::Attribute(LDN::ATTR_NAME_RAID, Core::AttributeValue(Common::string(raid))));
        controller->receive(drive);
    }
    void answer(uint8_t opcode, std::vector<uint8_t> reply, unsigned int totalAt = 0) {
        // Writes the final length of the reply, extended parts included, as a four-byte value.
        // Zero stands for a reply without such a field, so a total at offset 0 cannot be
        // expressed.
        if (totalAt != 0) put(reply, totalAt, static_cast<uint32_t>(reply.size()), 4);
        // The handler keeps its own copy of the reply. Changing the test's vector afterwards has
        // no effect until answer() is called again.
        script.onBmic(opcode, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
    }
    // The report, and the structure of that name in it.
    NodePtr report(const char* structure) {
        // Performs the complete operation on every call, so asking for two structures sends all
        // requests twice.
        result = perform(drive);
        const NodePtr reportRoot = result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<NodePtr>();
        // The closing quote is part of the search text, so a structure whose name merely begins
        // with the wanted one does not match.
        for (auto child = reportRoot->beginChild(); child != reportRoot->endChild(); ++child)
            if (ownLine(*child).find("NAME=\"" + std::string(structure) + "\"") != std::string::npos) return *child;
        // ADD_FAILURE records the failure without leaving the function, which still has to return
        // a node.
        ADD_FAILURE() << "no " << structure;
        return DiagnosticTree::makeNode("none", DiagnosticTree::ValueMap());
    }
    static std::string own(const NodePtr& structure, const char* member) {
        return ownLine(DiagnosticTree::findComposite(structure, member));
    }
    // A configuration naming the data and spare drives.
    void configure(uint32_t dataMap, uint32_t spareMap, const std::vector<unsigned int>& bigDrives = {}) {
        std::vector<uint8_t> config = zeros(kConfigLength);
        put(config, 46, dataMap, 4);
        put(config, 52, spareMap, 4);
        // Sets bit d % 8 of byte 98 + d / 8, so drives 3 and 5 turn byte 98 into 0x28. Numbers
        // have to stay below 128: the map is 16 bytes long and the big spare map starts right
        // behind it, at 114.
        for (unsigned int d : bigDrives) config[98 + d / 8] |= static_cast<uint8_t>(1u << (d % 8));
        answer(kConfiguration, config, kConfigTotalAt);
    }

    std::unique_ptr<Schema::ModRoot> tree;
    Schema::DevicePtr controller;
    Schema::DevicePtr drive;
    Core::OperationReturn result;
};

// --- order ----------------------------------------------------------------------------------

TEST_F(LogicalDriveReportTest, EveryRefusalLeavesItsRecordAndOnlyMirroredDrivesAskForTheirPairs) {
    // The order in which the structures must appear. No answer is scripted in this test, so all of
    // them come from refused requests.
    const std::vector<std::string> plain = {
        "IDENTIFY_LOGICAL_DRIVE",    "LOGICAL_DRIVE_CONFIG", "LOGICAL_DRIVE_STATUS", "SURFACE_STATUS",
        "VOLUME_PROFILE_DATA_TOTAL", "VPD_PAGE_80",          "VPD_PAGE_83"};
    std::vector<std::string> mirrored = plain;
    // Position 4 puts the mirror pairs directly after SURFACE_STATUS.
    mirrored.insert(mirrored.begin() + 4, "MIRROR_DRIVE_PAIR_INFO");
    struct Case {
        const char* raid;
        // Only a reference, so both lists have to outlive the cases; they are locals of the test
        // for that reason.
        const std::vector<std::string>& structures;
    };
    for (const Case& c : {Case{LDN::ATTR_VALUE_RAID_1, mirrored}, Case{LDN::ATTR_VALUE_RAID_10, mirrored},
                          Case{LDN::ATTR_VALUE_RAID_5, plain}, Case{nullptr, plain}}) {
        SCOPED_TRACE(c.raid != nullptr ? c.raid : "no RAID attribute");
        // The log keeps growing across cases. Without clearing it, the mirror request of a RAID 1
        // pass would still be counted in the RAID 5 pass.
        script.log.clear();
        build(c.raid);
        const Core::OperationReturn done = perform(drive);
        EXPECT_TRUE(done);
        EXPECT_EQ(c.structures, structureNames(done));
        const std::vector<uint8_t> sent = opcodesOf(script.log, true);
        // The length of the expected list tells the two kinds apart: a plain drive must not send
        // the mirror request at all, a mirrored one exactly once.
        EXPECT_EQ(c.structures.size() == plain.size() ? 0 : 1, std::count(sent.begin(), sent.end(), kMirror));
        for (const SentRequest& request : script.log) {
            // Opcode 0x70 is exempt from the unit check. Every other BMIC request has to carry 2,
            // the number build() gave the logical drive.
            if (request.bmic && request.opcode != 0x70) {
                EXPECT_EQ(2, request.unit) << int{request.opcode};
            }
            // The product-data pages are asked of the logical drive itself.
            if (!request.bmic) {
                EXPECT_EQ("LD-2", request.device);
            }
        }
    }
}

// --- identify and configuration -------------------------------------------------------------

TEST_F(LogicalDriveReportTest, TheIdentifyBlockTellsWhetherTheDriveCanBoot) {
    struct Case {
        uint8_t flag;
        std::string row;
    };
    // The bit is a disable flag, so 1 means disabled. With 0xFE every bit but the lowest is set
    // and the answer is still "enabled", which shows that the other bits play no part.
    const Case cases[] = {
        {0x01,
         flagLine(0, "ATTR_NAME_BOOT_SUPPORT", "ATTR_VALUE_BOOT_SUPPORT_DISABLED", "ATTR_VALUE_STATUS_INFORMATIONAL")},
        {0x00, flagLine(0, "ATTR_NAME_BOOT_SUPPORT", "ATTR_VALUE_BOOT_SUPPORT_ENABLED")},
        {0xFE, flagLine(0, "ATTR_NAME_BOOT_SUPPORT", "ATTR_VALUE_BOOT_SUPPORT_ENABLED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.flag});
        build(nullptr);
        std::vector<uint8_t> identify = zeros(512);
        identify[24] = c.flag;
        // No total offset is passed, so this reply goes out exactly as written.
        answer(kIdentify, identify);
        EXPECT_EQ(std::vector<std::string>{c.row}, childLines(report("IDENTIFY_LOGICAL_DRIVE"), "bBIOSDisableFlag"));
    }
}

TEST_F(LogicalDriveReportTest, SurfaceAnalysisBitsAreToldInBothStatesAndProtectionsWarn) {
    namespace D = Interface::DiagnosticMod::LogicalDrive;
    build(nullptr);
    std::vector<uint8_t> config = zeros(kConfigLength);
    // All eight bits are set, yet only seven rows are expected: bit 6 has none. Bits 0 to 4 switch
    // a feature off when set, while bits 5 and 7 switch a protection on, and only those two carry
    // a warning.
    config[7] = 0xFF;
    answer(kConfiguration, config, kConfigTotalAt);
    const char* warn = "ATTR_VALUE_STATUS_WARNING";
    EXPECT_EQ(
        (std::vector<std::string>{
            flagLine(0, D::ATTR_NAME_SURFACE_ANALYSIS_CONSISTENCY, "ATTR_VALUE_SURFACE_ANALYSIS_CONSISTENCY_DISABLED"),
            flagLine(1, D::ATTR_NAME_SURFACE_ANALYSIS_CONSISTENCY_REPAIR,
                     "ATTR_VALUE_SURFACE_ANALYSIS_CONSISTENCY_REPAIR_DISABLED"),
            flagLine(2, D::ATTR_NAME_SURFACE_ANALYSIS, "ATTR_VALUE_SURFACE_ANALYSIS_DISABLED"),
            flagLine(3, D::ATTR_NAME_QUICK_REBUILD, "ATTR_VALUE_QUICK_REBUILD_DISABLED"),
            flagLine(4, D::ATTR_NAME_SURFACE_ANALYSIS_SKIP_NEVER_ACCESSED_REGIONS,
                     "ATTR_VALUE_SURFACE_ANALYSIS_SKIP_NEVER_ACCESSED_REGIONS_DISABLED"),
            flagLine(5, D::ATTR_NAME_READ_PROTECT, "ATTR_VALUE_READ_PROTECT_ENABLED", warn),
            flagLine(7, D::ATTR_NAME_WRITE_PROTECT, "ATTR_VALUE_WRITE_PROTECT_ENABLED", warn),
        }),
        childLines(report("LOGICAL_DRIVE_CONFIG"), "bSurfaceAnalysisControl"));
    // The second pass clears every control bit and sets every bit of the configuration flags. Of
    // the latter only bit 0 gives a row.
    config[7] = 0x00;
    config[57] = 0xFF;
    answer(kConfiguration, config, kConfigTotalAt);
    const NodePtr clear = report("LOGICAL_DRIVE_CONFIG");
    const std::vector<std::string> rows = childLines(clear, "bSurfaceAnalysisControl");
    // Has to be an ASSERT, as the rows are indexed below. Rows 0 to 5 match their bit numbers; the
    // seventh row belongs to bit 7.
    ASSERT_EQ(7u, rows.size());
    EXPECT_EQ(flagLine(5, D::ATTR_NAME_READ_PROTECT, "ATTR_VALUE_READ_PROTECT_DISABLED"), rows[5]);
    EXPECT_EQ(flagLine(0, D::ATTR_NAME_SURFACE_ANALYSIS_CONSISTENCY, "ATTR_VALUE_SURFACE_ANALYSIS_CONSISTENCY_ENABLED"),
              rows[0]);
    EXPECT_EQ((std::vector<std::string>{flagLine(0, "ATTR_NAME_STATE", "ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP",
                                                 "ATTR_VALUE_STATUS_CRITICAL")}),
              childLines(clear, "bConfigurationFlags"));
}

TEST_F(LogicalDriveReportTest, TheConfigurationNamesTheRaidLevelAndItsDrivesInEveryLayout) {
    struct Case {
        uint16_t consumed;
        const char* raid;
    };
    // Both cases use the same fault tolerance code. Only the word at offset 14 differs, and it
    // alone turns RAID 1 into RAID 1+0.
    for (const Case& c : {Case{1, "ATTR_VALUE_RAID_1"}, Case{2, "ATTR_VALUE_RAID_10"}}) {
        SCOPED_TRACE(c.raid);
        build(nullptr);
        std::vector<uint8_t> config = zeros(kConfigLength);
        put(config, 12, 0x0102, 2);  // the low byte is the code
        put(config, 14, c.consumed, 2);
        // 0x205 has bits 0, 2 and 9 set. This map counts seven positions a port while device
        // numbers count eight, so bit 9 is drive 9 / 7 * 8 + 9 % 7 = 10.
        put(config, 46, 0x205, 4);
        // Bit 7 of the map's last byte is 15 * 8 + 7 = 127. The big map uses the drive number
        // directly, without the step of eight.
        config[98 + 15] = 0x80;
        answer(kConfiguration, config, kConfigTotalAt);
        const NodePtr structure = report("LOGICAL_DRIVE_CONFIG");
        EXPECT_NE(std::string::npos, own(structure, "wFaultToleranceMode")
                                         .find("META_VALUE=<\"ATTR_NAME_RAID\" \"" + std::string(c.raid) + "\">"));
        EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(2, 2), driveBitLine(9, 10)}),
                  childLines(structure, "dwDriveAssignmentMap"));
        EXPECT_EQ((std::vector<std::string>{driveBitLine(127, 127)}), childLines(structure, "pbBigDriveAssignmentMap"));
        EXPECT_NE(std::string::npos,
                  own(structure, "bDataDistributionMode").find("META_VALUE=<\"ATTR_NAME_DATA_DISTRIBUTION_MODE\""));
        EXPECT_NE(std::string::npos,
                  own(structure, "bDriveTypeMixFlag").find("META_VALUE=<\"ATTR_NAME_DRIVE_TYPE_MIXING\""));
        EXPECT_EQ(std::string::npos, dumpReport(*structure).find("bExtended")) << "128 drives keep no extended maps";
    }
}

TEST_F(LogicalDriveReportTest, Above128DrivesTheExtendedAssignmentMapsFollowTheDumpWhereTheyFit) {
    build(nullptr, 129);
    // 129 drives need 17 map bytes, as 16 bytes cover only 128. The reply has room for one such
    // map, so its length is 529.
    std::vector<uint8_t> config = zeros(kConfigLength + 17);
    put(config, 250, kConfigLength, 2);
    put(config, 252, kConfigLength + 10, 2);  // would end past the reply
    // The last byte of the first map: 16 * 8 + 7 = 135. The map is read in whole bytes, so this
    // bit is reported although the controller takes only 129 drives.
    config[kConfigLength + 16] = 0x80;
    answer(kConfiguration, config, kConfigTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_CONFIG");
    EXPECT_NE(std::string::npos, own(structure, "bExtendedDriveAssignmentMap")
                                     .find("NAME=\"bExtendedDriveAssignmentMap\" OFFSET=u16:512 SIZE=u32:17"));
    EXPECT_EQ((std::vector<std::string>{driveBitLine(135, 135)}), childLines(structure, "bExtendedDriveAssignmentMap"));
    // From 522 the map would need to reach 539. The member is still listed with the offset it was
    // given, but with size 0.
    EXPECT_NE(std::string::npos, own(structure, "bExtendedSpareAssignmentMap").find("OFFSET=u16:522 SIZE=u32:0"));
    // endChild() is one past the last child, so stepping back once gives the member that was
    // appended last.
    auto last = structure->endChild();
    --last;
    EXPECT_NE(std::string::npos, ownLine(*last).find("bExtendedSpareAssignmentMap"));
}

// --- status: unit status, counters, rebuilding drive ----------------------------------------

TEST_F(LogicalDriveReportTest, TheUnitStatusCarriesItsCodeAndTheSeverityOfItsTable) {
    struct Case {
        uint8_t code;
        const char* severity;
    };
    // A null severity means that no STATUS may appear at all. That holds for codes 0 and 2 and for
    // the high codes 16 and 200, whose number must still be shown.
    const Case cases[] = {{0, nullptr},
                          {1, "ATTR_VALUE_STATUS_CRITICAL"},
                          {2, nullptr},
                          {3, "ATTR_VALUE_STATUS_WARNING"},
                          {5, "ATTR_VALUE_STATUS_WARNING"},
                          {9, "ATTR_VALUE_STATUS_CRITICAL"},
                          {10, "ATTR_VALUE_STATUS_INFORMATIONAL"},
                          {13, "ATTR_VALUE_STATUS_CRITICAL"},
                          {14, "ATTR_VALUE_STATUS_INFORMATIONAL"},
                          {15, "ATTR_VALUE_STATUS_INFORMATIONAL"},
                          {16, nullptr},
                          {200, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.code});
        build(nullptr);
        std::vector<uint8_t> status = zeros(kStatusLength);
        status[0] = c.code;
        answer(kStatus, status, kStatusTotalAt);
        const std::string line = own(report("LOGICAL_DRIVE_STATUS"), "bUnitStatus");
        EXPECT_NE(std::string::npos, line.find("META_VALUE=<\"ATTR_NAME_STATUS\" u8:" + std::to_string(c.code) + ">"));
        if (c.severity != nullptr)
            EXPECT_NE(std::string::npos, line.find(" STATUS=\"" + std::string(c.severity) + "\""));
        else
            EXPECT_EQ(std::string::npos, line.find(" STATUS="));
    }
}

TEST_F(LogicalDriveReportTest, TheRebuildingDrivesFollowTheirTwoRules) {
    struct Case {
        uint8_t unitStatus;
        bool offset128;
        uint8_t legacy;
        uint8_t big;
        uint16_t extended;
        int legacyDrive;  // -1: not named
        int bigDrive;
        int extendedDrive;
    };
    // No drive is named unless the unit status is 5. With the +128 numbering, 128 is taken off the
    // legacy and big bytes in 16 bits: 130 becomes 2, and 5 wraps round to 65536 - 123 = 65413.
    // The extended word is shown as stored, and 0xFFFF there names nothing. The big byte depends
    // on that word as well: it still names its drive when the word is 255, but not when it is 300
    // or 0xFFFF.
    const Case cases[] = {
        {5, true, 130, 130, 2, 2, 2, 2},        {5, false, 130, 130, 2, 130, 130, 2},
        {5, true, 5, 5, 0, 65413, 65413, 0},    {5, true, 130, 130, 300, 2, -1, 300},
        {5, true, 130, 130, 0xFFFF, 2, -1, -1}, {3, true, 130, 130, 2, -1, -1, -1},
        {5, true, 130, 130, 255, 2, 2, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unitStatus) + " " + std::to_string(c.legacy) + " " + std::to_string(c.extended) +
                     (c.offset128 ? " +128" : ""));
        // The numbering that starts at 128 needs both flags false, so they are switched together.
        build(nullptr, 128, !c.offset128, !c.offset128);
        std::vector<uint8_t> status = zeros(kStatusLength);
        status[0] = c.unitStatus;
        status[425] = c.legacy;
        status[987] = c.big;
        put(status, 1002, c.extended, 2);
        answer(kStatus, status, kStatusTotalAt);
        const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
        // A negative number asks for a line without any association. Otherwise the closing brace
        // belongs to the search text, so that drive 2 is not found in 255.
        const auto named = [&](const char* member, int number) {
            const std::string line = own(structure, member);
            if (number < 0) return line.find("ASSOCIATION") == std::string::npos;
            return line.find("ASSOCIATION={DEVICE_NUMBER=u16:" + std::to_string(number) + "}") != std::string::npos;
        };
        EXPECT_TRUE(named("bDriveRebuilding", c.legacyDrive)) << own(structure, "bDriveRebuilding");
        EXPECT_TRUE(named("bBigDriveRebuilding", c.bigDrive)) << own(structure, "bBigDriveRebuilding");
        EXPECT_TRUE(named("wExtendedDriveRebuilding", c.extendedDrive)) << own(structure, "wExtendedDriveRebuilding");
    }
}

TEST_F(LogicalDriveReportTest, PerDriveCountersAreReportedForTheLogicalDrivesOwnDrivesOnly) {
    build(nullptr);
    // 0x5 selects drives 0 and 2 for the small arrays; the list selects drives 3 and 5 for the big
    // ones. The two sets are kept disjoint so that a mix-up of the maps would show.
    configure(0x5, 0, {3, 5});
    std::vector<uint8_t> status = zeros(kStatusLength);
    put(status, 5 + 2 * 1, 9, 2);  // read errors of a drive not in the logical drive
    put(status, 5 + 2 * 2, 7, 2);
    put(status, 555 + 2 * 4, 9, 2);
    put(status, 555 + 2 * 5, 2, 2);
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
    // Drive 1 has nine errors but is not a member, so it is missing. Drive 0 has none and is still
    // listed, just without the warning: membership decides on the entry, and the count only on its
    // status.
    EXPECT_EQ((std::vector<std::string>{driveIndex(0, 0), driveIndex(2, 2, true)}),
              childLines(structure, "wReadErrorCount"));
    EXPECT_EQ((std::vector<std::string>{driveIndex(0, 0), driveIndex(2, 2)}), childLines(structure, "wRemapCount"));
    EXPECT_EQ((std::vector<std::string>{driveIndex(3, 3), driveIndex(5, 5, true)}),
              childLines(structure, "pwBigRemapCount"));
}

TEST_F(LogicalDriveReportTest, TheDataAndSpareMapsTogetherFormTheDriveSet) {
    build(nullptr);
    // Drives 0 and 1 hold data and drive 2 is a spare. All three counters are zero, so the entries
    // come from the maps alone.
    configure(0x3, 0x4);
    answer(kStatus, zeros(kStatusLength), kStatusTotalAt);
    EXPECT_EQ((std::vector<std::string>{driveIndex(0, 0), driveIndex(1, 1), driveIndex(2, 2)}),
              childLines(report("LOGICAL_DRIVE_STATUS"), "wWriteErrorCount"));
}

TEST_F(LogicalDriveReportTest, WithoutAConfigurationNoPerDriveEntryIsReported) {
    build(nullptr);
    std::vector<uint8_t> status = zeros(kStatusLength);
    // Fills 32 counters of two bytes with 0xFFFF. Even these give no entry while the configuration
    // request is refused, because the drive set is then empty.
    std::memset(&status[5], 0xFF, 64);
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
    EXPECT_TRUE(childLines(structure, "wReadErrorCount").empty());
    EXPECT_TRUE(childLines(structure, "pwBigRemapCount").empty());
}

TEST_F(LogicalDriveReportTest, SparesNameTheDriveTheyReplaceAsStored) {
    // Uses the numbering 128 past the device numbers, under which a stored number could be
    // mistaken for one that needs converting.
    build(nullptr, 128, false, false);
    std::vector<uint8_t> status = zeros(kStatusLength);
    // Bit 3 makes drive 3 an active spare, and that bit selects entry 3 of the replacement array.
    // No configuration is answered here, so the drive set has no say in these entries.
    put(status, 494, 1u << 3, 4);
    status[499 + 3] = 200;
    status[499 + 4] = 7;     // not an active spare
    status[827 + 1] = 0x02;  // big active spare 9
    status[843 + 9] = 130;
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
    // Subtracting 128 would have given drives 72 and 2. The expected 200 and 130 are the stored
    // bytes.
    EXPECT_EQ((std::vector<std::string>{driveIndex(3, 200)}), childLines(structure, "bSpareToReplaceMap"));
    EXPECT_EQ((std::vector<std::string>{driveIndex(9, 130)}), childLines(structure, "pbBigSpareToReplaceMap"));
    EXPECT_EQ((std::vector<std::string>{driveBitLine(3, 3)}), childLines(structure, "dwActiveSpareMap"));
}

TEST_F(LogicalDriveReportTest, StatusFlagBytesGiveTheirRows) {
    namespace D = Interface::DiagnosticMod::LogicalDrive;
    const char* const info = "ATTR_VALUE_STATUS_INFORMATIONAL";
    const char* const warn = "ATTR_VALUE_STATUS_WARNING";
    const char* const crit = "ATTR_VALUE_STATUS_CRITICAL";
    struct Case {
        const char* member;
        unsigned int offset;
        uint8_t value;
        std::vector<std::string> rows;
    };
    // An empty list means that the set bits have no row, as with the top bits in 0xC0, 0xE0 and
    // 0xF8. The media exchange and cache failure bytes differ from the rest: their bit 0 is told
    // in both states, so 0x00 also gives a row, and 0xFE reads the same as 0x00.
    const Case cases[] = {
        {"bSpareStatus", 498, 0xC0, {}},
        {"bSpareStatus",
         498,
         0x0A,
         {flagLine(1, D::ATTR_NAME_SPARE_STATUS, "ATTR_VALUE_SPARE_STATUS_ACTIVATED_SPARE_REBUILDING", warn),
          flagLine(3, D::ATTR_NAME_SPARE_STATUS, "ATTR_VALUE_SPARE_STATUS_ACTIVATED_SPARE_FAILED", crit)}},
        {"bSpareStatus",
         498,
         0x30,
         {flagLine(4, D::ATTR_NAME_SPARE_STATUS, "ATTR_VALUE_SPARE_STATUS_ONE_OR_MORE_SPARES_ACTIVATED", info),
          flagLine(5, D::ATTR_NAME_SPARE_STATUS, "ATTR_VALUE_SPARE_STATUS_ONE_OR_MORE_SPARES_INACTIVE")}},
        {"bMediaExchanged",
         535,
         0x00,
         {flagLine(0, "ATTR_NAME_MEDIA_EXCHANGE_READY", "ATTR_VALUE_MEDIA_EXCHANGE_READY_FALSE")}},
        {"bMediaExchanged",
         535,
         0xFE,
         {flagLine(0, "ATTR_NAME_MEDIA_EXCHANGE_READY", "ATTR_VALUE_MEDIA_EXCHANGE_READY_FALSE")}},
        {"bMediaExchanged",
         535,
         0x01,
         {flagLine(0, "ATTR_NAME_MEDIA_EXCHANGE_READY", "ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE", info)}},
        {"bCacheFailure",
         536,
         0x01,
         {flagLine(0, D::ATTR_NAME_FAILED_FROM_CACHE_DATA_LOSS, "ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_TRUE", crit)}},
        {"bCacheFailure",
         536,
         0x00,
         {flagLine(0, D::ATTR_NAME_FAILED_FROM_CACHE_DATA_LOSS, "ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_FALSE")}},
        {"bUnitFlags", 538, 0xE0, {}},
        {"bUnitFlags",
         538,
         0x1C,
         {flagLine(2, D::ATTR_NAME_UNIT_FLAGS, "ATTR_VALUE_UNIT_FLAGS_FAILED_DURING_PREVIOUS_POWER_CYCLE", warn),
          flagLine(3, D::ATTR_NAME_UNIT_FLAGS, "ATTR_VALUE_UNIT_FLAGS_NEVER_ACCESSED_REGIONS_SKIPPED_DURING_EXPANSION"),
          flagLine(4, D::ATTR_NAME_UNIT_FLAGS, "ATTR_VALUE_UNIT_FLAGS_NEVER_ACCESSED_REGIONS_SKIPPED_DURING_REBUILD")}},
        {"bRedundantCablingFlags",
         1027,
         0x07,
         {flagLine(0, D::ATTR_NAME_REDUNDANT_CABLING_FLAGS, "ATTR_VALUE_REDUNDANT_CABLING_FLAGS_FULLY_PATH_REDUNDANT"),
          flagLine(1, D::ATTR_NAME_REDUNDANT_CABLING_FLAGS,
                   "ATTR_VALUE_REDUNDANT_CABLING_FLAGS_DEGRADED_PATH_REDUNDANCY", warn),
          flagLine(2, D::ATTR_NAME_REDUNDANT_CABLING_FLAGS,
                   "ATTR_VALUE_REDUNDANT_CABLING_FLAGS_PATH_REDUNDANCY_CHECK_DISABLED", warn)}},
        {"bRedundantCablingFlags", 1027, 0xF8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.value));
        build(nullptr);
        std::vector<uint8_t> status = zeros(kStatusLength);
        status[c.offset] = c.value;
        answer(kStatus, status, kStatusTotalAt);
        // The complete list is compared, so an additional row for any other bit of the byte fails
        // the case too.
        EXPECT_EQ(c.rows, childLines(report("LOGICAL_DRIVE_STATUS"), c.member));
    }
}

TEST_F(LogicalDriveReportTest, TheExpandFailureIsNamedForEveryByteAndCriticalUnlessZero) {
    struct Case {
        uint8_t code;
        const char* text;
    };
    // 1 and 134 share the general text and 131 has one of its own. The severity depends only on
    // the code being nonzero, not on which text was found.
    for (const Case& c :
         {Case{0, "ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS"}, Case{1, "ATTR_VALUE_EXPAND_FAILURE_REASON_ANY"},
          Case{134, "ATTR_VALUE_EXPAND_FAILURE_REASON_ANY"},
          Case{131, "ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_ERROR"}}) {
        SCOPED_TRACE(int{c.code});
        build(nullptr);
        std::vector<uint8_t> status = zeros(kStatusLength);
        status[537] = c.code;
        answer(kStatus, status, kStatusTotalAt);
        const std::string line = own(report("LOGICAL_DRIVE_STATUS"), "bExpandFailure");
        EXPECT_NE(std::string::npos,
                  line.find("META_VALUE=<\"ATTR_NAME_EXPAND_FAILURE_REASON\" \"" + std::string(c.text) + "\">"));
        EXPECT_EQ(c.code != 0, line.find("STATUS=\"ATTR_VALUE_STATUS_CRITICAL\"") != std::string::npos);
    }
}

TEST_F(LogicalDriveReportTest, BigMapsNameEveryDriveByItsNumber) {
    build(nullptr);
    std::vector<uint8_t> status = zeros(kStatusLength);
    status[539] = 0x01;
    // Byte 15 of the map, bit 7: 15 * 8 + 7 = 127.
    status[539 + 15] = 0x80;
    put(status, 1, 0x80000001u, 4);
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
    EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(127, 127)}),
              childLines(structure, "pbBigDriveFailureMap"));
    // Bit 31 of the small map is the fourth position on the fifth port, so its drive is 31 / 7 * 8
    // + 31 % 7 = 35. The big map above names each drive by its bit number.
    EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(31, 31 / 7 * 8 + 31 % 7)}),
              childLines(structure, "dwDriveFailureMap"));
    EXPECT_EQ(std::string::npos, dumpReport(*structure).find("bExtended"));
}

TEST_F(LogicalDriveReportTest, Above128DrivesSevenExtendedMembersFollowTheDump) {
    const unsigned int drives = 200, mapBytes = 25;
    build(nullptr, drives);
    configure(0, 0, {7});
    // Five maps of 25 bytes, one bit for each of 200 drives, and two arrays of 200 words follow
    // the base reply: 125 + 800 bytes.
    std::vector<uint8_t> status = zeros(kStatusLength + 5 * mapBytes + 2 * 2 * drives);
    unsigned int at = kStatusLength;
    // Where the base reply stores the offset of each extended part, in the order in which the
    // members are expected.
    const unsigned int offsets[] = {1004, 1006, 1008, 1010, 1012, 1014, 1024};
    unsigned int placed[7];
    // Packs the parts without gaps. Parts 4 and 5 are the word arrays of 400 bytes, so the parts
    // start at 1536, 1561, 1586, 1611, 1636, 2036 and 2436, and the last ends at 2461, the length
    // of the reply.
    for (unsigned int m = 0; m < 7; ++m) {
        placed[m] = at;
        put(status, offsets[m], at, 2);
        at += (m == 4 || m == 5) ? 2 * drives : mapBytes;
    }
    status[placed[2] + 150 / 8] |= 1u << (150 % 8);  // extended active spare 150
    put(status, placed[4] + 2 * 150, 199, 2);        // replaces drive 199
    put(status, placed[5] + 2 * 7, 4, 2);            // remaps of drive 7
    put(status, placed[5] + 2 * 150, 4, 2);          // and of drive 150, which the drive set cannot hold
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr structure = report("LOGICAL_DRIVE_STATUS");
    std::vector<std::string> extended;
    for (auto child = structure->beginChild(); child != structure->endChild(); ++child) {
        const std::string line = ownLine(*child);
        const size_t name = line.find("NAME=\"");
        // The 15 characters are NAME=" and the nine letters after it. Every child line has to
        // contain NAME, because compare() throws when the position is npos.
        const bool extendedMember =
            line.compare(name, 15, "NAME=\"bExtended") == 0 || line.compare(name, 15, "NAME=\"wExtended") == 0;
        // wExtendedDriveRebuilding shares the prefix but belongs to the base reply, where it is
        // present for 128 drives too.
        if (extendedMember && line.find("wExtendedDriveRebuilding") == std::string::npos)
            extended.push_back(
                line.substr(name + 6, line.find('"', name + 6) - name - 6) + " " +
                line.substr(line.find("SIZE="), line.find(' ', line.find("SIZE=")) - line.find("SIZE=")));
    }
    EXPECT_EQ(
        (std::vector<std::string>{"bExtendedDriveFailureMap SIZE=u32:25", "bExtendedReplacementDriveMap SIZE=u32:25",
                                  "bExtendedActiveSpareMap SIZE=u32:25", "bExtendedReplacedMarkedOKMap SIZE=u32:25",
                                  "wExtendedSpareToReplaceMap SIZE=u32:200", "wExtendedRemapCount SIZE=u32:200",
                                  "bExtendedRedundantPathFailureMap SIZE=u32:25"}),
        extended);
    EXPECT_EQ((std::vector<std::string>{driveBitLine(150, 150)}), childLines(structure, "bExtendedActiveSpareMap"));
    // Drive 150 is listed here because its active spare bit selects it. The remap counts below go
    // by the drive set instead, so only drive 7 remains there.
    EXPECT_EQ((std::vector<std::string>{driveIndex(150, 199)}), childLines(structure, "wExtendedSpareToReplaceMap"));
    EXPECT_EQ((std::vector<std::string>{driveIndex(7, 7, true)}), childLines(structure, "wExtendedRemapCount"));
    EXPECT_TRUE(childLines(structure, "bExtendedDriveFailureMap").empty());
}

TEST_F(LogicalDriveReportTest, EveryDriveMapOfBothRecordsNamesItsDrives) {
    build(nullptr);
    std::vector<uint8_t> config = zeros(kConfigLength);
    // Drive 1 is used in every map because bit 1 means drive 1 in the small and the big numbering
    // alike.
    put(config, 52, 1u << 1, 4);
    config[114] = 0x02;
    config[73] = 0x01;
    answer(kConfiguration, config, kConfigTotalAt);
    std::vector<uint8_t> status = zeros(kStatusLength);
    // The small maps are four-byte words and the big maps are byte arrays, hence the two ways of
    // setting bit 1.
    for (unsigned int map : {1u, 490u, 494u, 531u}) put(status, map, 1u << 1, 4);
    for (unsigned int map : {539u, 811u, 827u, 971u, 1028u}) status[map] = 0x02;
    answer(kStatus, status, kStatusTotalAt);
    const NodePtr configuration = report("LOGICAL_DRIVE_CONFIG");
    for (const char* member : {"dwSpareAssignmentMap", "pbBigSpareAssignmentMap"})
        EXPECT_EQ(std::vector<std::string>{driveBitLine(1, 1)}, childLines(configuration, member)) << member;
    // The same disabled flag carries no status in the configuration, whereas the identify
    // structure marks it as informational.
    EXPECT_EQ(std::vector<std::string>{flagLine(0, "ATTR_NAME_BOOT_SUPPORT", "ATTR_VALUE_BOOT_SUPPORT_DISABLED")},
              childLines(configuration, "bBIOSDisableFlag"));
    const NodePtr state = report("LOGICAL_DRIVE_STATUS");
    for (const char* member : {"dwDriveFailureMap", "dwReplacementDriveMap", "dwActiveSpareMap",
                               "dwReplacedMarkedOKMap", "pbBigDriveFailureMap", "pbBigReplacementDriveMap",
                               "pbBigActiveSpareMap", "pbBigReplacedMarkedOKMap", "pbBigRedundantPathFailureMap"})
        EXPECT_EQ(std::vector<std::string>{driveBitLine(1, 1)}, childLines(state, member)) << member;
}

// --- mirror pairs ---------------------------------------------------------------------------

std::string pair(unsigned int drive, unsigned int partner) {
    // The entry's position and its own drive number are the same value here, so the helper suits
    // only arrays that are indexed directly by drive number.
    return "INDEX ASSOCIATION={DEVICE_NUMBER=u16:" + std::to_string(drive) +
           "} META_VALUE=<\"ATTR_NAME_ASSOCIATION\" {DEVICE_NUMBER=u16:" + std::to_string(partner) +
           "}> VALUE=u16:" + std::to_string(drive);
}

TEST_F(LogicalDriveReportTest, EachDriveOfAMirrorNamesItsPartner) {
    build(LDN::ATTR_VALUE_RAID_1);
    // The pairs go by the big map, so the drives are passed in the list and both small maps stay
    // empty.
    configure(0, 0, {0, 1});
    std::vector<uint8_t> pairs = zeros(kMirrorLength);
    // Word n holds the partner of drive n: drive 0 points to 1 and drive 1 back to 0.
    put(pairs, 0, 1, 2);
    put(pairs, 2, 0, 2);
    put(pairs, 4, 2, 2);  // drive 2 is not in the logical drive
    answer(kMirror, pairs, kMirrorTotalAt);
    const NodePtr structure = report("MIRROR_DRIVE_PAIR_INFO");
    EXPECT_EQ((std::vector<std::string>{pair(0, 1), pair(1, 0)}), childLines(structure, "pwPairedDrive"));

    // A partner is named as the controller gives it, whatever drive that is.
    build(LDN::ATTR_VALUE_RAID_1);
    // The set shrinks to drive 0, so the words for drives 1 and 2 left over in `pairs` no longer
    // give entries.
    configure(0, 0, {0});
    put(pairs, 0, 300, 2);
    answer(kMirror, pairs, kMirrorTotalAt);
    EXPECT_EQ((std::vector<std::string>{pair(0, 300)}), childLines(report("MIRROR_DRIVE_PAIR_INFO"), "pwPairedDrive"));
    // `structure` is still the one from the first report, which was made for a controller of 128
    // drives.
    EXPECT_EQ(std::string::npos, dumpReport(*structure).find("wExtendedPairedDrive"));
}

TEST_F(LogicalDriveReportTest, Above128DrivesTheExtendedPairsFollowInWords) {
    build(LDN::ATTR_VALUE_RAID_10, 200);
    configure(0, 0, {5});
    std::vector<uint8_t> pairs = zeros(kMirrorLength + 400);
    // The word at 512 says that the extended array starts directly after the base reply. Its 400
    // bytes hold one word for each of 200 drives.
    put(pairs, 512, kMirrorLength, 2);
    // Drive 5 gets partner 6 in the base array and 7 in the extended one. The different values
    // show that each member is read from its own array.
    put(pairs, 2 * 5, 6, 2);
    put(pairs, kMirrorLength + 2 * 5, 7, 2);
    answer(kMirror, pairs, kMirrorTotalAt);
    const NodePtr structure = report("MIRROR_DRIVE_PAIR_INFO");
    EXPECT_EQ((std::vector<std::string>{pair(5, 6)}), childLines(structure, "pwPairedDrive"));
    EXPECT_NE(std::string::npos,
              own(structure, "wExtendedPairedDrive").find("OFFSET=u16:1024 SIZE=u32:200 TYPE=\"WORD []\""));
    EXPECT_EQ((std::vector<std::string>{pair(5, 7)}), childLines(structure, "wExtendedPairedDrive"));
}

}  // namespace
