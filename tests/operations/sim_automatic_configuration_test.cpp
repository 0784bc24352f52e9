// The three automatic configurations through the operation interface against the simulated
// library (no command line reaches them): unassigned drives formed into arrays with or without
// spares, an array's free space filled, and the whole controller configured in one step.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/capabilityfinder.h"
#include "operations/writeconfigureunusedspace.h"
#include "schema/array.h"
#include "tests/operations/configured_controller.h"

namespace sim_automatic_configuration_test {

using HandBuiltTree::text;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;

const char* const kConfigureUnassigned = "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE";
const char* const kConfigureUnusedSpace = "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE";
const char* const kAutoConfigure = "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE";
const char* const kCreateArray = "OPERATION_WRITE_CREATE_ARRAY";

// A SAS controller without a cache board (so no accelerator is switched): one RAID 1 array of a small logical drive on
// drives 0 and 1, and six equal unassigned drives, 2 to 7.
const char* const kTopology = R"({"name": "automatic", "controllers": [{
    "slot": 3, "model_code": "0x4A2B1A7C", "firmware": "2.50", "serial": "KDXC01401", "sas": true,
    "cache": {"present": false}, "features": ["raid50", "raid60"],
    "max_stripe": {"raid01": 512, "raid45": 1024, "raid6": 512},
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00001"},
      {"location": "1I:1:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00002"},
      {"location": "1I:1:3", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00003"},
      {"location": "1I:1:4", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00004"},
      {"location": "1I:1:5", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00005"},
      {"location": "1I:1:6", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00006"},
      {"location": "1I:1:7", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00007"},
      {"location": "1I:1:8", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXA00008"}],
    "arrays": [{"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"raid": "1", "blocks": 2097152}]}]}]})";

// An array as "data drives | spares", drive numbers ascending.
std::string layoutOf(const Schema::Array& array) {
    std::string line;
    for (unsigned int n = 0; n < array.dataDriveList().size(); ++n)
        if (array.dataDriveList().test(n)) line += std::to_string(n) + " ";
    line += "|";
    for (unsigned int n = 0; n < array.spareDriveList().size(); ++n)
        if (array.spareDriveList().test(n)) line += " " + std::to_string(n);
    return line;
}

class SimAutomaticConfiguration : public ConfiguredController {
protected:
    void SetUp() override {
        useTopologyText(kTopology);
        ASSERT_NE(discover("KDXC01401").get(), nullptr);
    }

    // The controller again, the keys (", \"status\": \"failed\"") added to each drive of the serials.
    void useDrivesWith(std::initializer_list<const char*> serials, const std::string& keys) {
        std::string topology = kTopology;
        for (const char* serial : serials) {
            const std::string drive = std::string("\"serial\": \"") + serial + "\"";
            topology.insert(topology.find(drive + "}") + drive.size(), keys);
        }
        useTopologyText(topology);
        ASSERT_NE(discover("KDXC01401").get(), nullptr);
    }

    std::vector<std::string> arrayLayouts() {
        std::vector<std::string> layouts;
        for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_ARRAY"))
            layouts.push_back(layoutOf(dynamic_cast<const Schema::Array&>(*keyed(key))));
        return layouts;
    }

    // The levels auto-configuration offers the controller, each marked "*" when it is the default
    // and "+spare" when a spare may be asked for.
    std::vector<std::string> offeredLevels() {
        const Common::shared_ptr<Core::Capability> tree =
            controller->getOperation(kAutoConfigure)->getCapabilityPtr(controller);
        Core::CapabilityFinder finder(tree);
        finder.Add(Core::Attribute(CAP::ATTR_NAME_ATTRIBUTE_NAME, LD::ATTR_NAME_RAID));
        const Common::shared_ptr<Core::Capability> levels = finder.find();
        std::vector<std::string> offered;
        if (levels.get() == nullptr) return offered;
        for (Core::Capability::const_iterator it = levels->beginChild(); it != levels->endChild(); ++it) {
            const bool isDefault =
                text((*it)->getValueFor(CAP::ATTR_NAME_DEFAULT_VALUE)) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE;
            const bool spares = (*it)->beginChild() != (*it)->endChild();
            offered.push_back(text((*it)->getValueFor(LD::ATTR_NAME_RAID)).substr(11) + (isDefault ? "*" : "") +
                              (spares ? "+spare" : ""));
        }
        return offered;
    }

    // Each logical drive as "level on drives", in tree order.
    std::vector<std::string> logicalDrives() {
        std::vector<std::string> drives;
        for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE")) {
            const DevicePtr volume = keyed(key);
            const Schema::Array& array = dynamic_cast<const Schema::Array&>(*volume->pParent());
            drives.push_back(text(volume->getValueFor(LD::ATTR_NAME_RAID)).substr(11) + " on " +
                             layoutOf(array).substr(0, layoutOf(array).find('|')));
        }
        return drives;
    }
};

TEST_F(SimAutomaticConfiguration, SixEqualDrivesBecomeOneArrayForRaid5) {
    ASSERT_EQ(offer(controller, kConfigureUnassigned), "offered");
    const Core::OperationReturn result =
        perform(controller, kConfigureUnassigned, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_TRUE(configurationWrites().empty()) << "arrays live in the tree until their first logical drive";
    rescan();
    EXPECT_EQ(arrayLayouts(), (std::vector<std::string>{"0 1 |", "2 3 4 5 6 7 |"}));
    EXPECT_EQ(offer(controller, kCreateArray),
              "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE");
}

TEST_F(SimAutomaticConfiguration, MirrorsWithSparesShareTheSpareAndLeaveTheLastDriveAlone) {
    const Core::OperationReturn result =
        perform(controller, kConfigureUnassigned,
                {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_1"}, {"ATTR_NAME_ASSIGN_SPARE", "ATTR_VALUE_ASSIGN_SPARE_TRUE"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    const std::vector<std::string> layouts = arrayLayouts();
    ASSERT_EQ(layouts.size(), 4u) << "the old array and three new ones";
    // Two mirrors share one spare; the last drive forms an array of its own, without a spare.
    std::vector<std::string> made(layouts.begin() + 1, layouts.end());
    std::multiset<std::string> spares;
    unsigned int dataDrives = 0;
    for (const std::string& layout : made) {
        const std::string data = layout.substr(0, layout.find('|'));
        dataDrives += static_cast<unsigned int>(std::count(data.begin(), data.end(), ' '));
        spares.insert(layout.substr(layout.find('|')));
    }
    EXPECT_EQ(dataDrives, 5u) << "six drives, one of them the spare";
    EXPECT_EQ(spares.count("|"), 1u) << "the one-drive array";
    ASSERT_EQ(spares.size(), 3u);
    EXPECT_EQ(*spares.rbegin(), *std::next(spares.begin(), 1)) << "the same spare for both mirrors";
}

TEST_F(SimAutomaticConfiguration, UnusedSpaceIsFilledWithTheDefaultLevelAtTheLargestSize) {
    const DevicePtr array = keyed("AC:KDXC01401,A:0");
    ASSERT_NE(array.get(), nullptr);
    ASSERT_EQ(offer(array, kConfigureUnusedSpace), "offered");
    const Core::OperationReturn result = perform(array, kConfigureUnusedSpace, {{"ATTR_NAME_RAID", "Any"}});
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{1});
    rescan();
    EXPECT_EQ(logicalDrives(), (std::vector<std::string>{"RAID_1 on 0 1 ", "RAID_1 on 0 1 "}));
    EXPECT_EQ(offer(keyed("AC:KDXC01401,A:0"), kConfigureUnusedSpace),
              "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE");
    // Asked all the same with nothing left to fill: success without a write.
    Common::shared_ptr<Core::DeviceOperation> direct(new Operations::WriteConfigureUnusedSpace());
    direct->SetArgument(
        Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET, Core::Attribute("ATTR_NAME_RAID", "Any")));
    EXPECT_TRUE(keyed("AC:KDXC01401,A:0")->perform(direct));
    EXPECT_EQ(configurationWrites().size(), 1u);
}

TEST_F(SimAutomaticConfiguration, ParityGroupLevelsFillTheArrayWithTheirDefaultGroupCount) {
    ASSERT_TRUE(perform(controller, kConfigureUnassigned, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_50"}}));
    rescan();
    DevicePtr made;
    for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_ARRAY"))
        if (dynamic_cast<const Schema::Array&>(*keyed(key)).dataDriveList().test(2)) made = keyed(key);
    ASSERT_NE(made.get(), nullptr);
    const Core::OperationReturn result =
        perform(made, kConfigureUnusedSpace, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_50"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    EXPECT_EQ(logicalDrives(), (std::vector<std::string>{"RAID_1 on 0 1 ", "RAID_50 on 2 3 4 5 6 7 "}));
    const DevicePtr volume = keyed("AC:KDXC01401,LD:1");
    ASSERT_NE(volume.get(), nullptr);
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_PARITY_GROUP_COUNT)), "2") << "the smallest count, the default";
}

TEST_F(SimAutomaticConfiguration, AutoConfigurationMakesArraysThenFillsEveryArray) {
    ASSERT_EQ(offer(controller, kAutoConfigure), "offered");
    const Core::OperationReturn result = perform(controller, kAutoConfigure, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    // The mirror cannot take RAID 5 and gets its default level; the new array gets RAID 5.
    EXPECT_EQ(logicalDrives(),
              (std::vector<std::string>{"RAID_1 on 0 1 ", "RAID_1 on 0 1 ", "RAID_5 on 2 3 4 5 6 7 "}));
    EXPECT_EQ(offer(controller, kAutoConfigure),
              "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE");
}

TEST_F(SimAutomaticConfiguration, AutoConfigurationOffersTheLevelsOfTheUnassignedDrivesFirst) {
    EXPECT_EQ(offeredLevels(),
              (std::vector<std::string>{"RAID_0", "RAID_1+spare", "RAID_10+spare", "RAID_5+spare", "RAID_6*+spare"}));
}

TEST_F(SimAutomaticConfiguration, AutoConfigurationWithoutALevelChangesNothing) {
    const Core::OperationReturn result = perform(controller, kAutoConfigure);
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_ARGUMENT_MISSING");
    rescan();
    EXPECT_EQ(arrayLayouts(), std::vector<std::string>{"0 1 |"});
    EXPECT_TRUE(configurationWrites().empty());
}

}  // namespace sim_automatic_configuration_test

namespace sim_automatic_configuration_test {

// The same controller without any array yet.
class SimEmptyController : public ConfiguredController {
protected:
    void SetUp() override {
        std::string topology = kTopology;
        const size_t arrays = topology.find(",\n    \"arrays\"");
        topology = topology.substr(0, arrays) + "}]}";
        useTopologyText(topology);
        ASSERT_NE(discover("KDXC01401").get(), nullptr);
    }
};

TEST_F(SimEmptyController, AutoConfigurationOfAnEmptyControllerMakesItsFirstArrayAndLogicalDrive) {
    const Core::OperationReturn result = perform(controller, kAutoConfigure, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{0});
    rescan();
    EXPECT_EQ(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE"), std::vector<std::string>{"AC:KDXC01401,LD:0"});
    const DevicePtr volume = keyed("AC:KDXC01401,LD:0");
    ASSERT_NE(volume.get(), nullptr);
    EXPECT_EQ(text(volume->getValueFor(LD::ATTR_NAME_RAID)), "ATTR_VALUE_RAID_5");
    EXPECT_EQ(offer(controller, kAutoConfigure),
              "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE");
}

}  // namespace sim_automatic_configuration_test

namespace sim_automatic_configuration_test {

// The same controller with three of its six unassigned drives failed, 6 to 8.
class SimControllerWithFailedDrives : public SimAutomaticConfiguration {
protected:
    void SetUp() override { useDrivesWith({"KXA00006", "KXA00007", "KXA00008"}, ", \"status\": \"failed\""); }
};

// A failed drive would keep every logical drive off an array it joined: the working drives of
// its size form the array and take the level asked for; the failed ones stay unassigned.
TEST_F(SimControllerWithFailedDrives, AutoConfigurationLeavesFailedDrivesOutOfTheNewArray) {
    const Core::OperationReturn result = perform(controller, kAutoConfigure, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    EXPECT_EQ(logicalDrives(), (std::vector<std::string>{"RAID_1 on 0 1 ", "RAID_1 on 0 1 ", "RAID_5 on 2 3 4 "}));
    for (const char* key : {"AC:KDXC01401,PD:5", "AC:KDXC01401,PD:6", "AC:KDXC01401,PD:7"}) {
        const DevicePtr failed = keyed(key);
        ASSERT_NE(failed.get(), nullptr) << key;
        EXPECT_EQ(text(failed->getValueFor("ATTR_NAME_DRIVE_TYPE")), "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED") << key;
    }
}

// The levels offered are those three working drives can form: no RAID 1+0 or 6, and RAID 5
// without a spare.
TEST_F(SimControllerWithFailedDrives, AutoConfigurationOffersTheLevelsOfTheWorkingDrives) {
    EXPECT_EQ(offeredLevels(), (std::vector<std::string>{"RAID_0", "RAID_1+spare", "RAID_5*"}));
}

}  // namespace sim_automatic_configuration_test

namespace sim_automatic_configuration_test {

// The same controller with one unassigned drive, 2, a failed SATA drive: the choices of a new array
// offer SATA drives before SAS ones.
class SimControllerWithAFailedSataDrive : public SimAutomaticConfiguration {
protected:
    void SetUp() override { useDrivesWith({"KXA00003"}, ", \"interface\": \"SATA\", \"status\": \"failed\""); }
};

// The SATA choice holds only the failed drive: the five SAS drives still form the array, and the
// failed one stays unassigned.
TEST_F(SimControllerWithAFailedSataDrive, TheWorkingDrivesOfTheNextInterfaceFormTheArray) {
    const Core::OperationReturn result =
        perform(controller, kConfigureUnassigned, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    EXPECT_EQ(arrayLayouts(), (std::vector<std::string>{"0 1 |", "3 4 5 6 7 |"}));
    EXPECT_EQ(text(keyed("AC:KDXC01401,PD:2")->getValueFor("ATTR_NAME_DRIVE_TYPE")),
              "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED");
}

// The same controller with two of its unassigned drives, 2 and 3, working SATA drives: both
// interfaces offer usable drives.
class SimControllerWithTwoInterfaces : public SimAutomaticConfiguration {
protected:
    void SetUp() override { useDrivesWith({"KXA00003", "KXA00004"}, ", \"interface\": \"SATA\""); }
};

// Each array is made of one interface's drives, the first interface's first: the SATA pair, then
// the four SAS drives.
TEST_F(SimControllerWithTwoInterfaces, TheFirstInterfaceThatOffersDrivesFormsTheFirstArray) {
    const Core::OperationReturn result =
        perform(controller, kConfigureUnassigned, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_0"}});
    ASSERT_TRUE(result) << statusOf(result);
    rescan();
    EXPECT_EQ(arrayLayouts(), (std::vector<std::string>{"0 1 |", "2 3 |", "4 5 6 7 |"}));
}

// Drives of an interface no array choice holds: create array is offered for them, but none can
// be taken, so the operation fails with nothing made instead of reporting them configured.
TEST_F(SimAutomaticConfiguration, UsableDrivesThatNoChoiceHoldsFailTheOperation) {
    for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_PHYSICAL_DRIVE"))
        HandBuiltTree::set(keyed(key), "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_UNKNOWN");
    ASSERT_EQ(offer(controller, kCreateArray), "offered");
    const Core::OperationReturn result =
        perform(controller, kConfigureUnassigned, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    rescan();
    EXPECT_EQ(arrayLayouts(), std::vector<std::string>{"0 1 |"});
}

}  // namespace sim_automatic_configuration_test
