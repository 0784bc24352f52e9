// Target resolution on a tree built by hand: which devices each target names, in which order,
// and what is reported when it names none.
#include "cli/targets/targetfilter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/commands/storcli.h"
#include "schema/hostbusadapter.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::DevicePtr;
using kdxtest::errorReport;
using kdxtest::set;

// What one typed line leaves behind, gathered so that a test can compare the selection, its order,
// the printed text and the error code separately. A failed line may still have controllers while
// targets is empty.
struct Resolution {
    std::vector<DevicePtr> targets;
    std::vector<DevicePtr> controllers;
    std::string arrayWord;
    std::string output;
    int errorCode = 0;
};

class TargetResolution : public ::testing::Test {
protected:
    Resolution resolve(const std::string& typed) { return resolveIn(typed, m_tree.model()); }
    // Builds a new filter for each call, so nothing remembered from an earlier line can affect the
    // result. Tests about what a filter carries from one line to the next call resolveBy with
    // their own filter instead.
    Resolution resolveIn(const std::string& typed, const TargetFilter::DeviceModel& model) {
        TargetFilter filter(&std::cout, model);
        return resolveBy(filter, typed);
    }
    // A resolution by a filter that may resolve more lines, as the console's does; the error code
    // starts afresh, as each console line's does.
    Resolution resolveBy(TargetFilter& filter, const std::string& typed) {
        // Must be alive before the filter runs and until its output is read below. The filter was
        // given the address of std::cout earlier, so the capture has to work on that same stream
        // object.
        kdxtest::StandardStreams streams;
        CError::reset();
        // An empty range stands for no devices handed in. Both iterators come from this one
        // vector, because begin and end of two different vectors may not be paired.
        const std::vector<DevicePtr> none;
        filter.input(CLI_HELPERS::ReplaceSynonyms(typed), none.begin(), none.end(), false, false);
        Resolution result;
        // The targets can be fetched only after input has worked through the line. The controllers
        // and the array word are read from the same filter afterwards, so they describe this line
        // too.
        filter.output(&result.targets);
        result.controllers = filter.controllers();
        result.arrayWord = filter.arrayWord();
        result.errorCode = CError::errorCode();
        result.output = streams.output();
        return result;
    }

    kdxtest::ShellTree m_tree;
};

// The comparison is by position, so a changed order fails as surely as a wrong device. Within
// array A the data drive comes before the spare, while "pd all" on the controller starts with the
// spares. Array letters and serial numbers match in either case: "b" finds arrayB and "kdxc00001"
// finds the controller.
TEST_F(TargetResolution, EachTargetNamesItsDevicesInTreeOrder) {
    kdxtest::ShellTree& t = m_tree;
    const struct {
        const char* typed;
        std::vector<DevicePtr> expected;
    } cases[] = {
        {"ctrl slot=1 show", {t.controller}},
        {"ctrl serialnumber=kdxc00001 show", {t.controller}},
        {"ctrl all show", {t.controller}},
        {"ctrl slot=1 array all show", {t.arrayA, t.arrayB}},
        {"ctrl slot=1 array b show", {t.arrayB}},
        {"ctrl slot=1 ld 1 show", {t.ldA}},
        {"ctrl slot=1 ld all show", {t.ldA, t.ldB}},
        {"ctrl slot=1 array B ld all show", {t.ldB}},
        {"ctrl slot=1 pd 1i:1:3 show", {t.spare}},
        {"ctrl slot=1 pd allunassigned show", {t.unassigned}},
        // Spares of each array (a shared spare once per array), unassigned drives, data drives.
        {"ctrl slot=1 pd all show", {t.spare, t.spare, t.unassigned, t.dataA, t.dataB}},
        {"ctrl slot=1 array A pd all show", {t.dataA, t.spare}},
        {"ctrl slot=1 td all show", {t.tape}},
    };
    for (const auto& c : cases) {
        const Resolution result = resolve(c.typed);
        EXPECT_EQ(result.targets, c.expected) << c.typed << "\n" << result.output;
        EXPECT_EQ(result.output, "") << c.typed;
        EXPECT_EQ(result.errorCode, 0) << c.typed;
    }
}

// The reports are compared whole, punctuation included. Synonyms are replaced before resolving,
// which is why a typed "ld" is reported as "logicaldrive". A comma list is not taken apart here:
// 1i:1:3 alone finds the spare, but "1i:1:3,1i:1:4" names nothing and is quoted in full.
TEST_F(TargetResolution, TargetsThatNameNothingAreReported) {
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"ctrl slot=1 array C show", "Controller identified by \"slot=1\" does not have an array identified by \"C\"."},
        {"ctrl slot=1 ld 0 show", "The specified device does not have a logicaldrive identified by \"0\""},
        {"ctrl slot=1 ld 3 show", "The specified device does not have a logicaldrive identified by \"3\""},
        {"ctrl slot=1 pd 1:3 show", "The specified controller does not have any physical drives identified by '1:3'"},
        {"ctrl slot=1 pd 1i:1:3,1i:1:4 show",
         "The specified controller does not have any physical drives identified by '1i:1:3,1i:1:4'"},
        {"ctrl slot=1 sep all show", "The specified device does not have any SEPs."},
        {"ctrl slot=7 show", "The controller identified by \"slot=7\" was not detected."},
        {"ctrl slot=1 ld 1 pd 1i:1:1 show", "Syntax error at \"logicaldrive\""},
    };
    for (const auto& c : cases) {
        const Resolution result = resolve(c.typed);
        EXPECT_EQ(result.output, errorReport(c.message)) << c.typed;
        EXPECT_TRUE(result.targets.empty()) << c.typed;
        EXPECT_EQ(result.errorCode, 1) << c.typed;
    }
}

// "td all" resolves to the tape drive, so this error comes from the number after td and not from a
// lack of tape drives.
TEST_F(TargetResolution, ATapeDriveNumberIsRefusedWithTheOnlySyntaxThatWorks) {
    const Resolution result = resolve("ctrl slot=1 td 1 show");
    EXPECT_EQ(result.output, errorReport("<controller> td all show [detail] is currently the only syntax supported for "
                                         "targeting tape drives."));
    EXPECT_EQ(result.errorCode, 1);
}

TEST_F(TargetResolution, ArrayLogicalDrivesAreEmptiedWhenAWordFollowsTheirSelector) {
    const Resolution result = resolve("ctrl slot=1 array A ld 1 pd 1i:1:1 show");
    EXPECT_EQ(result.output, errorReport("Syntax error at \"logicaldrive\""));
    EXPECT_TRUE(result.targets.empty());
    // The controller was resolved before the syntax error and stays listed. An empty target list
    // therefore does not mean that no controller was found.
    EXPECT_EQ(result.controllers, std::vector<DevicePtr>{m_tree.controller});
}

TEST_F(TargetResolution, AllPhysicalDrivesInsideAnArrayKeepTheArrayWordAndOutsideClearIt) {
    EXPECT_EQ(resolve("ctrl slot=1 array B pd all show").arrayWord, "B");
    EXPECT_EQ(resolve("ctrl slot=1 pd all show").arrayWord, "");
}

TEST_F(TargetResolution, RepeatedSerialNumbersAndStandbyControllersAreNotSelected) {
    // Has the serial number of the tree's own controller, in another slot. With "ctrl all" the
    // first of the two in tree order is kept and this one is dropped.
    const DevicePtr twin = m_tree.addController("AC:KDXC00002", "2", "KDXC00001");
    const DevicePtr standby = m_tree.addController("AC:KDXC00003", "3", "KDXC00003");
    set(standby, ATTR_NAME_REDUNDANT_STATE, ATTR_VALUE_REDUNDANT_STATE_STANDBY);
    const DevicePtr other = m_tree.addController("AC:KDXC00004", "4", "KDXC00004");
    EXPECT_EQ(resolve("ctrl all show").targets, (std::vector<DevicePtr>{m_tree.controller, other}));
    // The standby controller is left out even when its slot is named outright, and the report is
    // the same as for an empty slot.
    EXPECT_EQ(resolve("ctrl slot=3 show").output,
              errorReport("The controller identified by \"slot=3\" was not detected."));
    (void)twin;
}

// A controller reached through port 1 of the host bus adapter in slot 3: found there, it is the
// target; found there but not read, that error alone is reported, not that no device is connected.
TEST_F(TargetResolution, AControllerOnAnAdapterPortThatCannotBeReadIsReportedSoAlone) {
    const DevicePtr adapter = HandBuiltTree::adopt(m_tree.root, DevicePtr(new Schema::HostBusAdapter(nullptr)));
    set(adapter, ATTR_NAME_SLOT, "3");
    set(m_tree.controller, ATTR_NAME_HBA_PORT, "0");
    // The typed port counts from 1 and the attribute from 0: "3:1" means the adapter with slot "3"
    // and the controller whose port is "0". The association is what leads from the adapter to the
    // controller, which is not its child in this tree.
    kdxtest::associate(adapter, ASSOCIATION_INTERCONNECT_PATH, {m_tree.controller});
    EXPECT_EQ(resolve("ctrl ctrlpath=3:1 show").targets, std::vector<DevicePtr>{m_tree.controller});
    // A copy of the model on the same tree with just the reading replaced. The lookup still finds
    // the controller, so the failure can come only from the read that follows.
    TargetFilter::DeviceModel unreadable = m_tree.model();
    unreadable.readAfresh = [](const DevicePtr&, const Core::Device::ReenumeratePredicate&) {
        Core::OperationReturnList returns;
        returns.push_back(Core::OperationReturn(ATTR_VALUE_STATUS_COMMUNICATION_ERROR));
        return returns;
    };
    const Resolution unread = resolveIn("ctrl ctrlpath=3:1 show", unreadable);
    EXPECT_TRUE(unread.targets.empty());
    // The full comparison also proves that no second report follows: an added "not detected"
    // message would make the output longer.
    EXPECT_EQ(unread.output, errorReport("An error occurred when communicating to the controller specified by "
                                         "\"ctrlpath=3:1\". Check hardware and connections."));
    while (adapter->beginAssociation() != adapter->endAssociation()) adapter->clear(*adapter->beginAssociation());
}

TEST_F(TargetResolution, AFirmwareRefusedControllerIsExplainedAndSilencesNotDetectedReports) {
    set(m_tree.controller, ATTR_NAME_CONTROLLER_STATE, ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE);
    // One filter serves both lines on purpose. With a new filter for the second line, a refusal
    // wrongly kept from the first could not show.
    TargetFilter filter(&std::cout, m_tree.model());
    const Resolution result = resolveBy(filter, "ctrl slot=1 array A show");
    EXPECT_TRUE(result.targets.empty());
    // Resolving leaves the code at 0 although nothing was selected; the refusal shows in the
    // printed explanation. A caller that looks at the error code alone would take this line for a
    // success.
    EXPECT_EQ(result.errorCode, 0);
    EXPECT_NE(result.output.find("\n\nFIRMWARE UPGRADE REQUIRED: The firmware running on this controller has a known \n"
                                 "                           potential for data loss"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Error:"), std::string::npos) << result.output;
    // The refusal belongs to its own resolution; a later one of the same filter reports what it
    // does not find.
    set(m_tree.controller, ATTR_NAME_CONTROLLER_STATE, "ATTR_VALUE_CONTROLLER_STATE_OK");
    // Array C does not exist, so with the state changed the missing array must be reported again.
    // If the earlier refusal still silenced reports, the code would stay 0.
    EXPECT_EQ(resolveBy(filter, "ctrl slot=1 array C show").errorCode, 1);
}

TEST_F(TargetResolution, TheBlockingModelIsRefusedWhileAnUnsupportedDriveIsAttached) {
    set(m_tree.controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS);
    // The model name alone does not block the controller. It is accepted here and refused below,
    // after the status of one attached drive has changed.
    EXPECT_EQ(resolve("ctrl slot=1 show").targets, std::vector<DevicePtr>{m_tree.controller});
    set(m_tree.unassigned, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_NOT_SUPPORTED);
    const Resolution refused = resolve("ctrl slot=1 show");
    EXPECT_TRUE(refused.targets.empty());
    EXPECT_NE(refused.output.find("\nThere are one or more unsupported drives that must be removed before you can\n"
                                  "use this controller.\n\n\nUnsupported drives:\n   Box 1   Bay 4\n\n\n"),
              std::string::npos)
        << refused.output;
}

TEST_F(TargetResolution, TwoStorageSystemsWithOneChassisNameSelectNothing) {
    for (const char* chassis : {"KDXS00001", "KDXS00002"}) {
        const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem(chassis));
        set(box, ATTR_NAME_BOX_NAME, "Box1");
    }
    // An ambiguous name selects neither box instead of falling back on the first, unlike a
    // repeated serial number under "ctrl all".
    const Resolution result = resolve("ctrl chassisname=Box1 show");
    EXPECT_TRUE(result.targets.empty());
    EXPECT_EQ(result.output,
              errorReport("Two or more controllers have the same chassis name. The desired controller can be targeted "
                          "using either its serial number, chassis serial number or world-wide name (wwn). Type "
                          "\"help chassisname\" for more details."));
}

TEST_F(TargetResolution, AChassisNameSelectsTheFirstControllerOfItsBoxAndLocksCoverAll) {
    const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00001"));
    set(box, ATTR_NAME_BOX_NAME, "Box1");
    const DevicePtr first = HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00001", true));
    const DevicePtr second = HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00002", true));
    set(first, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXR00001");
    set(second, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXR00002");
    const Resolution result = resolve("ctrl chassisname=Box1 show");
    EXPECT_EQ(result.targets, std::vector<DevicePtr>{first});
    // One controller is the target, but both controllers of the box are kept in this list. Code
    // that must cover the whole box has to use it and not the targets.
    EXPECT_EQ(result.controllers, (std::vector<DevicePtr>{first, second}));
    // Chassis names are compared with their case: "BOX1" does not find "Box1", though serial
    // numbers and array letters are found in either case.
    EXPECT_EQ(resolve("ctrl chassisname=BOX1 show").output,
              errorReport("The controller identified by \"chassisname=BOX1\" was not detected."));
}

// A standby state decides by itself, with or without a partner and whatever the mode or slot.
// Without that state, a controller is left out when it has a partner, its slot is "1" and the mode
// is not active-standby. The same slot "1" gives false when it is alone or when the box is in
// active-standby mode.
TEST(RedundantStandby, OnlyThePassiveMemberOfAPairIsLeftOut) {
    const struct {
        const char* state;
        const char* mode;
        const char* ioSlot;
        bool pair;
        bool expected;
    } cases[] = {
        {"", "", "1", false, false},
        {ATTR_VALUE_REDUNDANT_STATE_STANDBY, "", "", false, true},
        {"", "", "1", true, true},
        {"", "", "0", true, false},
        {"", ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY, "1", true, false},
        {ATTR_VALUE_REDUNDANT_STATE_STANDBY, ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY, "0", true, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own tree, so attributes set for one row cannot reach the next.
        const DevicePtr root(new Schema::ModRoot());
        const DevicePtr box = HandBuiltTree::adopt(root, HandBuiltTree::storageSystem("KDXS00001"));
        const DevicePtr controller = HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00001", true));
        if (c.pair) HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00002", true));
        // An empty string in the table means that the attribute is not set at all, which is a
        // different input from an attribute holding an empty value.
        if (*c.state) set(controller, ATTR_NAME_REDUNDANT_STATE, c.state);
        if (*c.mode) set(box, ATTR_NAME_REDUNDANCY_MODE, c.mode);
        if (*c.ioSlot) set(controller, ATTR_NAME_IO_SLOT, c.ioSlot);
        EXPECT_EQ(CLI_HELPERS::isRedundantStandby(controller), c.expected)
            << c.state << " " << c.mode << " " << c.ioSlot << " " << c.pair;
    }
}

}  // namespace

namespace {

TEST_F(TargetResolution, ANamedControllerIsReReadAndOneInABoxIsReReadThroughItsBox) {
    resolve("ctrl slot=1 show");
    EXPECT_EQ(m_tree.refreshed, std::vector<DevicePtr>{m_tree.controller});

    // The log of re-read devices grows over resolutions. Without clearing it, the controller from
    // the first line would still stand before the box.
    m_tree.refreshed.clear();
    const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00001"));
    set(box, ATTR_NAME_BOX_NAME, "Box1");
    HandBuiltTree::adopt(box, HandBuiltTree::controller("AC:KDXR00001", true));
    resolve("ctrl chassisname=Box1 show");
    // The entry is the box and not its controller: a controller inside a storage system is
    // refreshed through its parent.
    EXPECT_EQ(m_tree.refreshed, std::vector<DevicePtr>{box});

    // The rescan of the whole tree stops at the controllers, so "all" re-reads each one too.
    m_tree.refreshed.clear();
    resolve("ctrl all show");
    EXPECT_EQ(m_tree.refreshed, (std::vector<DevicePtr>{m_tree.controller, box}));
}

TEST(DeviceListing, ArraysAreFollowedByTheirSparesAndUnassignedDrivesComeBeforeDataDrives) {
    kdxtest::ShellTree t;
    std::vector<DevicePtr> arrays;
    DevLister(t.controller, ATTR_VALUE_TYPE_ARRAY, arrays);
    // The shared spare is listed once behind each array that uses it, so a caller that counts or
    // changes drives meets it twice.
    EXPECT_EQ(arrays, (std::vector<DevicePtr>{t.arrayA, t.spare, t.arrayB, t.spare}));
    std::vector<DevicePtr> drives;
    DevLister(t.controller, ATTR_VALUE_TYPE_PHYSICAL_DRIVE, drives);
    // The spare is absent from this listing and appears only in the one for arrays. "pd all" in
    // the target table shows the same order with the spares in front: spare, spare, unassigned,
    // dataA, dataB.
    EXPECT_EQ(drives, (std::vector<DevicePtr>{t.unassigned, t.dataA, t.dataB}));
}

}  // namespace
