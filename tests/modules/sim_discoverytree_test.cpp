// A whole controller re-enumerated against the simulated library: the tree below it (keys, kinds,
// parents) and its association lists, and the same tree again on a second re-enumeration.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/deviceassociation.h"
#include "core/kelmmod.h"
#include "modules/qrmcommon.h"
#include "schema/array.h"
#include "schema/drivegroup.h"
#include "schema/modroot.h"
#include "storage/associationoperations.h"
#include "storage/defaultreenumeratepredicate.h"
#include "storage/discoverinitiator.h"
#include "storage/discoverstorageenclosure.h"
#include "storage/discovery_support.h"
#include "storage/discovermirrorgroup.h"
#include "storage/discoverparitygroup.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_discoverytree_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;

// One host SAS controller without enclosures, so every drive hangs under the controller: a RAID
// 1 array, an array of a RAID 5 and a RAID 1+0 with a spare, and one unassigned drive. Each
// simulated disk reports one phy; the controller can split mirrors, so each mirrored volume
// gets its two mirror groups.
const char* const kTopology = R"({"name": "tree", "controllers": [{
    "slot": 3, "model_code": "0x4A2B1A7C", "firmware": "2.50", "serial": "KDXC00301", "sas": true,
    "features": ["split_mirror_legacy"],
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00001"},
      {"location": "1I:1:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00002"},
      {"location": "1I:1:3", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00003"},
      {"location": "1I:1:4", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00004"},
      {"location": "1I:1:5", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00005"},
      {"location": "1I:1:6", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00006"},
      {"location": "1I:1:7", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00007"},
      {"location": "1I:1:8", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00008"}],
    "arrays": [
      {"drives": ["1I:1:1", "1I:1:2"],
       "logical_drives": [{"raid": "1", "blocks": 2097152, "label": "system",
                           "extents": [{"start": 2048, "blocks": 4096, "mount": "/boot"}]}]},
      {"drives": ["1I:1:3", "1I:1:4", "1I:1:5", "1I:1:6"], "spares": ["1I:1:7"],
       "logical_drives": [{"raid": "5", "blocks": 4194304}, {"raid": "1+0", "blocks": 4194304}]}]}]})";

// A device's association lists as " NAME=key,key".
std::string associationsOf(const DevicePtr& device) {
    // The associations and their members appear in the order the device holds them, so the
    // expected strings fix that order as well. Each association starts with a space, which lets
    // the result be appended directly to a key. A device without associations gives an empty
    // string.
    std::string line;
    for (Core::AssociationIterator a = device->beginAssociation(); a != device->endAssociation(); ++a) {
        line += " " + text((*a)->name()) + "=";
        // Cleared in the loop header after the first member, so commas stand between members and
        // not before them. Keys contain commas themselves, as in "AC:KDXC00301,PD:0", so a
        // finished line is meant to be compared whole and not split again.
        bool first = true;
        for (Core::DeviceIterator m = (*a)->beginDevice(); m != (*a)->endDevice(); ++m, first = false)
            line += (first ? "" : ",") + text((*m)->toString());
    }
    return line;
}

// Every device below `device`, one line each: its key, its parent's key and its associations.
void dump(const DevicePtr& device, std::vector<std::string>& lines) {
    // Writes a device's line before it descends into that device, so a subtree follows its parent
    // directly: LD:0 is followed by its two mirror groups and its extent before the next array.
    // The device passed in gets no line of its own; callers that want one add it first.
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
        lines.push_back(text((*it)->toString()) + " <- " + text(device->toString()) + associationsOf(*it));
        dump(*it, lines);
    }
}

// GoogleTest builds a new fixture object for each test, so each one begins with a fresh root. The
// topology is chosen inside the test and has to be in place before the first discovery.
class SimDiscoveryTree : public SimulatedStateFixture {
protected:
    // Other suites make the same call. That is harmless, since registering a second time leaves
    // the lists and their operations as they were.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }

    // The controllers as start-up finds them, each marked in good order as its information read
    // would mark it.
    DevicePtr discoverController() {
        // The first of two passes. This one, limited by the predicate, finds the units below the
        // root. The contents of a controller are compared only after reenumerated() has walked it
        // with an unrestricted predicate.
        Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
        root->Reenumerate(shallow);
        // With nothing below the root there is no controller to look for. The null pointer stops
        // the calling test at its ASSERT_NE. The same answer results when units were found but
        // none has the key of kTopology's controller.
        if (root->beginChild() == root->endChild()) return DevicePtr();
        DevicePtr controller;
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it)
            if (text((*it)->toString()) == "AC:KDXC00301") controller = *it;
        if (controller.get() != nullptr) set(controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
        return controller;
    }

    // Re-enumerates the controller whole and returns the resulting tree as text. Some tests call
    // it just for the first effect and drop the lines. It can be repeated on the same controller,
    // which is how the tests look for duplicates and for lost devices.
    std::vector<std::string> reenumerated(const DevicePtr& controller) {
        const Core::ReenumeratePredicate everything;
        controller->Reenumerate(everything);
        // The controller's own line has no " <- " part, because dump() writes lines only for what
        // lies below the device it is given.
        std::vector<std::string> lines{text(controller->toString()) + associationsOf(controller)};
        dump(controller, lines);
        return lines;
    }

    // Declared before root, since members are initialised in declaration order and root is
    // obtained from this object.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

// Shorthand for the two role names in the expected lines. An expression that joins one of them to
// a literal has to start from a std::string, because two character pointers cannot be added.
const char* const kData = "ASSOCIATION_DATA_DRIVE";
const char* const kSpare = "ASSOCIATION_SPARE_DRIVE";

// Depth-first, 27 lines: the controller, two arrays, three logical drives, four mirror groups, one
// extent, eight drives and eight phys. Drives are numbered from 0 in topology order, so the spare
// in bay 1I:1:7 is PD:6 and the unassigned drive in 1I:1:8 is PD:7. Role links show on both ends:
// the array names its drives and each drive names its array. LD:1, the RAID 5 volume, has no group
// below it.
const std::vector<std::string> kExpectedTree = {
    "AC:KDXC00301 ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=AC:KDXC00301,PD:7 "
    "ASSOCIATION_PREFERRED_PATH=AC:KDXC00301,LD:0,AC:KDXC00301,LD:1,AC:KDXC00301,LD:2",
    std::string("AC:KDXC00301,A:0 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,PD:0,AC:KDXC00301,PD:1",
    "AC:KDXC00301,LD:0 <- AC:KDXC00301,A:0 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    std::string("AC:KDXC00301,LD:0,MG:0 <- AC:KDXC00301,LD:0 ") + kData + "=AC:KDXC00301,PD:0",
    std::string("AC:KDXC00301,LD:0,MG:1 <- AC:KDXC00301,LD:0 ") + kData + "=AC:KDXC00301,PD:1",
    "AC:KDXC00301,LD:0,DE:0 <- AC:KDXC00301,LD:0",
    std::string("AC:KDXC00301,A:1 <- AC:KDXC00301 ") + kData +
        "=AC:KDXC00301,PD:2,AC:KDXC00301,PD:3,AC:KDXC00301,PD:4,AC:KDXC00301,PD:5 " + kSpare + "=AC:KDXC00301,PD:6",
    "AC:KDXC00301,LD:1 <- AC:KDXC00301,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    "AC:KDXC00301,LD:2 <- AC:KDXC00301,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    std::string("AC:KDXC00301,LD:2,MG:0 <- AC:KDXC00301,LD:2 ") + kData + "=AC:KDXC00301,PD:2,AC:KDXC00301,PD:3",
    std::string("AC:KDXC00301,LD:2,MG:1 <- AC:KDXC00301,LD:2 ") + kData + "=AC:KDXC00301,PD:4,AC:KDXC00301,PD:5",
    std::string("AC:KDXC00301,PD:0 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:0",
    "AC:KDXC00301,PD:0,PY:0 <- AC:KDXC00301,PD:0",
    std::string("AC:KDXC00301,PD:1 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:0",
    "AC:KDXC00301,PD:1,PY:0 <- AC:KDXC00301,PD:1",
    std::string("AC:KDXC00301,PD:2 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:2,PY:0 <- AC:KDXC00301,PD:2",
    std::string("AC:KDXC00301,PD:3 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:3,PY:0 <- AC:KDXC00301,PD:3",
    std::string("AC:KDXC00301,PD:4 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:4,PY:0 <- AC:KDXC00301,PD:4",
    std::string("AC:KDXC00301,PD:5 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:5,PY:0 <- AC:KDXC00301,PD:5",
    std::string("AC:KDXC00301,PD:6 <- AC:KDXC00301 ") + kSpare + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:6,PY:0 <- AC:KDXC00301,PD:6",
    "AC:KDXC00301,PD:7 <- AC:KDXC00301",
    "AC:KDXC00301,PD:7,PY:0 <- AC:KDXC00301,PD:7",
};

// One comparison covers keys, parents, order and links together. An extra device or link fails it
// just as an absent one does.
TEST_F(SimDiscoveryTree, AHostControllerHoldsItsArraysVolumesExtentsAndDrivesWithTheirRoleLinks) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    EXPECT_EQ(reenumerated(controller), kExpectedTree);
}

// Two comparisons are needed. The first shows that walking again adds and loses nothing, the
// second that the repeated result is the right tree and not the same mistake made twice.
TEST_F(SimDiscoveryTree, ASecondReenumerationGivesTheSameTreeAndLinksWithoutDuplicates) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    const std::vector<std::string> first = reenumerated(controller);
    EXPECT_EQ(reenumerated(controller), first);
    EXPECT_EQ(first, kExpectedTree);
}

TEST_F(SimDiscoveryTree, AFailedLogicalDriveReadPrunesNothing) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    // This walk must succeed before the failure is injected, since otherwise there would be no
    // known logical drives to keep. The returned lines are not needed.
    reenumerated(controller);
    // The next walks of the logical drives fail; what the tree knew stays.
    ASSERT_EQ(simulatorTool("fault bmic 0x50 40 scsi=2 key=5 asc=36"), 0);
    // The expected lines include the arrays' volumes, mirror groups and extent, so a failed read
    // must not be taken to mean that the controller has no logical drives.
    EXPECT_EQ(reenumerated(controller), kExpectedTree);
}

// Searches direct children only and compares the whole key, so callers go down one level at a
// time, as in controller, A:1, LD:2. A key does not tell the parent: a drive inside a cage still
// carries the prefix of its controller or storage system.
DevicePtr childKeyed(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    // No match gives a null pointer. Callers check it before use, because they go on to
    // dereference the result.
    return DevicePtr();
}

// The groups a logical drive of the RAID level it read gets, each as "key: drives | linked drives".
std::vector<std::string> groupsOf(const DevicePtr& volume, const char* raid) {
    // The level is only checked here and has no influence on what follows. A volume read with the
    // wrong level is reported as such, next to the wrong groups it would lead to.
    EXPECT_EQ(text(volume->getValueFor("ATTR_NAME_RAID")), raid) << "the level as the logical drive's read gave it";
    // Both discoveries are performed whatever the level is, so the result also shows that the one
    // which does not apply adds nothing. The shared pointer owns the operation and frees it after
    // the call.
    volume->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverMirrorGroup()));
    volume->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverParityGroup()));
    std::vector<std::string> groups;
    // Extents and other children are passed over. For a group, the kind decides which association
    // operation is run on it, and the line is written after that, so it includes the links the
    // operation made.
    for (Core::DeviceIterator it = volume->beginChild(); it != volume->endChild(); ++it) {
        // Points at the list inside the group object, which the tree keeps alive. It is set anew
        // for each child and used only within that turn of the loop.
        const Schema::DriveNumberList* drives = nullptr;
        // The cast gives null for another class, so the object's actual type selects the branch
        // and the type attribute is not consulted.
        if (const Schema::MirrorGroup* mirror = dynamic_cast<const Schema::MirrorGroup*>((*it).get())) {
            drives = &mirror->groupList();
            (*it)->perform(
                Common::shared_ptr<Core::DeviceOperation>(new Operations::AssociationMirrorGroupPhysicalDrive()));
        } else if (const Schema::ParityGroup* parity = dynamic_cast<const Schema::ParityGroup*>((*it).get())) {
            drives = &parity->groupList();
            (*it)->perform(
                Common::shared_ptr<Core::DeviceOperation>(new Operations::AssociationParityGroupPhysicalDrive()));
        } else {
            continue;
        }
        // Puts the drive numbers the group holds next to the drives it is linked to, so that a
        // difference between the two is visible. For MG:0 of LD:2 the parts are the key with ":",
        // then " 2" and " 3", then " |" and the association text, which brings its own leading
        // space.
        std::string line = text((*it)->toString()) + ":";
        for (auto d = drives->begin(); d != drives->end(); ++d) line += " " + std::to_string(*d);
        groups.push_back(line + " |" + associationsOf(*it));
    }
    return groups;
}

// The whole re-enumeration has already made the groups once, and groupsOf() runs the discoveries
// again. Two lines and not four therefore also show that a repeated discovery does not double the
// groups.
TEST_F(SimDiscoveryTree, AMirroredVolumeSplitsItsDataDrivesIntoTwoGroupsOfPartners) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    reenumerated(controller);
    DevicePtr array = childKeyed(controller, "AC:KDXC00301,A:1");
    ASSERT_NE(array.get(), nullptr);
    DevicePtr mirrored = childKeyed(array, "AC:KDXC00301,LD:2");
    ASSERT_NE(mirrored.get(), nullptr);
    // A:1 has the four data drives 2, 3, 4 and 5, which are divided into a lower and an upper
    // half. The spare, drive 6, must not appear in either group.
    EXPECT_EQ(groupsOf(mirrored, "ATTR_VALUE_RAID_10"),
              (std::vector<std::string>{
                  "AC:KDXC00301,LD:2,MG:0: 2 3 | ASSOCIATION_DATA_DRIVE=AC:KDXC00301,PD:2,AC:KDXC00301,PD:3",
                  "AC:KDXC00301,LD:2,MG:1: 4 5 | ASSOCIATION_DATA_DRIVE=AC:KDXC00301,PD:4,AC:KDXC00301,PD:5"}));
    DevicePtr parity = childKeyed(array, "AC:KDXC00301,LD:1");
    ASSERT_NE(parity.get(), nullptr);
    // The RAID 5 volume lies on the same four drives and gets neither mirror nor parity groups.
    EXPECT_EQ(groupsOf(parity, "ATTR_VALUE_RAID_5"), std::vector<std::string>{});
}

// The subtree of a unit after start-up found it and it was re-enumerated whole, its controllers
// marked in good order as their information read would mark them.
std::vector<std::string> unitTree(const DevicePtr& root, const std::string& key) {
    // Does both passes in one go, first the shallow one from the root and then the whole one from
    // the unit. A test that needs something to happen between them, such as an injected failure,
    // has to make the passes itself.
    Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
    root->Reenumerate(shallow);
    // Looked up after the shallow pass, because a rescan from the root empties the units and the
    // whole pass has to start from what that rescan left.
    const DevicePtr unit = childKeyed(root, key);
    // An unknown key gives an empty list. A test that compares the lines then fails on the
    // difference, while the tests that drop them look the unit up again and assert on it.
    if (unit.get() == nullptr) return {};
    set(unit, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    const Core::ReenumeratePredicate everything;
    unit->Reenumerate(everything);
    std::vector<std::string> lines{text(unit->toString()) + associationsOf(unit)};
    dump(unit, lines);
    return lines;
}

// Attribute texts of a device, "name=value" each, "(none)" for an absent one.
std::vector<std::string> attributesOf(const DevicePtr& device, std::initializer_list<const char*> names) {
    // Values come back in the order the names were given, so the expected list can be read side by
    // side. Asking hasAttribute first lets "(none)" mark an absent attribute, which keeps it apart
    // from one that is present with empty text.
    std::vector<std::string> values;
    for (const char* name : names)
        values.push_back(std::string(name) + "=" +
                         (device->hasAttribute(name) ? text(device->getValueFor(name)) : std::string("(none)")));
    return values;
}

// Here the drives hang below cages and not below the controller, so they come out with their
// enclosure, ahead of the arrays. The expected lines are put together in that same depth-first
// order.
TEST_F(SimDiscoveryTree, ASasControllerHoldsItsEnclosuresWithProcessorAndCageAndTheDrivesInEachCage) {
    useTopologyFile(shippedTopology("default.json"));
    std::vector<std::string> expected = {
        "AC:KDXC00001 ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=AC:KDXC00001,PD:7,AC:KDXC00001,PD:8,AC:KDXC00001,PD:9,"
        "AC:KDXC00001,PD:10,AC:KDXC00001,PD:11 "
        "ASSOCIATION_PREFERRED_PATH=AC:KDXC00001,LD:0,AC:KDXC00001,LD:1,AC:KDXC00001,LD:2",
        "AC:KDXC00001,SE:KDXE0000100 <- AC:KDXC00001", "AC:KDXC00001,S:128 <- AC:KDXC00001,SE:KDXE0000100",
        "AC:KDXC00001,DC:001I <- AC:KDXC00001,SE:KDXE0000100"};
    // Indexed by drive number: 0 and 1 hold data of A:0, 2 to 5 hold data of A:1, and 6 is that
    // array's spare. The table ends there, so it may be read only for numbers below 7; the drives
    // from 7 on belong to no array.
    const char* const roles[] = {"ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:0", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:0",
                                 "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1",
                                 "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1",
                                 "ASSOCIATION_SPARE_DRIVE=AC:KDXC00001,A:1"};
    for (int n = 0; n < 12; ++n) {
        const std::string drive = "AC:KDXC00001,PD:" + std::to_string(n);
        // Drive 8 is the first one in the second box, so the lines of that enclosure, its
        // processor and its cage go in just before it. They then stand after the last drive of the
        // first cage, where the walk meets them.
        if (n == 8) {
            expected.push_back("AC:KDXC00001,SE:KDXE0000210 <- AC:KDXC00001");
            expected.push_back("AC:KDXC00001,S:129 <- AC:KDXC00001,SE:KDXE0000210");
            expected.push_back("AC:KDXC00001,DC:102I <- AC:KDXC00001,SE:KDXE0000210");
        }
        const std::string cage = n < 8 ? "AC:KDXC00001,DC:001I" : "AC:KDXC00001,DC:102I";
        // For n = 6 the line ends in the spare link to A:1, for n = 7 it ends at the cage. Both
        // branches of the choice are std::string, so an absent role adds nothing, not even the
        // space.
        expected.push_back(drive + " <- " + cage + (n < 7 ? std::string(" ") + roles[n] : std::string()));
        expected.push_back(drive + ",PY:0 <- " + drive);
    }
    expected.insert(expected.end(),
                    {"AC:KDXC00001,A:0 <- AC:KDXC00001 ASSOCIATION_DATA_DRIVE=AC:KDXC00001,PD:0,AC:KDXC00001,PD:1",
                     "AC:KDXC00001,LD:0 <- AC:KDXC00001,A:0 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001",
                     "AC:KDXC00001,A:1 <- AC:KDXC00001 ASSOCIATION_DATA_DRIVE=AC:KDXC00001,PD:2,AC:KDXC00001,PD:3,"
                     "AC:KDXC00001,PD:4,AC:KDXC00001,PD:5 ASSOCIATION_SPARE_DRIVE=AC:KDXC00001,PD:6",
                     "AC:KDXC00001,LD:1 <- AC:KDXC00001,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001",
                     "AC:KDXC00001,LD:2 <- AC:KDXC00001,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001"});
    // unitTree() also builds the tree, so the lookups below read the state this call left. They
    // cover attributes, which the dumped lines do not show.
    EXPECT_EQ(unitTree(root, "AC:KDXC00001"), expected);

    const DevicePtr controller = childKeyed(root, "AC:KDXC00001");
    ASSERT_NE(controller.get(), nullptr);
    const DevicePtr enclosure = childKeyed(controller, "AC:KDXC00001,SE:KDXE0000100");
    ASSERT_NE(enclosure.get(), nullptr);
    // The absent bus mode is part of the expectation: this enclosure must not carry the attribute
    // at all. The storage system's enclosure in the next test does have one.
    EXPECT_EQ(attributesOf(enclosure, {"ATTR_NAME_BOX", "ATTR_NAME_SERIAL_NUMBER", "ATTR_NAME_LOCATION",
                                       "ATTR_NAME_BUS_MODE", "ATTR_NAME_STATUS"}),
              (std::vector<std::string>{"ATTR_NAME_BOX=1", "ATTR_NAME_SERIAL_NUMBER=KDXE00001",
                                        "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_INTERNAL", "ATTR_NAME_BUS_MODE=(none)",
                                        "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK"}));
    const DevicePtr cage = childKeyed(enclosure, "AC:KDXC00001,DC:001I");
    ASSERT_NE(cage.get(), nullptr);
    EXPECT_EQ(
        attributesOf(cage, {"ATTR_NAME_PORT", "ATTR_NAME_DRIVE_BAYS", "ATTR_NAME_DUPLEX_LOCATION", "ATTR_NAME_STATUS"}),
        (std::vector<std::string>{"ATTR_NAME_PORT=1I", "ATTR_NAME_DRIVE_BAYS=8", "ATTR_NAME_DUPLEX_LOCATION=(none)",
                                  "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK"}));
    // The spare is found below the cage although its key names only the controller.
    const DevicePtr spare = childKeyed(cage, "AC:KDXC00001,PD:6");
    ASSERT_NE(spare.get(), nullptr);
    // Being a spare and being in use as one are separate attributes. This drive has the spare type
    // while its active mark is false.
    EXPECT_EQ(attributesOf(spare, {"ATTR_NAME_DRIVE_TYPE", "ATTR_NAME_IS_ACTIVE_SPARE"}),
              (std::vector<std::string>{"ATTR_NAME_DRIVE_TYPE=ATTR_VALUE_DRIVE_TYPE_SPARE",
                                        "ATTR_NAME_IS_ACTIVE_SPARE=ATTR_VALUE_IS_ACTIVE_SPARE_FALSE"}));
}

TEST_F(SimDiscoveryTree, AStorageSystemHoldsItsDuplexEnclosureOnTwoBusesWithATapeAndItsInitiators) {
    useTopologyFile(shippedTopology("storage-system.json"));
    // Kept for the comparison further down, so that an absent box stops the test at the assertion
    // in between instead of failing first on a long list.
    const std::vector<std::string> tree = unitTree(root, "SS:KDXS00500");
    const DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_NE(box.get(), nullptr);
    // Both controllers are reached through the one adapter and see the unassigned drives of the
    // box; in active-standby only the active controller is the logical drive's preferred path.
    const std::string unassigned = " ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=SS:KDXS00500,PD:4,SS:KDXS00500,PD:5";
    // The controllers keep keys of their own, while what they share is keyed by the storage
    // system. The enclosure has two cages, DC:00 with six drives and the tape, and DC:10 with
    // nothing in it. The adapter in the interconnect links has the same number as the first
    // initiator, 502AB5D400000001, since that is the local host seen from the box's side.
    const std::vector<std::string> expected = {
        "SS:KDXS00500" + unassigned +
            " ASSOCIATION_INITIATOR_WITH_ACCESS=SS:KDXS00500,I:502AB5D400000001,SS:KDXS00500,I:502AB5D5000000EF",
        "AC:KDXC00501 <- SS:KDXS00500 ASSOCIATION_INTERCONNECT_PATH=HBA:502AB5D400000001" + unassigned +
            " ASSOCIATION_PREFERRED_PATH=SS:KDXS00500,LD:0",
        "AC:KDXC00502 <- SS:KDXS00500 ASSOCIATION_INTERCONNECT_PATH=HBA:502AB5D400000001" + unassigned,
        "SS:KDXS00500,SE:KDXE00501 <- SS:KDXS00500",
        "SS:KDXS00500,DC:00 <- SS:KDXS00500,SE:KDXE00501",
        "SS:KDXS00500,PD:0 <- SS:KDXS00500,DC:00 ASSOCIATION_DATA_DRIVE=SS:KDXS00500,A:0",
        "SS:KDXS00500,PD:1 <- SS:KDXS00500,DC:00 ASSOCIATION_DATA_DRIVE=SS:KDXS00500,A:0",
        "SS:KDXS00500,PD:2 <- SS:KDXS00500,DC:00 ASSOCIATION_DATA_DRIVE=SS:KDXS00500,A:0",
        "SS:KDXS00500,PD:3 <- SS:KDXS00500,DC:00 ASSOCIATION_SPARE_DRIVE=SS:KDXS00500,A:0",
        "SS:KDXS00500,PD:4 <- SS:KDXS00500,DC:00",
        "SS:KDXS00500,PD:5 <- SS:KDXS00500,DC:00",
        "SS:KDXS00500,TD:6 <- SS:KDXS00500,DC:00",
        "SS:KDXS00500,DC:10 <- SS:KDXS00500,SE:KDXE00501",
        "SS:KDXS00500,A:0 <- SS:KDXS00500 ASSOCIATION_DATA_DRIVE=SS:KDXS00500,PD:0,SS:KDXS00500,PD:1,SS:KDXS00500,PD:2 "
        "ASSOCIATION_SPARE_DRIVE=SS:KDXS00500,PD:3",
        "SS:KDXS00500,LD:0 <- SS:KDXS00500,A:0 ASSOCIATION_PREFERRED_PATH=AC:KDXC00501",
        "SS:KDXS00500,I:502AB5D400000001 <- SS:KDXS00500",
        "SS:KDXS00500,I:502AB5D5000000EF <- SS:KDXS00500"};
    EXPECT_EQ(tree, expected);

    const DevicePtr enclosure = childKeyed(box, "SS:KDXS00500,SE:KDXE00501");
    ASSERT_NE(enclosure.get(), nullptr);
    EXPECT_EQ(attributesOf(enclosure, {"ATTR_NAME_BOX", "ATTR_NAME_BUS_MODE", "ATTR_NAME_LOCATION"}),
              (std::vector<std::string>{"ATTR_NAME_BOX=1", "ATTR_NAME_BUS_MODE=ATTR_VALUE_BUS_MODE_DUPLEX",
                                        "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_INTERNAL"}));
    // The two cages of the duplex enclosure are told apart by key here, and the duplex location
    // must then name the first as top and the second as bottom.
    const DevicePtr top = childKeyed(enclosure, "SS:KDXS00500,DC:00");
    const DevicePtr bottom = childKeyed(enclosure, "SS:KDXS00500,DC:10");
    ASSERT_NE(top.get(), nullptr);
    ASSERT_NE(bottom.get(), nullptr);
    EXPECT_EQ(attributesOf(top, {"ATTR_NAME_DRIVE_BAYS", "ATTR_NAME_DUPLEX_LOCATION"}),
              (std::vector<std::string>{"ATTR_NAME_DRIVE_BAYS=14",
                                        "ATTR_NAME_DUPLEX_LOCATION=ATTR_VALUE_DUPLEX_LOCATION_TOP"}));
    EXPECT_EQ(attributesOf(bottom, {"ATTR_NAME_DUPLEX_LOCATION"}),
              std::vector<std::string>{"ATTR_NAME_DUPLEX_LOCATION=ATTR_VALUE_DUPLEX_LOCATION_BOTTOM"});
    // A tape of the maker supports boot recovery unless its topology says otherwise.
    const DevicePtr tape = childKeyed(top, "SS:KDXS00500,TD:6");
    ASSERT_NE(tape.get(), nullptr);
    EXPECT_EQ(
        attributesOf(tape, {"ATTR_NAME_SERIAL_NUMBER", "ATTR_NAME_ZRCV_MODE", "ATTR_NAME_STATUS", "ATTR_NAME_PORT"}),
        (std::vector<std::string>{"ATTR_NAME_SERIAL_NUMBER=TP00001",
                                  "ATTR_NAME_ZRCV_MODE=ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED",
                                  "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK", "ATTR_NAME_PORT=(none)"}));
    const DevicePtr local = childKeyed(box, "SS:KDXS00500,I:502AB5D400000001");
    const DevicePtr remote = childKeyed(box, "SS:KDXS00500,I:502AB5D5000000EF");
    ASSERT_NE(local.get(), nullptr);
    ASSERT_NE(remote.get(), nullptr);
    // Deduced as an initializer_list of character pointers, whose array lives as long as this
    // variable. One set of names can thus serve both initiators.
    const auto initiator = {"ATTR_NAME_CONNECTION_NAME", "ATTR_NAME_LOCATION", "ATTR_NAME_HOST_MODE"};
    EXPECT_EQ(attributesOf(local, initiator), (std::vector<std::string>{"ATTR_NAME_CONNECTION_NAME=hostA",
                                                                        "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_LOCAL",
                                                                        "ATTR_NAME_HOST_MODE=Windows"}));
    EXPECT_EQ(
        attributesOf(remote, initiator),
        (std::vector<std::string>{"ATTR_NAME_CONNECTION_NAME=hostB", "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_REMOTE",
                                  "ATTR_NAME_HOST_MODE=Server"}));
    EXPECT_EQ(text(box->getValueFor("ATTR_NAME_SSP_STATE")), "ATTR_VALUE_SSP_STATE_ENABLED");
}

// Every device of a kind at or below a device.
std::vector<DevicePtr> devicesOfType(const DevicePtr& device, const char* type) {
    // Collects the device itself, if it is of the kind, and then what lies below, parents before
    // children. The order is that of dump(), so the first entry is the first one in the tree. A
    // kind that does not occur gives an empty vector.
    std::vector<DevicePtr> found;
    if (text(device->getValueFor("ATTR_NAME_TYPE")) == type) found.push_back(device);
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
        const std::vector<DevicePtr> below = devicesOfType(*it, type);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The failure is injected before the first discovery, so no drive has phys from an earlier good
// read that could be left over. The drives themselves must still be in the tree.
TEST_F(SimDiscoveryTree, ADriveWhoseIdentifyIsGarbledGetsNoPhysFromIt) {
    useTopologyFile(shippedTopology("default.json"));
    ASSERT_EQ(simulatorTool("fault bmic 0x15 1000 reply=garbage"), 0);
    unitTree(root, "AC:KDXC00001");
    const DevicePtr controller = childKeyed(root, "AC:KDXC00001");
    ASSERT_NE(controller.get(), nullptr);
    const std::vector<DevicePtr> drives = devicesOfType(controller, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE");
    // Without drives the loop below would check nothing and the test would pass on an empty
    // controller.
    ASSERT_FALSE(drives.empty());
    // A garbled identify is a failed read, whatever count it claims: no drive takes a phy from it
    // (the count a whole reply claims beyond its tables is bounded by them, see the storage tests).
    for (const DevicePtr& drive : drives) EXPECT_EQ(childKeys(drive).size(), 0u) << text(drive->toString());
}

TEST_F(SimDiscoveryTree, GarbledLogicalDriveRecordsOfALargeControllerReadNoMapPastTheirBuffer) {
    useTopologyFile(shippedTopology("large.json"));
    // Makes the two passes by hand instead of calling unitTree(), because the garbled replies have
    // to start after the controller is found and before it is walked.
    Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
    root->Reenumerate(shallow);
    // Makes sure that the call to front() below has an element to return. The test takes the first
    // unit and so does not depend on the key used in the topology.
    ASSERT_FALSE(unitKeys(root).empty());
    const DevicePtr controller = childKeyed(root, unitKeys(root).front());
    set(controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    ASSERT_EQ(simulatorTool("fault bmic 0x50 1000 reply=garbage"), 0);
    ASSERT_EQ(simulatorTool("fault bmic 0x12 1000 reply=garbage"), 0);
    const Core::ReenumeratePredicate everything;
    controller->Reenumerate(everything);
    // Whatever the offsets claim, every array's maps stay within the controller's drive count.
    for (const DevicePtr& device : devicesOfType(controller, "ATTR_VALUE_TYPE_ARRAY")) {
        // The cast is unchecked and relies on devicesOfType() having chosen the device by its type
        // attribute.
        const Schema::Array& array = static_cast<const Schema::Array&>(*device);
        // Garbage has no exact expected result, so the test sets an upper limit on the list. An
        // empty list also meets it.
        EXPECT_LE(array.dataDriveList().size(), 256u);
    }
}

TEST_F(SimDiscoveryTree, AGarbledConnectionNameTableGivesNoMoreNamesThanItCanHold) {
    useTopologyFile(shippedTopology("storage-system.json"));
    // A whole, undisturbed walk comes first, so that the box is complete when the tables start to
    // come back garbled.
    unitTree(root, "SS:KDXS00500");
    const DevicePtr box = childKeyed(root, "SS:KDXS00500");
    ASSERT_NE(box.get(), nullptr);
    ASSERT_EQ(simulatorTool("fault bmic 0xD7 1 reply=garbage"), 0);
    ASSERT_EQ(simulatorTool("fault bmic 0xD8 2 reply=garbage"), 0);
    // Performs this one discovery directly rather than re-enumerating the box, so the garbled
    // replies meet the operation under test. The limit checked next works out as 63 + 2 * 127 + 1
    // + 2 = 320 initiators.
    box->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverInitiator()));
    // 63 rows of names, two logged-in lists of what fits, the host's adapter and the box's own.
    EXPECT_LE(devicesOfType(box, "ATTR_VALUE_TYPE_INITIATOR").size(), 63u + 2u * 127u + 1u + 2u);
    // Whatever number of initiators results, each one needs an identifier that is not empty.
    for (const DevicePtr& initiator : devicesOfType(box, "ATTR_VALUE_TYPE_INITIATOR"))
        EXPECT_FALSE(text(initiator->getValueFor("ATTR_NAME_INITIATOR_ID")).empty());
}

// The first box's bus read fails once: every discovery of the reading takes that answer, so the box
// has no enclosure and no cage, and its drives hang below the controller, each with the mark of a
// cage not read, as does the processor the physical-LUN report places in the box. The second box
// holds its processor, cage and drives as when nothing fails.
TEST_F(SimDiscoveryTree, ADriveOfABoxWhoseReadFailedHangsBelowItsControllerMarked) {
    useTopologyFile(shippedTopology("default.json"));
    // Injected before the tree is built, for one answer only. If each discovery sent its own bus
    // read, the later ones would succeed and place the box after all.
    ASSERT_EQ(simulatorTool("fault bmic 0x65 1 status=0x80000001"), 0);
    std::vector<std::string> expected = {
        // The unassigned drives in tree order: those in the second box's cage before the controller's.
        "AC:KDXC00001 ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=AC:KDXC00001,PD:8,AC:KDXC00001,PD:9,AC:KDXC00001,PD:10,"
        "AC:KDXC00001,PD:11,AC:KDXC00001,PD:7 "
        "ASSOCIATION_PREFERRED_PATH=AC:KDXC00001,LD:0,AC:KDXC00001,LD:1,AC:KDXC00001,LD:2",
        "AC:KDXC00001,SE:KDXE0000210 <- AC:KDXC00001", "AC:KDXC00001,S:129 <- AC:KDXC00001,SE:KDXE0000210",
        "AC:KDXC00001,DC:102I <- AC:KDXC00001,SE:KDXE0000210"};
    // The second box is listed first, with its cage and drives 8 to 11, since the first one has no
    // enclosure to put in front of it.
    for (int n = 8; n < 12; ++n) {
        const std::string drive = "AC:KDXC00001,PD:" + std::to_string(n);
        expected.insert(expected.end(), {drive + " <- AC:KDXC00001,DC:102I", drive + ",PY:0 <- " + drive});
    }
    // What belongs to the box that was not read follows as direct children of the controller: its
    // processor S:128 before the arrays, and its eight drives after them. The arrays and their
    // role links are the same as without the failure.
    expected.insert(expected.end(),
                    {"AC:KDXC00001,S:128 <- AC:KDXC00001",
                     "AC:KDXC00001,A:0 <- AC:KDXC00001 ASSOCIATION_DATA_DRIVE=AC:KDXC00001,PD:0,AC:KDXC00001,PD:1",
                     "AC:KDXC00001,LD:0 <- AC:KDXC00001,A:0 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001",
                     "AC:KDXC00001,A:1 <- AC:KDXC00001 ASSOCIATION_DATA_DRIVE=AC:KDXC00001,PD:2,AC:KDXC00001,PD:3,"
                     "AC:KDXC00001,PD:4,AC:KDXC00001,PD:5 ASSOCIATION_SPARE_DRIVE=AC:KDXC00001,PD:6",
                     "AC:KDXC00001,LD:1 <- AC:KDXC00001,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001",
                     "AC:KDXC00001,LD:2 <- AC:KDXC00001,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00001"});
    const char* const roles[] = {"ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:0", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:0",
                                 "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1",
                                 "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1", "ASSOCIATION_DATA_DRIVE=AC:KDXC00001,A:1",
                                 "ASSOCIATION_SPARE_DRIVE=AC:KDXC00001,A:1"};
    // Same roles as in the undisturbed tree, with the controller as parent in place of the cage.
    // Drive 7 is again the one without a role, and each drive still has its phy.
    for (int n = 0; n < 8; ++n) {
        const std::string drive = "AC:KDXC00001,PD:" + std::to_string(n);
        expected.push_back(drive + " <- AC:KDXC00001" + (n < 7 ? std::string(" ") + roles[n] : std::string()));
        expected.push_back(drive + ",PY:0 <- " + drive);
    }
    EXPECT_EQ(unitTree(root, "AC:KDXC00001"), expected);
    const DevicePtr controller = childKeyed(root, "AC:KDXC00001");
    ASSERT_NE(controller.get(), nullptr);
    // The marks are private attributes, which the dumped lines do not contain, so they are checked
    // one by one. The controller carries the mark for the enclosure and the drives carry the one
    // for the cage.
    EXPECT_TRUE(controller->hasPrivateAttribute(DiscoverySupport::kEnclosureReplyFailed));
    for (int n = 0; n < 8; ++n) {
        const DevicePtr drive = childKeyed(controller, "AC:KDXC00001,PD:" + std::to_string(n));
        ASSERT_NE(drive.get(), nullptr) << n;
        EXPECT_TRUE(drive->hasPrivateAttribute(DiscoverySupport::kCageReplyFailed)) << n;
    }
    // Opcode 101 is 0x65 in decimal, the read that was made to fail, and detail 0 selects the
    // first box. A single log entry shows that the failed answer was shared and not asked for
    // again.
    EXPECT_EQ(requestLog("opcode = 101 AND detail = 0").size(), 1u) << "one answer for every discovery";
}

// Separates two outcomes that both leave the discovery without a box: a failed controller identify
// says nothing about the boxes, so what is known stays, while a box that no longer answers is
// taken out of the tree.
TEST_F(SimDiscoveryTree, AnEnclosureThatStopsAnsweringIsRemovedWhileAFailedIdentifyRemovesNothing) {
    useTopologyFile(shippedTopology("default.json"));
    unitTree(root, "AC:KDXC00001");
    const DevicePtr controller = childKeyed(root, "AC:KDXC00001");
    ASSERT_NE(controller.get(), nullptr);
    const std::vector<std::string> both = {"AC:KDXC00001,SE:KDXE0000100", "AC:KDXC00001,SE:KDXE0000210"};
    // Walks the tree anew on each call, so the same lambda gives the state before and after each
    // discovery. It refers to the controller pointer above and does not copy it.
    const auto enclosures = [&] {
        std::vector<std::string> keys;
        for (const DevicePtr& e : devicesOfType(controller, "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE"))
            keys.push_back(text(e->toString()));
        return keys;
    };
    // Both enclosures have to be there first, or the later checks for staying and for removal
    // would prove nothing.
    ASSERT_EQ(enclosures(), both);
    // One operation object is performed twice. The shared pointer held here keeps it alive between
    // the two calls.
    const Common::shared_ptr<Core::DeviceOperation> discovery(new Operations::DiscoverStorageEnclosure());

    ASSERT_EQ(simulatorTool("fault bmic 0x11 1 scsi=2 key=5 asc=36"), 0);
    // The failure shows in the return value. The caller learns that the discovery did not succeed,
    // and the enclosures are unchanged.
    EXPECT_FALSE(controller->perform(discovery));
    EXPECT_EQ(enclosures(), both);

    // The second box stops answering.
    ASSERT_EQ(simulatorTool("fault bmic 0x65 10 scsi=2 key=5 asc=36 detail=1"), 0);
    // The discovery succeeds as a whole although one box gave an error, and it then removes that
    // box. The preceding test made the same read fail with a status instead, and there the box was
    // marked as not read.
    EXPECT_TRUE(controller->perform(discovery));
    EXPECT_EQ(enclosures(), std::vector<std::string>{"AC:KDXC00001,SE:KDXE0000100"});
}

// How many devices of each kind lie below a device.
std::map<std::string, size_t> kindsBelow(const DevicePtr& device) {
    // The starting device is not counted, unlike in devicesOfType(). A kind that does not occur
    // gets no entry rather than a zero, so comparing with a complete map also shows that no
    // unlisted kind is present.
    std::map<std::string, size_t> counts;
    // A std::function, because the lambda calls itself by name, which a variable declared with
    // auto could not do in its own initialiser. It captures by reference and is used only while
    // this function runs.
    const std::function<void(const DevicePtr&)> walk = [&](const DevicePtr& d) {
        for (Core::DeviceIterator it = d->beginChild(); it != d->endChild(); ++it) {
            ++counts[text((*it)->getValueFor("ATTR_NAME_TYPE"))];
            walk(*it);
        }
    };
    walk(device);
    return counts;
}

TEST_F(SimDiscoveryTree, TheDiscoveryFixturePlacesEveryKindAndLinksRolesPathsAndAccess) {
    useTopologyFile(shippedTopology("discovery.json"));
    // A rescan from the root empties the units again, so both are re-enumerated after one.
    Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
    // Done once for both units. Calling unitTree() for one after the other would rescan from the
    // root the second time and empty the first unit again.
    root->Reenumerate(shallow);
    const Core::ReenumeratePredicate everything;
    for (const std::string& key : unitKeys(root)) {
        set(childKeyed(root, key), "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
        childKeyed(root, key)->Reenumerate(everything);
    }
    // The order counts too: the two adapters come first, then the host controller, then the
    // storage system.
    EXPECT_EQ(childKeys(root), (std::vector<std::string>{"HBA:502AB5D400000401", "HBA:502AB5D300000401", "AC:KDXC40001",
                                                         "SS:KDXS40500"}))
        << "the fibre adapter by its port name, the host controller by its SAS address";
    const DevicePtr controller = childKeyed(root, "AC:KDXC40001");
    const DevicePtr box = childKeyed(root, "SS:KDXS40500");
    ASSERT_NE(controller.get(), nullptr);
    ASSERT_NE(box.get(), nullptr);
    // Here 14 drives have 14 phys, one each. The box's map below has no phy entry at all, which
    // means that its five drives must have none.
    EXPECT_EQ(kindsBelow(controller), (std::map<std::string, size_t>{{"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", 1},
                                                                     {"ATTR_VALUE_TYPE_SEP", 1},
                                                                     {"ATTR_VALUE_TYPE_DRIVE_CAGE", 1},
                                                                     {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 14},
                                                                     {"ATTR_VALUE_TYPE_PHY", 14},
                                                                     {"ATTR_VALUE_TYPE_TAPE_DRIVE", 1},
                                                                     {"ATTR_VALUE_TYPE_ARRAY", 2},
                                                                     {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 3},
                                                                     {"ATTR_VALUE_TYPE_MIRROR_GROUP", 2},
                                                                     {"ATTR_VALUE_TYPE_PARITY_GROUP", 2}}));
    EXPECT_EQ(kindsBelow(box), (std::map<std::string, size_t>{{"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", 2},
                                                              {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", 1},
                                                              {"ATTR_VALUE_TYPE_DRIVE_CAGE", 2},
                                                              {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 5},
                                                              {"ATTR_VALUE_TYPE_TAPE_DRIVE", 1},
                                                              {"ATTR_VALUE_TYPE_ARRAY", 1},
                                                              {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 1},
                                                              {"ATTR_VALUE_TYPE_INITIATOR", 2}}));

    // The outer loop runs over the kinds, so the mirror groups come before the parity groups
    // whatever their order in the tree.
    std::vector<std::string> groups;
    for (const char* type : {"ATTR_VALUE_TYPE_MIRROR_GROUP", "ATTR_VALUE_TYPE_PARITY_GROUP"})
        for (const DevicePtr& group : devicesOfType(controller, type))
            groups.push_back(text(group->toString()) + associationsOf(group));
    // LD:0 lies on drives 0 to 3 and is split into two mirror groups of two. LD:2 lies on drives 4
    // to 9 and is split into two parity groups of three. The drives of a group are neighbours in
    // number.
    EXPECT_EQ(groups, (std::vector<std::string>{
                          "AC:KDXC40001,LD:0,MG:0 ASSOCIATION_DATA_DRIVE=AC:KDXC40001,PD:0,AC:KDXC40001,PD:1",
                          "AC:KDXC40001,LD:0,MG:1 ASSOCIATION_DATA_DRIVE=AC:KDXC40001,PD:2,AC:KDXC40001,PD:3",
                          "AC:KDXC40001,LD:2,PG:0 ASSOCIATION_DATA_DRIVE=AC:KDXC40001,PD:4,AC:KDXC40001,PD:5,"
                          "AC:KDXC40001,PD:6",
                          "AC:KDXC40001,LD:2,PG:1 ASSOCIATION_DATA_DRIVE=AC:KDXC40001,PD:7,AC:KDXC40001,PD:8,"
                          "AC:KDXC40001,PD:9"}));

    // Follows the link upwards from the tape, where the other checks go from parent to child. The
    // counts above put exactly one tape below this controller.
    const DevicePtr tape = devicesOfType(controller, "ATTR_VALUE_TYPE_TAPE_DRIVE").front();
    EXPECT_EQ(text(tape->pParent()->toString()), "AC:KDXC40001,DC:001I") << "the tape sits in a bay of the cage";
    const DevicePtr sep = devicesOfType(controller, "ATTR_VALUE_TYPE_SEP").front();
    EXPECT_EQ(
        attributesOf(sep, {"ATTR_NAME_FIRMWARE_REVISION", "ATTR_NAME_NVRAM_CONFIGURATION_MODE",
                           "ATTR_NAME_CURRENT_CONFIGURATION_MODE"}),
        (std::vector<std::string>{"ATTR_NAME_FIRMWARE_REVISION=2.10",
                                  "ATTR_NAME_NVRAM_CONFIGURATION_MODE=ATTR_VALUE_NVRAM_CONFIGURATION_MODE_2",
                                  "ATTR_NAME_CURRENT_CONFIGURATION_MODE=ATTR_VALUE_CURRENT_CONFIGURATION_MODE_2"}));

    // A grant-all entry links its initiator to the box only, an entry naming logical drive 0 to
    // that drive only. The one drive in no array is the box's unassigned drive, and in
    // active-standby only the active controller is the drive's preferred path.
    EXPECT_EQ(associationsOf(box),
              " ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=SS:KDXS40500,PD:4 "
              "ASSOCIATION_INITIATOR_WITH_ACCESS=SS:KDXS40500,I:502AB5D400000401");
    // Two steps down, since the logical drive hangs below the array and childKeyed() looks at
    // direct children only. Together with the box's own links above, this shows that an initiator
    // appears at the level its entry names and not at both.
    EXPECT_EQ(associationsOf(childKeyed(childKeyed(box, "SS:KDXS40500,A:0"), "SS:KDXS40500,LD:0")),
              " ASSOCIATION_PREFERRED_PATH=AC:KDXC40501 "
              "ASSOCIATION_INITIATOR_WITH_ACCESS=SS:KDXS40500,I:502AB5D5000004EF");
    const auto initiator = {"ATTR_NAME_CONNECTION_NAME", "ATTR_NAME_LOCATION", "ATTR_NAME_STATUS"};
    EXPECT_EQ(
        attributesOf(childKeyed(box, "SS:KDXS40500,I:502AB5D400000401"), initiator),
        (std::vector<std::string>{"ATTR_NAME_CONNECTION_NAME=hostA", "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_LOCAL",
                                  "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_ONLINE"}));
    // The remote initiator is still listed with its name although it is offline, so being logged
    // in is not a condition for being in the tree.
    EXPECT_EQ(
        attributesOf(childKeyed(box, "SS:KDXS40500,I:502AB5D5000004EF"), initiator),
        (std::vector<std::string>{"ATTR_NAME_CONNECTION_NAME=hostB", "ATTR_NAME_LOCATION=ATTR_VALUE_LOCATION_REMOTE",
                                  "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OFFLINE"}));
}

}  // namespace sim_discoverytree_test
