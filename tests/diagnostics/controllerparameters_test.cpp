// The controller's parameter block in a report, from canned replies: the password blanked, the
// logical-drive count behind the sort and priorities, the forced transfer codes and their
// statuses, the flag rows, and a refused block.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <vector>

namespace {

using DiagnosticTree::NodePtr;

// Byte offsets into the 512-byte parameter block. They must match the layout the operation reads,
// or a test would set one field and check another. kPassword is the first of four bytes.
constexpr unsigned int kConfigurationFlags = 5, kElevator = 10, kForcedMode = 12, kForcedWidth = 13, kRebuild = 14,
                       kExpand = 15, kSlamming = 121, kPathSelection = 122, kDriveConfiguration = 125, kPassword = 136;

class ControllerParameters : public DiagnosticTest {
protected:
    // read() casts this device back to ScriptedController without a check, so the object created
    // here must stay of that type.
    ControllerParameters() : controller(new ScriptedController(script, "ctrl", true)) {}

    // The block as read after an identify reply that counts `logicalDrives` (0xFF: the extended word).
    void read(const std::vector<uint8_t>& parameters, uint8_t logicalDrives = 1, uint16_t extended = 0) {
        std::vector<uint8_t> identify(512, 0);
        // Byte 0 holds the count of logical drives. The value 0xFF means that the count is in the
        // 16-bit word at byte 154, which is copied in the byte order of the host.
        identify[0] = logicalDrives;
        std::memcpy(&identify[154], &extended, 2);
        // Both replies are captured by value, because the vectors are gone when read() returns
        // while the handlers stay in the script. A later read() registers new replies for the same
        // two commands.
        script.onBmic(0x11, [identify](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, identify); });
        script.onBmic(0x64, [parameters](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, parameters); });
        // A new root for each call lets a test read several blocks in a loop and see only the
        // latest one.
        reportRoot = emptyRoot();
        operation.GetSenseControllerParameters(static_cast<ScriptedController&>(*controller), reportRoot);
    }
    // Bytes that are not listed stay zero, so a test names only the fields it is about. Offsets
    // are not checked and must be below 512.
    static std::vector<uint8_t> block(std::initializer_list<std::pair<unsigned int, uint8_t>> bytes) {
        std::vector<uint8_t> out(512, 0);
        for (const auto& b : bytes) out[b.first] = b.second;
        return out;
    }
    NodePtr member(const char* name) const { return sectionMember(reportRoot, name); }
    std::string own(const char* name) const { return ownLine(member(name)); }
    // The meta value's text on the member's own node, with its status when it has one.
    std::string meta(const char* name) const {
        // Only the member's own line is searched, so a meta value on one of its children is not
        // taken for its own.
        const std::string line = own(name);
        const size_t start = line.find("META_VALUE=<");
        if (start == std::string::npos) return "(none)";
        // Past META_VALUE=< the first quote, space, quote marks the end of the name and the start
        // of the text; adding 3 steps over those characters. The text then runs to the next quote.
        const size_t value = line.find("\" \"", start) + 3;
        std::string out = line.substr(value, line.find('"', value) - value);
        const size_t status = line.find("STATUS=\"");
        // STATUS=" is 8 characters long, so the status begins 8 past the match. It is appended
        // after a space, as in "ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW
        // ATTR_VALUE_STATUS_INFORMATIONAL".
        if (status != std::string::npos) out += " " + line.substr(status + 8, line.find('"', status + 8) - status - 8);
        return out;
    }
    // Gives one line per child of the member: the bit number, its text, and " !" when the row has
    // a status. A set slamming bit reads "0 ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_ENABLED !". The
    // member must exist, since its node is used without a check.
    std::vector<std::string> bits(const char* name) const {
        std::vector<std::string> out;
        const NodePtr node = member(name);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            const std::string dump = dumpReport(**child);
            const size_t value = dump.find("\" \"") + 3;
            // VALUE=i32: is 10 characters long and one character is taken after it, which is
            // enough for the bits 0 to 7 of a byte.
            std::string line =
                dump.substr(dump.find("VALUE=i32:") + 10, 1) + " " + dump.substr(value, dump.find('"', value) - value);
            if (dump.find("STATUS=") != std::string::npos) line += " !";
            out.push_back(line);
        }
        return out;
    }

    Schema::DevicePtr controller;
    // Replaced by each read(); the lookups above work on the block read last.
    NodePtr reportRoot;
};

TEST_F(ControllerParameters, TheConfigurationToolsPasswordIsNeverShown) {
    read(block({{kPassword, 'K'}, {kPassword + 1, 'D'}, {kPassword + 2, 'X'}, {kPassword + 3, '1'}}));
    // The member keeps its offset and its size of 4, and only the value is blank.
    EXPECT_EQ("MEMBER NAME=\"sDravoPassword\" OFFSET=u32:136 SIZE=u32:4 TYPE=\"char []\" VALUE=\"\"",
              own("sDravoPassword"));
    // The whole report is searched, since the four characters could also appear in another member.
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("KDX1"));
}

TEST_F(ControllerParameters, WithoutLogicalDrivesTheSortIsEnabledAndThePrioritiesMedium) {
    struct Case {
        uint8_t count;
        uint16_t extended;
        uint8_t elevator, rebuild, expand;
        const char *sort, *rebuildText, *expandText;
    };
    // Without logical drives the stored bytes are ignored: elevator 1, rebuild 200 and expand 0
    // still read as enabled, medium and medium. With 0xFF the extended word decides, so 40 counts
    // as having drives and 0 as having none. With drives, an elevator of 0 reads as enabled, and 1
    // and 7 as disabled; for the priorities 0 is low, 117 medium and 118 high.
    const Case cases[] = {
        {0, 0, 1, 200, 0, "ATTR_VALUE_ELEVATOR_SORT_ENABLED", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
         "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        {0xFF, 40, 1, 117, 118, "ATTR_VALUE_ELEVATOR_SORT_DISABLED", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
         "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
        {0xFF, 0, 1, 0, 0, "ATTR_VALUE_ELEVATOR_SORT_ENABLED", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
         "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        {3, 0, 0, 0, 118, "ATTR_VALUE_ELEVATOR_SORT_ENABLED", "ATTR_VALUE_REBUILD_PRIORITY_LOW",
         "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
        {3, 0, 7, 118, 0, "ATTR_VALUE_ELEVATOR_SORT_DISABLED", "ATTR_VALUE_REBUILD_PRIORITY_HIGH",
         "ATTR_VALUE_EXPAND_PRIORITY_LOW"},
    };
    for (const Case& c : cases) {
        read(block({{kElevator, c.elevator}, {kRebuild, c.rebuild}, {kExpand, c.expand}}), c.count, c.extended);
        EXPECT_EQ(c.sort, meta("bElevatorState")) << int(c.count);
        EXPECT_EQ(c.rebuildText, meta("bRebuildPriority")) << int(c.count);
        EXPECT_EQ(c.expandText, meta("bExpandPriority")) << int(c.count);
    }
}

TEST_F(ControllerParameters, ForcedTransferCodesAndThePathMethodReadTheirTextsWithANoteForEveryForcedCode) {
    struct Case {
        uint8_t mode, width, path;
        const char *modeText, *widthText, *pathText;
    };
    // The note goes by the code and not by the text. Modes 2 and 11 both read as automatic
    // detection, but only 11 carries the informational status; widths 0 and 2 differ in the same
    // way. Path method 5 falls back to the unknown text, and no path method carries a status.
    const Case cases[] = {
        {0, 0, 0, "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION",
         "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION", "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_AUTOMATIC"},
        {2, 1, 4, "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION",
         "ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW ATTR_VALUE_STATUS_INFORMATIONAL",
         "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_ACTIVE_LOAD_BALANCED"},
        {11, 2, 5, "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION ATTR_VALUE_STATUS_INFORMATIONAL",
         "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION ATTR_VALUE_STATUS_INFORMATIONAL",
         "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_UNKNOWN"},
        {9, 0, 1, "ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_DISABLE ATTR_VALUE_STATUS_INFORMATIONAL",
         "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION",
         "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_SHORTEST_PATH"},
    };
    for (const Case& c : cases) {
        read(block({{kForcedMode, c.mode}, {kForcedWidth, c.width}, {kPathSelection, c.path}}));
        EXPECT_EQ(c.modeText, meta("bForcedTransferMode")) << int(c.mode);
        EXPECT_EQ(c.widthText, meta("bForcedTransferWidth")) << int(c.width);
        EXPECT_EQ(c.pathText, meta("bDevicePathSelectionMethod")) << int(c.path);
    }
}

TEST_F(ControllerParameters, FlagRowsGiveBothStatesWhereTheyHaveTwoAndOnlySetBitsOtherwise) {
    struct Case {
        uint8_t configuration, slamming, drive;
        std::vector<std::string> configurationBits, slammingBits, driveBits;
    };
    const std::string F = "ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_";
    const std::string C = "ATTR_VALUE_CONTROLLER_CONFIGURATION_FLAG_";
    // The rows expected while bits 0, 2 and 3 are clear. Bits 2 and 3 work the other way round
    // from bit 0: clear means that skipping is enabled, set means that it is disabled.
    const std::vector<std::string> driveClear = {"0 " + F + "DRIVE_WRITE_CACHE_DISABLED",
                                                 "2 " + F + "SKIP_NEVER_ACCESSED_REGIONS_DURING_EXPANSION_ENABLED",
                                                 "3 " + F + "SKIP_NEVER_ACCESSED_REGIONS_DURING_REBUILD_ENABLED"};
    // 0xF3 has every bit set except 2 and 3, yet gives the same two rows as 0x00, so the other
    // configuration bits add none. For slamming only bit 0 counts: 0x02 reads as disabled. In the
    // drive flags, bits 1, 4 and 5 get a row only when set, and 0xC0 sets just bits 6 and 7, which
    // have no row.
    const Case cases[] = {
        {0x00,
         0x02,
         0x00,
         {"2 " + C + "INCONSISTENCY_REPAIR_POLICY_DISABLED", "3 " + C + "DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
         {"0 ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_DISABLED"},
         driveClear},
        {0xF3,
         0x01,
         0x3F,
         {"2 " + C + "INCONSISTENCY_REPAIR_POLICY_DISABLED", "3 " + C + "DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
         {"0 ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_ENABLED !"},
         {"0 " + F + "DRIVE_WRITE_CACHE_ENABLED !", "1 " + F + "DRAVO_POST_PROMPT_DISABLED",
          "2 " + F + "SKIP_NEVER_ACCESSED_REGIONS_DURING_EXPANSION_DISABLED",
          "3 " + F + "SKIP_NEVER_ACCESSED_REGIONS_DURING_REBUILD_DISABLED",
          "4 " + F + "SKIPPING_READ_BUT_NEVER_WRITTEN_REGIONS",
          "5 " + F + "DISABLE_FIRMWARE_ENABLEMENT_OF_DRIVE_WRITE_CACHE"}},
        {0x0C,
         0x00,
         0xC0,
         {"2 " + C + "INCONSISTENCY_REPAIR_POLICY_ENABLED", "3 " + C + "DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED"},
         {"0 ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_DISABLED"},
         driveClear},
    };
    for (const Case& c : cases) {
        read(block({{kConfigurationFlags, c.configuration}, {kSlamming, c.slamming}, {kDriveConfiguration, c.drive}}));
        EXPECT_EQ(c.configurationBits, bits("bControllerConfigurationFlags")) << int(c.configuration);
        EXPECT_EQ(c.slammingBits, bits("bAutomaticDriveSlamming")) << int(c.slamming);
        EXPECT_EQ(c.driveBits, bits("bDriveConfigurationFlags")) << int(c.drive);
    }
}

TEST_F(ControllerParameters, ARefusedBlockLeavesOnlyItsRecordEvenWhenTheIdentifyAnswers) {
    std::vector<uint8_t> identify(512, 0);
    // Only the identify is scripted. The parameter command 0x64 has no handler here and is
    // refused, which is why the operation is called directly instead of through read().
    script.onBmic(0x11, [identify](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, identify); });
    reportRoot = emptyRoot();
    operation.GetSenseControllerParameters(static_cast<ScriptedController&>(*controller), reportRoot);
    const std::string dump = dumpReport(*reportRoot);
    // Position 0 pins the start of the report: the error record comes directly below the
    // structure's name, with nothing in between.
    EXPECT_EQ(0u, dump.find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"CONTROLLER_PARAMETERS\"\n    ERROR ")) << dump;
    EXPECT_EQ(std::string::npos, dump.find("MEMBER"));
}

}  // namespace
