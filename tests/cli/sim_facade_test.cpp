// The facade's walks, names and drive and array lookups on trees discovered from the simulated
// library: a host controller with drives addressed by port, box and bay, and an external box
// whose drives and initiators sit under the storage system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/words/clihelpers.h"
#include "cli/model/cmfacade.h"
#include "tests/cli/sim_discovered_tree.h"
#include "tests/support/hand_built_tree.h"
#include "text/guitranslator.h"

namespace {

using HandBuiltTree::text;

// The tests start from a device in a discovered tree, ask the facade for a drive, array, name or
// list, and compare the answer with the unique ids the topology is known to give. Each fixture
// first loads its topology, then discovers it, then finds its starting devices, since a find sees
// only what discovery put in the tree. Lists are turned into text in their own order, with
// "(none)" for a null device, so a comparison also checks order and shows a missing device instead
// of reading through it.
std::vector<std::string> keys(const std::vector<DevicePtr>& devices) {
    std::vector<std::string> result;
    for (const DevicePtr& device : devices) result.push_back(device.get() ? text(device->toString()) : "(none)");
    return result;
}

// Gives a lookup that finds nothing a text of its own, so a table of cases can expect "(none)"
// just as it expects an id.
std::string key(const DevicePtr& device) { return device.get() ? text(device->toString()) : "(none)"; }

// The shipped default topology: drives addressed port:box:bay, array A on 1I:1:1-2, array B on
// 1I:1:3-6 with the spare 1I:1:7, unassigned 1I:1:8 and 2I:2:1-4.
class SimFacadeHost : public SimDiscoveredTree {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        discover();
        controller = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001");
        arrayA = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,A:0");
        arrayB = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,A:1");
        // A failed assertion here keeps the test body from running, so the tests can use these
        // three without checking them again.
        ASSERT_TRUE(controller.get() && arrayA.get() && arrayB.get());
    }
    // The number is the one in the unique id, which counts from 0 over all drives, and not the
    // bay: 2 is the drive at 1I:1:3, 7 the one at 1I:1:8, and 8 to 11 are those at 2I:2:1-4.
    DevicePtr drive(unsigned number) const {
        return find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,PD:" + std::to_string(number));
    }
    // Keeps the order and the repeats of the numbers given; the exact-match test relies on this to
    // name one drive twice.
    std::vector<DevicePtr> drives(std::initializer_list<unsigned> numbers) const {
        std::vector<DevicePtr> result;
        for (unsigned number : numbers) result.push_back(drive(number));
        return result;
    }
    DevicePtr controller, arrayA, arrayB;
};

TEST_F(SimFacadeHost, DrivesAreFoundByPortBoxAndBayOnlyInThatForm) {
    // The pieces are compared as text, so "1i" and "01" find nothing although 1I:1:3 exists. A
    // star after the bay does not hinder the match. An id without the port misses, because these
    // drives have one. With the flag set, 1I:1:3 is passed over since it belongs to array B, while
    // the unassigned 2I:2:4 is found.
    const struct {
        std::vector<std::string> id;
        bool unassignedOnly;
        const char* found;
    } cases[] = {
        {{"1I", "1", "3"}, false, "AC:KDXC00001,PD:2"},
        {{"1I", "1", "3*"}, false, "AC:KDXC00001,PD:2"},
        {{"2I", "2", "4"}, true, "AC:KDXC00001,PD:11"},
        {{"1I", "1", "3"}, true, "(none)"},
        {{"1", "3"}, false, "(none)"},
        {{"1i", "1", "3"}, false, "(none)"},
        {{"1I", "01", "3"}, false, "(none)"},
        {{"1I", "1", "9"}, false, "(none)"},
        {{"1I"}, false, "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key(CMFacade::findDrive(controller, c.id, c.unassignedOnly)), c.found) << driveName(c.id);
    // The search covers only the device it starts from: 1I:1:4 is a drive of array B, and 1I:1:1
    // exists but lies outside it.
    EXPECT_EQ(key(CMFacade::findDrive(arrayB, {"1I", "1", "4"}, false)), "AC:KDXC00001,PD:3");
    EXPECT_EQ(key(CMFacade::findDrive(arrayB, {"1I", "1", "1"}, false)), "(none)") << "a drive of array A";
}

TEST_F(SimFacadeHost, DevicesAreNamedAsTheConsoleShowsThem) {
    // The unique id counts logical drives from 0 and the name from 1, so LD:1 is shown as
    // logicaldrive 2.
    const DevicePtr logicalDrive = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,LD:1");
    EXPECT_EQ(CMFacade::deviceName(logicalDrive, 0), "logicaldrive 2");
    // A second argument of 6 fills with zeros to five characters, and for a drive it does so to
    // each piece: 1I becomes 0001I and 3 becomes 00003. With 0 the pieces stay as they are.
    EXPECT_EQ(CMFacade::deviceName(logicalDrive, 6), "logicaldrive 00002");
    EXPECT_EQ(CMFacade::deviceName(drive(2), 0), "physicaldrive 1I:1:3");
    EXPECT_EQ(CMFacade::deviceName(drive(2), 6), "physicaldrive 0001I:00001:00003");
    EXPECT_EQ(CMFacade::deviceName(arrayB, 0), "array B");
    EXPECT_EQ(CMFacade::arrayName(logicalDrive), "array B");
    EXPECT_EQ(CMFacade::arrayName(controller), "");
    EXPECT_EQ(CMFacade::deviceName(controller, 0), text(Common::GUITranslator::ctrlName(controller)));
    const DevicePtr sep = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,S:128");
    // This device has no console name of its own kind, so its unique id is expected in place of
    // one.
    EXPECT_EQ(CMFacade::deviceName(sep, 0), "AC:KDXC00001,S:128");
}

TEST_F(SimFacadeHost, WalksReachTheControllerAndTheArrayOfEachDevice) {
    EXPECT_EQ(key(CMFacade::controller(drive(2))), "AC:KDXC00001");
    // A walk that does not find what it looks for gives back the device it started from, here and
    // for the array of an unassigned drive below. A result that is not null therefore does not
    // prove that there is such a parent.
    EXPECT_EQ(key(CMFacade::storagesystem(drive(2))), "AC:KDXC00001,PD:2") << "no storage system above it";
    EXPECT_EQ(key(CMFacade::array(drive(2))), "AC:KDXC00001,A:1");
    EXPECT_EQ(key(CMFacade::array(drive(6))), "AC:KDXC00001,A:1") << "the spare's array";
    EXPECT_EQ(key(CMFacade::array(drive(7))), "AC:KDXC00001,PD:7") << "an unassigned drive is its own";
    EXPECT_EQ(key(CMFacade::array(find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00001,LD:2"))), "AC:KDXC00001,A:1");
    EXPECT_EQ(key(CMFacade::array(arrayA)), "AC:KDXC00001,A:0");
    EXPECT_TRUE(CMFacade::isDriveArrayType(drive(7), arrayA));
    EXPECT_FALSE(CMFacade::isDriveArrayType(drive(7), controller)) << "a controller has no interface";
}

TEST_F(SimFacadeHost, ChildrenAreTheArraysDrivesOrTheUnassignedDrivesThenTheChildren) {
    // The spare, drive 6, is listed with the four data drives.
    EXPECT_EQ(keys(Common::getChildren(arrayB, ATTR_VALUE_TYPE_PHYSICAL_DRIVE)), keys(drives({2, 3, 4, 5, 6})));
    // An empty type filters nothing: the drives come first, then the logical drives.
    EXPECT_EQ(
        keys(Common::getChildren(arrayB, "")),
        (std::vector<std::string>{"AC:KDXC00001,PD:2", "AC:KDXC00001,PD:3", "AC:KDXC00001,PD:4", "AC:KDXC00001,PD:5",
                                  "AC:KDXC00001,PD:6", "AC:KDXC00001,LD:1", "AC:KDXC00001,LD:2"}));
    EXPECT_EQ(keys(Common::getChildren(controller, ATTR_VALUE_TYPE_PHYSICAL_DRIVE)), keys(drives({7, 8, 9, 10, 11})))
        << "drives below the enclosures are no children of the controller";
    // The expected list is built from the tree itself, the unassigned drives followed by the
    // controller's own children in tree order, so it need not name each child of the topology.
    std::vector<std::string> everything = keys(drives({7, 8, 9, 10, 11}));
    for (Core::DeviceIterator it = controller->beginChild(); it != controller->endChild(); ++it)
        everything.push_back(text((*it)->toString()));
    EXPECT_EQ(keys(Common::getChildren(controller, "")), everything)
        << "the preferred-path links to logical drives are no children";
    EXPECT_EQ(keys(Common::getChildren(controller, ATTR_VALUE_TYPE_ARRAY)),
              (std::vector<std::string>{"AC:KDXC00001,A:0", "AC:KDXC00001,A:1"}));
}

TEST_F(SimFacadeHost, DriveListsNameUnassignedDrivesOneByOneOrByRanges) {
    // An assigned drive such as 1I:1:1 is still returned, but clears the named flag. A repeated
    // drive is kept once and reported. An unknown drive ends the list: after 2I:2:9 the valid
    // 2I:2:1 is not added. Starred entries are the members of a range; those with no drive, 2I:2:5
    // and 2I:2:6, are dropped without a message, and the range flag is set only when the drives
    // found are unassigned. An interface that no drive matches empties the list, yet gives no
    // message and leaves the named flag set.
    const struct {
        const char* list;
        const char* interfaceType;
        std::vector<std::string> found;
        const char* message;
        bool named;
        bool range;
    } cases[] = {
        {"1I:1:8,2I:2:1", "", {"AC:KDXC00001,PD:7", "AC:KDXC00001,PD:8"}, "", true, false},
        {"1I:1:8,1I:1:1", "", {"AC:KDXC00001,PD:7", "AC:KDXC00001,PD:0"}, "", false, false},
        {"1I:1:8,2I:2:1,2I:2:1",
         "",
         {"AC:KDXC00001,PD:7", "AC:KDXC00001,PD:8"},
         "There cannot be duplicate drives specified.",
         true,
         false},
        {"1I:1:8,2I:2:9,2I:2:1",
         "",
         {"AC:KDXC00001,PD:7"},
         "Cannot create array. Cannot add physical drive 2I:2:9",
         true,
         false},
        {"2I:2:3*,2I:2:4*,2I:2:5*,2I:2:6*", "", {"AC:KDXC00001,PD:10", "AC:KDXC00001,PD:11"}, "", false, true},
        {"1I:1:1*,1I:1:2*", "", {"AC:KDXC00001,PD:0", "AC:KDXC00001,PD:1"}, "", false, false},
        {"allunassigned", "", keys(drives({7, 8, 9, 10, 11})), "", true, false},
        {"all", ATTR_VALUE_INTERFACE_SAS, keys(drives({7, 8, 9, 10, 11})), "", true, false},
        {"allunassigned", ATTR_VALUE_INTERFACE_SATA, {}, "", true, false},
        {"1I:1:8,2I:2:1", ATTR_VALUE_INTERFACE_SATA, {}, "", true, false},
    };
    for (const auto& c : cases) {
        std::string message;
        // Both flags start as the opposite of what is expected, so a row passes only if the call
        // writes them both.
        bool named = !c.named, range = !c.range;
        EXPECT_EQ(keys(CMFacade::getPDList(controller, message, c.list, c.interfaceType, named, range)), c.found)
            << c.list;
        EXPECT_EQ(message, c.message) << c.list;
        EXPECT_EQ(named, c.named) << c.list;
        EXPECT_EQ(range, c.range) << c.list;
    }
}

TEST_F(SimFacadeHost, AnArrayIsFoundOnlyByExactlyItsDataDrives) {
    const char kNotExact[] = "The drives specified must match the drives in the targeted array exactly.";
    // Array B has the data drives 2 to 5 and the spare 6, so the first row matches without naming
    // the spare. The row with 2, 3, 4, 4 has the right count but lacks drive 5, which comparing
    // counts alone would let through. Drives 0 and 2 lie in different arrays, and 2 with 6 mixes a
    // data drive with a spare; each of these has its own message.
    const struct {
        std::vector<DevicePtr> drives;
        const char* array;
        std::string message;
    } cases[] = {
        {drives({2, 3, 4, 5}), "AC:KDXC00001,A:1", ""},
        {drives({0, 1}), "AC:KDXC00001,A:0", ""},
        {drives({2, 3, 4}), "AC:KDXC00001,A:1", kNotExact},
        {drives({2, 3, 4, 4}), "AC:KDXC00001,A:1", kNotExact},
        {drives({0, 2}), "AC:KDXC00001,A:0",
         "Not all specified drives belong to the same array. Both array B and array A are being referred to. When "
         "targeting an array, make sure to target only the drives within the array."},
        {drives({2, 6}), "AC:KDXC00001,A:1",
         "One or more of the drives specified are data drives which suggest an array is being targeted. When targeting "
         "an array, make sure to target only the drives within the array. Do not specify unassigned or spare drives. "
         "When creating a logical drive on a new array, do not specify any physical drives or spares that already "
         "belong to another array."},
    };
    for (const auto& c : cases) {
        // A new message for each row keeps the text of one refusal from showing up in the next.
        std::string message;
        const DevicePtr found = CMFacade::getArray(c.drives, message);
        EXPECT_EQ(message, c.message) << keys(c.drives).size();
        // The array returned is compared only where no message is expected; for a refusal the
        // message is the whole check.
        if (c.message.empty()) {
            EXPECT_EQ(key(found), c.array);
        }
    }
}

// The shipped box: a storage system whose drives (box:bay, no port), array and initiators sit
// under it, beside its two controllers.
class SimFacadeBox : public SimDiscoveredTree {
protected:
    // The box and the controller are both kept because the tests ask the same questions from
    // either side: drives and initiators hang below the box, not below the controller.
    void SetUp() override {
        useTopologyFile(shippedTopology("storage-system.json"));
        discover();
        box = find(ATTR_NAME_UNIQUE_ID, "SS:KDXS00500");
        controller = find(ATTR_NAME_UNIQUE_ID, "AC:KDXC00501");
        ASSERT_TRUE(box.get() && controller.get());
    }
    DevicePtr box, controller;
};

TEST_F(SimFacadeBox, AControllerInABoxFindsTheBoxsDrivesByBoxAndBay) {
    // The drive is not below the controller, so the search has to go by way of the box. Bay 5 is
    // PD:4, as the ids count from 0. These drives have no port, so an id of three pieces finds
    // nothing.
    EXPECT_EQ(key(CMFacade::findDrive(controller, {"1", "5"}, false)), "SS:KDXS00500,PD:4");
    EXPECT_EQ(key(CMFacade::findDrive(controller, {"1", "1", "5"}, false)), "(none)");
    EXPECT_EQ(key(CMFacade::findDrive(controller, {"1", "5*"}, true)), "SS:KDXS00500,PD:4");
    const DevicePtr drive = find(ATTR_NAME_UNIQUE_ID, "SS:KDXS00500,PD:4");
    EXPECT_EQ(CMFacade::deviceName(drive, 0), "physicaldrive 1:5");
    EXPECT_EQ(key(CMFacade::controller(drive)), "AC:KDXC00501") << "the box's first controller, not the box";
    EXPECT_EQ(key(CMFacade::storagesystem(drive)), "SS:KDXS00500");
    EXPECT_EQ(key(CMFacade::storagesystem(controller)), "SS:KDXS00500");
    std::string message;
    bool named = false, range = false;
    // Started from the box, the word gives the box's own unassigned drives. PD:4 is among them,
    // which agrees with the search for unassigned drives only that found it above.
    EXPECT_EQ(keys(CMFacade::getPDList(box, message, "allunassigned", "", named, range)),
              (std::vector<std::string>{"SS:KDXS00500,PD:4", "SS:KDXS00500,PD:5"}));
}

TEST_F(SimFacadeBox, InitiatorsAreListedInTreeOrderAndValuesReadThroughTheBox) {
    EXPECT_EQ(keys(CMFacade::initiatorList(box)),
              (std::vector<std::string>{"SS:KDXS00500,I:502AB5D400000001", "SS:KDXS00500,I:502AB5D5000000EF"}));
    // Unlike the drive search, this list does not go from the controller to its box, so it is
    // empty here.
    EXPECT_EQ(keys(CMFacade::initiatorList(controller)), std::vector<std::string>{});
    const DevicePtr initiator = find(ATTR_NAME_UNIQUE_ID, "SS:KDXS00500,I:502AB5D5000000EF");
    EXPECT_EQ(CMFacade::deviceName(initiator, 0), "SS:KDXS00500,I:502AB5D5000000EF");
    // The expected text comes from the translator, so the test holds the value and the device type
    // it is read for, but not the wording shown.
    EXPECT_EQ(CMFacade::attrVal(controller, ATTR_NAME_SSP_STATE),
              text(Common::GUITranslator::getDisplayValue(ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED,
                                                          ATTR_VALUE_TYPE_STORAGE_SYSTEM)))
        << "a controller in a box shows the box's value";
    // A value the device does not have reads as empty text.
    EXPECT_EQ(CMFacade::attrVal(initiator, ATTR_NAME_SERIAL_NUMBER), "");
}

}  // namespace
