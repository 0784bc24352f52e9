// The controller-state sections of a report against the simulated library, each interpreted from
// what the simulated controller holds: cache, parameters, maintenance, MNP status and
// violations, redundancy and surface analysis.
#include "tests/support/simulated_state_fixture.h"

#include <string>
#include <vector>

#include "commands/commandmod.h"
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "io/physicaldriveiterator.h"
#include "schema/physicaldrive.h"
#include "tests/diagnostics/report_dump.h"
#include "tests/schema/simulated_storage_tree.h"

namespace {

using DiagnosticTree::NodePtr;

// Calls the operation's reader methods one at a time instead of making a whole report, so each
// test sees a single section. build must come first in a test, because section sends its commands
// through the controller it makes.
class SimControllerState : public SimulatedStateFixture {
protected:
    void SetUp() override { Interface::CommandMod::InitializeModule(false); }

    // The first local controller with its logical drives, arrays and physical drives.
    void build(const char* topology) {
        useTopologyFile(shippedTopology(topology));
        storage.build();
        // The controller's features, as discovery takes them from its identify data.
        SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
        // The result may be used only after the command has succeeded. ASSERT_TRUE leaves build
        // alone when it fails, not the calling test, which goes on with a controller whose
        // features were never set.
        ASSERT_TRUE(identify(controller()));
        static_cast<Schema::ArrayController&>(*storage.controller).InitializeSupport(identify.result());
        // The physical drives are added here, after the controller's features are set. Each gets
        // the number the iterator reports for it, and the MNP and surface rows later name the
        // drives by these numbers.
        PhysicalDriveIterator drives(storage.controllerHandle);
        for (PhysicalDriveIterator::iterator it = drives.begin(); it != drives.end(); ++it)
            storage.controller->receive(Schema::DevicePtr(new Schema::PhysicalDrive(
                *it, static_cast<unsigned short>(drives.getDeviceIndex(*it)), Schema::PhysicalDrive::DATA)));
    }
    // The tree holds the controller as a general device, while the readers take a BMICDevice. The
    // cast is unchecked and relies on storage.controller being an ArrayController.
    BMICDevice& controller() { return static_cast<Schema::ArrayController&>(*storage.controller); }
    // The section that one reader leaves under a fresh root.
    NodePtr section(void (Operations::ReadDeviceDiagnosticInfo::*reader)(BMICDevice&, NodePtr)) {
        // A new root for each call means the first child is the section just read, whatever was
        // read before. The reader must add a node, since the first child is dereferenced without a
        // check.
        const NodePtr reportRoot = DiagnosticTree::makeNode("ATTR_NAME_DIAGNOSTIC_DATA", DiagnosticTree::ValueMap());
        (operation.*reader)(controller(), reportRoot);
        return *reportRoot->beginChild();
    }
    // The member is dumped as a root of its own, so its line has no indentation, and the tests can
    // ask for a match at position 0. Rows below the member are cut off at the first line break.
    static std::string own(const NodePtr& structure, const char* member) {
        const std::string dump = dumpReport(*DiagnosticTree::findComposite(structure, member), false);
        return dump.substr(0, dump.find('\n'));
    }
    static std::vector<std::string> children(const NodePtr& structure, const char* member) {
        std::vector<std::string> out;
        const NodePtr node = DiagnosticTree::findComposite(structure, member);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            // Unlike own, this keeps what is nested in a child, with its line breaks, and drops
            // just the last one. A row with a flag below it is therefore one string of two lines.
            const std::string dump = dumpReport(**child);
            out.push_back(dump.substr(0, dump.size() - 1));
        }
        return out;
    }

    SimulatedStorageTree storage;
    // One operation object serves the successive sections of a test; only the root is new for
    // each.
    Operations::ReadDeviceDiagnosticInfo operation;
};

// state is the end of the value's name: accelerator(0, "ENABLED") gives
// ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED for logical drive 0.
std::string accelerator(int number, const char* state) {
    return "BIT_POSITION ASSOCIATION={DRIVE_NUMBER=u16:" + std::to_string(number) +
           " TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} META_VALUE=<\"ATTR_NAME_ARRAY_ACCELERATOR\" "
           "\"ATTR_VALUE_ARRAY_ACCELERATOR_" +
           state + "\"> VALUE=u16:" + std::to_string(number);
}

// The map is named for disabled caches, yet it has a row for each of the three logical drives, and
// an enabled accelerator is reported as such instead of being left out.
TEST_F(SimControllerState, TheCacheSectionTellsEachLogicalDrivesAcceleratorAndTheBoard) {
    build("default.json");
    const NodePtr cache = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseControllerCacheConfigStatus);
    EXPECT_EQ(
        (std::vector<std::string>{accelerator(0, "ENABLED"), accelerator(1, "ENABLED"), accelerator(2, "ENABLED")}),
        children(cache, "dwCacheDisabledMap"));
    EXPECT_EQ(0u, own(cache, "bDisableFlag")
                      .find("MEMBER META_VALUE=<\"ATTR_NAME_CACHE_BOARD\" \"ATTR_VALUE_CACHE_BOARD_ENABLED\"> NAME="));
}

TEST_F(SimControllerState, TheParameterSectionHidesThePasswordAndReadsTheSortAndPriorities) {
    build("default.json");
    const NodePtr parameters = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseControllerParameters);
    // The member keeps its name, offset and size of 4, and its value is blank. Comparing the whole
    // line makes sure that no characters of the password come through.
    EXPECT_EQ("MEMBER NAME=\"sDravoPassword\" OFFSET=u32:136 SIZE=u32:4 TYPE=\"char []\" VALUE=\"\"",
              own(parameters, "sDravoPassword"));
    // The topology leaves the elevator sort on and both priorities at 64, with three logical drives.
    EXPECT_EQ(0u, own(parameters, "bElevatorState")
                      .find("MEMBER META_VALUE=<\"ATTR_NAME_ELEVATOR_SORT\" \"ATTR_VALUE_ELEVATOR_SORT_ENABLED\">"));
    EXPECT_EQ(0u,
              own(parameters, "bRebuildPriority")
                  .find("MEMBER META_VALUE=<\"ATTR_NAME_REBUILD_PRIORITY\" \"ATTR_VALUE_REBUILD_PRIORITY_MEDIUM\">"));
    EXPECT_EQ(0u, own(parameters, "bExpandPriority")
                      .find("MEMBER META_VALUE=<\"ATTR_NAME_EXPAND_PRIORITY\" \"ATTR_VALUE_EXPAND_PRIORITY_MEDIUM\">"));
    // Only the number of flags is checked here, not which ones they are.
    EXPECT_EQ(2u, children(parameters, "bControllerConfigurationFlags").size());
}

TEST_F(SimControllerState, MaintenanceAndMnpStatusShowTheirStructuresAndAPredictiveDriveItsViolation) {
    build("variety.json");
    const NodePtr maintenance = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseMaintenance);
    EXPECT_EQ(0u, dumpReport(*maintenance, false).find("STRUCTURE NAME=\"MAINTENANCE_OPERATION\" SIZE=u32:512\n"));
    // The list is empty because the simulated controller has no maintenance action under way; the
    // structure itself is still reported.
    EXPECT_TRUE(children(maintenance, "pbMaintenanceFlags").empty()) << "no action runs";

    const NodePtr status = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseMNPStatus);
    std::vector<std::string> members;
    for (auto child = status->beginChild(); child != status->endChild(); ++child)
        members.push_back(dumpValue(DiagnosticTree::valuesOf(**child).find("ATTR_NAME_NAME")->second));
    // Comparing the complete list in order shows that these three are all the members the section
    // has. The names carry quotes because dumpValue writes strings that way.
    EXPECT_EQ((std::vector<std::string>{"\"wCurrentDrive\"", "\"wTimerRemaining\"", "\"wMNPDelay\""}), members);

    // Drive 6 predicts its failure; the SAS controller numbers its elements by the drives' own numbers.
    const NodePtr violations = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseMNPViolations);
    // A single row is expected, so drives without a violation must not appear. The flag is nested
    // below its drive's index row, which is why the string holds a line break and an indentation.
    EXPECT_EQ((std::vector<std::string>{"INDEX ASSOCIATION={DEVICE_NUMBER=u16:6} VALUE=u16:6\n"
                                        "  BIT_POSITION META_VALUE=<\"ATTR_NAME_THRESHOLD_VIOLATION_FLAG\" "
                                        "\"ATTR_VALUE_THRESHOLD_VIOLATION_FLAG_EXCEEDED_SINCE_POWER\"> "
                                        "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:0"}),
              children(violations, "pbThresholdViolationFlags"));
}

TEST_F(SimControllerState, ALoneControllerIsNotRedundantAndItsSurfaceRowsNameItsDrives) {
    build("default.json");
    const NodePtr redundancy = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseRedundantParameter);
    EXPECT_EQ(0u, own(redundancy, "bCurrentControllerMode")
                      .find("MEMBER META_VALUE=<\"ATTR_NAME_REDUNDANCY_MODE\" "
                            "\"ATTR_VALUE_REDUNDANCY_MODE_NOT_REDUNDANT\">"));
    // The mode alone says that the controller is not redundant; no status flags are listed beside
    // it.
    EXPECT_TRUE(children(redundancy, "bControllerStatus").empty());

    const NodePtr surface = section(&Operations::ReadDeviceDiagnosticInfo::GetSenseSurfaceStatus);
    const std::vector<std::string> passTimes = children(surface, "pdwSurfaceAnalysisPassTime");
    // Asserted before passTimes[2] is read. There is one row for each logical drive, so the third
    // has index 2 and drive number 2.
    ASSERT_EQ(3u, passTimes.size());
    EXPECT_EQ("INDEX ASSOCIATION={DRIVE_NUMBER=u16:2 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:2",
              passTimes[2]);
    // Twelve physical drives, each under the 128-drive array by its own number.
    const std::vector<std::string> blocks = children(surface, "pdwBigCurrentBlock");
    // The twelve drives have numbers 0 to 11, so the last row must name drive 11. The count also
    // shows that empty places of the 128-drive array give no rows.
    ASSERT_EQ(12u, blocks.size());
    EXPECT_EQ("INDEX ASSOCIATION={DEVICE_NUMBER=u16:11} VALUE=u16:11", blocks[11]);
}

}  // namespace
