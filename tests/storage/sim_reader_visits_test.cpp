// The device readers against the simulated library: the commands one visit sends, in order, as
// the library's request log shows them; a failed command whose failure counts stops the visit;
// and what a drive keeps when it does not answer.
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "schema/logicaldrive.h"
#include "storage/discoverarray.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/readarrayinfo.h"
#include "storage/readlogicaldriveinfo.h"
#include "storage/readphysicaldriveinfo.h"
#include "storage/raw_command_operations.h"
#include "storage/readstoragesysteminfo.h"
#include "storage/storagemod.h"
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_reader_visits_test {

using namespace HandBuiltTree;
using Operation = Common::shared_ptr<Core::DeviceOperation>;

// What a command that the controller refuses answers.
const char* const kFails = "scsi=2 key=5 asc=36";

// Absence comes back as the text "(none)", so a test can check a missing attribute and a present
// one with the same string comparison. The device is dereferenced at once, which is why the tests
// assert that a looked-up pointer is not null before they come here.
std::string attribute(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

// The status an operation returns is separate from the ATTR_NAME_STATUS a device carries. The two
// can disagree: a drive that does not answer is marked failed on the device while the operation
// still returns success, so tests check both.
std::string statusOf(const Core::OperationReturn& result) {
    return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
}

// Looks through the direct children only, comparing their printed key, and returns the first
// match. A controller inside a box therefore takes two calls: one on the root for the box, then
// one on the box.
DevicePtr childKeyed(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    // No match gives a null pointer rather than a test failure; the caller has to assert on it.
    return DevicePtr();
}

// A test first loads a topology, then calls discover(), then visits devices with a reader.
// GoogleTest builds a new fixture object for each test, so the device tree under root starts
// afresh with each one.
class SimReaderVisits : public SimulatedStateFixture {
protected:
    // The outcome names the program registers at start-up.
    SimReaderVisits() { Interface::StorageMod::RegisterCommandStatusDescriptions(); }

    // The controllers of the topology, and for a box its controllers too.
    void discover() {
        // The boxes have to hang below the root before the loop further down can find them and
        // look for controllers inside them.
        root->perform(Operation(new Operations::DiscoverStorageSystem()));
        root->perform(Operation(new Operations::DiscoverArrayController()));
        // Host controllers are children of the root as well, so the type is checked and only
        // storage systems are searched for controllers of their own.
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it)
            if (text((*it)->getValueFor("ATTR_NAME_TYPE")) == "ATTR_VALUE_TYPE_STORAGE_SYSTEM")
                (*it)->perform(Operation(new Operations::DiscoverArrayController()));
    }

    // Performs the reader on the device and gives back the controller commands it sent, each as
    // its opcode in hexadecimal with ":u" and the unit, and ":d" and the detail in hexadecimal, where
    // they are not 0.
    std::vector<std::string> visit(const DevicePtr& device, Core::DeviceOperation* reader,
                                   Core::OperationReturn* result = nullptr) {
        // Empties the log first, so that commands sent by discovery or by an earlier visit do not
        // appear in this visit's list.
        execute("DELETE FROM request_log");
        // The shared pointer takes ownership of the reader and is a temporary, so the caller must
        // hand over a freshly allocated reader for each visit and must not delete it or use it
        // afterwards.
        Core::OperationReturn outcome = device->perform(Operation(reader));
        if (result) *result = outcome;
        std::vector<std::string> sent;
        // Turns each log row into one word. Opcode 0x50 on unit 1 becomes "50:u1", opcode 0xA0
        // with detail 0x200 becomes "A0:d200", and opcode 0x11 with neither stays "11".
        for (const LoggedRequest& r : requestLog()) {
            char word[40];
            // Requests made through another call keep the call's name in front of the opcode. An
            // unexpected inquiry would thus show up as a different word and break the comparison,
            // instead of being dropped or mistaken for a controller command.
            if (r.call == "bmic")
                std::snprintf(word, sizeof word, "%02llX", static_cast<unsigned long long>(r.opcode));
            else
                std::snprintf(word, sizeof word, "%s %02llX", r.call.c_str(),
                              static_cast<unsigned long long>(r.opcode));
            std::string entry = word;
            // Unit 0 leaves no suffix, so a plain "50" in an expected list stands for logical
            // drive 0 as well as for a command that addresses no unit.
            if (r.unit) entry += ":u" + std::to_string(r.unit);
            if (r.detail) {
                // The same buffer can be reused because its first content has already been copied
                // into entry.
                std::snprintf(word, sizeof word, ":d%X", r.detail);
                entry += word;
            }
            sent.push_back(entry);
        }
        return sent;
    }

    // Null when the loaded topology has no controller with this serial number directly below the
    // root.
    DevicePtr hostController() { return childKeyed(root, "AC:KDXC00001"); }
    // The host controller of the default topology, discovered, with its next read of the opcode
    // ending with the outcome; null when either cannot be had.
    DevicePtr faultedHostController(const std::string& opcode, const std::string& outcome) {
        // Discovery runs before the fault is set. The fault covers one read, and a discovery
        // command with the same opcode could otherwise use it up before the visit under test
        // starts.
        useTopologyFile(shippedTopology("default.json"));
        discover();
        // A tool that reports an error gives null, so the caller's assertion stops the test
        // instead of letting it run without the fault it depends on.
        if (simulatorTool("fault bmic " + opcode + " 1 controller=KDXC00001 " + outcome) != 0) return DevicePtr();
        return hostController();
    }

    // Must stay declared before root: members are initialized in declaration order, and root takes
    // its pointer from this object.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

using Sent = std::vector<std::string>;

// The baseline for the failure tests below: nine commands on a controller that answers them all.
// The stopped reads in the failure table are prefixes of this list, and the named outcomes leave
// it whole.
TEST_F(SimReaderVisits, AHostControllerIsReadInItsOrderAndEndsWellWithoutAMark) {
    useTopologyFile(shippedTopology("default.json"));
    discover();
    DevicePtr controller = hostController();
    ASSERT_TRUE(controller.get());
    Core::OperationReturn result;
    // Three configured logical drives: the version check stops at the third.
    EXPECT_EQ(visit(controller, new Operations::ReadArrayControllerInfo(), &result),
              (Sent{"11", "50", "50:u1", "50:u2", "66", "C1", "64", "70", "72"}));
    // A read without trouble leaves the controller state attribute off altogether; there is no
    // "fine" value for it, so the absence is what gets checked below.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_STATE"), "(none)");
    // Agrees with the walk over units 0, 1 and 2 in the command list above.
    EXPECT_EQ(attribute(controller, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), "3");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_SERIAL_NUMBER"), "KDXC00001");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CACHE_BOARD_PRESENT"), "ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE");
    EXPECT_NE(attribute(controller, "ATTR_NAME_POST_PROMPT_TIMEOUT"), "(none)");
}

// Outcomes the storage module names: a field refused, a transfer longer or shorter than its buffer.
const char* const kFieldInCommandRefused = "command=0xFF scsi=2 key=5 asc=0x24";
// Differs from the outcome above in the additional sense code alone: 0x26 is a refused parameter
// list field, 0x24 a refused field in the command itself.
const char* const kFieldInListRefused = "command=0xFF scsi=2 key=5 asc=0x26";
// Usually surfaces as the buffer overrun status. Where the read cannot do without the answer, as
// with the identify of a controller, it is reported as a plain failure instead.
const char* const kOverrun = "status=0x8000000D";
const char* const kUnderrun = "status=0x8000000C";

// A command of the controller read that fails: what was sent up to it, and nothing after.
struct ControllerFailureCase {
    // Must begin with "0x": the test name is made by skipping the first two characters.
    const char* fault;
    // Includes the failing command itself as the last entry, since a refused request is logged
    // too.
    Sent sent;
    const char* logicalDriveCount;  // published by the identify step, or not
    // Rows that leave this out get the very pointer kFails, and the name generator below relies on
    // that when it compares addresses.
    const char* outcome = kFails;
};

// GoogleTest finds this function through the namespace of its argument, so it has to live beside
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ControllerFailureCase& c, std::ostream* out) { *out << "opcode " << c.fault << " " << c.outcome; }

// The shared fixture has no parameter of its own, so the parameter interface is added as a second
// base.
class SimControllerReadFailure : public SimReaderVisits, public ::testing::WithParamInterface<ControllerFailureCase> {};

// Follows a failure that counts to all the places it shows: the command list is cut short, the
// operation returns failure, and the device is marked both not OK and unreachable. What an earlier
// command already published remains, as the logical drive count tells.
TEST_P(SimControllerReadFailure, StopsTheReadAndMarksACommunicationError) {
    const ControllerFailureCase& c = GetParam();
    DevicePtr controller = faultedHostController(c.fault, c.outcome);
    ASSERT_TRUE(controller.get());
    Core::OperationReturn result;
    EXPECT_EQ(visit(controller, new Operations::ReadArrayControllerInfo(), &result), c.sent);
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_NOT_OK");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_STATE"),
              "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), c.logicalDriveCount);
}

// The lists are the first 1, 5, 6 and 8 commands of the healthy nine. With 0xC1 failing, for
// example, 64, 70 and 72 are not sent, yet the count reads "3" because the identify had answered
// by then.
const ControllerFailureCase kControllerFailures[] = {
    {"0x11", {"11"}, "(none)"},
    {"0x66", {"11", "50", "50:u1", "50:u2", "66"}, "3"},
    {"0xC1", {"11", "50", "50:u1", "50:u2", "66", "C1"}, "3"},
    {"0x70", {"11", "50", "50:u1", "50:u2", "66", "C1", "64", "70"}, "3"},
    // Everything is composed with the identity: whatever its outcome is called, it is needed.
    {"0x11", {"11"}, "(none)", kOverrun},
};

// Adding a row with an opcode already in the table needs care, because GoogleTest requires
// distinct names within a suite.
INSTANTIATE_TEST_SUITE_P(EachCommand, SimControllerReadFailure, ::testing::ValuesIn(kControllerFailures),
                         [](const ::testing::TestParamInfo<ControllerFailureCase>& info) {
                             // "0x66" gives "Opcode66". Opcode 0x11 occurs twice, and the row with
                             // its own outcome becomes "Opcode11Named", which keeps the two names
                             // apart.
                             return std::string("Opcode") + (info.param.fault + 2) +
                                    (info.param.outcome == kFails ? "" : "Named");
                         });

// A command of the controller read that ends with a named outcome, and an attribute its reply
// would have given.
struct NamedOutcomeCase {
    // Follows the same "0x" rule as the table above, for the same reason.
    const char* fault;
    const char* outcome;
    // The status the operation returns. The device itself is expected to stay OK in all these
    // cases.
    const char* status;
    const char* unpublished;  // null where the read gives this controller nothing
};

void PrintTo(const NamedOutcomeCase& c, std::ostream* out) { *out << "opcode " << c.fault << " " << c.outcome; }

class SimControllerNamedOutcome : public SimReaderVisits, public ::testing::WithParamInterface<NamedOutcomeCase> {};

// The counterpart of the stopping failures: an outcome the module has a name for costs the
// attributes of that one reply, while all nine commands still go out and the controller gets no
// mark.
TEST_P(SimControllerNamedOutcome, FailsOnlyThatReadAndTheOthersStillGoOut) {
    const NamedOutcomeCase& c = GetParam();
    DevicePtr controller = faultedHostController(c.fault, c.outcome);
    ASSERT_TRUE(controller.get());
    Core::OperationReturn result;
    EXPECT_EQ(visit(controller, new Operations::ReadArrayControllerInfo(), &result),
              (Sent{"11", "50", "50:u1", "50:u2", "66", "C1", "64", "70", "72"}));
    // The named status survives the reads that succeed after it. With 0x66 refused, four more
    // commands are answered, and the operation still returns the invalid field status.
    EXPECT_EQ(statusOf(result), c.status);
    EXPECT_EQ(attribute(controller, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_STATE"), "(none)");
    // The row for 0x72 has no attribute to look for, and a null name must not reach attribute().
    if (c.unpublished) {
        EXPECT_EQ(attribute(controller, c.unpublished), "(none)");
    }
    // Read before the failed one or after it.
    for (const char* name :
         {"ATTR_NAME_LOGICAL_DRIVE_COUNT", "ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "ATTR_NAME_CACHE_BOARD_PRESENT",
          "ATTR_NAME_POST_PROMPT_TIMEOUT", "ATTR_NAME_SURFACE_ANALYSIS_DELAY"}) {
        // Null is tested first because comparing a string with a null pointer is undefined. The
        // name is wrapped in a string so that the texts are compared and not the addresses of two
        // literals.
        if (c.unpublished == nullptr || std::string(name) != c.unpublished) {
            EXPECT_NE(attribute(controller, name), "(none)") << name;
        }
    }
}

// Opcodes 0x66, 0xC1 and 0x70 stand in the stopping table too, there with the plain refusal. It is
// therefore the outcome, not the opcode, that decides whether the read goes on. The identify is
// missing here because no outcome lets a controller read continue without it.
const NamedOutcomeCase kNamedOutcomes[] = {
    {"0x66", kFieldInCommandRefused, "ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB", "ATTR_NAME_CONTROLLER_SERIAL_NUMBER"},
    {"0xC1", kOverrun, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN", "ATTR_NAME_CACHE_BOARD_PRESENT"},
    {"0x64", kUnderrun, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN", "ATTR_NAME_POST_PROMPT_TIMEOUT"},
    {"0x70", kFieldInListRefused, "ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST",
     "ATTR_NAME_SURFACE_ANALYSIS_DELAY"},
    {"0x72", kOverrun, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN", nullptr},
};

// One row for each opcode keeps these names distinct without a suffix.
INSTANTIATE_TEST_SUITE_P(EachCommand, SimControllerNamedOutcome, ::testing::ValuesIn(kNamedOutcomes),
                         [](const ::testing::TestParamInfo<NamedOutcomeCase>& info) {
                             return std::string("Opcode") + (info.param.fault + 2);
                         });

// Shows the exception among the controller's commands: a plain refusal of 0x50 on one unit neither
// stops the read nor spoils its result.
TEST_F(SimReaderVisits, AFailingVersionCheckReadCountsAsAnUnconfiguredDrive) {
    useTopologyFile(shippedTopology("default.json"));
    discover();
    DevicePtr controller = hostController();
    ASSERT_TRUE(controller.get());
    // Limited to unit 1, so the reads of units 0 and 2 still find configured drives.
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x50 1 controller=KDXC00001 unit=1 ") + kFails), 0);
    Core::OperationReturn result;
    // Number 1 does not answer, so the walk looks for a third configured drive up to the last
    // logical unit.
    Sent expected{"11", "50"};
    // Unit 0 is already in the list as "50". Units 0 and 2 make two configured drives of the three
    // the controller reports, so the walk cannot stop at unit 2 as it does when all answer, and
    // runs on through unit 31.
    for (int unit = 1; unit < 32; ++unit) expected.push_back("50:u" + std::to_string(unit));
    // After the longer walk the remaining commands follow in their usual order, 38 entries in all:
    // 2 at the start, 31 units and these 5.
    for (const char* opcode : {"66", "C1", "64", "70", "72"}) expected.push_back(opcode);
    EXPECT_EQ(visit(controller, new Operations::ReadArrayControllerInfo(), &result), expected);
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
}

// Compared with a host controller, the list gains the redundancy read 0x82 and lacks 0x64, 0x70
// and 0x72. The version check sends a single 0x50.
TEST_F(SimReaderVisits, AControllerInsideABoxReadsItsRedundancyButNoParameters) {
    useTopologyFile(shippedTopology("two-paths.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS20000");
    ASSERT_TRUE(box.get());
    // Controllers of a box are its children, so the lookup starts from the box and not from the
    // root.
    DevicePtr standby = childKeyed(box, "AC:KDXC20002");
    ASSERT_TRUE(standby.get());
    Core::OperationReturn result;
    EXPECT_EQ(visit(standby, new Operations::ReadArrayControllerInfo(), &result),
              (Sent{"11", "50", "66", "82", "C1", "82"}))
        << "healthy batteries on a remote controller: its redundancy is asked again for the transformation cache";
    // A redundancy problem is something the controller reports about itself. All commands were
    // answered, so the operation succeeds and the trouble appears in the attributes alone.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    // The topology's failure reason 4.
    EXPECT_EQ(attribute(standby, "ATTR_NAME_CONTROLLER_STATE"),
              "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM");
    EXPECT_EQ(attribute(standby, "ATTR_NAME_REDUNDANCY_STATE"), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_FIRMWARE_MISMATCH");
    EXPECT_EQ(attribute(standby, "ATTR_NAME_REDUNDANCY_STATUS"), "ATTR_VALUE_REDUNDANCY_STATUS_FAILED");
    EXPECT_EQ(attribute(standby, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), "(none)");
    // The timeout comes with the answer to 0x64, which this read does not send.
    EXPECT_EQ(attribute(standby, "ATTR_NAME_POST_PROMPT_TIMEOUT"), "(none)");
}

// The box has a sequence of its own: no version check over the units, and 0x66 last, where a
// controller sends it right after the version check.
TEST_F(SimReaderVisits, AStorageSystemIsReadInItsOrder) {
    useTopologyFile(shippedTopology("storage-system.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_TRUE(box.get());
    Core::OperationReturn result;
    EXPECT_EQ(visit(box, new Operations::ReadStorageSystemInfo(), &result),
              (Sent{"11", "C1", "64", "70", "72", "82", "66"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(box, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(box, "ATTR_NAME_BOX_NAME"), "lab array");
    EXPECT_EQ(attribute(box, "ATTR_NAME_REDUNDANCY_MODE"), "ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY");
    EXPECT_EQ(attribute(box, "ATTR_NAME_NODE_NAME"), "502AB5D100000500");
}

// The same plain refusal is set on two commands in turn. On 0x70 it is ignored, while on 0x64 it
// ends the read, so the two must not be handled alike. For a controller, by contrast, a refused
// 0x70 does stop the read.
TEST_F(SimReaderVisits, AStorageSystemIgnoresAFailedSurfaceReadButStopsAtFailedParameters) {
    useTopologyFile(shippedTopology("storage-system.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_TRUE(box.get());
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x70 1 ") + kFails), 0);
    Core::OperationReturn result;
    // All seven commands go out despite the refusal in the middle.
    EXPECT_EQ(visit(box, new Operations::ReadStorageSystemInfo(), &result),
              (Sent{"11", "C1", "64", "70", "72", "82", "66"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");

    // The earlier fault covered one read and is spent, so this second visit meets the new fault
    // alone.
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x64 1 ") + kFails), 0);
    EXPECT_EQ(visit(box, new Operations::ReadStorageSystemInfo(), &result), (Sent{"11", "C1", "64"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    // The value dates from the first visit. A controller whose read fails this way would be set to
    // not OK.
    EXPECT_EQ(attribute(box, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK") << "a storage system keeps its status";
}

// An overrun on 0xC1 leaves the other six commands untouched: the cache ratio is missing, while
// the names and the redundancy mode, which other replies give, are there.
TEST_F(SimReaderVisits, AStorageSystemReadEndingWithANamedOutcomeStillReadsTheRest) {
    useTopologyFile(shippedTopology("storage-system.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_TRUE(box.get());
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0xC1 1 ") + kOverrun), 0);
    Core::OperationReturn result;
    EXPECT_EQ(visit(box, new Operations::ReadStorageSystemInfo(), &result),
              (Sent{"11", "C1", "64", "70", "72", "82", "66"}));
    // The result names the outcome even though the five commands after it were answered.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN");
    EXPECT_EQ(attribute(box, "ATTR_NAME_CACHE_RATIO"), "(none)");
    EXPECT_EQ(attribute(box, "ATTR_NAME_BOX_NAME"), "lab array");
    EXPECT_EQ(attribute(box, "ATTR_NAME_REDUNDANCY_MODE"), "ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY");
    EXPECT_EQ(attribute(box, "ATTR_NAME_NODE_NAME"), "502AB5D100000500");
}

// A second reading of the box whose read ends with a named outcome: what that read gives is not
// known, and none of it is left as the first reading read it; the box and node names, by which
// the box is found, stay. The identify, with which all the rest is composed, leaves all of it.
TEST_F(SimReaderVisits, AStorageSystemsSecondReadingLeavesWhatItsFailedReadGivesUnknown) {
    // One box serves all the cases, so the loop has to bring it back to a fully read state before
    // each fault.
    useTopologyFile(shippedTopology("storage-system.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_TRUE(box.get());
    // Pairs an opcode with attributes that must vanish when its read fails. The last row lists
    // attributes of several other reads, since losing the identify takes them all away.
    const struct {
        const char* opcode;
        std::vector<const char*> unknown;
    } cases[] = {
        {"0xC1", {"ATTR_NAME_CACHE_RATIO"}},
        {"0x64", {"ATTR_NAME_REBUILD_PRIORITY", "ATTR_NAME_POST_PROMPT_TIMEOUT"}},
        {"0x70", {"ATTR_NAME_SURFACE_ANALYSIS_DELAY"}},
        {"0x82", {"ATTR_NAME_REDUNDANCY_MODE", "ATTR_NAME_REDUNDANCY_MODES_SUPPORTED"}},
        {"0x11",
         {"ATTR_NAME_LOGICAL_DRIVE_COUNT", "ATTR_NAME_CACHE_RATIO", "ATTR_NAME_REBUILD_PRIORITY",
          "ATTR_NAME_SURFACE_ANALYSIS_DELAY", "ATTR_NAME_REDUNDANCY_MODE"}},
    };
    // A case has four steps: read cleanly, check that the attributes are there, set the fault,
    // read again and check that they are gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        // Restores what the case before removed. The 0xC1 row, for instance, drops the cache
        // ratio, and the 0x11 row needs it present again at its start.
        visit(box, new Operations::ReadStorageSystemInfo());
        // Without this check the later comparison with "(none)" would also pass for an attribute
        // the box never shows.
        for (const char* name : c.unknown) ASSERT_NE(attribute(box, name), "(none)") << name;
        ASSERT_EQ(simulatorTool(std::string("fault bmic ") + c.opcode + " 1 " + kOverrun), 0);
        visit(box, new Operations::ReadStorageSystemInfo());
        for (const char* name : c.unknown) EXPECT_EQ(attribute(box, name), "(none)") << name;
        EXPECT_EQ(attribute(box, "ATTR_NAME_BOX_NAME"), "lab array");
        EXPECT_EQ(attribute(box, "ATTR_NAME_NODE_NAME"), "502AB5D100000500");
    }
}

// Of the two controllers of a box, only their roles tell which one the box is reached by: a
// controller's redundancy read that ends with a named outcome stops its read as a plain failure.
TEST_F(SimReaderVisits, AControllersRoleIsNeededBesideASecondController) {
    // The same topology and controller as in the redundancy test above, here with the first 0x82
    // ending in an overrun.
    useTopologyFile(shippedTopology("two-paths.json"));
    discover();
    DevicePtr standby = childKeyed(childKeyed(root, "SS:KDXS20000"), "AC:KDXC20002");
    ASSERT_TRUE(standby.get());
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x82 1 ") + kOverrun), 0);
    Core::OperationReturn result;
    // The healthy list for this controller goes on with "C1" and a second "82"; here both are
    // absent.
    EXPECT_EQ(visit(standby, new Operations::ReadArrayControllerInfo(), &result), (Sent{"11", "50", "66", "82"}));
    // The overrun's own status does not appear. Compare the next test, where the same fault on a
    // lone controller is reported by name and the read continues.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    EXPECT_EQ(attribute(standby, "ATTR_NAME_CONTROLLER_STATE"),
              "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR");
}

// Alone in its box, the controller is read on without its role, and shows none of an earlier reading.
TEST_F(SimReaderVisits, AControllerAloneInItsBoxIsReadOnWithoutItsRole) {
    useTopologyFile(shippedTopology("unsupported-drive.json"));
    discover();
    DevicePtr box = childKeyed(root, "SS:KDXS40100");
    ASSERT_TRUE(box.get());
    // The iterator is dereferenced on the next line, which is valid only if the box has a child.
    ASSERT_NE(box->beginChild(), box->endChild());
    DevicePtr alone = *box->beginChild();
    // An undisturbed first reading puts the slot in place, so that its absence after the second
    // reading proves it was removed and not merely never set.
    visit(alone, new Operations::ReadArrayControllerInfo());
    ASSERT_EQ(attribute(alone, "ATTR_NAME_IO_SLOT"), "0");
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x82 1 ") + kOverrun), 0);
    Core::OperationReturn result;
    visit(alone, new Operations::ReadArrayControllerInfo(), &result);
    // Here the named outcome keeps its name, because nothing else depends on knowing the role.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN");
    EXPECT_EQ(attribute(alone, "ATTR_NAME_IO_SLOT"), "(none)");
    EXPECT_EQ(attribute(alone, "ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER"), "(none)");
    // The serial number comes with the answer to 0x66, so its presence shows that the failed role
    // costs no more than its own attributes.
    EXPECT_NE(attribute(alone, "ATTR_NAME_CONTROLLER_SERIAL_NUMBER"), "(none)");
}

// The devices below the host controller of the default topology, built by hand as discovery
// would: drives 0 and 1 carry the first array's mirror, logical drive 0.
class SimDriveReaderVisits : public SimReaderVisits {
protected:
    // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests below can use
    // controller without checking it again.
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        discover();
        controller = hostController();
        ASSERT_TRUE(controller.get());
    }

    // Parent for the devices a test builds by hand; the drives' commands travel through it.
    DevicePtr controller;
};

// Two commands per drive. The drive number sits in the top byte of the detail, so drive 0 adds
// nothing: "15" has no detail at all and "A0" shows just its 0x200.
TEST_F(SimDriveReaderVisits, APhysicalDriveIsIdentifiedThenCounted) {
    DevicePtr drive = adopt(controller, physicalDrive(0));
    Core::OperationReturn result;
    EXPECT_EQ(visit(drive, new Operations::ReadPhysicalDriveInfo(), &result), (Sent{"15", "A0:d200"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_INTERFACE"), "ATTR_VALUE_INTERFACE_SAS");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_PORT"), "1I");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_BOX"), "1");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_BAY"), "1");
    EXPECT_NE(attribute(drive, "ATTR_NAME_MNP_SERVICE_HOURS"), "(none)");
}

// Interface and place were learned by the first visit. The second cannot confirm them, and they
// must survive, because otherwise a failed drive could no longer be located.
TEST_F(SimDriveReaderVisits, ADriveThatNoLongerAnswersFailsButKeepsItsInterfaceAndPlace) {
    DevicePtr drive = adopt(controller, physicalDrive(1));
    // Gives the drive something to keep; the check on the bay makes sure it did.
    visit(drive, new Operations::ReadPhysicalDriveInfo());
    ASSERT_EQ(attribute(drive, "ATTR_NAME_BAY"), "2");
    // Set on drive 1 alone, so it hits the drive under test.
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x15 1 drive=1 ") + kFails), 0);
    Core::OperationReturn result;
    // The counters are still asked for after the identify was refused. For drive 1 the details are
    // 0x1000000, and 0x1000000 plus 0x200 for the second command.
    EXPECT_EQ(visit(drive, new Operations::ReadPhysicalDriveInfo(), &result), (Sent{"15:d1000000", "A0:d1000200"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS") << "the drive's own status tells the failure";
    EXPECT_EQ(attribute(drive, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_FAILED");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_INTERFACE"), "ATTR_VALUE_INTERFACE_SAS");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_PORT"), "1I");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_BOX"), "1");
    EXPECT_EQ(attribute(drive, "ATTR_NAME_BAY"), "2");
}

// Builds a logical drive that belongs to no controller yet; adopt() hangs it below one. The tests
// that run the logical drive reader also set ATTR_NAME_DRIVE_NUMBER to the same number.
DevicePtr logicalDrive(unsigned short number) {
    return DevicePtr(new Schema::LogicalDrive(number, nullptr, false, Common::string()));
}

// Logical drive 0 shows no unit suffix in the list, so the tests with drive 1 are the ones that
// tell which commands carry the unit.
TEST_F(SimDriveReaderVisits, ALogicalDriveIsReadInItsOrder) {
    DevicePtr volume = adopt(controller, logicalDrive(0));
    set(volume, "ATTR_NAME_DRIVE_NUMBER", "0");
    Core::OperationReturn result;
    const Sent sent = visit(volume, new Operations::ReadLogicalDriveInfo(), &result);
    // The identify answer carries the page-83 identifier, so no inquiry follows it.
    EXPECT_EQ(sent, (Sent{"50", "10", "C1", "12", "70"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_RAID"), "ATTR_VALUE_RAID_1");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_LOGICAL_DRIVE_NAME"), "system");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
}

// The attribute must disappear when 0xC1 is refused. Leaving the first reading's value would claim
// that the accelerator is still enabled when nobody knows.
TEST_F(SimDriveReaderVisits, ALogicalDriveWhoseCacheReadFailsShowsNoAcceleratorSetting) {
    DevicePtr volume = adopt(controller, logicalDrive(0));
    set(volume, "ATTR_NAME_DRIVE_NUMBER", "0");
    visit(volume, new Operations::ReadLogicalDriveInfo());
    ASSERT_EQ(attribute(volume, "ATTR_NAME_ARRAY_ACCELERATOR"), "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED");
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0xC1 1 ") + kFails), 0);
    Core::OperationReturn result;
    // The same five commands as in a healthy read: for a logical drive the cache answer is
    // optional, whereas for a controller this refusal ends the read.
    EXPECT_EQ(visit(volume, new Operations::ReadLogicalDriveInfo(), &result), (Sent{"50", "10", "C1", "12", "70"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_ARRAY_ACCELERATOR"), "(none)") << "not known, so neither on nor off";
}

// Covers the two reads a logical drive cannot do without, 0x12 and 0x50. A refusal of 0x10, 0xC1
// or 0x70 is tolerated, as the neighbouring tests show.
TEST_F(SimDriveReaderVisits, ALogicalDriveWhoseStatusReadFailsKeepsItsConfigurationAndFails) {
    DevicePtr volume = adopt(controller, logicalDrive(1));
    set(volume, "ATTR_NAME_DRIVE_NUMBER", "1");
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x12 1 unit=1 ") + kFails), 0);
    Core::OperationReturn result;
    // Ends at the status read, so 0x70 is not sent. 0xC1 carries no unit even for drive 1, which
    // is why faults on it are set without one.
    EXPECT_EQ(visit(volume, new Operations::ReadLogicalDriveInfo(), &result), (Sent{"50:u1", "10:u1", "C1", "12:u1"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    // The RAID level was published before the status read was refused, and stays.
    EXPECT_EQ(attribute(volume, "ATTR_NAME_RAID"), "ATTR_VALUE_RAID_5");
    EXPECT_EQ(attribute(volume, "ATTR_NAME_STATUS"), "(none)");

    // The 0x50 read comes first, so refusing it leaves a single command in the list.
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x50 1 unit=1 ") + kFails), 0);
    EXPECT_EQ(visit(volume, new Operations::ReadLogicalDriveInfo(), &result), (Sent{"50:u1"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
}

// A second reading of a drive whose optional read fails: what that read gives is not known,
// and none of it is left as the first reading read it.
TEST_F(SimDriveReaderVisits, ADrivesSecondReadingLeavesWhatItsFailedReadGivesUnknown) {
    DevicePtr volume = adopt(controller, logicalDrive(1));
    set(volume, "ATTR_NAME_DRIVE_NUMBER", "1");
    DevicePtr drive = adopt(controller, physicalDrive(0));
    // Holds the device beside the fault, because the rows mix a logical drive and a physical
    // drive. The third and fourth rows repeat one fault to check two attributes of the same reply.
    const struct {
        const char* fault;
        DevicePtr device;
        const char* name;
    } cases[] = {
        {"0x10 1 unit=1", volume, "ATTR_NAME_LOGICAL_DRIVE_NAME"},
        {"0x70 1", volume, "ATTR_NAME_PARITY_INITIALIZATION_STATUS"},
        {"0xA0 1", drive, "ATTR_NAME_MNP_SERVICE_HOURS"},
        {"0xA0 1", drive, "ATTR_NAME_MNP_SECTORS_READ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Makes a new reader at each call, since visit() takes over the one it is given and a case
        // needs two.
        const auto reader = [&]() -> Core::DeviceOperation* {
            if (c.device == drive) return new Operations::ReadPhysicalDriveInfo();
            return new Operations::ReadLogicalDriveInfo();
        };
        // Also brings back what an earlier row's fault removed from the same device.
        visit(c.device, reader());
        ASSERT_NE(attribute(c.device, c.name), "(none)");
        // The unit, where there is one, is part of the row's text, so it lands after the count as
        // the tool's other uses here have it.
        ASSERT_EQ(simulatorTool(std::string("fault bmic ") + c.fault + " " + kFails), 0);
        Core::OperationReturn result;
        visit(c.device, reader(), &result);
        // The operation reports success, so the missing attribute is the sole trace of the
        // refusal.
        EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS") << "an optional read";
        EXPECT_EQ(attribute(c.device, c.name), "(none)");
    }
}

// Builds array 1 from plain number lists. Only the map named data gets drives; the four remaining
// drive maps share the empty one. arrayOf({2, 3, 4, 5}, {1, 2}) therefore sets four drive bits and
// two logical drive bits.
DevicePtr arrayOf(std::initializer_list<unsigned short> drives, std::initializer_list<unsigned short> volumes) {
    PhysicalDriveMap data(128u), none(128u);
    for (unsigned short d : drives) data.set(d, true);
    LogicalDriveMap logical;
    for (unsigned short v : volumes) logical.set(v, true);
    return DevicePtr(new Schema::Array(1, logical, data, none, none, none, none));
}

// The drives are identified first in ascending order, then the logical drives one by one. For each
// of those the status read 0x12 precedes 0x50, the reverse of the order in the logical drive
// reader.
TEST_F(SimDriveReaderVisits, AnArrayIdentifiesItsDrivesThenReadsEachLogicalDrive) {
    DevicePtr array = adopt(controller, arrayOf({2, 3, 4, 5}, {1, 2}));
    Core::OperationReturn result;
    EXPECT_EQ(visit(array, new Operations::ReadArrayInfo(), &result),
              (Sent{"15:d2000000", "15:d3000000", "15:d4000000", "15:d5000000", "12:u1", "50:u1", "12:u2", "50:u2"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(attribute(array, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(attribute(array, "ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE"), "2");
    EXPECT_EQ(attribute(array, "ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE"), "ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE");
}

// The fault hits the last of the eight commands, so the list looks just like the healthy one. The
// failure shows in the returned status and in the attributes that are held back.
TEST_F(SimDriveReaderVisits, AnArrayWhoseLogicalDriveReadFailsPublishesNoStatus) {
    DevicePtr array = adopt(controller, arrayOf({2, 3, 4, 5}, {1, 2}));
    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x50 1 unit=2 ") + kFails), 0);
    Core::OperationReturn result;
    EXPECT_EQ(visit(array, new Operations::ReadArrayInfo(), &result),
              (Sent{"15:d2000000", "15:d3000000", "15:d4000000", "15:d5000000", "12:u1", "50:u1", "12:u2", "50:u2"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    EXPECT_EQ(attribute(array, "ATTR_NAME_STATUS"), "(none)");
    // Logical drive 1 was read without trouble, yet no answer is drawn from it alone: a result
    // based on part of the array could name the wrong drive.
    EXPECT_EQ(attribute(array, "ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE"), "(none)");
}

// Each logical drive starts where the one below it ends, so the third one too is no gap.
TEST_F(SimReaderVisits, ThreeContiguousLogicalDrivesLeaveNoGap) {
    // RAID 1 on two drives keeps a full copy on each, so a logical drive takes its whole block
    // count on a drive and the offsets can be added up directly.
    useTopologyText(R"({"name": "three", "controllers": [{"slot": 1, "serial": "KDXC00405", "model_code": "0x4A2B1A7C",
        "sas": true,
        "physical_drives": [{"location": "1I:1:1", "blocks": 585871964, "interface": "SAS"},
                            {"location": "1I:1:2", "blocks": 585871964, "interface": "SAS"}],
        "arrays": [{"drives": ["1I:1:1", "1I:1:2"],
                    "logical_drives": [{"raid": "1", "blocks": 1048576}, {"raid": "1", "blocks": 2097152},
                                       {"raid": "1", "blocks": 4194304}]}]}]})");
    discover();
    ASSERT_FALSE(root->beginChild() == root->endChild());
    DevicePtr controller = *root->beginChild();
    // Here the array comes from discovery and not from arrayOf(), so its maps reflect the topology
    // text.
    controller->perform(Operation(new Operations::DiscoverArray()));
    ASSERT_FALSE(controller->beginChild() == controller->endChild());
    DevicePtr array = *controller->beginChild();
    Core::OperationReturn result;
    visit(array, new Operations::ReadArrayInfo(), &result);
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    // The attribute is left off when there is no gap, so its absence is the expected answer.
    EXPECT_EQ(attribute(array, "ATTR_NAME_ARRAY_HAS_GAPS"), "(none)");
    EXPECT_EQ(attribute(array, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OK");
    // The sum of the three sizes: 1048576 + 2097152 + 4194304 = 7340032. The drives start at 0,
    // 1048576 and 3145728, each where the one before ends.
    EXPECT_EQ(attribute(array, "ATTR_NAME_NEXT_DATA_OFFSET"), "7340032");
    // Numbers run from 0, so the third and last logical drive is number 2.
    EXPECT_EQ(attribute(array, "ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE"), "2");
}

TEST_F(SimDriveReaderVisits, ACallersBmicCommandOnALogicalDriveReachesItsControllerAndKeepsTheAnswer) {
    DevicePtr volume = adopt(controller, logicalDrive(0));
    // Lives on the test's stack and is passed by address. It must outlast the visit, since the
    // answer is written into it and read from it afterwards.
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    Core::DeviceOperation* raw = new Operations::ReadBMICCommand();
    // The cast fixes the stored pointer type as the base class, whatever concrete command the
    // caller has.
    raw->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute("ATTR_NAME_BMIC_COMMAND", Core::AttributeValue(static_cast<BmicCommand*>(&identify)))));
    Core::OperationReturn result;
    // No unit appears although the operation runs on a logical drive: the command goes out as the
    // caller built it.
    EXPECT_EQ(visit(volume, raw, &result), (Sent{"11"}));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    // The answer is found in the caller's own object, and matches the three logical drives of the
    // default topology.
    EXPECT_EQ(identify.result()->bConfiguredLogicalDrives, 3);

    ASSERT_EQ(simulatorTool(std::string("fault bmic 0x11 1 ") + kFails), 0);
    // The first operation was handed to visit() and is gone, so a second one is made. The command
    // object is still the caller's and can be used again.
    raw = new Operations::ReadBMICCommand();
    raw->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute("ATTR_NAME_BMIC_COMMAND", Core::AttributeValue(static_cast<BmicCommand*>(&identify)))));
    visit(volume, raw, &result);
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
}

}  // namespace sim_reader_visits_test

namespace sim_reader_visits_test {

// With the command cache on, a read of every controller and box, in the order re-enumeration
// takes them, sends each distinct read once: the repeats (a remote controller's redundancy asked
// again for its transformation cache, the box's own identify) are answered from the cache. A read
// whose record turns out longer than its fixed part is sent again once at its full length.
class SimCachedReads : public SimReaderVisits, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimCachedReads, SendEachDistinctReadOnce) {
    useTopologyFile(shippedTopology(GetParam()));
    // Set before discovery, so that the cache is in force from the first command on.
    CacheModTesting::setPolicy(2, 1, 2, 2);
    discover();
    // Drops discovery's own requests, so the counts below cover the reads in the loop alone.
    execute("DELETE FROM request_log");
    // A box is read before the controllers inside it, and they follow before the next child of the
    // root.
    for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it) {
        if (text((*it)->getValueFor("ATTR_NAME_TYPE")) == "ATTR_VALUE_TYPE_STORAGE_SYSTEM") {
            (*it)->perform(Operation(new Operations::ReadStorageSystemInfo()));
            for (Core::DeviceIterator c = (*it)->beginChild(); c != (*it)->endChild(); ++c)
                (*c)->perform(Operation(new Operations::ReadArrayControllerInfo()));
        } else {
            (*it)->perform(Operation(new Operations::ReadArrayControllerInfo()));
        }
    }
    // Counts requests by handle, opcode, detail, unit and length. The length belongs in the key
    // because a repeat at full length is a different request. A read answered from the cache
    // leaves no log row, so a count of 2 means that the cache was bypassed.
    std::map<std::string, int> sent;
    for (const LoggedRequest& r : requestLog("call = 'bmic'"))
        ++sent[std::to_string(r.handle) + " " + std::to_string(r.opcode) + " " + std::to_string(r.detail) + " " +
               std::to_string(r.unit) + " " + std::to_string(r.length)];
    // With an empty map the loop below would check nothing and pass.
    ASSERT_FALSE(sent.empty());
    for (const auto& read : sent) EXPECT_EQ(read.second, 1) << "handle, opcode, detail, unit, length: " << read.first;
    // The policy is not part of the fixture, so it is set again explicitly for whatever runs next
    // in the same process.
    CacheModTesting::setPolicy(1, 1, 1, 1);
}

// File names contain dots and hyphens, which GoogleTest does not allow in test names, so the index
// is used.
INSTANTIATE_TEST_SUITE_P(Topologies, SimCachedReads, ::testing::Values("variety.json", "two-paths.json", "large.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

}  // namespace sim_reader_visits_test

namespace sim_reader_visits_test {

// A controller's marks that come from what it is rather than from a failed command.
struct MarkCase {
    // Serves the failure message alone; no check depends on it.
    const char* what;
    // One JSON object, inserted as the sole element of the controllers list.
    const char* controller;  // the topology's controller
    // "(none)" where no mark is expected, matching what attribute() returns for a missing one.
    const char* state;
};

void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.what; }

// The rows come in pairs that differ in the deciding value. Firmware 2.04 is marked on model code
// 0x4A2B1A80 but not on 0x4A2B1A7C, and configuration version 10 is marked while 9 is not.
const MarkCase kMarkCases[] = {
    {"TOLVAST with firmware 2.04 must be upgraded",
     R"({"slot": 1, "serial": "KDXC00401", "model_code": "0x4A2B1A80", "firmware": "2.04"})",
     "ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE"},
    {"WESKIL with firmware 2.04 is fine",
     R"({"slot": 1, "serial": "KDXC00402", "model_code": "0x4A2B1A7C", "firmware": "2.04"})", "(none)"},
    {"a logical drive written by newer configuration software",
     R"({"slot": 1, "serial": "KDXC00403", "model_code": "0x4A2B1A7C", "sas": true,
         "physical_drives": [{"location": "1I:1:1", "blocks": 585871964, "interface": "SAS"},
                             {"location": "1I:1:2", "blocks": 585871964, "interface": "SAS"}],
         "arrays": [{"drives": ["1I:1:1", "1I:1:2"],
                     "logical_drives": [{"raid": "1", "label": "newer", "config_version": 10}]}]})",
     "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION"},
    {"configuration software version 9 is known",
     R"({"slot": 1, "serial": "KDXC00404", "model_code": "0x4A2B1A7C", "sas": true,
         "physical_drives": [{"location": "1I:1:1", "blocks": 585871964, "interface": "SAS"},
                             {"location": "1I:1:2", "blocks": 585871964, "interface": "SAS"}],
         "arrays": [{"drives": ["1I:1:1", "1I:1:2"],
                     "logical_drives": [{"raid": "1", "label": "known", "config_version": 9}]}]})",
     "(none)"},
};

class SimControllerMarks : public SimReaderVisits, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SimControllerMarks, AreSetByTheRead) {
    const MarkCase& c = GetParam();
    useTopologyText(std::string(R"({"name": "marks", "controllers": [)") + c.controller + "]}");
    discover();
    // Discovery must have produced a controller, because the next line dereferences the first
    // child.
    ASSERT_FALSE(root->beginChild() == root->endChild());
    DevicePtr controller = *root->beginChild();
    // Calls perform() directly because the commands sent are of no interest here.
    const Core::OperationReturn result = controller->perform(Operation(new Operations::ReadArrayControllerInfo()));
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS") << "no command failed";
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_STATE"), c.state);
    // Any mark turns the controller's status to not OK, while the operation above still succeeds.
    // Status and state must therefore be read together.
    EXPECT_EQ(attribute(controller, "ATTR_NAME_STATUS"),
              std::string(c.state) == "(none)" ? "ATTR_VALUE_STATUS_OK" : "ATTR_VALUE_STATUS_NOT_OK");
    // For this mark the read also withholds what the identify told, although the command itself
    // was answered.
    if (std::string(c.state) == "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION") {
        EXPECT_EQ(attribute(controller, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), "(none)")
            << "nothing of the identify record is published";
    }
}

// The descriptions contain spaces, so the cases are named by index.
INSTANTIATE_TEST_SUITE_P(Controllers, SimControllerMarks, ::testing::ValuesIn(kMarkCases),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::to_string(info.index); });

}  // namespace sim_reader_visits_test
