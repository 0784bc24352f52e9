// The redundant-controller parameters in a report, from canned replies: supported and current
// modes, controller status only while redundant, the failure reason, the slot-control flags and
// their conditions, and the ownership of each logical drive that exists, extended maps included.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "schema/logicaldrive.h"

namespace redundantparameters_test {

using DiagnosticTree::NodePtr;

// Byte offsets into the reply. The two extended entries hold no ownership bits themselves: each is
// a two-byte field giving the offset at which its map starts in the same reply. kTotalLength is a
// four-byte field that read() fills in.
constexpr unsigned int kSupported = 0, kCurrent = 1, kStatus = 2, kFailure = 3, kSlot = 8, kMoreSlot = 114,
                       kCurrentOwner = 124, kExtendedCurrentOffset = 136, kExtendedPreferredOffset = 138,
                       kTotalLength = 140;

// Ownership rows depend on the logical drives that exist, so this fixture builds a device tree as
// well as a canned reply. Each read() replaces tree, controller and report together, and member(),
// own() and rows() look at the newest report.
class RedundantParameters : public DiagnosticTest {
protected:
    // The reply is taken by value because its length field is written here. maxLogical is the
    // controller's logical drive limit, which decides whether the extended maps are reported.
    void read(std::vector<uint8_t> reply, const std::vector<unsigned short>& logicalDrives = {},
              uint16_t maxLogical = 32) {
        // Starting from a new root keeps the drives of an earlier read out of this one.
        tree.reset(new Schema::ModRoot());
        controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", true, maxLogical, 128));
        tree->getDevicePtr()->receive(controller);
        for (unsigned short number : logicalDrives)
            controller->receive(Schema::DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
        const uint32_t total = static_cast<uint32_t>(reply.size());
        // Overwrites bytes 140 to 143 with the real size, so a test need not set them and the
        // reply must reach past them. It comes before the handler copies the reply, or the copy
        // would lack the length.
        std::memcpy(&reply[kTotalLength], &total, 4);
        script.onBmic(0x82, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        operation.GetSenseRedundantParameter(static_cast<ScriptedController&>(*controller), reportRoot);
    }
    // Offsets are not checked against length, so a caller must keep them below it.
    static std::vector<uint8_t> block(std::initializer_list<std::pair<unsigned int, uint8_t>> bytes,
                                      size_t length = 512) {
        std::vector<uint8_t> out(length, 0);
        for (const auto& b : bytes) out[b.first] = b.second;
        return out;
    }
    NodePtr member(const char* name) const { return sectionMember(reportRoot, name); }
    std::string own(const char* name) const { return ownLine(member(name)); }
    // Each child as "value meta-text".
    std::vector<std::string> rows(const char* name) const {
        std::vector<std::string> out;
        const NodePtr node = member(name);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            // Both lookups below are dereferenced directly, so rows() suits only members whose
            // children carry a meta value and a value.
            const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(**child);
            const std::string meta = dumpValue(values.find("ATTR_NAME_META_VALUE")->second);
            // The meta value dumps as a quoted name, a space and a quoted text. Skipping three
            // characters from the quote, space, quote sequence lands on the text, and the last
            // quote ends it, which gives rows such as "i32:2 TEXT".
            const size_t text = meta.find("\" \"") + 3;
            out.push_back(dumpValue(values.find("ATTR_NAME_VALUE")->second) + " " +
                          meta.substr(text, meta.rfind('"') - text));
        }
        return out;
    }

    std::unique_ptr<Schema::ModRoot> tree;
    Schema::DevicePtr controller;
    NodePtr reportRoot;
};

TEST_F(RedundantParameters, SupportedModesAndSlotFlagsGiveTheirRowsByTheirConditions) {
    // With all bytes zero, bit 2 of the supported modes still reports FALSE, and slot flags 0 and
    // 1 report slot 0. The mode rows for the other bits appear only when their bit is set.
    read(block({}));
    EXPECT_EQ((std::vector<std::string>{"i32:2 ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE"}),
              rows("bSupportedControllerModes"));
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER",
                                        "i32:1 ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER_PREFERRED_AT_POWER"}),
              rows("bSlotControlFlags"));
    EXPECT_TRUE(rows("wMoreSlotControlFlags").empty());

    // 0x1F sets all five mode bits, and 0x83 sets slot flags 0, 1 and 7. Bit 7 makes the further
    // flags readable: in 0x02 bit 0 is clear, which reads as implicit changes, and bit 1 is set,
    // which reads as the mode being disabled.
    read(block({{kSupported, 0x1F}, {kSlot, 0x83}, {kMoreSlot, 0x02}}));
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY",
                                        "i32:1 ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY",
                                        "i32:2 ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE",
                                        "i32:3 ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE",
                                        "i32:4 ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE"}),
              rows("bSupportedControllerModes"));
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER",
                                        "i32:1 ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER_PREFERRED_AT_POWER",
                                        "i32:7 ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_ENABLED"}),
              rows("bSlotControlFlags"));
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_CHANGES_IMPLICIT",
                                        "i32:1 ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_ACTIVE_ACTIVE_MODE_DISABLED"}),
              rows("wMoreSlotControlFlags"));

    // Without the active-active flags bit the further slot flags are not read, whatever they hold.
    read(block({{kSupported, 0x08}, {kMoreSlot, 0x03}}));
    EXPECT_TRUE(rows("wMoreSlotControlFlags").empty());
    // Supporting the asymmetrical mode, 0x08, brings out the row for bit 7 even though the bit is
    // clear. The all-zero block above had no such row.
    EXPECT_EQ("i32:7 ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_DISABLED", rows("bSlotControlFlags").back());
}

TEST_F(RedundantParameters, TheControllerStatusIsReadOnlyWhileTheControllerRunsRedundant) {
    // Status bits are set while the current mode is 0, so any status row would mean the guard was
    // ignored.
    read(block({{kStatus, 0x0F}}));
    EXPECT_EQ(0u, own("bCurrentControllerMode")
                      .find("MEMBER META_VALUE=<\"ATTR_NAME_REDUNDANCY_MODE\" "
                            "\"ATTR_VALUE_REDUNDANCY_MODE_NOT_REDUNDANT\"> NAME="));
    EXPECT_TRUE(rows("bCurrentControllerMode").empty());
    EXPECT_TRUE(rows("bControllerStatus").empty());

    // Mode bit 2 has no row of its own, but it makes the mode nonzero and so opens the status. A
    // zero status still gives its location row, as external.
    read(block({{kCurrent, 0x04}}));
    EXPECT_TRUE(rows("bCurrentControllerMode").empty());
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_CONTROLLER_STATUS_LOCATION_EXTERNAL"}),
              rows("bControllerStatus"));

    // 0x0B sets mode bits 0, 1 and 3, and each gives a row. All four status bits are set, and bit
    // 0 now turns the location to internal.
    read(block({{kCurrent, 0x0B}, {kStatus, 0x0F}}));
    EXPECT_EQ((std::vector<std::string>{"i32:0 ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY",
                                        "i32:1 ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY",
                                        "i32:3 ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE"}),
              rows("bCurrentControllerMode"));
    EXPECT_EQ(4u, rows("bControllerStatus").size());
    EXPECT_EQ("i32:0 ATTR_VALUE_CONTROLLER_STATUS_LOCATION_INTERNAL", rows("bControllerStatus").front());
}

TEST_F(RedundantParameters, AFailureReasonIsCriticalAndUnknownCodesReadAsUnknown) {
    struct Case {
        uint8_t code;
        const char *text, *shown;
    };
    // Codes 7 and 8 share one text, so the raw value is what tells them apart in the report. 200
    // has no text of its own and falls back to the unknown reason, still shown as 0xC8.
    const Case cases[] = {{7, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY", "0x07"},
                          {8, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY", "0x08"},
                          {200, "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON", "0xC8"}};
    for (const Case& c : cases) {
        read(block({{kFailure, c.code}}));
        EXPECT_EQ("MEMBER META_VALUE=<\"ATTR_NAME_REDUNDANCY_STATE\" \"" + std::string(c.text) +
                      "\"> NAME=\"bRedundantFailureReason\" OFFSET=u32:3 SIZE=u32:1 "
                      "STATUS=\"ATTR_VALUE_STATUS_CRITICAL\" TYPE=\"BYTE\" VALUE=\"" +
                      c.shown + "\"",
                  own("bRedundantFailureReason"));
    }
    // Code 0 means no failure text at all, rather than the unknown one.
    read(block({}));
    EXPECT_EQ(std::string::npos, own("bRedundantFailureReason").find("META_VALUE"));
}

TEST_F(RedundantParameters, InAsymmetricalActiveActiveEachLogicalDriveThatExistsHasItsOwningSlot) {
    // 0x04 sets bit 2 of the current map, giving drive 2 to slot 1, while drives 0 and 5 have
    // clear bits and belong to slot 0. The bit set in the next byte matches none of the three
    // drives, so it adds no row.
    read(block({{kCurrent, 0x08}, {kCurrentOwner, 0x04}, {kCurrentOwner + 1, 0x01}}), {0, 2, 5});
    EXPECT_EQ((std::vector<std::string>{"u16:0 0", "u16:2 1", "u16:5 0"}), rows("dwCurrentLunOwnership"));
    // The preferred map was left zero, which shows that it is read apart from the current one.
    EXPECT_EQ((std::vector<std::string>{"u16:0 0", "u16:2 0", "u16:5 0"}), rows("dwPreferedLunOwnership"));
    const std::string association = dumpReport(**member("dwCurrentLunOwnership")->beginChild());
    EXPECT_NE(std::string::npos,
              association.find("ASSOCIATION={DRIVE_NUMBER=u16:0 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"}"));

    // The ownership bit is still set, but mode 0x01 lacks bit 3, so the map must not be turned
    // into rows.
    read(block({{kCurrent, 0x01}, {kCurrentOwner, 0x04}}), {0, 2, 5});
    EXPECT_TRUE(rows("dwCurrentLunOwnership").empty()) << "not active-active";
}

TEST_F(RedundantParameters, ControllersAbove32LogicalDrivesAddTheExtendedOwnershipMaps) {
    // The maps start at 512 and 520 and take eight bytes each, one bit for each of 64 drives. The
    // last byte used is 527, which a block of the default 512 bytes could not hold.
    std::vector<uint8_t> reply = block({{kCurrent, 0x08}}, 530);
    const uint16_t current = 512, preferred = 520;
    std::memcpy(&reply[kExtendedCurrentOffset], &current, 2);
    std::memcpy(&reply[kExtendedPreferredOffset], &preferred, 2);
    reply[512 + 5] = 0x01;  // logical drive 40 owned by slot 1
    read(reply, {3, 40}, 64);
    // The member's offset is the one read from the reply, and its size of 8 follows from the limit
    // of 64. The value lists the bytes from last to first, so byte 5 shows up third.
    EXPECT_EQ(
        "MEMBER NAME=\"bExtendedCurrentLunOwnership\" OFFSET=u16:512 SIZE=u32:8 TYPE=\"BYTE []\" "
        "VALUE=\"0x00 0x00 0x01 0x00 0x00 0x00 0x00 0x00\"",
        own("bExtendedCurrentLunOwnership"));
    EXPECT_EQ((std::vector<std::string>{"u16:3 0", "u16:40 1"}), rows("bExtendedCurrentLunOwnership"));
    EXPECT_EQ((std::vector<std::string>{"u16:3 0", "u16:40 0"}), rows("bExtendedPreferedLunOwnership"));
    // The four-byte map has bits for drives 0 to 31 only, so drive 40 appears in the extended maps
    // alone.
    EXPECT_EQ((std::vector<std::string>{"u16:3 0"}), rows("dwCurrentLunOwnership"));

    // The same reply with a limit of 32 shows that the controller's limit, not the offsets in the
    // reply, brings in the extended maps.
    read(reply, {3, 40}, 32);
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("bExtendedCurrentLunOwnership"));
}

TEST_F(RedundantParameters, ARefusedReadLeavesOnlyItsRecord) {
    // Repeats the tree setup of read() but registers no handler, so the command is refused.
    tree.reset(new Schema::ModRoot());
    controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", true));
    tree->getDevicePtr()->receive(controller);
    reportRoot = emptyRoot();
    operation.GetSenseRedundantParameter(static_cast<ScriptedController&>(*controller), reportRoot);
    EXPECT_EQ(0u, dumpReport(*reportRoot)
                      .find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"REDUNDANT_CONTROLLER_PARAMETERS\"\n    ERROR "));
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("MEMBER"));
}

}  // namespace redundantparameters_test
