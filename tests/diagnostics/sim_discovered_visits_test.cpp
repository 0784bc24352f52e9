// The diagnostic reports of the smaller kinds and of a tape drive on a tree discovered from the
// simulated library: arrays and initiators alone, the bus parameters of every cage location, the
// identify data of the enclosure processor and the expander, a tape behind a lone controller
// without SCSI pages, the same visits against a library that refuses every diagnostic command,
// the drive number each physical drive is sent by, and a failed drive as the next discovery
// finds it.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/writefailphysicaldrive.h"
#include "modules/qrmcommon.h"
#include "storage/discoverexpander.h"
#include "schema/modroot.h"
#include "tests/diagnostics/report_dump.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;

// device() searches these types one after another. A device of a type not listed here would be
// reported as missing even if discovery had found it.
const char* const kKinds[] = {"ATTR_VALUE_TYPE_ARRAY",        "ATTR_VALUE_TYPE_INITIATOR",
                              "ATTR_VALUE_TYPE_DRIVE_CAGE",   "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
                              "ATTR_VALUE_TYPE_SEP",          "ATTR_VALUE_TYPE_EXPANDER",
                              "ATTR_VALUE_TYPE_TAPE_DRIVE",   "ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
                              "ATTR_VALUE_TYPE_LOGICAL_DRIVE"};

// These tests run on a tree that discovery itself built. reportOf marks the request log before a
// report and sent reads what came after the mark, so a test can compare both the report and the
// commands behind it.
class SimDiscoveredVisits : public SimulatedStateFixture {
protected:
    // Runs once, before the first SetUp, so the operations are registered by the time discovery
    // starts.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
    void SetUp() override {
        // The topology must be in place before the tree is enumerated, since the devices are found
        // in it.
        useTopologyFile(shippedTopology("discovery.json"));
        const Core::ReenumeratePredicate everything;
        root->Reenumerate(everything);
        // The local enclosure's expander, as the enclosure's own discovery finds it.
        const DevicePtr enclosure = device("AC:KDXC40001,SE:KDXE4000100");
        // A missing enclosure has already been recorded as a failure by device(), so the check
        // just keeps a null pointer from being used.
        if (enclosure.get() != nullptr)
            enclosure->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverExpander()));
    }

    // The discovered device of that identity key.
    DevicePtr device(const std::string& key) {
        // Searches the whole tree below the root once for each kind and compares the identity
        // text, such as "AC:KDXC40001,LD:0". If nothing matches, the failure is recorded but the
        // test goes on with a null pointer, which the caller has to expect.
        for (const char* kind : kKinds) {
            Core::DeviceFinder finder(root);
            finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, kind));
            Core::DeviceList found;
            finder.find(found, Core::DeviceFinder::DOWN);
            for (const DevicePtr& candidate : found)
                if (text(candidate->toString()) == key) return candidate;
        }
        ADD_FAILURE() << "no device " << key;
        return DevicePtr();
    }
    Core::OperationReturn reportOf(const std::string& key) {
        const DevicePtr target = device(key);
        if (target.get() == nullptr) return Core::OperationReturn();
        // Set after the device has been looked up and just before the report, so sent() leaves out
        // all earlier requests. A count can serve as a sequence number only while the log numbers
        // its entries from 1 without gaps: after 40 requests, the report's first is 41.
        mark = requestLog().size();
        return target->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    }
    // The requests the last report sent, as "call opcode/detail" in sending order.
    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        for (const LoggedRequest& request : requestLog("seq > " + std::to_string(mark))) {
            char line[64];
            // The opcode has at least two hex digits and the detail eight. A bmic call with opcode
            // 0x15 and detail 0x0E000000 becomes "bmic 15/0E000000", the form in which the tests
            // write their expectations.
            std::snprintf(line, sizeof line, "%s %02llX/%08X", request.call.c_str(),
                          static_cast<unsigned long long>(request.opcode), request.detail);
            lines.push_back(line);
        }
        return lines;
    }
    static std::string rootLine(const std::string& key, const char* type) {
        return "DIAGNOSTIC_DATA ASSOCIATION={UNIQUE_ID=\"" + key + "\"} TYPE=\"" + type + "\"\n";
    }
    // Writes the fault straight into the simulator's table. columns and values are pasted in as
    // they stand, so they must match in number and order. The 1000 remaining uses are far more
    // than a test here sends.
    void refuse(const char* kind, int opcode, const std::string& columns, const std::string& values) {
        execute("INSERT INTO faults(remaining, kind, opcode, " + columns + ") VALUES(1000, '" + kind + "', " +
                std::to_string(opcode) + ", " + values + ")");
    }

    // Must be declared before root, because members are initialized in the order of their
    // declaration and root takes its pointer from this one.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    // The length of the request log when the current operation began. A test that performs an
    // operation without reportOf must set it itself.
    size_t mark = 0;
};

// The line for one location. An enclosure with two halves is expected to have it twice.
constexpr char kBusParameters[] = "  STRUCTURE NAME=\"SENSE_BUS_PARAMETERS\" SIZE=u32:1024\n";

// The dump must be the root line and nothing else, and the log must stay empty. A section that
// failed and left an error record would be caught by the first check, and a request whose result
// was dropped by the second.
TEST_F(SimDiscoveredVisits, ArraysAndInitiatorsReportTheirRootAloneAndAskTheControllerNothing) {
    const struct {
        const char* key;
        const char* type;
    } cases[] = {
        {"AC:KDXC40001,A:0", "ATTR_VALUE_TYPE_ARRAY"},
        {"AC:KDXC40001,A:1", "ATTR_VALUE_TYPE_ARRAY"},
        {"SS:KDXS40500,A:0", "ATTR_VALUE_TYPE_ARRAY"},
        {"SS:KDXS40500,I:502AB5D400000401", "ATTR_VALUE_TYPE_INITIATOR"},
        {"SS:KDXS40500,I:502AB5D5000004EF", "ATTR_VALUE_TYPE_INITIATOR"},
    };
    for (const auto& c : cases) {
        const Core::OperationReturn result = reportOf(c.key);
        EXPECT_TRUE(result) << c.key;
        EXPECT_EQ(rootLine(c.key, c.type), dumpReport(result));
        EXPECT_TRUE(sent().empty()) << c.key;
    }
}

// The detail of each sense tells which location was asked for. Bus 1 at target 0 is 0 << 8 | 1,
// hence 00000001 for the second half of the duplex enclosure.
TEST_F(SimDiscoveredVisits, CagesAndEnclosuresReadTheBusParametersOfEachCageLocationInTurn) {
    // The sense asks for target << 8 | bus; the storage system's duplex enclosure has its halves
    // on buses 0 and 1, each at target 0.
    const struct {
        const char* key;
        const char* type;
        std::vector<std::string> senses;
    } cases[] = {
        {"AC:KDXC40001,DC:001I", "ATTR_VALUE_TYPE_DRIVE_CAGE", {"bmic 65/00000000"}},
        {"SS:KDXS40500,DC:00", "ATTR_VALUE_TYPE_DRIVE_CAGE", {"bmic 65/00000000"}},
        {"SS:KDXS40500,DC:10", "ATTR_VALUE_TYPE_DRIVE_CAGE", {"bmic 65/00000001"}},
        {"AC:KDXC40001,SE:KDXE4000100", "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", {"bmic 65/00000000"}},
        {"SS:KDXS40500,SE:KDXE40501", "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", {"bmic 65/00000000", "bmic 65/00000001"}},
    };
    for (const auto& c : cases) {
        const Core::OperationReturn result = reportOf(c.key);
        EXPECT_TRUE(result) << c.key;
        std::string expected = rootLine(c.key, c.type);
        // One structure is expected for each sense, so the report and the request log are held to
        // the same number of locations.
        for (size_t i = 0; i < c.senses.size(); ++i) expected += kBusParameters;
        EXPECT_EQ(expected, dumpReport(result, false));
        // Only the bus parameter requests are kept, in the order they were sent; other requests in
        // the log don't affect the comparison.
        std::vector<std::string> senses;
        for (const std::string& request : sent())
            if (request.compare(0, 7, "bmic 65") == 0) senses.push_back(request);
        EXPECT_EQ(c.senses, senses) << c.key;
    }
    // The local cage is box 1 of its port, as the fixture places it.
    EXPECT_NE(std::string::npos,
              dumpReport(reportOf("AC:KDXC40001,DC:001I"))
                  .find("    MEMBER NAME=\"bPhysicalBox\" OFFSET=u32:105 SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"));
}

// Both kinds are read with the identify command for physical drives, and the index goes in the
// highest byte of the detail: 128 is 0x80 and gives 80000000, 129 is 0x81 and gives 81000000.
TEST_F(SimDiscoveredVisits, AnEnclosureProcessorAndAnExpanderAreIdentifiedByTheirBmicIndex) {
    const struct {
        const char* key;
        const char* type;
        const char* sent;
        const char* model;
        const char* interface;
    } cases[] = {
        {"AC:KDXC40001,S:128", "ATTR_VALUE_TYPE_SEP", "bmic 15/80000000", "QV      KDX SEP MODES",
         "<\"ATTR_NAME_INTERFACE\" \"ATTR_VALUE_INTERFACE_SEP\"> NAME=\"bDeviceType\" OFFSET=u32:120 SIZE=u32:1 "
         "TYPE=\"BYTE\" VALUE=\"0x06\"\n"},
        {"AC:KDXC40001,E:129", "ATTR_VALUE_TYPE_EXPANDER", "bmic 15/81000000", "QV      KDX EXPANDER",
         "<\"ATTR_NAME_INTERFACE\" \"ATTR_VALUE_INTERFACE_EXPANDER\"> NAME=\"bDeviceType\" OFFSET=u32:120 SIZE=u32:1 "
         "TYPE=\"BYTE\" VALUE=\"0x05\"\n"},
    };
    for (const auto& c : cases) {
        const Core::OperationReturn result = reportOf(c.key);
        EXPECT_TRUE(result) << c.key;
        EXPECT_EQ(rootLine(c.key, c.type) + "  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\" SIZE=u32:2048\n",
                  dumpReport(result, false));
        // Comparing the whole list shows that the identify request is the only one sent.
        EXPECT_EQ((std::vector<std::string>{c.sent}), sent());
        const std::string dump = dumpReport(result);
        std::string model = "    MEMBER NAME=\"sDriveModel\" OFFSET=u32:12 SIZE=u32:40 TYPE=\"char []\" VALUE=\"" +
                            std::string(c.model);
        // The field is 40 bytes wide and the dump writes each zero byte as the four characters
        // \x00. "QV      KDX SEP MODES" has 21 characters, so 19 of these follow. The counter runs
        // over bytes of the field, not over characters of the text.
        for (size_t i = std::strlen(c.model); i < 40; ++i) model += "\\x00";
        EXPECT_NE(std::string::npos, dump.find(model + "\"\n")) << dump.substr(0, 1500);
        EXPECT_NE(std::string::npos, dump.find(std::string("    MEMBER META_VALUE=") + c.interface)) << c.key;
    }
}

TEST_F(SimDiscoveredVisits, ATapeBehindALoneSasControllerIsAddressedByItsOwnNumberAndReadsNoPages) {
    // No storage system stands above the controller, so the tape has no enclosure name to pass.
    const Core::OperationReturn result = reportOf("AC:KDXC40001,TD:14");
    EXPECT_TRUE(result);
    EXPECT_EQ(rootLine("AC:KDXC40001,TD:14", "ATTR_VALUE_TYPE_TAPE_DRIVE") +
                  "  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\" SIZE=u32:2048\n"
                  "  STRUCTURE NAME=\"PASS_THROUGH_SPECIAL_INQUIRY\" SIZE=u32:802\n",
              dumpReport(result, false));
    // The number 14 is 0x0E in the highest byte of both requests. No scsi call is in the list,
    // which is how the test sees that no pages were asked for.
    EXPECT_EQ((std::vector<std::string>{"bmic 15/0E000000", "bmic 92/0E000000"}), sent());
    EXPECT_NE(std::string::npos, dumpReport(result).find("VALUE=\"TP40001")) << "the tape's own serial number";
}

// A refused command must neither end the visit nor fail the report. It leaves a record under the
// structure's name, without a size, and the next command still runs.
TEST_F(SimDiscoveredVisits, RefusedCommandsLeaveOneRecordEachInTheVisitsOrderAndTheReportStillSucceeds) {
    // Bus parameters and identify fail in the library, the tape's inquiry with a controller
    // status: the two forms of the record.
    refuse("bmic", 0x65, "library_status", "5");
    refuse("bmic", 0x15, "library_status", "5");
    // These decimal values come back in hex in the tape's record: scsi_status 2 as 0x02, sense_key
    // 5 as 0x05 and asc 36 as 0x24.
    refuse("bmic", 0x92, "scsi_status, sense_key, asc", "2, 5, 36");
    // The library status 5 set above, as a 32-bit value. A command that fails in the library has
    // this one error line, while a controller status has five.
    const std::string lowLevel = "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000005\"\n";
    const std::string busRecord = "  STRUCTURE NAME=\"SENSE_BUS_PARAMETERS\"\n" + lowLevel;
    const std::string identifyRecord = "  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\"\n" + lowLevel;
    // The duplex enclosure expects its record twice, since a failure at the first location doesn't
    // keep the second from being asked. The tape has one record of each form, in the order of its
    // two commands.
    const struct {
        const char* key;
        const char* type;
        std::string records;
    } cases[] = {
        {"AC:KDXC40001,DC:001I", "ATTR_VALUE_TYPE_DRIVE_CAGE", busRecord},
        {"SS:KDXS40500,SE:KDXE40501", "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", busRecord + busRecord},
        {"AC:KDXC40001,S:128", "ATTR_VALUE_TYPE_SEP", identifyRecord},
        {"AC:KDXC40001,E:129", "ATTR_VALUE_TYPE_EXPANDER", identifyRecord},
        {"AC:KDXC40001,TD:14", "ATTR_VALUE_TYPE_TAPE_DRIVE",
         identifyRecord + "  STRUCTURE NAME=\"PASS_THROUGH_SPECIAL_INQUIRY\"\n"
                          "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
                          "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n"
                          "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x05\"\n"
                          "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x24\"\n"
                          "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"},
    };
    for (const auto& c : cases) {
        const Core::OperationReturn result = reportOf(c.key);
        EXPECT_TRUE(result) << c.key;
        // The full dump is compared, so the error lines are checked along with the structures they
        // belong to.
        EXPECT_EQ(rootLine(c.key, c.type) + c.records, dumpReport(result));
    }
}

// Drive 1 on the parallel controller is 128 + 1 = 129, or 0x81, and on the SAS controller plain
// 0x01. The same visit runs on both, so the requests differ in that byte and, for the identify, in
// its position.
TEST_F(SimDiscoveredVisits, ADriveIsAddressedPastTheBusPlacesUnlessItsControllerHasTheSasFeatures) {
    // The storage system's controllers are parallel and remote: drive 1 is 129, and the identify
    // request carries its detail bytes in reverse order. The local controller is SAS.
    const std::string blocks =
        "  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\" SIZE=u32:2048\n"
        "  STRUCTURE NAME=\"SURFACE_STATUS\" SIZE=u32:1536\n"
        "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" SIZE=u32:256 VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY\"\n"
        "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" SIZE=u32:256 VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_RESET\"\n"
        "  STRUCTURE NAME=\"SENSE_MNP_VIOLATIONS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"MNP_PARAMETER_CONTROL\" SIZE=u32:128\n";
    const std::string pages =
        "  STRUCTURE NAME=\"MODE_SENSE_10\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n";
    // The ten requests match the ten structures one for one. A0 is sent twice, for the counts
    // since factory and since reset. 70 and A3 have a detail of 0 on both controllers, as they
    // name no drive. The kind of error log, between blocks and pages, is the one structure that
    // differs.
    const struct {
        const char* key;
        std::string errorLog;
        std::vector<std::string> sent;
    } cases[] = {
        {"SS:KDXS40500,PD:1",
         "  STRUCTURE NAME=\"PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG\" SIZE=u32:512\n",
         {"bmic 15/00000081", "bmic 70/00000000", "bmic A0/81000200", "bmic A0/81000200", "bmic A3/00000000",
          "bmic A4/81000000", "bmic A6/81000000", "scsi 5A/00000000", "scsi 12/00000000", "scsi 12/00000000"}},
        {"AC:KDXC40001,PD:1",
         "  STRUCTURE NAME=\"SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG\" SIZE=u32:1536\n",
         {"bmic 15/01000000", "bmic 70/00000000", "bmic A0/01000200", "bmic A0/01000200", "bmic A3/00000000",
          "bmic A4/01000000", "bmic A6/01000000", "scsi 5A/00000000", "scsi 12/00000000", "scsi 12/00000000"}},
    };
    for (const auto& c : cases) {
        const Core::OperationReturn result = reportOf(c.key);
        EXPECT_TRUE(result) << c.key;
        EXPECT_EQ(rootLine(c.key, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE") + blocks + c.errorLog + pages,
                  dumpReport(result, false));
        EXPECT_EQ(c.sent, sent()) << c.key;
    }
}

// Follows a drive from working to failed: the states before, the one command sent, a new
// discovery, and the states after. The status is read from the rediscovered tree, not from the
// operation's own result.
TEST_F(SimDiscoveredVisits, AFailedDriveAndTheLogicalDrivesOnItShowSoAtTheNextDiscovery) {
    // The parallel controller takes the drive's number past its 128 bus places and refuses any
    // number below them; the SAS controller takes the number itself.
    const struct {
        const char* failed;
        // The devices to look at and their status after the failure. Some must stay OK, which
        // shows that the failure reaches only the logical drives that use the failed disk: on the
        // local controller LD:0 and LD:1 recover, and LD:2 is untouched.
        std::vector<std::pair<const char*, const char*>> after;
    } cases[] = {
        {"SS:KDXS40500,PD:1",
         {{"SS:KDXS40500,PD:0", "ATTR_VALUE_STATUS_OK"},
          {"SS:KDXS40500,PD:1", "ATTR_VALUE_STATUS_FAILED"},
          {"SS:KDXS40500,LD:0", "ATTR_VALUE_STATUS_INTERIM_RECOVERY"}}},
        {"AC:KDXC40001,PD:0",
         {{"AC:KDXC40001,PD:0", "ATTR_VALUE_STATUS_FAILED"},
          {"AC:KDXC40001,PD:1", "ATTR_VALUE_STATUS_OK"},
          {"AC:KDXC40001,LD:0", "ATTR_VALUE_STATUS_INTERIM_RECOVERY"},
          {"AC:KDXC40001,LD:1", "ATTR_VALUE_STATUS_INTERIM_RECOVERY"},
          {"AC:KDXC40001,LD:2", "ATTR_VALUE_STATUS_OK"}}},
    };
    for (const auto& c : cases) {
        // Each device must be OK at first, or the later status would prove nothing. For the second
        // case this also shows that failing a drive of the storage system left the local
        // controller's devices alone.
        for (const auto& before : c.after)
            EXPECT_EQ("ATTR_VALUE_STATUS_OK", text(device(before.first)->getValueFor("ATTR_NAME_STATUS")));
        // Set by hand because this operation doesn't go through reportOf; without it sent() would
        // also return the requests of the discovery.
        mark = requestLog().size();
        const Core::OperationReturn result = device(c.failed)->perform(
            Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteFailPhysicalDrive()));
        EXPECT_TRUE(result) << c.failed;
        // The logged detail is 0 for both controllers, so the drive number can't be seen here.
        // That the right drive was named shows only in the states found by the next discovery.
        EXPECT_EQ((std::vector<std::string>{"bmic F1/00000000"}), sent());
        const Core::ReenumeratePredicate everything;
        // The devices are looked up again by key after this, so no pointer from the earlier tree
        // is used across the new enumeration.
        root->Reenumerate(everything);
        for (const auto& after : c.after)
            EXPECT_EQ(after.second, text(device(after.first)->getValueFor("ATTR_NAME_STATUS"))) << after.first;
    }
}

}  // namespace
