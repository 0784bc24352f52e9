// The bus parameters of a drive-cage position in a report, from canned replies: the connection
// flags in both readings, the SEP and expander lists, failures, zoned bays, the module block and
// its bounds, and the extended drive maps of large controllers.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <vector>

namespace {

using DiagnosticTree::NodePtr;

// Byte offsets into the reply. The arrays lie back to back: sixteen one-byte SEP types fill 325 to
// 340, sixteen two-byte SEP numbers 341 to 372, and sixteen two-byte expander numbers 373 to 404,
// where the offset of the extended installed map follows.
constexpr unsigned int kConnectionFlags = 128, kMoreConnectionFlags = 265, kExpanderCount = 267, kSepCount = 324,
                       kSepTypes = 325, kSepNumbers = 341, kExpanderNumbers = 373, kExtendedInstalled = 405,
                       kExtendedBus = 407, kTotalLength = 412, kModules = 416, kIoModuleFailures = 422,
                       kPathFailures = 424, kZonedBays = 450;

class BusParameters : public DiagnosticTest {
protected:
    // Scripts the two commands, runs the operation once and leaves the result in reportRoot for
    // member, own and children. Each call starts with a new controller and an empty report, so a
    // test may call it repeatedly. A maxPhysical above 128 brings in the extended drive maps.
    void read(std::vector<uint8_t> reply, bool sas = false, uint16_t maxPhysical = 128) {
        controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", sas, 32, maxPhysical));
        std::vector<uint8_t> identify(512, 0);
        // The SAS bit in the identify reply decides how the upper connection flags are read.
        // Without a reply they are read the parallel way, even for a controller constructed with
        // SAS, as the last test shows.
        if (sas) identify[145] = 0x20;
        // The lambdas capture their bytes by copy because the script keeps them after this
        // function's locals are gone.
        script.onBmic(0x11, [identify](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, identify); });
        script.onBmic(0x65, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        operation.GetSenseBusParameters(static_cast<ScriptedController&>(*controller), reportRoot, 3, 1);
    }
    static std::vector<uint8_t> zeros(size_t length = 1024) {
        std::vector<uint8_t> bytes(length, 0);
        const uint32_t total = static_cast<uint32_t>(length);
        // The structure states its own length. Left at zero, it would put every module block
        // outside the structure, so the module tests need it filled in.
        std::memcpy(&bytes[kTotalLength], &total, 4);
        return bytes;
    }
    // Copies bytes instead of writing through a cast pointer, since several fields start at odd
    // offsets, such as 341 and 373. The value is stored in the byte order of the host.
    static void put16(std::vector<uint8_t>& bytes, unsigned int offset, uint16_t value) {
        std::memcpy(&bytes[offset], &value, 2);
    }
    NodePtr member(const char* name) const { return sectionMember(reportRoot, name); }
    std::string own(const char* name) const { return ownLine(member(name)); }
    // Each child as "value text status" in a short form: bit or index, the meta value's text (or
    // the associated device), and "!" plus the status's last word when it has one.
    std::vector<std::string> children(const char* name) const {
        std::vector<std::string> out;
        const NodePtr node = member(name);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            const std::string dump = dumpReport(**child);
            // Searches from the end because META_VALUE= also contains VALUE=, and the node's own
            // value is printed after it.
            const size_t v = dump.rfind("VALUE=");
            // Skips the six characters of VALUE= and stops at the next space or line end, so
            // "VALUE=i32:3" gives "i32:3".
            std::string line = dump.substr(v + 6, dump.find_first_of(" \n", v) - v - 6);
            const size_t meta = dump.find("META_VALUE=<");
            if (meta != std::string::npos) {
                // The meta value is printed as a quoted name and a value between angle brackets.
                // The first quote followed by a space ends the name, so the text starts two
                // characters later; a quoted value keeps its quotes.
                const size_t text = dump.find("\" ", meta) + 2;
                line += " " + dump.substr(text, dump.find('>', text) - text);
            }
            const size_t device = dump.find("DEVICE_NUMBER=");
            if (device != std::string::npos)
                line += " #" + dump.substr(device + 14, dump.find('}', device) - device - 14);
            const size_t status = dump.find("STATUS=\"ATTR_VALUE_STATUS_");
            // 26 is the length of the prefix searched for, so just the last part of the status
            // remains, such as CRITICAL.
            if (status != std::string::npos)
                line += " !" + dump.substr(status + 26, dump.find('"', status + 26) - status - 26);
            out.push_back(line);
        }
        return out;
    }

    Schema::DevicePtr controller;
    NodePtr reportRoot;
};

// Starts with the opening quote, because children keeps the quotes of the text; each expected row
// adds the closing one.
const std::string F = "\"ATTR_VALUE_CONNECTION_FLAG_";

TEST_F(BusParameters, ConnectionFlagsReadTheUpperByteByTheControllersSasSupport) {
    struct Case {
        uint16_t flags;
        bool sas;
        std::vector<std::string> children;
    };
    // Either connector alone carries no status, but 0x0003 sets both and makes both critical.
    // 0xFF00 sets bits 8 to 15: the parallel reading reports just 12 and 15, while the SAS reading
    // names all eight, with bits 12 and 15 meaning something else.
    const Case cases[] = {
        {0x0000, false, {}},
        {0x0001, false, {"i32:0 " + F + "EXTERNAL_CONNECTOR_IS_USED\""}},
        {0x0002, true, {"i32:1 " + F + "INTERNAL_CONNECTOR_IS_USED\""}},
        {0x0003,
         false,
         {"i32:0 " + F + "EXTERNAL_CONNECTOR_IS_USED\" !CRITICAL",
          "i32:1 " + F + "INTERNAL_CONNECTOR_IS_USED\" !CRITICAL"}},
        {0x0008, false, {"i32:3 " + F + "SERVENTA_STORAGE_DETECTED\""}},
        {0xFF00,
         false,
         {"i32:12 " + F + "TERMINATION_POWER_ERROR\" !CRITICAL", "i32:15 " + F + "CONNECTION_ERROR\" !CRITICAL"}},
        {0xFF00,
         true,
         {"i32:8 " + F + "PSOC_OUT_OF_REVISION\" !CRITICAL", "i32:9 " + F + "PSOC_ERROR\" !CRITICAL",
          "i32:10 " + F + "PHY_ERRORS_DETECTED\" !WARNING", "i32:11 " + F + "SGPIO_ERROR\" !CRITICAL",
          "i32:12 " + F + "SINGLE_PORTED_DEVICE_WHERE_ONLY_IO_MODULE_2_PRESENT\" !CRITICAL",
          "i32:13 " + F + "REDUNDANT_IO_MODULES_NOT_CABLED_FOR_GOOD_FAULT_TOLERANCE\" !WARNING",
          "i32:14 " + F + "IO_MODULES_HAVE_MULTIPLE_PATHS_TO_CONTROLLER\" !WARNING",
          "i32:15 " + F + "BOX_FAILURE_DUE_TO_PRIMARY_IO_MODULE\" !CRITICAL"}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = zeros();
        put16(reply, kConnectionFlags, c.flags);
        read(reply, c.sas);
        EXPECT_EQ(c.children, children("wConnectionFlags")) << c.flags << (c.sas ? " SAS" : "");
    }
}

TEST_F(BusParameters, MoreConnectionFlagsAlwaysTellTheNumberingAndMarkTheOtherSetBits) {
    struct Case {
        uint8_t flags;
        std::vector<std::string> children;
    };
    // Bit 2 gets a row whether set or clear, since both states say something: 0x00 gives ID
    // numbering and 0x04 bay numbering. The other bits appear when they are set.
    const Case cases[] = {
        {0x00, {"i32:2 " + F + "USING_ID_NUMBERING\""}},
        {0x04, {"i32:2 " + F + "USING_BAY_NUMBERING\""}},
        {0xFF,
         {"i32:0 " + F + "RUNNING_IN_LVD_MODE\"", "i32:1 " + F + "DAUGHTERCARD_ATTACHED\"",
          "i32:2 " + F + "USING_BAY_NUMBERING\"", "i32:3 " + F + "UNSUPPORTED_FLASH_ROM\" !CRITICAL",
          "i32:4 " + F + "U160_DISABLED\" !CRITICAL", "i32:5 " + F + "BLINK_NOT_SUPPORTED\" !INFORMATIONAL",
          "i32:6 " + F + "INCORRECT_CABLING\" !CRITICAL", "i32:7 " + F + "BOX_SUPPORTS_IO_MODULE_REDUNDANCY\""}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = zeros();
        reply[kMoreConnectionFlags] = c.flags;
        read(reply);
        // The cast makes a failure print a number, as a uint8_t would be streamed as a character.
        EXPECT_EQ(c.children, children("bMoreConnectionFlags")) << int(c.flags);
    }
}

TEST_F(BusParameters, SepsAndExpandersAreListedUpToTheirCountsWithTheDevicesTheyName) {
    // The counts are zero, so no rows appear even though the arrays themselves are present in the
    // reply.
    read(zeros());
    EXPECT_TRUE(children("wSEPDeviceNumbers").empty());
    EXPECT_TRUE(children("bSEPDeviceTypes").empty());
    EXPECT_TRUE(children("wExpanderDeviceNumbers").empty());

    std::vector<uint8_t> reply = zeros();
    reply[kSepCount] = 2;
    // 0x180 is 384 and 0x181 is 385, the device numbers expected in the rows below.
    put16(reply, kSepNumbers, 0x180);
    put16(reply, kSepNumbers + 2, 0x181);
    // The count is followed beyond the array: entry 17 lies at 373 + 34 = 407, and its 0x1A1 is
    // reported as device 417.
    reply[kExpanderCount] = 20;
    // The 18th expander's number lies past the sixteen of the array, in the bytes that follow.
    put16(reply, kExpanderNumbers + 2 * 17, 0x1A1);
    read(reply);
    EXPECT_EQ((std::vector<std::string>{"u16:0 #u16:384", "u16:1 #u16:385"}), children("wSEPDeviceNumbers"));
    const std::vector<std::string> types = children("bSEPDeviceTypes");
    ASSERT_EQ(2u, types.size());
    // Only the start of the row is compared: the index, and that a quoted text follows it.
    EXPECT_EQ(0u, types[0].find("u16:0 \"")) << types[0];
    const std::vector<std::string> expanders = children("wExpanderDeviceNumbers");
    ASSERT_EQ(20u, expanders.size());
    EXPECT_EQ("u16:17 #u16:417", expanders[17]);
}

TEST_F(BusParameters, FailuresAreCriticalAndEveryOneOfTheFirst128ZonedBaysIsTold) {
    std::vector<uint8_t> reply = zeros();
    reply[kIoModuleFailures] = 1;
    // Bit 1 of the first byte stands for bay 1. The map has one bit per bay, so the byte 16
    // further on would begin at bay 128.
    reply[kZonedBays] = 0x02;
    reply[kZonedBays + 16] = 0xFF;  // past the 128 bays reported
    read(reply);
    EXPECT_NE(std::string::npos, own("bIOModuleFailureMap").find("STATUS=\"ATTR_VALUE_STATUS_CRITICAL\""));
    // The path failure byte was left at zero, and a map without failures carries no status.
    EXPECT_EQ(std::string::npos, own("bRedundantPathFailureMap").find("STATUS"));
    const std::vector<std::string> bays = children("pbZonedInEnclosureBayMap");
    // Bays that are not zoned get a row too, so the count is 128 whatever bits are set.
    ASSERT_EQ(128u, bays.size());
    EXPECT_EQ("u16:0 \"ATTR_VALUE_ZONED_IN_ENCLOSURE_BAY_FALSE\"", bays[0]);
    EXPECT_EQ("u16:1 \"ATTR_VALUE_ZONED_IN_ENCLOSURE_BAY_TRUE\"", bays[1]);
    EXPECT_EQ("u16:127 \"ATTR_VALUE_ZONED_IN_ENCLOSURE_BAY_FALSE\"", bays[127]);
}

TEST_F(BusParameters, TheModuleBlockCountsItsModulesAndTellsEachState) {
    std::vector<uint8_t> reply = zeros();
    // The block at 600 opens with sixteen bytes, the fan count first and the power supply count
    // second. The states follow at 616, one byte per module: two fans at 616 and 617, then the
    // supply at 618. A different fan count would move the supply.
    put16(reply, kModules, 600);
    reply[600] = 2;
    reply[601] = 1;
    reply[616] = 0xFE;
    reply[617] = 0x00;
    reply[618] = 0x07;
    read(reply);
    // The bytes are printed from the highest offset down, so the fan count at 600 comes last and
    // the supply count just before it.
    EXPECT_EQ("MEMBER NAME=\"pbModuleCount\" OFFSET=u16:600 SIZE=i32:16 TYPE=\"BYTE []\" VALUE=\"" +
                  std::string("0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x01 0x02\""),
              own("pbModuleCount"));
    EXPECT_EQ((std::vector<std::string>{"i32:0 u8:2", "i32:1 u8:1"}), children("pbModuleCount"));
    EXPECT_NE(std::string::npos, dumpReport(*member("pbModuleCount")).find("<\"ATTR_NAME_FAN_MODULE_COUNT\" u8:2>"));
    EXPECT_NE(std::string::npos,
              dumpReport(*member("pbModuleCount")).find("<\"ATTR_NAME_POWER_SUPPLY_MODULE_COUNT\" u8:1>"));
    // The same reversed order: the failed fan 0 is the 0xFE on the right, although its row comes
    // first below.
    EXPECT_EQ("MEMBER NAME=\"pbFanModuleStatus\" OFFSET=i32:616 SIZE=u8:2 TYPE=\"BYTE []\" VALUE=\"0x00 0xFE\"",
              own("pbFanModuleStatus"));
    EXPECT_EQ((std::vector<std::string>{"u16:0 \"ATTR_VALUE_FAN_MODULE_STATUS_FAILED\"",
                                        "u16:1 \"ATTR_VALUE_FAN_MODULE_STATUS_OK\""}),
              children("pbFanModuleStatus"));
    EXPECT_EQ("MEMBER NAME=\"pbPowerSupplyModuleStatus\" OFFSET=i32:618 SIZE=u8:1 TYPE=\"BYTE []\" VALUE=\"0x07\"",
              own("pbPowerSupplyModuleStatus"));
    EXPECT_EQ((std::vector<std::string>{"u16:0 \"ATTR_VALUE_POWER_SUPPLY_MODULE_STATUS_MISSING\""}),
              children("pbPowerSupplyModuleStatus"));
}

TEST_F(BusParameters, AModuleBlockOutsideTheStructureIsSkippedAndOneRunningPastTheReplyStopsAtItsEnd) {
    struct Case {
        uint16_t offset;
        uint32_t total;
    };
    // No block, a block at or past the structure's own length, and one whose counts end past the reply.
    for (const Case c : {Case{0, 1024}, Case{1024, 1024}, Case{900, 800}, Case{1012, 2048}}) {
        std::vector<uint8_t> reply = zeros();
        put16(reply, kModules, c.offset);
        // Replaces the length that zeros stored. Offset 900 lies inside the 1,024 bytes returned
        // but beyond a structure of 800. With 1012 the stated length of 2,048 would allow the
        // block, but its sixteen opening bytes end at 1028, past the reply.
        std::memcpy(&reply[kTotalLength], &c.total, 4);
        read(reply);
        EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("pbModuleCount")) << c.offset;
    }
    // Fans reaching past the reply's end: only the bytes inside are shown, and no supplies.
    std::vector<uint8_t> reply = zeros();
    put16(reply, kModules, 1000);
    // The states start at 1000 + 16 = 1016, which leaves 8 bytes of the reply for the 200 fans
    // claimed. The supplies would start at 1216, so none of the three is shown.
    reply[1000] = 200;
    reply[1001] = 3;
    read(reply);
    EXPECT_NE(std::string::npos, own("pbFanModuleStatus").find("SIZE=u8:8 ")) << own("pbFanModuleStatus");
    EXPECT_EQ(8u, children("pbFanModuleStatus").size());
    EXPECT_NE(std::string::npos, own("pbPowerSupplyModuleStatus").find("SIZE=u8:0 "));
    EXPECT_TRUE(children("pbPowerSupplyModuleStatus").empty());
}

TEST_F(BusParameters, LargeControllersGetTheExtendedMapsWithTheDrivesTheyHold) {
    // The default limit of 128 physical drives needs no extended maps; 129, used below, is the
    // smallest that does.
    read(zeros());
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("bExtendedInstalledDriveMap"));

    std::vector<uint8_t> reply = zeros(1100);
    // 129 drives take 17 bytes, one bit each. From 1024 they end at 1041 and fit in the reply. The
    // bus map at 1090 would end at 1107, and it is shown empty rather than cut short.
    put16(reply, kExtendedInstalled, 1024);
    put16(reply, kExtendedBus, 1090);  // 17 bytes from here run past the 1,100 returned
    reply[1024] = 0x01;
    // Byte 16 of the map starts at drive 16 * 8 = 128, so its lowest bit is the last of the 129
    // drives.
    reply[1024 + 16] = 0x01;  // drive 128
    read(reply, true, 129);
    EXPECT_NE(std::string::npos, own("bExtendedInstalledDriveMap").find("OFFSET=u16:1024 SIZE=u32:17 "));
    EXPECT_EQ((std::vector<std::string>{"u16:0 #u16:0", "u16:128 #u16:128"}), children("bExtendedInstalledDriveMap"));
    EXPECT_EQ("MEMBER NAME=\"bExtendedBusMap\" OFFSET=u16:1090 SIZE=u32:0 TYPE=\"BYTE []\" VALUE=\"\"",
              own("bExtendedBusMap"));
    EXPECT_TRUE(children("bExtendedBusMap").empty());
}

TEST_F(BusParameters, ARefusedReadLeavesOnlyItsRecordAndARefusedIdentifyReadsTheFlagsAsParallel) {
    // Nothing is scripted yet, so both commands fail. The controller is a SAS one, which matters
    // for the second half.
    controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", true));
    reportRoot = emptyRoot();
    operation.GetSenseBusParameters(static_cast<ScriptedController&>(*controller), reportRoot, 3, 1);
    // Position 0 means that the report opens with the structure and that the error is the first
    // thing in it.
    EXPECT_EQ(0u,
              dumpReport(*reportRoot).find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"SENSE_BUS_PARAMETERS\"\n    ERROR "));

    std::vector<uint8_t> reply = zeros();
    // 0x9000 sets bits 12 and 15, which both readings report but under different names, so the
    // texts below prove which reading was used. Identify still has no reply.
    put16(reply, kConnectionFlags, 0x9000);
    script.onBmic(0x65, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
    // A new root keeps the error record of the first run out of the second report.
    reportRoot = emptyRoot();
    operation.GetSenseBusParameters(static_cast<ScriptedController&>(*controller), reportRoot, 3, 1);
    EXPECT_EQ((std::vector<std::string>{"i32:12 " + F + "TERMINATION_POWER_ERROR\" !CRITICAL",
                                        "i32:15 " + F + "CONNECTION_ERROR\" !CRITICAL"}),
              children("wConnectionFlags"));
}

}  // namespace
