// The identify data of a drive in its report, from canned replies: the device-flag rows with
// their guards, the stamp, speed, interface, per-PHY rows and their clamp, GBX support, path
// failures, and a refused command.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using DiagnosticTree::NodePtr;

// Each constant is a byte offset into the identify reply. kRpm starts a four-byte number, while
// kPhyCount and the entries from kAttached on take two bytes each. kExtraDeviceFlags is the first
// byte of a two-byte member, so a test that fills the whole member also writes the byte after it.
constexpr unsigned int kStamped = 101, kDeviceFlags = 103, kMoreDeviceFlags = 104, kYetMoreDeviceFlags = 106,
                       kEvenMoreDeviceFlags = 107, kRpm = 116, kPhyCount = 194, kAttached = 708, kGbx = 1221,
                       kExtraDeviceFlags = 1222, kPathFailures = 1737;

// A test shapes a reply, passes it to read(), then looks at single members through children() and
// own(). Both work on reportRoot, which read() replaces, so their results describe the latest read
// only.
class PhysicalDriveStatus : public DiagnosticTest {
protected:
    PhysicalDriveStatus() : controller(new ScriptedController(script, "ctrl", true)) {}

    // The report of drive 5 when the controller answers with these bytes.
    void read(const std::vector<uint8_t>& reply) {
        // The handler keeps its own copy of the bytes, so it does not depend on the caller's
        // vector. It has to be registered before the operation runs, or the request would find no
        // answer.
        script.onBmic(0x15, [reply](BMICDevice::BMICRequest& request) { return DeviceScript::reply(request, reply); });
        // A fresh root keeps rows of an earlier read out of structure(), which takes the first
        // child.
        reportRoot = emptyRoot();
        operation.GetIdentifyPhysicalDrive(bmic(), reportRoot, 5);
    }
    // The cast holds because the constructor puts a ScriptedController behind the base pointer.
    BMICDevice& bmic() { return static_cast<ScriptedController&>(*controller); }
    // 2048 bytes leave room for the highest offset used here, 1737. Tests start from zeros so that
    // only the bytes they set can cause a difference.
    static std::vector<uint8_t> zeros() { return std::vector<uint8_t>(2048, 0); }
    // Needs a report built beforehand, since the first child is dereferenced directly.
    NodePtr structure() const { return *reportRoot->beginChild(); }
    // The member's children as the dump shows them, one line each.
    std::vector<std::string> children(const char* member) const {
        std::vector<std::string> lines;
        const NodePtr node = DiagnosticTree::findComposite(structure(), member);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            const std::string dump = dumpReport(**child);
            // A dump also holds the lines of nested nodes, so cutting at the first newline keeps
            // just the child's own line.
            lines.push_back(dump.substr(0, dump.find('\n')));
        }
        return lines;
    }
    std::string own(const char* member) const {
        const std::string dump = dumpReport(*DiagnosticTree::findComposite(structure(), member), false);
        return dump.substr(0, dump.find('\n'));
    }
    // Builds the exact line expected for one flag row, with attributes in the order the dump
    // prints them. flag(3, "X", "Y") ends in STATUS="Y" VALUE=i32:3; with a null status the STATUS
    // part is absent altogether.
    static std::string flag(int bit, const char* value, const char* status = nullptr) {
        return std::string("BIT_POSITION META_VALUE=<\"ATTR_NAME_DEVICE_FLAG\" \"") + value + "\">" +
               (status ? std::string(" STATUS=\"") + status + "\"" : std::string()) +
               " VALUE=i32:" + std::to_string(bit);
    }

    Schema::DevicePtr controller;
    NodePtr reportRoot;
};

// The order matters: the test with every flag set pairs these names with its row counts by index.
const char* const kFlagMembers[] = {"bDeviceFlags", "bMoreDeviceFlags", "bYetMoreDeviceFlags", "bEvenMoreDeviceFlags",
                                    "wExtraDeviceFlags"};

TEST_F(PhysicalDriveStatus, WithEveryFlagClearOnlyTheMissingPredictiveFailureSupportIsMarked) {
    read(zeros());
    // A zero reply still yields one row, because bit 0 of bMoreDeviceFlags is reported in both
    // states. The other four members must come out with no rows.
    for (const char* member : kFlagMembers)
        EXPECT_EQ(
            member == std::string("bMoreDeviceFlags")
                ? std::vector<std::string>{flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED")}
                : std::vector<std::string>{},
            children(member))
            << member;
}

TEST_F(PhysicalDriveStatus, WithEveryFlagSetEachMemberGetsItsRowsInBitOrderAndSevenCarryAStatus) {
    std::vector<uint8_t> reply = zeros();
    // Both bytes of the extra flags are filled, yet only two rows are expected, which shows that
    // the remaining bits of that member add none. Setting kDeviceFlags also opens the guard of the
    // connector row, bit 4 of bMoreDeviceFlags.
    for (unsigned int offset : {kDeviceFlags, kMoreDeviceFlags, kYetMoreDeviceFlags, kEvenMoreDeviceFlags,
                                kExtraDeviceFlags, kExtraDeviceFlags + 1})
        reply[offset] = 0xFF;
    read(reply);
    const std::vector<size_t> counts = {8, 8, 8, 7, 2};
    size_t statuses = 0;
    for (size_t m = 0; m < 5; ++m) {
        const std::vector<std::string> lines = children(kFlagMembers[m]);
        EXPECT_EQ(counts[m], lines.size()) << kFlagMembers[m];
        // The comparison adds 1 for a row that carries a status and 0 otherwise, giving a total
        // over all five members.
        for (const std::string& line : lines) statuses += line.find("STATUS=") != std::string::npos;
    }
    EXPECT_EQ(7u, statuses);
    EXPECT_EQ(flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_SUPPORTED"), children("bMoreDeviceFlags")[0]);
    EXPECT_EQ(flag(2, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_ENABLED"), children("bMoreDeviceFlags")[2]);
    EXPECT_EQ(flag(4, "ATTR_VALUE_DEVICE_FLAG_DEVICE_ATTACHED_TO_EXTERNAL_CONNECTOR"), children("bMoreDeviceFlags")[4]);
    EXPECT_EQ(flag(0, "ATTR_VALUE_DEVICE_FLAG_DT_CLOCKING_MODE"), children("bYetMoreDeviceFlags")[0]);
    EXPECT_EQ(flag(3, "ATTR_VALUE_DEVICE_FLAG_SMART_REPORTS_OVERHEAT", "ATTR_VALUE_STATUS_CRITICAL"),
              children("bEvenMoreDeviceFlags")[3]);
    // Row index and bit number part here: bits 0 to 4 fill indexes 0 to 4, bit 5 is skipped, and
    // bit 6 lands at index 5.
    EXPECT_EQ(flag(6, "ATTR_VALUE_DEVICE_FLAG_NCQ_CAPABLE"), children("bEvenMoreDeviceFlags")[5]) << "bit 5 has no row";
}

// Three guards are covered. Bit 0 of bMoreDeviceFlags opens its bits 1 to 3, bit 1 of bDeviceFlags
// opens the connector row at bit 4, and bit 2 of bYetMoreDeviceFlags opens the clocking mode at
// its bit 0. For example, 0x0E sets bits 1 to 3 but not bit 0, so only the "not supported" row
// remains.
TEST_F(PhysicalDriveStatus, GuardedRowsLookAtTheirBitsOnlyWhileTheirGuardHolds) {
    // One reply and its expected rows: value goes to offset, deviceFlags goes to the bDeviceFlags
    // byte that guards the connector row, and children lists the complete result for member, so an
    // extra row fails too.
    struct Case {
        unsigned int offset;
        uint8_t value;
        uint8_t deviceFlags;
        const char* member;
        std::vector<std::string> children;
    };
    const char* const kWarning = "ATTR_VALUE_STATUS_WARNING";
    const Case cases[] = {
        {kMoreDeviceFlags,
         0x01,
         0,
         "bMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_SUPPORTED"),
          flag(2, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_DISABLED", "ATTR_VALUE_STATUS_INFORMATIONAL")}},
        {kMoreDeviceFlags,
         0x0E,
         0,
         "bMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED")}},
        {kMoreDeviceFlags,
         0x0B,
         0,
         "bMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_SUPPORTED"),
          flag(1, "ATTR_VALUE_DEVICE_FLAG_MNP_SINCE_FACTORY_RECORDS_SMART_PREDICTIVE_FAILURES", kWarning),
          flag(2, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_DISABLED", "ATTR_VALUE_STATUS_INFORMATIONAL"),
          flag(3, "ATTR_VALUE_DEVICE_FLAG_MNP_SINCE_POWER_RECORDS_SMART_PREDICTIVE_FAILURES", kWarning)}},
        {kMoreDeviceFlags,
         0x10,
         0,
         "bMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED")}},
        {kMoreDeviceFlags,
         0x00,
         0x02,
         "bMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED"),
          flag(4, "ATTR_VALUE_DEVICE_FLAG_DEVICE_ATTACHED_TO_INTERNAL_CONNECTOR")}},
        {kYetMoreDeviceFlags,
         0x04,
         0,
         "bYetMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_ST_CLOCKING_MODE"),
          flag(2, "ATTR_VALUE_DEVICE_FLAG_SUPPORTS_DT_AND_ST_CLOCKING")}},
        {kYetMoreDeviceFlags,
         0x02,
         0,
         "bYetMoreDeviceFlags",
         {flag(1, "ATTR_VALUE_DEVICE_FLAG_SUPPORTS_ONLY_DT_CLOCKING")}},
        {kYetMoreDeviceFlags,
         0x05,
         0,
         "bYetMoreDeviceFlags",
         {flag(0, "ATTR_VALUE_DEVICE_FLAG_DT_CLOCKING_MODE"),
          flag(2, "ATTR_VALUE_DEVICE_FLAG_SUPPORTS_DT_AND_ST_CLOCKING")}},
        {kEvenMoreDeviceFlags, 0x20, 0, "bEvenMoreDeviceFlags", {}},
        {kExtraDeviceFlags + 1, 0xFF, 0, "wExtraDeviceFlags", {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = zeros();
        reply[c.offset] = c.value;
        // No case uses kDeviceFlags as its own offset, so this write cannot overwrite the value
        // set just before.
        reply[kDeviceFlags] = c.deviceFlags;
        read(reply);
        // Converting to int makes the message show a number instead of a character.
        EXPECT_EQ(c.children, children(c.member)) << c.member << " " << int(c.value);
    }
}

TEST_F(PhysicalDriveStatus, TheSpeedIsRoundedToTheNearestHundredWithHalvesUp) {
    // Pairs of raw speed and reported speed. The values sit on both sides of the halfway point:
    // 7249 goes down to 7200 and 7250 goes up to 7300, while 49 becomes 0 and 50 becomes 100.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},       {49, 0},      {50, 100},     {7199, 7200},
                                                   {7249, 7200}, {7250, 7300}, {15000, 15000}};
    for (const auto& c : cases) {
        std::vector<uint8_t> reply = zeros();
        std::memcpy(&reply[kRpm], &c.first, 4);
        read(reply);
        // A find result of 0 means the line begins with this text. The closing bracket after the
        // number keeps 7200 from also matching a longer number such as 72000.
        EXPECT_EQ(0u, own("dwRPM").find(
                          "MEMBER META_VALUE=<\"ATTR_NAME_ROTATIONAL_SPEED\" u32:" + std::to_string(c.second) + ">"))
            << c.first << ": " << own("dwRPM");
    }
}

TEST_F(PhysicalDriveStatus, TheStampGbxSupportAndPathFailuresAnnotateTheirOwnMembers) {
    read(zeros());
    EXPECT_EQ(
        0u,
        own("bTessalDriveStamped").find("MEMBER META_VALUE=<\"ATTR_NAME_STAMPED\" \"ATTR_VALUE_STAMPED_NO\"> NAME="));
    EXPECT_NE(std::string::npos, own("bTessalDriveStamped").find("STATUS=\"ATTR_VALUE_STATUS_WARNING\""));
    // A zero GBX byte must leave the member without any meta value, and an empty path map must
    // leave it without a status.
    EXPECT_EQ(std::string::npos, own("bGBXSupport").find("META_VALUE"));
    EXPECT_EQ(std::string::npos, own("bRedundantPathFailureMap").find("STATUS"));
    EXPECT_EQ(0u, own("bLastFailureReason").find("MEMBER META_VALUE=<\"ATTR_NAME_LAST_FAILURE_REASON\" \""));
    EXPECT_EQ(0u, own("bDeviceType").find("MEMBER META_VALUE=<\"ATTR_NAME_INTERFACE\" \""));

    std::vector<uint8_t> reply = zeros();
    reply[kStamped] = 1;
    reply[kGbx] = 3;
    // A single bit in the map is enough for the critical status.
    reply[kPathFailures] = 0x40;
    read(reply);
    EXPECT_EQ(
        0u,
        own("bTessalDriveStamped").find("MEMBER META_VALUE=<\"ATTR_NAME_STAMPED\" \"ATTR_VALUE_STAMPED_YES\"> NAME="));
    EXPECT_EQ(std::string::npos, own("bTessalDriveStamped").find("STATUS"));
    // The text stops at the opening quote of the value, so the test fixes the attribute name but
    // not the wording for code 3.
    EXPECT_EQ(0u, own("bGBXSupport").find("MEMBER META_VALUE=<\"ATTR_NAME_GBX_SUPPORT\" \""));
    EXPECT_NE(std::string::npos, own("bGBXSupport").find("STATUS=\"ATTR_VALUE_STATUS_WARNING\""));
    EXPECT_NE(std::string::npos, own("bRedundantPathFailureMap").find("STATUS=\"ATTR_VALUE_STATUS_CRITICAL\""));
    EXPECT_EQ(std::string::npos, own("bRedundantPathFailureMap").find("META_VALUE"));
}

TEST_F(PhysicalDriveStatus, EachPhyGetsItsIndexUnderTheThreeArraysAndACountPastTheArraysStopsAtTheirEnd) {
    struct Case {
        uint16_t count;
        size_t children;
    };
    // 300 exceeds the 256 entries of the arrays. The attached-device entries start at 708 and take
    // two bytes each, so they end before offset 1220; without the clamp, later rows would be read
    // from the fields that follow, kGbx at 1221 among them.
    for (const Case c : {Case{0, 0}, Case{4, 4}, Case{300, 256}}) {
        std::vector<uint8_t> reply = zeros();
        std::memcpy(&reply[kPhyCount], &c.count, 2);
        const uint16_t attached = 5;
        // Two bytes past the start is the second entry, so PHY 1 points at device 5 while the
        // others stay at 0.
        std::memcpy(&reply[kAttached + 2], &attached, 2);
        read(reply);
        for (const char* member : {"bPHYConnectedDeviceType", "wPHYToAttachedDeviceIndex", "bNegotiatedLinkRate"})
            EXPECT_EQ(c.children, children(member).size()) << member << " " << c.count;
        // The row details below index up to entry 3, so they need the case with four PHYs; a count
        // of 0 has no rows to index.
        if (c.count != 4) continue;
        const std::vector<std::string> phys = children("wPHYToAttachedDeviceIndex");
        EXPECT_EQ("INDEX ASSOCIATION={DEVICE_NUMBER=u16:0} VALUE=u16:0", phys[0]);
        EXPECT_EQ("INDEX ASSOCIATION={DEVICE_NUMBER=u16:5} VALUE=u16:1", phys[1]);
        EXPECT_EQ(0u,
                  children("bNegotiatedLinkRate")[3].find("INDEX META_VALUE=<\"ATTR_NAME_NEGOTIATED_LINK_RATE\" \""));
        EXPECT_NE(std::string::npos, children("bPHYConnectedDeviceType")[2].find("VALUE=u16:2"));
    }
}

TEST_F(PhysicalDriveStatus, ARefusedIdentifyLeavesOnlyItsRecord) {
    reportRoot = emptyRoot();
    // The operation is called directly because read() would register an answer. With no handler
    // for the command, the request is refused.
    operation.GetIdentifyPhysicalDrive(bmic(), reportRoot, 5);
    const std::string dump = dumpReport(*reportRoot);
    // Matching from the start of the dump proves that the error record is the first thing under
    // the structure.
    EXPECT_EQ(0u, dump.find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\"\n    ERROR ")) << dump;
    EXPECT_EQ(std::string::npos, dump.find("MEMBER"));
}

}  // namespace
