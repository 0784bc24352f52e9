// The controller, logical-drive and drive settings operations against the simulated library: the
// writes each sends, in order, and the values the next discovery reads back.
#include <cstddef>
#include <cstdio>

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "operations/writesetdevicebootable.h"
#include "schema/arraycontroller.h"
#include "tests/operations/configured_controller.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;

// Array A holds logical drives 0 and 1 (the second without the accelerator), array B logical
// drive 2, which is not bootable.
const char* const kTopology = R"({"name": "settings", "controllers": [
  {"slot": 2, "serial": "KDXC00801", "model_code": "0x4A2B1A7C", "sas": true, "features": ["vod", "reorder"],
   "physical_drives": [
     {"location": "1I:1:1", "blocks": 585871964, "interface": "SAS"},
     {"location": "1I:1:2", "blocks": 585871964, "interface": "SAS"},
     {"location": "1I:1:3", "blocks": 585871964, "interface": "SAS"},
     {"location": "1I:1:4", "blocks": 585871964, "interface": "SAS"}],
   "arrays": [
     {"drives": ["1I:1:1", "1I:1:2"],
      "logical_drives": [{"number": 0, "raid": "1", "blocks": 1000000, "label": "first"},
                         {"number": 1, "raid": "1", "blocks": 1000000, "label": "second", "accelerator": false}]},
     {"drives": ["1I:1:3", "1I:1:4"],
      "logical_drives": [{"number": 2, "raid": "1", "blocks": 1000000, "label": "third", "bootable": false}]}]}]})";

// The write commands of the settings, by opcode.
const char* const kWrites = "call = 'bmic' AND opcode IN (81, 86, 87, 96, 98, 99, 192)";

using Arguments = std::vector<std::pair<std::string, std::string>>;
using Values = std::vector<std::pair<const char*, const char*>>;

// One row of the table that the controller test runs: the operation to perform, its arguments, the
// exact writes it has to send and the attributes it has to leave. `what` goes into the trace, so a
// failure names its row.
struct ControllerSetting {
    const char* what;
    const char* operation;
    Arguments arguments;
    std::vector<std::string> writes;  // opcode/detail of each write, in order
    // Holds only the attributes a row checks, and may name some the row never set. The Monday row
    // also expects Sunday's start to read "0".
    Values readBack;                  // controller attributes at the next discovery
};

// The rows run in order against one controller that is set up once, so a setting made by one row
// is still there for the next. Keep that in mind when adding or moving rows. For the surface scan,
// detail tells two forms of opcode 96 apart: a delay on its own expects "96/0", while a row that
// names the scan priority expects "96/1".
const ControllerSetting kControllerSettings[] = {
    {"priorities and the POST prompt timeout",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH},
      {AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_LOW},
      {AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "30"}},
     {"99/0"},
     {{AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH},
      {AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_LOW},
      {AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "30"}}},
    {"the cache ratio",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_50_50"}},
     {"192/0"},
     {{AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_50_50"}}},
    {"every parameter at once, in the controller's order",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_75_25"},
      {AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_LOW},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH"},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "20"}},
     {"192/0", "99/0", "96/1"},
     {{AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_75_25"},
      {AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_LOW},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH"},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "20"}}},
    {"the surface-scan delay alone",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "12"}},
     {"96/0"},
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "12"}}},
    {"the surface-scan priority with a day of the schedule",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5"},
      {AC::ATTR_NAME_MONDAY_SCHEDULE_START, "4"},
      {AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION, "3"}},
     {"96/1"},
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5"},
      {AC::ATTR_NAME_MONDAY_SCHEDULE_START, "4"},
      {AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION, "3"},
      {AC::ATTR_NAME_SUNDAY_SCHEDULE_START, "0"}}},
    {"surface scan disabled",
     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"}},
     {"96/1"},
     {{AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"},
      {AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "3"}}},
    {"the advanced parameters and the MNP delay",
     "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_16},
      {AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_DISABLED},
      {AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED},
      {AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED},
      {AC::ATTR_NAME_MNP_DELAY, "30"}},
     {"99/0", "98/0"},
     {{AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_16},
      {AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_DISABLED},
      {AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED},
      {AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED},
      {AC::ATTR_NAME_MNP_DELAY, "30"}}},
    {"automatic queue depth",
     "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
     {{AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC}},
     {"99/0"},
     {{AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC}}},
    {"the drive write cache",
     "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
     {{AC::ATTR_NAME_DRIVE_WRITE_CACHE, AC::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED}},
     {"99/0"},
     {{AC::ATTR_NAME_DRIVE_WRITE_CACHE, AC::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED}}},
};

// A missing attribute comes back as "(none)", so a comparison fails with readable text instead of
// asking for a value that is not there. The device itself must not be null, because it is
// dereferenced at once.
std::string textOf(const HandBuiltTree::DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? HandBuiltTree::text(device->getValueFor(name)) : std::string("(none)");
}

// Shared ground for the tests below. A test counts the logged writes, performs an operation,
// compares what was added to the log, then rescans and reads the attributes. The rescan has to
// come before the reading, since the values of interest are those of a new discovery.
class SimSettingsOperations : public ConfiguredController {
protected:
    // The topology has to be in place before discovery looks for its serial number. A failed
    // assertion here keeps the test body from running, so the tests can use `controller` without
    // checking it.
    void SetUp() override {
        useTopologyText(kTopology);
        ASSERT_NE(discover("KDXC00801").get(), nullptr);
    }

    // The settings writes sent after the first `from` of them, as opcode/detail (and unit for a
    // logical drive's own command).
    std::vector<std::string> writesAfter(size_t from) {
        // `from` must be a count taken with the same kWrites filter, because it is used as an
        // index into that filtered log. If nothing was sent since, the result is empty.
        std::vector<std::string> writes;
        const std::vector<LoggedRequest> sent = requestLog(kWrites);
        for (size_t n = from; n < sent.size(); ++n) {
            std::string write = std::to_string(sent[n].opcode) + "/" + std::to_string(sent[n].detail);
            // Opcodes 81 and 87 are the ones that address a single logical drive, so the unit is
            // part of what a test must check: renaming drive 2 gives "87/0 unit 2". The others
            // stay in the short form, such as "99/0".
            if (sent[n].opcode == 81 || sent[n].opcode == 87) write += " unit " + std::to_string(sent[n].unit);
            writes.push_back(write);
        }
        return writes;
    }
    // Returns the status of the operation, or the answer of `offer` when the device does not offer
    // it. Either way the caller compares one string with the success status, and a refusal shows
    // its own text in the failure.
    std::string performed(const DevicePtr& device, const char* operation, const Arguments& arguments) {
        if (offer(device, operation) != "offered") return offer(device, operation);
        return statusOf(perform(device, operation, arguments));
    }

    // Builds the key from the number, as in "AC:KDXC00801,LD:2". Tests call this again after a
    // rescan rather than holding on to a device from before it, so the number is looked up as it
    // stands at that moment.
    DevicePtr logicalDrive(int number) { return keyed("AC:KDXC00801,LD:" + std::to_string(number)); }
};

TEST_F(SimSettingsOperations, EachControllerSettingIsWrittenAndReadBack) {
    for (const ControllerSetting& s : kControllerSettings) {
        SCOPED_TRACE(s.what);
        // The log keeps growing across the rows, so the count is taken anew for each one.
        const size_t before = requestLog(kWrites).size();
        EXPECT_EQ(performed(controller, s.operation, s.arguments), "ATTR_VALUE_STATUS_SUCCESS");
        // Whole lists are compared, so an extra write, a missing one or a different order fails
        // the row.
        EXPECT_EQ(writesAfter(before), s.writes);
        rescan();
        for (const auto& value : s.readBack) EXPECT_EQ(textOf(controller, value.first), value.second) << value.first;
    }
}

// The fault that makes the next read of the opcode answer as the controller would after another
// writer changed the record there, since discovery read it.
std::string changedSince(unsigned opcode, size_t offset, std::initializer_list<unsigned> bytes) {
    // The opcode is printed in decimal and the bytes in hexadecimal: opcode 0x64 with bytes {16,
    // 0} yields "fault bmic 100 1 reply=patch" and ends in "bytes=1000".
    std::string fault =
        "fault bmic " + std::to_string(opcode) + " 1 reply=patch offset=" + std::to_string(offset) + " bytes=";
    for (unsigned byte : bytes) {
        // Room for two digits and the terminator. A value must therefore lie in 0 to 255; snprintf
        // would cut a longer one, turning 0x100 into "10".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        fault += pair;
    }
    return fault;
}

// The controller as the program discovers it, its answers kept in the command cache.
class SimSettingsThroughTheCache : public SimSettingsOperations {
protected:
    // Repeats the base steps instead of calling the base SetUp, because the cache has to be
    // switched on between the topology and the discovery for the discovery's answers to be kept in
    // it.
    void SetUp() override {
        useTopologyText(kTopology);
        useCommandCache();
        ASSERT_NE(discover("KDXC00801").get(), nullptr);
    }
};

// Another writer changes a field the command does not name after discovery read the controller:
// the block the command writes is the controller's record as it is now, with only the command's
// own fields changed, so the other change is written back as the controller holds it.
TEST_F(SimSettingsThroughTheCache, AnotherWritersChangeToAFieldTheCommandDoesNotNameIsKept) {
    // The cast to a reference throws if the controller is of another type, so there is no null
    // result to test.
    BMICDevice& bmic = dynamic_cast<Schema::ArrayController&>(*controller);
    SenseControllerCommand<SenseSurfaceStatusTrait> surface(0, 0);
    ASSERT_TRUE(surface(bmic));
    // Where the schedule lies is reported by the controller, so the position is worked out at run
    // time: the start of the settings within the record plus the field's place in the first entry.
    // This read happens before any fault is planted and so cannot use one up.
    const size_t sunday = surface.result()->dwOffsetToControllerSurfaceAnalysis +
                          offsetof(_SURFACE_ANALYSIS_SETTINGS, bExpectedIdleTimeStart);
    const struct {
        const char* what;
        std::string change;
        Arguments arguments;
        const char* written;  // the write that carries the block, as opcode and detail
        // Serves both records: the byte patched in the reply is looked for at the same position in
        // the block that is written.
        size_t offset;
        // A single byte is compared. The multi-byte fields are patched low byte first, so 16 is
        // planted as {16, 0}. In the accelerator case 3 is bits 0 and 1: drive 1 is off from the
        // topology, and drive 0 is the change.
        unsigned value;
    } cases[] = {
        {"a queue depth of 16, kept by a priority's write",
         changedSince(0x64, offsetof(_CONTROLLER_PARAMETERS, wQueueDepth), {16, 0}),
         {{AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH}},
         "opcode = 99",
         offsetof(_CONTROLLER_PARAMETERS, wQueueDepth),
         16},
        {"logical drive 0's accelerator switched off, kept by the cache ratio's write",
         changedSince(0xC1, offsetof(_CACHE_CONFIG_STATUS, dwCacheDisabledMap), {3, 0, 0, 0}),
         {{AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_50_50"}},
         "opcode = 192",
         offsetof(_CACHE_CONFIG_STATUS, dwCacheDisabledMap),
         3},
        {"Sunday's scan from 5 o'clock, kept by Monday's",
         changedSince(0x70, sunday, {5}),
         {{AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
          {AC::ATTR_NAME_MONDAY_SCHEDULE_START, "4"},
          {AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION, "3"}},
         "opcode = 96 AND detail = 1",
         sunday,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string write = std::string("call = 'bmic' AND ") + c.written;
        const size_t before = requestLog(write).size();
        // Planted right before the operation, so that the read it alters is the operation's own
        // and not one made by an earlier discovery.
        ASSERT_EQ(simulatorTool(c.change), 0);
        EXPECT_EQ(performed(controller, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS", c.arguments),
                  "ATTR_VALUE_STATUS_SUCCESS");
        const std::vector<LoggedRequest> sent = requestLog(write);
        // Exactly one new write must match. This also guarantees that the list is not empty before
        // back() is used, and the next check does the same for the index into its data.
        ASSERT_EQ(sent.size(), before + 1);
        ASSERT_GT(sent.back().data.size(), c.offset);
        EXPECT_EQ(sent.back().data[c.offset], c.value) << "the other writer's value, as the controller reports it now";
        rescan();
        // Argument names are also attribute names, so the arguments double as the expected values.
        for (const auto& argument : c.arguments)
            EXPECT_EQ(textOf(controller, argument.first.c_str()), argument.second) << "the command's own change";
    }
}

TEST_F(SimSettingsOperations, ALabelIsWrittenToItsLogicalDriveAndReadBack) {
    const size_t before = requestLog(kWrites).size();
    EXPECT_EQ(performed(logicalDrive(2), "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
                        {{LD::ATTR_NAME_LOGICAL_DRIVE_NAME, "renamed"}}),
              "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(writesAfter(before), std::vector<std::string>{"87/0 unit 2"});
    rescan();
    EXPECT_EQ(textOf(logicalDrive(2), LD::ATTR_NAME_LOGICAL_DRIVE_NAME), "renamed");
    // A second label is checked to show that the write reached only the drive it was addressed to.
    EXPECT_EQ(textOf(logicalDrive(0), LD::ATTR_NAME_LOGICAL_DRIVE_NAME), "first");
}

// The drive named becomes bootable and every other one stops being so. (No binding offers the
// operation; it is performed as the operation interface allows.)
TEST_F(SimSettingsOperations, TheBootableLogicalDriveIsTheOneNamed) {
    Common::shared_ptr<Core::DeviceOperation> bootable(new Operations::WriteSetDeviceBootable());
    EXPECT_TRUE(bootable->pFilter()->apply(controller));
    bootable->SetArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::ACTION_SET,
        Core::Attribute("ATTR_NAME_UNIQUE_ID", logicalDrive(2)->getValueFor("ATTR_NAME_UNIQUE_ID"))));
    const size_t before = requestLog(kWrites).size();
    EXPECT_EQ(statusOf(controller->perform(bootable)), "ATTR_VALUE_STATUS_SUCCESS");
    // The named drive is written first, then the others by number. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro's arguments at the commas
    // inside the braces.
    EXPECT_EQ(writesAfter(before), (std::vector<std::string>{"81/0 unit 2", "81/0 unit 0", "81/0 unit 1"}));
    rescan();
    EXPECT_EQ(textOf(logicalDrive(2), LD::ATTR_NAME_BOOT_SUPPORT), LD::ATTR_VALUE_BOOT_SUPPORT_ENABLED);
    EXPECT_EQ(textOf(logicalDrive(0), LD::ATTR_NAME_BOOT_SUPPORT), LD::ATTR_VALUE_BOOT_SUPPORT_DISABLED);
    EXPECT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_BOOT_SUPPORT), LD::ATTR_VALUE_BOOT_SUPPORT_DISABLED);
}

// Switching one logical drive's accelerator off keeps the others as they were; switching one on
// keeps the rest too.
TEST_F(SimSettingsOperations, TheAcceleratorIsSwitchedPerLogicalDrive) {
    // The action picks the direction: ACTION_REMOVE switches the accelerator off and ACTION_ADD
    // switches it on. A failed ASSERT_NE returns from this lambda only, not from the test.
    const auto change = [&](Core::DeviceOperation::EnAction action, int number) {
        Common::shared_ptr<Core::DeviceOperation> op =
            controller->getOperation("OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR");
        ASSERT_NE(op.get(), nullptr);
        // Leaves the argument set next as the only one, so the request names a single drive.
        op->ClearArgumentList();
        op->SetArgument(Core::DeviceOperation::Argument(
            action, Core::Attribute("ATTR_NAME_UNIQUE_ID", logicalDrive(number)->getValueFor("ATTR_NAME_UNIQUE_ID"))));
        const size_t before = requestLog(kWrites).size();
        EXPECT_EQ(statusOf(controller->perform(op)), "ATTR_VALUE_STATUS_SUCCESS");
        EXPECT_EQ(writesAfter(before), std::vector<std::string>{"192/0"});
        rescan();
    };
    const auto accelerators = [&] {
        std::vector<std::string> states;
        for (int n = 0; n < 3; ++n) states.push_back(textOf(logicalDrive(n), LD::ATTR_NAME_ARRAY_ACCELERATOR));
        return states;
    };
    const std::string on = LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, off = LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED;
    // The states start as on, off, on. Removing drive 0 gives off, off, on, and adding drive 1 to
    // that gives off, on, on, so the second step depends on the first.
    change(Core::DeviceOperation::ACTION_REMOVE, 0);
    EXPECT_EQ(accelerators(), (std::vector<std::string>{off, off, on}));
    change(Core::DeviceOperation::ACTION_ADD, 1);
    EXPECT_EQ(accelerators(), (std::vector<std::string>{off, on, on}));
}

// Blinking senses the maintenance record and writes it back with the drive's light on; nothing
// the discovery reads shows a light, so the controller's acceptance (the success) is what shows.
TEST_F(SimSettingsOperations, BlinkingADriveSensesThenWritesTheMaintenanceRecord) {
    // These opcodes are not in kWrites, so the test uses its own filter. They are 0x16 and 0x17 in
    // the checks below.
    const size_t before = requestLog("call = 'bmic' AND opcode IN (22, 23)").size();
    EXPECT_EQ(performed(driveNumbered(2), "OPERATION_WRITE_DEVICE_BLINK", {{"ATTR_NAME_BLINK_INTERVAL", "30"}}),
              "ATTR_VALUE_STATUS_SUCCESS");
    const std::vector<LoggedRequest> sent = requestLog("call = 'bmic' AND opcode IN (22, 23)");
    // Has to hold before the two entries after `before` are indexed.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].opcode, 0x17);
    EXPECT_EQ(sent[before + 1].opcode, 0x16);
}

// Renumbering exchanges two logical drives' numbers; each keeps its own label and accelerator.
TEST_F(SimSettingsOperations, RenumberingSwapsTwoLogicalDrivesWithTheirAccelerators) {
    // The two drives must differ here. With equal accelerators the checks at the end would pass
    // even if the setting had stayed with the number.
    ASSERT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_ARRAY_ACCELERATOR), LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED);
    const size_t before = requestLog(kWrites).size();
    EXPECT_EQ(performed(logicalDrive(0), "OPERATION_WRITE_REORDER_LOGICAL_DRIVE", {{LD::ATTR_NAME_DRIVE_NUMBER, "1"}}),
              "ATTR_VALUE_STATUS_SUCCESS");
    // One write covers both drives, and no opcode 192 write accompanies it although the
    // accelerators change places.
    EXPECT_EQ(writesAfter(before), std::vector<std::string>{"86/0"});
    rescan();
    // textOf dereferences its device, so both numbers must still exist after the exchange.
    ASSERT_NE(logicalDrive(0).get(), nullptr);
    ASSERT_NE(logicalDrive(1).get(), nullptr);
    // The lookup goes by number, so number 0 now finds the drive labelled "second", with its
    // accelerator still off. Drive 2 took no part and keeps its label.
    EXPECT_EQ(textOf(logicalDrive(0), LD::ATTR_NAME_LOGICAL_DRIVE_NAME), "second");
    EXPECT_EQ(textOf(logicalDrive(0), LD::ATTR_NAME_ARRAY_ACCELERATOR), LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED);
    EXPECT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_LOGICAL_DRIVE_NAME), "first");
    EXPECT_EQ(textOf(logicalDrive(1), LD::ATTR_NAME_ARRAY_ACCELERATOR), LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
    EXPECT_EQ(textOf(logicalDrive(2), LD::ATTR_NAME_LOGICAL_DRIVE_NAME), "third");
}

}  // namespace
