// An array controller's report from canned replies: the order of its sections by location, the
// identify-controller interpretation (shifted drive numbers, flags, redundancy, big and extended
// maps, the SAS flag), the expansion abilities, the logged-in initiators and the NVRAM by board.
#include "tests/diagnostics/diagnostic_fixture.h"
#include "tests/diagnostics/report_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/controllerreportsections.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace {

using DiagnosticTree::NodePtr;
namespace AC = Interface::StorageMod::ArrayController;

// Length of the identify reply used by default. The extended map tests append their bit arrays
// behind it, so a map offset of 512 or more points past the fixed layout.
constexpr unsigned int kIdentifyLength = 512;

// Shared ground for the tests: a scripted controller, attributes published on it, and an identify
// reply built from raw bytes and run through the interpretation. A test calls addController first,
// publishes what the interpretation should find, then calls identify. Results come back in two
// ways, as the returned structure node and as the facts field.
class ControllerReportTest : public DiagnosticTest {
protected:
    // Builds a new controller and makes it the current one. Tests that loop may call it again, but
    // all controllers share the one script, so its log carries on from one to the next. The
    // default of 128 physical drives is the highest count tried here that gets no extended maps.
    Schema::DevicePtr addController(uint16_t maxLogical = 32, uint16_t maxPhysical = 128, bool sas = true) {
        controller = Schema::DevicePtr(new ScriptedController(script, "KDXC-1", sas, maxLogical, maxPhysical));
        rootPtr->receive(controller);
        return controller;
    }
    // The cast is unchecked. It holds because addController stores nothing but a
    // ScriptedController, and it needs addController to have run, since an empty pointer would be
    // dereferenced.
    ScriptedController& bmic() { return static_cast<ScriptedController&>(*controller); }
    // Gives the controller an attribute. Call it before identify or perform, because the attribute
    // has to be there when the report code runs.
    void publish(const char* name, const char* value) {
        controller->Receive(Core::Attribute(name, Core::AttributeValue(Common::string(value))));
    }

    // The identify structure laid out from the bytes and interpreted.
    NodePtr identify(const std::vector<uint8_t>& bytes) {
        DiagnosticTree::ValueMap values;
        values[Common::string("ATTR_NAME_NAME")] = Core::AttributeValue(Common::string("IDENTIFY_CONTROLLER"));
        const NodePtr structure = DiagnosticTree::makeNode("ATTR_NAME_STRUCTURE", values);
        // The walk comes first: it lays the members under the node that the interpretation then
        // works on. Both calls get the same bytes and length, so offsets agree between them.
        DiagnosticTree::walkStructure("IDENTIFY_CONTROLLER", bytes.data(), static_cast<unsigned int>(bytes.size()),
                                      structure);
        // Each call replaces the facts of the one before, so a test has to check them before it
        // identifies again.
        facts = ControllerReport::interpretIdentifyController(
            structure, bytes.data(), static_cast<unsigned int>(bytes.size()), bmic(), controller);
        return structure;
    }
    // Sets a single field in an otherwise zero reply; width is in bytes. Members that tell
    // something by a clear bit still get their rows from the zeros.
    NodePtr identifyWith(unsigned int offset, uint32_t value, unsigned int width) {
        std::vector<uint8_t> bytes = zeros(kIdentifyLength);
        put(bytes, offset, value, width);
        return identify(bytes);
    }

    // The device added last; bmic() and identify() work on this one.
    Schema::DevicePtr controller;
    // What the latest identify() handed on beside the structure, such as the board and the SAS
    // flag.
    ControllerReport::IdentifyFacts facts;
};

// --- identify-controller drive maps -----------------------------------------------------------

TEST_F(ControllerReportTest, LegacyDriveMapsNameDrivesByTheControllersDrivesPerPort) {
    addController();
    publish(AC::ATTR_NAME_DRIVES_PER_PORT, "8");
    // The expected numbers fit a map with seven bits per port and eight drive numbers per port.
    // Bit 7 is place 0 on port 1, so 1 * 8 + 0 = 8; bit 13 is place 6 on port 1, so 8 + 6 = 14.
    // Bit 0 stays 0.
    const uint32_t bits = (1u << 0) | (1u << 7) | (1u << 13);
    // The three legacy maps follow the same rule. Each pass builds a fresh reply, so just one map
    // has bits set at a time.
    for (unsigned int offset : {18u, 22u, 31u}) {
        SCOPED_TRACE(offset);
        const NodePtr structure = identifyWith(offset, bits, 4);
        const char* member = offset == 18 ? "dwDrivePresentMap" : offset == 22 ? "dwExternalDriveMap" : "dwNonDiskMap";
        EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(7, 8), driveBitLine(13, 14)}),
                  childLines(structure, member));
    }
}

TEST_F(ControllerReportTest, WithoutADrivesPerPortFigureTheLegacyIndexIsTheDeviceNumber) {
    addController();
    // Same bits as in the test before, with no figure published. Bits 7 and 13 tell the two rules
    // apart; bit 0 gives drive 0 under both.
    const NodePtr structure = identifyWith(18, (1u << 0) | (1u << 7) | (1u << 13), 4);
    EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(7, 7), driveBitLine(13, 13)}),
              childLines(structure, "dwDrivePresentMap"));
}

TEST_F(ControllerReportTest, BigMapsNameTheirDrivesByTheBitIndexItself) {
    addController();
    // Published to show that it has no effect here: bit 9 stays drive 9 below, where the legacy
    // rule would make it 8 + 2 = 10.
    publish(AC::ATTR_NAME_DRIVES_PER_PORT, "8");
    std::vector<uint8_t> bytes = zeros(kIdentifyLength);
    // Byte 15 of the map, top bit: 15 * 8 + 7 = 127, the last drive that 16 bytes can name.
    bytes[54 + 15] = 0x80;  // drive 127 present
    // The external map starts right after the present map, at 54 + 16 = 70. Filling its 16 bytes
    // gives 128 rows.
    std::memset(&bytes[70], 0xFF, 16);
    const NodePtr structure = identify(bytes);
    EXPECT_EQ((std::vector<std::string>{driveBitLine(127, 127)}), childLines(structure, "pbBigDrivePresentMap"));
    const std::vector<std::string> external = childLines(structure, "pbBigExternalDriveMap");
    // An assertion that stops the test, because the next check indexes into the rows.
    ASSERT_EQ(128u, external.size());
    EXPECT_EQ(driveBitLine(9, 9), external[9]);
    // Neither the neighbouring big map nor the legacy map picks up rows from the bits set above.
    EXPECT_TRUE(childLines(structure, "pbBigNonDiskMap").empty());
    EXPECT_TRUE(childLines(structure, "dwDrivePresentMap").empty());
}

// --- flag members ---------------------------------------------------------------------------

TEST_F(ControllerReportTest, FlagMembersGetARowPerBitTheTablesName) {
    namespace D = Interface::DiagnosticMod::ArrayController;
    const char* const info = "ATTR_VALUE_STATUS_INFORMATIONAL";
    const char* const warn = "ATTR_VALUE_STATUS_WARNING";
    const char* const crit = "ATTR_VALUE_STATUS_CRITICAL";
    // Three cable flag members share this attribute name, and the two controller flag members
    // below share the next one; their rows differ by bit and text.
    const char* const cable = D::ATTR_NAME_SWAPPED_CABLE_FLAG;
    const char* const flagName = D::ATTR_NAME_CONTROLLER_FLAG;
    // One member set to one value, with the full list of rows it must give. An empty list means
    // the bits set in value have no row.
    struct Case {
        const char* member;
        unsigned int offset;
        unsigned int width;
        uint32_t value;
        std::vector<std::string> rows;
    };
    // Each value picks bits by position: 0x05 is bits 0 and 2, 0xA0 is bits 5 and 7. Values such
    // as 0x40 in bExpandDisableCode or 0xFFFC in wYetMoreSwappedCableFlags set only bits without a
    // row. Two members also speak for a clear bit: bSupportedControllerModes reports bit 2 as
    // FALSE at 0x00 and TRUE at 0x1D, and bControllerStatus turns bit 0 into external when clear
    // and internal when set.
    const Case cases[] = {
        {"bSwappedCableFlags",
         30,
         1,
         0x05,
         {flagLine(0, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_CABLES_INTERCHANGED", info),
          flagLine(2, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_UNSUPPORTED_DRIVE_MOVEMENT", crit)}},
        {"bControllerFlags",
         41,
         1,
         0x84,
         {flagLine(2, flagName, "ATTR_VALUE_CONTROLLER_FLAG_EXPAND_32MB_FIX"),
          flagLine(7, flagName, "ATTR_VALUE_CONTROLLER_FLAG_BIG_MAPS_SUPPORTED")}},
        {"bExpandDisableCode", 43, 1, 0x40, {}},
        {"bExpandDisableCode",
         43,
         1,
         0xA0,
         {flagLine(5, D::ATTR_NAME_EXPAND_DISABLE_CODE, "ATTR_VALUE_EXPAND_DISABLE_CODE_BATTERIES_DISCHARGED"),
          flagLine(7, D::ATTR_NAME_EXPAND_DISABLE_CODE, "ATTR_VALUE_EXPAND_DISABLE_CODE_REBUILD_RUNNING")}},
        {"bSupportedControllerModes",
         105,
         1,
         0x00,
         {flagLine(2, "ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER",
                   "ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE")}},
        {"bSupportedControllerModes",
         105,
         1,
         0x1D,
         {flagLine(0, "ATTR_NAME_REDUNDANCY_MODES_SUPPORTED", "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY"),
          flagLine(2, "ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER",
                   "ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE"),
          flagLine(3, "ATTR_NAME_REDUNDANCY_MODES_SUPPORTED",
                   "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE"),
          flagLine(4, "ATTR_NAME_REDUNDANCY_MODES_SUPPORTED",
                   "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE")}},
        {"bCurrentControllerMode", 106, 1, 0x04, {}},
        {"bCurrentControllerMode",
         106,
         1,
         0x0B,
         {flagLine(0, "ATTR_NAME_REDUNDANCY_MODE", "ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY"),
          flagLine(1, "ATTR_NAME_REDUNDANCY_MODE", "ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY"),
          flagLine(3, "ATTR_NAME_REDUNDANCY_MODE", "ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE")}},
        {"bControllerStatus",
         107,
         1,
         0x00,
         {flagLine(0, D::ATTR_NAME_CONTROLLER_STATUS, "ATTR_VALUE_CONTROLLER_STATUS_LOCATION_EXTERNAL")}},
        {"bControllerStatus",
         107,
         1,
         0x05,
         {flagLine(0, D::ATTR_NAME_CONTROLLER_STATUS, "ATTR_VALUE_CONTROLLER_STATUS_LOCATION_INTERNAL"),
          flagLine(2, D::ATTR_NAME_CONTROLLER_STATUS, "ATTR_VALUE_CONTROLLER_STATUS_PREFERRED")}},
        {"bMoreSwappedCableFlags",
         114,
         1,
         0xE0,
         {flagLine(5, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_DEVICE_TABLE_OVERFLOWED", crit),
          flagLine(6, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_REDUNDANT_CABLING_ON_AN_UNSUPPORTED_CONTROLLER", crit),
          flagLine(7, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_REDUNDANT_PATH_OVERFLOW_FROM_EXCESS_CABLING", crit)}},
        {"bMoreControllerFlags",
         145,
         1,
         0x06,
         {flagLine(1, flagName, "ATTR_VALUE_CONTROLLER_FLAG_INTELLIGENT_DAUGHTER_BOARD_FIRMWARE_MISMATCH", warn),
          flagLine(2, flagName, "ATTR_VALUE_CONTROLLER_FLAG_INTELLIGENT_DAUGHTER_BOARD_FIRMWARE_MISMATCH_2", warn)}},
        {"wYetMoreSwappedCableFlags", 234, 2, 0xFFFC, {}},
        {"wYetMoreSwappedCableFlags",
         234,
         2,
         0x0003,
         {flagLine(0, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_NOT_RECOMMENDED_CABLING_MIXED_IO_MODULES_CABLED", info),
          flagLine(1, cable, "ATTR_VALUE_SWAPPED_CABLE_FLAG_NOT_RECOMMENDED_CABLING_DIRECT_LOOPBACK", info)}},
    };
    // One controller serves all cases, since identifyWith builds a new structure for each.
    addController();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.value));
        // Whole lists are compared, so a surplus row, a wrong status or a changed order fails as
        // well as a missing row.
        EXPECT_EQ(c.rows, childLines(identifyWith(c.offset, c.value, c.width), c.member));
    }
}

TEST_F(ControllerReportTest, YetMoreControllerFlagsTellSixCapabilitiesByAClearBit) {
    addController();
    // Each row's bit number, with the row's text.
    const auto bitsOf = [](const std::vector<std::string>& rows) {
        std::vector<int> bits;
        // The bit number follows the last colon of a row. A row without a colon would be parsed
        // from its start, and std::stoi would throw on the text there.
        for (const std::string& row : rows) bits.push_back(std::stoi(row.substr(row.rfind(":") + 1)));
        return bits;
    };
    // With the field at zero, just the six bits that report their clear state give rows. Bit 17
    // lies among them but reports when set, so it is absent.
    EXPECT_EQ((std::vector<int>{14, 15, 16, 18, 19, 20}),
              bitsOf(childLines(identifyWith(184, 0, 4), "dwYetMoreControllerFlags")));
    const std::vector<std::string> all = childLines(identifyWith(184, 0xFFFFFFFF, 4), "dwYetMoreControllerFlags");
    // With all bits set, those six fall silent and the set-bit rows appear: 0 to 13, 17 and 22.
    // Bit 21 and bits 23 to 31 have no row.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 22}), bitsOf(all));
    EXPECT_EQ(flagLine(0, "ATTR_NAME_CONTROLLER_FLAG", "ATTR_VALUE_CONTROLLER_FLAG_RAID_WITH_PARITY_NOT_SUPPORTED",
                       "ATTR_VALUE_STATUS_INFORMATIONAL"),
              all[0]);
    EXPECT_EQ(flagLine(3, "ATTR_NAME_CONTROLLER_FLAG", "ATTR_VALUE_CONTROLLER_FLAG_CONTROLLER_LOCKUP_OCCURED",
                       "ATTR_VALUE_STATUS_WARNING"),
              all[3]);
    // A row may carry no status at all, unlike bit 0 (informational) and bit 3 (warning).
    EXPECT_EQ(std::string::npos, all[1].find("STATUS"));
    // Bit 17 adds its row in numeric order between 16 and 18, bit 21 adds nothing, and the six
    // clear-bit rows stay.
    EXPECT_EQ((std::vector<int>{14, 15, 16, 17, 18, 19, 20}),
              bitsOf(childLines(identifyWith(184, (1u << 17) | (1u << 21), 4), "dwYetMoreControllerFlags")));
    // Rows are ordered by bit, not by set before clear: bit 7 lands at index 0 because it is the
    // lowest, and bit 14 follows at index 1.
    const std::vector<std::string> seven = childLines(identifyWith(184, 1u << 7, 4), "dwYetMoreControllerFlags");
    EXPECT_EQ((std::vector<int>{7, 14, 15, 16, 18, 19, 20}), bitsOf(seven));
    EXPECT_EQ(flagLine(7, "ATTR_NAME_CONTROLLER_FLAG",
                       "ATTR_VALUE_CONTROLLER_FLAG_ALL_DEVICES_ATTACHED_HAVE_REDUNDANT_CABLING"),
              seven[0]);
    EXPECT_EQ(
        flagLine(14, "ATTR_NAME_CONTROLLER_FLAG", "ATTR_VALUE_CONTROLLER_FLAG_DRIVE_WRITE_CACHE_ENABLE_SUPPORTED"),
        seven[1]);
}

TEST_F(ControllerReportTest, TheCurrentModeAndTheFailureReasonAreToldOnTheirOwnMembers) {
    addController();
    // Byte 106 at zero means no mode bit is set. That is told on the member's own line, as there
    // is no bit to hang a row on.
    const NodePtr idle = identifyWith(106, 0, 1);
    const NodePtr mode = DiagnosticTree::findComposite(idle, "bCurrentControllerMode");
    EXPECT_NE(
        std::string::npos,
        ownLine(mode).find("META_VALUE=<\"ATTR_NAME_REDUNDANCY_MODE\" \"ATTR_VALUE_REDUNDANCY_MODE_NOT_REDUNDANT\">"));
    EXPECT_TRUE(childLines(idle, "bCurrentControllerMode").empty());
    // The failure reason at byte 108 is zero in this reply too, and code 0 adds nothing to its
    // member.
    EXPECT_EQ(std::string::npos, ownLine(DiagnosticTree::findComposite(idle, "bRedundantFailureReason")).find("META"));
    // Bit 2 has no row in the mode table, yet the byte is not zero, so the member must not claim
    // to be non-redundant either.
    EXPECT_EQ(std::string::npos,
              ownLine(DiagnosticTree::findComposite(identifyWith(106, 0x04, 1), "bCurrentControllerMode"))
                  .find("META_VALUE"));
    struct Case {
        uint8_t code;
        const char* text;
    };
    // Codes 7 and 8 share one text. Codes 11 and 255 stand for values without a text of their own,
    // which fall back to the unknown reason.
    for (const Case& c : {Case{7, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
                          Case{8, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
                          Case{11, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON"},
                          Case{255, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON"}}) {
        // Converted to int so the trace prints a number; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int{c.code});
        const NodePtr structure = identifyWith(108, c.code, 1);
        const std::string own = ownLine(DiagnosticTree::findComposite(structure, "bRedundantFailureReason"));
        EXPECT_NE(std::string::npos,
                  own.find("META_VALUE=<\"ATTR_NAME_REDUNDANCY_STATE\" \"" + std::string(c.text) + "\">"));
        EXPECT_NE(std::string::npos, own.find("STATUS=\"ATTR_VALUE_STATUS_CRITICAL\""));
        // The byte is a code, not a set of flags: 7 must not turn into rows for bits 0, 1 and 2.
        EXPECT_TRUE(childLines(structure, "bRedundantFailureReason").empty());
    }
}

TEST_F(ControllerReportTest, TheSasFlagAndTheBoardAreHandedOnEvenWithoutTheirMembersNode) {
    addController();
    std::vector<uint8_t> bytes = zeros(kIdentifyLength);
    // Bit 5 of byte 145, the same byte that bMoreControllerFlags shows.
    bytes[145] = 0x20;
    put(bytes, 26, 0x1A7C4A2B, 4);
    // The returned structure is dropped on purpose; this test is about the facts alone.
    identify(bytes);
    EXPECT_TRUE(facts.sasSupported);
    EXPECT_EQ(0x1A7C4A2Bu, facts.boardId);
    // A reply too short to hold the flag byte hands on no SAS support.
    identify(zeros(100));
    // The earlier call left this true, so a false here also shows that old facts do not linger.
    EXPECT_FALSE(facts.sasSupported);
}

// --- extended maps --------------------------------------------------------------------------

TEST_F(ControllerReportTest, ExtendedMapsAppearOnlyAbove128DrivesSizedByTheDriveCount) {
    struct Case {
        uint16_t maxPhysical;
        unsigned int bytes;  // 0: no extended members
    };
    // The size is the drive count in whole bytes, rounded up: 129 drives need 17 bytes, 256 need
    // 32. At 128 no extended member is added.
    for (const Case& c : {Case{128, 0}, Case{129, 17}, Case{256, 32}}) {
        SCOPED_TRACE(c.maxPhysical);
        addController(32, c.maxPhysical);
        // Four slots of 32 bytes behind the fixed part, each wide enough for the largest case.
        std::vector<uint8_t> bytes = zeros(kIdentifyLength + 4 * 32);
        // Writes where each map starts. The first three offset fields sit at 162, 164 and 166, the
        // fourth apart from them at 238; they point to 512, 544, 576 and 608.
        for (unsigned int m = 0; m < 4; ++m) put(bytes, m < 3 ? 162 + 2 * m : 238, kIdentifyLength + 32 * m, 2);
        bytes[kIdentifyLength] = 0x05;            // present: drives 0 and 2
        // 16 * 8 + 7 = 135. This is above the 129 drives of the second case, yet it gets a row,
        // because a map is read to the end of its last byte.
        bytes[kIdentifyLength + 32 + 16] = 0x80;  // external: drive 135, in the last byte of 17
        const NodePtr structure = identify(bytes);
        std::vector<std::string> extended;
        // Collects the extended members in report order, so the indexes below also check that
        // order.
        for (auto child = structure->beginChild(); child != structure->endChild(); ++child) {
            const std::string line = ownLine(*child);
            if (line.find("NAME=\"bExtended") != std::string::npos) extended.push_back(line);
        }
        if (c.bytes == 0) {
            // The offset fields are filled in for this case too; the drive count alone keeps the
            // members out.
            EXPECT_TRUE(extended.empty());
            continue;
        }
        // Stops here if a map is missing, as extended[0] and extended[3] are read next.
        ASSERT_EQ(4u, extended.size());
        EXPECT_NE(std::string::npos, extended[0].find("NAME=\"bExtendedDrivePresentMap\" OFFSET=u16:512 SIZE=u32:" +
                                                      std::to_string(c.bytes) + " TYPE=\"BYTE []\""));
        EXPECT_NE(std::string::npos, extended[3].find("NAME=\"bExtendedZonedInDriveMap\" OFFSET=u16:608"));
        std::string shown;
        // The value is printed from the last byte down to the first, so byte 0, holding 0x05, ends
        // the line. For 17 bytes that is sixteen zeros and then 0x05.
        for (unsigned int i = c.bytes; i > 1; --i) shown += "0x00 ";
        EXPECT_NE(std::string::npos, extended[0].find("VALUE=\"" + shown + "0x05\""));
        EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(2, 2)}),
                  childLines(structure, "bExtendedDrivePresentMap"));
        EXPECT_EQ((std::vector<std::string>{driveBitLine(135, 135)}),
                  childLines(structure, "bExtendedExternalDriveMap"));
        EXPECT_TRUE(childLines(structure, "bExtendedNonDiskMap").empty());
    }
}

TEST_F(ControllerReportTest, AnExtendedMapReachingPastTheReplyIsShownEmpty) {
    // 129 drives make each map 17 bytes long, which the offsets below are measured against.
    addController(32, 129);
    std::vector<uint8_t> bytes = zeros(kIdentifyLength + 20);
    std::memset(&bytes[kIdentifyLength], 0xFF, 20);
    // Ends at 512 + 17 = 529, inside the 532 bytes of the reply.
    put(bytes, 162, kIdentifyLength, 2);       // fits: 17 bytes of 20
    // Ends at 522 + 17 = 539, past 532, although its start is in range. The end has to be checked,
    // not just the start.
    put(bytes, 164, kIdentifyLength + 10, 2);  // would need 7 bytes past the reply
    // The highest offset the field can hold. Its end, 65535 + 17, does not fit 16 bits and would
    // wrap to 16, so the bounds check needs a wider type.
    put(bytes, 166, 0xFFFF, 2);
    const NodePtr structure = identify(bytes);
    // 17 bytes of 0xFF give 17 * 8 = 136 rows, more than the 129 drives.
    EXPECT_EQ(136u, childLines(structure, "bExtendedDrivePresentMap").size());
    const std::string external = ownLine(DiagnosticTree::findComposite(structure, "bExtendedExternalDriveMap"));
    // The member keeps the offset the reply gave, with size 0 and an empty value, so the report
    // still shows where the map was said to be.
    EXPECT_NE(std::string::npos, external.find("OFFSET=u16:522 SIZE=u32:0 TYPE=\"BYTE []\" VALUE=\"\""));
    EXPECT_TRUE(childLines(structure, "bExtendedExternalDriveMap").empty());
    EXPECT_TRUE(childLines(structure, "bExtendedNonDiskMap").empty());
}

// --- expansion ability ----------------------------------------------------------------------

class ExpansionAbility : public ControllerReportTest {
protected:
    // Adds a controller, scripts its reply to command 0x59 and returns the structure that the
    // section appends. The set names the logical drives that exist; maxLogical decides whether the
    // extended array is looked for.
    NodePtr read(const std::vector<uint8_t>& reply, const std::set<unsigned short>& logicalDrives,
                 uint16_t maxLogical = 32) {
        addController(maxLogical, 128);
        // The reply is captured by copy because the handler outlives the argument, which is often
        // a temporary.
        script.onBmic(0x59, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        const NodePtr reportRoot = emptyRoot();
        ControllerReport::appendExpansionAbility(bmic(), reportRoot, logicalDrives);
        // Relies on the section having appended a node; with no child there would be nothing to
        // dereference.
        return *reportRoot->beginChild();
    }
    // The expected row for one logical drive. The index shows up twice, as the associated drive
    // number and as the row's value.
    static std::string status(unsigned int index, const char* text, bool informational) {
        return "INDEX ASSOCIATION={DRIVE_NUMBER=u16:" + std::to_string(index) +
               " TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} META_VALUE=<\"ATTR_NAME_TRANSFORMATION_CAPABILITY_STATUS\" "
               "\"" +
               text + "\">" + (informational ? " STATUS=\"ATTR_VALUE_STATUS_INFORMATIONAL\"" : "") +
               " VALUE=u16:" + std::to_string(index);
    }
};

TEST_F(ExpansionAbility, EverySupportFlagIsToldWhetherSetOrClear) {
    namespace D = Interface::DiagnosticMod::ArrayController;
    const char* const info = "ATTR_VALUE_STATUS_INFORMATIONAL";
    // A zero field still gives five rows. The four unsupported abilities are informational, while
    // the memory size flag at bit 4 has no status.
    EXPECT_EQ(
        (std::vector<std::string>{
            flagLine(0, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_VOLUME_EXPANSION_NOT_SUPPORTED", info),
            flagLine(1, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_STRIPE_SIZE_MIGRATION_NOT_SUPPORTED", info),
            flagLine(2, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_RAID_LEVEL_MIGRATION_NOT_SUPPORTED", info),
            flagLine(3, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_LOGICAL_DRIVE_EXTENSION_NOT_SUPPORTED",
                     info),
            flagLine(4, D::ATTR_NAME_SUPPORT_FLAG,
                     "ATTR_VALUE_SUPPORT_FLAG_EXPANSION_MEMORY_SIZE_FIELD_NOT_APPLICABLE"),
        }),
        childLines(read(zeros(512), {}), "dwSupportFlags"));
    std::vector<uint8_t> all = zeros(512);
    // 0x1F sets bits 0 to 4, so each row switches to its other text, and the two checked below
    // have no status.
    all[0] = 0x1F;
    const std::vector<std::string> set = childLines(read(all, {}), "dwSupportFlags");
    ASSERT_EQ(5u, set.size());
    EXPECT_EQ(flagLine(0, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_VOLUME_EXPANSION_SUPPORTED"), set[0]);
    EXPECT_EQ(flagLine(4, D::ATTR_NAME_SUPPORT_FLAG, "ATTR_VALUE_SUPPORT_FLAG_EXPANSION_MEMORY_SIZE_FIELD_APPLICABLE"),
              set[4]);
}

TEST_F(ExpansionAbility, EachExistingLogicalDriveGetsItsTransformationStatus) {
    std::vector<uint8_t> reply = zeros(512);
    // The array starts at byte 8 with one byte per logical drive. Drive 1 gets code 1 and drive 3
    // code 2.
    reply[8 + 1] = 1;
    reply[8 + 3] = 2;
    // A code without a text of its own: the row reads OK like code 0, but is marked informational,
    // which tells the two apart.
    reply[8 + 4] = 9;
    reply[8 + 5] = 3;  // no such drive
    // Drives 2 and 5 are left out of the set and get no row, whether their byte is zero (2) or not
    // (5).
    const NodePtr structure = read(reply, {0, 1, 3, 4});
    EXPECT_EQ((std::vector<std::string>{
                  status(0, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK", false),
                  status(1, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED", false),
                  status(3, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED", true),
                  status(4, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK", true),
              }),
              childLines(structure, "pbTransformationCapabilityStatus"));
    // With the default limit of 32 logical drives the extended member is not added at all.
    EXPECT_EQ(std::string::npos, dumpReport(*structure).find("bExtendedTransformationCapabilityStatus"));
}

TEST_F(ExpansionAbility, ALargeControllerAddsTheExtendedArrayWhereTheReplyHoldsIt) {
    std::vector<uint8_t> reply = zeros(0x100 + 64);
    // Bytes 40 and 41 hold where the extended array starts, and the four bytes at 44 the length of
    // the reply.
    put(reply, 40, 0x100, 2);
    put(reply, 44, static_cast<uint32_t>(reply.size()), 4);
    // Drive 40 has its status only here: the first array begins at byte 8 and would reach this
    // drive at byte 48, behind the offset field.
    reply[0x100 + 40] = 2;
    // Drive 3 gets code 1 in the first array and code 3 in the extended one, so each list below
    // shows which array it was read from.
    reply[8 + 3] = 1;
    reply[0x100 + 3] = 3;
    const NodePtr structure = read(reply, {3, 40}, 64);
    const NodePtr extended = DiagnosticTree::findComposite(structure, "bExtendedTransformationCapabilityStatus");
    // One byte per logical drive the controller can hold, hence 64.
    EXPECT_NE(std::string::npos, ownLine(extended).find("OFFSET=u16:256 SIZE=u32:64 TYPE=\"BYTE []\""));
    EXPECT_EQ((std::vector<std::string>{
                  status(3, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS", true),
                  status(40, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED", true),
              }),
              childLines(structure, "bExtendedTransformationCapabilityStatus"));
    EXPECT_EQ((std::vector<std::string>{
                  status(3, "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED", false)}),
              childLines(structure, "pbTransformationCapabilityStatus"));
}

TEST_F(ExpansionAbility, AnExtendedArrayPastTheReplyIsShownEmpty) {
    // The buffer holds at least the 512 bytes of the fixed structure; the array would end past them.
    std::vector<uint8_t> reply = zeros(512);
    // 0x1E0 is 480, and 480 + 64 = 544 ends 32 bytes past the 512 available.
    put(reply, 40, 0x1E0, 2);
    put(reply, 44, static_cast<uint32_t>(reply.size()), 4);
    const NodePtr past = read(reply, {3, 40}, 64);
    // As with the extended maps, the offset is kept and the size drops to 0, so no drive gets a
    // status from bytes outside the reply.
    EXPECT_NE(std::string::npos, ownLine(DiagnosticTree::findComposite(past, "bExtendedTransformationCapabilityStatus"))
                                     .find("OFFSET=u16:480 SIZE=u32:0"));
    EXPECT_TRUE(childLines(past, "bExtendedTransformationCapabilityStatus").empty());
}

// --- logged-in initiators -------------------------------------------------------------------

class LoggedInDevices : public ControllerReportTest {
protected:
    // A list with these 16-byte entries, announcing `count` of them.
    NodePtr read(const std::vector<std::vector<uint8_t>>& entries, uint32_t count, const char* busType, bool sas) {
        addController();
        // An 8-byte header, count and list length, followed by 16 bytes per entry.
        std::vector<uint8_t> reply(8 + 16 * entries.size(), 0);
        // Stores the count with its high byte first: a count of 2 becomes 00 00 00 02.
        for (unsigned int i = 0; i < 4; ++i) reply[i] = static_cast<uint8_t>(count >> (24 - 8 * i));
        // Only the lowest byte of the list length is written, which is enough for up to 15
        // entries; 16 would give 256 and wrap to 0.
        reply[7] = static_cast<uint8_t>(16 * entries.size());
        // A shorter entry keeps its zero padding. An entry must not exceed 16 bytes, or the copy
        // would run into the next one or past the end.
        for (size_t e = 0; e < entries.size(); ++e) std::copy(entries[e].begin(), entries[e].end(), &reply[8 + 16 * e]);
        script.onBmic(0xD8, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        ControllerReport::appendLoggedInDevices(bmic(), reportRoot, busType, sas);
        return *reportRoot->beginChild();
    }
    // Takes a std::string so that an entry can hold a zero byte, provided the string is built with
    // an explicit length.
    static std::vector<uint8_t> entry(const std::string& bytes) {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static std::vector<std::string> identifiers(const NodePtr& structure) {
        std::vector<std::string> out;
        const NodePtr list = DiagnosticTree::findComposite(structure, "initiatorID");
        for (auto instance = list->beginChild(); instance != list->endChild(); ++instance) {
            const std::string dump = dumpReport(**instance);
            // Drops the final newline, so the text can be compared with what instance() builds.
            out.push_back(dump.substr(0, dump.size() - 1));
        }
        return out;
    }
    // The expected dump of one entry. The offset counts from the start of the list, not of the
    // reply, so the second entry is at 16.
    static std::string instance(unsigned int offset, const std::string& text) {
        return "MEMBER_STRUCTURE_INSTANCE OFFSET=u32:" + std::to_string(offset) +
               "\n  MEMBER NAME=\"initiatorID\" OFFSET=i32:0 SIZE=u32:16 TYPE=\"char []\" VALUE=\"" + text + "\"";
    }
    NodePtr reportRoot;
};

TEST_F(LoggedInDevices, TwoInitiatorsAreListedWithTheBigEndianCountsAndAFixedSize) {
    // The first name ends at its zero byte; the second fills all 16 bytes with no terminator, so
    // reading it must stop at the field width. The reply is 40 bytes, yet the structure reports
    // its fixed size of 2040. The list length is 2 * 16 = 0x20.
    const NodePtr structure = read({entry(std::string("hostalpha\0", 10)), entry(std::string("hostbravo-long-1", 16))},
                                   2, AC::ATTR_VALUE_BUS_TYPE_SCSI, false);
    EXPECT_EQ(
        "STRUCTURE NAME=\"LOGGED_IN_DEVICES_BUFFER\" SIZE=u32:2040\n"
        "  MEMBER NAME=\"dwInitiatorCount\" OFFSET=u32:0 SIZE=i32:4 TYPE=\"DWORD\" VALUE=\"0x00000002\"\n"
        "  MEMBER NAME=\"dwListLength\" OFFSET=u32:4 SIZE=i32:4 TYPE=\"DWORD\" VALUE=\"0x00000020\"\n"
        "  MEMBER_STRUCTURE NAME=\"initiatorID\" OFFSET=u32:8 SIZE=u32:16 TYPE=\"INITIATORID []\"\n"
        "    MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "      MEMBER NAME=\"initiatorID\" OFFSET=i32:0 SIZE=u32:16 TYPE=\"char []\" VALUE=\"hostalpha\"\n"
        "    MEMBER_STRUCTURE_INSTANCE OFFSET=u32:16\n"
        "      MEMBER NAME=\"initiatorID\" OFFSET=i32:0 SIZE=u32:16 TYPE=\"char []\" VALUE=\"hostbravo-long-1\"\n",
        dumpReport(*structure));
}

TEST_F(LoggedInDevices, IdentifiersAreHexadecimalBehindSasOrFibreAndTextOtherwise) {
    // Eight identifying bytes and eight of padding. The hexadecimal form shows the first eight
    // alone, as 16 digits.
    const std::vector<uint8_t> wwn = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* busType;
        bool sas;
        std::string shown;
    };
    // Fibre or the SAS flag is each enough for hexadecimal. As text, the printable bytes 0x23,
    // 0x45 and 0x67 appear as #, E and g, the others as escapes, and the first zero byte ends the
    // string.
    const Case cases[] = {
        {AC::ATTR_VALUE_BUS_TYPE_FIBRE, false, "0123456789ABCDEF"},
        {AC::ATTR_VALUE_BUS_TYPE_SCSI, true, "0123456789ABCDEF"},
        {"", true, "0123456789ABCDEF"},
        {AC::ATTR_VALUE_BUS_TYPE_SCSI, false, "\\x01#Eg\\x89\\xAB\\xCD\\xEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.busType) + (c.sas ? " sas" : ""));
        EXPECT_EQ((std::vector<std::string>{instance(0, c.shown)}), identifiers(read({wwn}, 1, c.busType, c.sas)));
    }
}

TEST_F(LoggedInDevices, NoEntryIsReadPastTheListTheReplyHolds) {
    // With a count of zero the list member is still there, just without instances.
    EXPECT_TRUE(identifiers(read({}, 0, AC::ATTR_VALUE_BUS_TYPE_FIBRE, false)).empty());
    // A count the controller cannot deliver is refused, never read.
    const NodePtr refused = read({}, 0x10000000, AC::ATTR_VALUE_BUS_TYPE_FIBRE, false);
    // 0x10000000 entries of 16 bytes make exactly 2^32, which would wrap to 0 in 32-bit arithmetic
    // and look like an empty list. The structure must hold an error directly below its name
    // instead.
    EXPECT_EQ(0u, dumpReport(*refused).find("STRUCTURE NAME=\"LOGGED_IN_DEVICES_BUFFER\"\n  ERROR"));
}

// --- local NVRAM ----------------------------------------------------------------------------

TEST_F(ControllerReportTest, SwappingTheBoardExchangesItsHalvesAndKeepsTheirBytes) {
    EXPECT_EQ(0xFFFF0000u, ControllerReport::SwapOrderDWord(0x0000FFFFu));
    EXPECT_EQ(0u, ControllerReport::SwapOrderDWord(0u));
    // Tells a swap of halves from a full byte reversal, which would give 0x78563412. The first
    // value cannot, as both give 0xFFFF0000 for it.
    EXPECT_EQ(0x56781234u, ControllerReport::SwapOrderDWord(0x12345678u));
}

TEST_F(ControllerReportTest, TheBoardChoosesTheNvramLayoutAndItsLength) {
    // One board value with the layout and request length it must lead to.
    struct Case {
        uint32_t reportedBoard;  // as the identify data holds it
        const char* structure;   // nullptr: nothing sent, nothing added
        uint32_t length;
    };
    // The first four boards have a layout, and only the last of these is 8192 bytes long.
    // 0x4A2B1A7C is the third board with its halves exchanged; it matches nothing, so the function
    // expects the value as identify reports it.
    const Case cases[] = {
        {0x1A704A2B, "ORVATH_LOCAL_NVRAM", 1024},
        {0x1A844A2B, "ULVANE_LOCAL_NVRAM", 1024},
        {0x1A7C4A2B, "KESTRIN_LOCAL_NVRAM", 1024},
        {0x1A7D4A2B, "PENDREL_LOCAL_NVRAM", 8192},
        {0x4A2B1A7C, nullptr, 0},
        {0x1A9C4A2B, nullptr, 0},
        {0, nullptr, 0},
    };
    addController();
    // Long enough for the largest layout, so one handler serves all cases.
    script.onBmic(0x43, [](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, zeros(8192)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportedBoard);
        // Cleared for each case, so the count of requests below covers this case alone.
        script.log.clear();
        const NodePtr reportRoot = emptyRoot();
        ControllerReport::appendLocalNvram(bmic(), reportRoot, c.reportedBoard);
        if (c.structure == nullptr) {
            // An unknown board leaves the report without a child and sends no command, rather than
            // leaving an error record.
            EXPECT_EQ(reportRoot->beginChild(), reportRoot->endChild());
            EXPECT_TRUE(script.log.empty());
            continue;
        }
        ASSERT_EQ(1u, script.log.size());
        EXPECT_EQ(0x43, script.log[0].opcode);
        // The length asked for comes from the layout, not from the scripted reply, which is 8192
        // bytes throughout.
        EXPECT_EQ(c.length, script.log[0].bufferLength);
        // Position 0 requires the dump to begin with this text, so the layout is the first thing
        // in the report.
        EXPECT_EQ(0u, dumpReport(*reportRoot, false)
                          .find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"" + std::string(c.structure) +
                                "\" SIZE=u32:" + std::to_string(c.length) + "\n"));
    }
}

// --- the whole report -----------------------------------------------------------------------

TEST_F(ControllerReportTest, SectionsFollowTheControllersLocationAndEveryRefusalLeavesItsRecord) {
    struct Case {
        const char* location;  // nullptr: no location attribute
        std::vector<std::string> structures;
    };
    // The full order for a local controller, with the two product-data pages last. The initiator
    // list is absent here, while the other locations have it.
    const std::vector<std::string> local = {"IDENTIFY_CONTROLLER",   "CACHE_CONFIG_STATUS", "CONTROLLER_PARAMETERS",
                                            "MAINTENANCE_OPERATION", "MNP_STATUS",          "SENSE_MNP_VIOLATIONS",
                                            "SUBSYSTEM_PARAMETERS",  "SURFACE_STATUS",      "SENSE_EXPANSION_ABILITY",
                                            "VPD_PAGE_80",           "VPD_PAGE_83"};
    // A remote controller adds its redundancy parameters. A missing location and an unknown one
    // are treated alike and get only the sections tied to neither place.
    const Case cases[] = {
        {AC::ATTR_VALUE_LOCATION_LOCAL, local},
        {AC::ATTR_VALUE_LOCATION_REMOTE,
         {"IDENTIFY_CONTROLLER", "REDUNDANT_CONTROLLER_PARAMETERS", "LOGGED_IN_DEVICES_BUFFER", "VPD_PAGE_80",
          "VPD_PAGE_83"}},
        {nullptr, {"IDENTIFY_CONTROLLER", "LOGGED_IN_DEVICES_BUFFER", "VPD_PAGE_80", "VPD_PAGE_83"}},
        {"ATTR_VALUE_LOCATION_ELSEWHERE",
         {"IDENTIFY_CONTROLLER", "LOGGED_IN_DEVICES_BUFFER", "VPD_PAGE_80", "VPD_PAGE_83"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location != nullptr ? c.location : "no location");
        addController();
        if (c.location != nullptr) publish(AC::ATTR_NAME_LOCATION, c.location);
        // No reply is scripted, so the commands are refused. The operation must still succeed,
        // with a named record for each section.
        const Core::OperationReturn result = perform(controller);
        EXPECT_TRUE(result);
        EXPECT_EQ(c.structures, structureNames(result));
        // A structure that was laid out shows its size, so the absence of any size proves that the
        // records hold only refusals.
        EXPECT_EQ(std::string::npos, dumpReport(result).find("SIZE=")) << "every command was refused";
        // The product-data pages are the controller's own; a board of identifier 0 keeps no NVRAM.
        std::vector<uint8_t> pages;
        // Picks out the requests that are not BMIC commands. Byte 2 of their command block is the
        // page code; a block too short to have one is noted as 0, which makes the comparison below
        // fail instead of reading out of range.
        for (const SentRequest& sent : script.log) {
            if (!sent.bmic) {
                EXPECT_EQ("KDXC-1", sent.device);
                pages.push_back(sent.cdb.size() > 2 ? sent.cdb[2] : 0);
            }
        }
        EXPECT_EQ((std::vector<uint8_t>{0x80, 0x83}), pages);
        const std::vector<uint8_t> sent = opcodesOf(script.log, true);
        // 0x43 is the command that reads the NVRAM. A refused identify supplies no board, so it
        // must not be sent even for the local case.
        EXPECT_EQ(0, std::count(sent.begin(), sent.end(), 0x43));
        // The script is shared by the cases; without this, the next one would count these pages
        // again.
        script.log.clear();
    }
}

TEST_F(ControllerReportTest, ALocalControllerOfAKnownBoardEndsWithItsNvramAfterTheProductPages) {
    addController();
    publish(AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    std::vector<uint8_t> identified = zeros(kIdentifyLength);
    // The board sits at offset 26 of the identify data and travels from there, through the facts,
    // to the choice of NVRAM layout.
    put(identified, 26, 0x1A7C4A2B, 4);
    script.onBmic(0x11, [identified](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, identified); });
    // Only identify and NVRAM are answered. The other sections are refused but keep their places,
    // so the positions below stay fixed.
    script.onBmic(0x43, [](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, zeros(1024)); });
    const std::vector<std::string> found = structureNames(perform(controller));
    // The eleven sections of a local controller plus the NVRAM. It stops the test when short,
    // since indexes 10 and 11 are read next.
    ASSERT_EQ(12u, found.size());
    EXPECT_EQ("IDENTIFY_CONTROLLER", found.front());
    EXPECT_EQ("VPD_PAGE_83", found[10]);
    EXPECT_EQ("KESTRIN_LOCAL_NVRAM", found[11]);
}

}  // namespace
