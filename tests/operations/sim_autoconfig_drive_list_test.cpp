// Automatic configuration acts only on a drive list discovery read whole: a drive cage that does
// not answer leaves its enclosure's drives unknown, so nothing is configured, while a box number
// that does not answer between enclosures that all do hides nothing.
#include <string>
#include <vector>

#include "storage/discoverdrivecage.h"
#include "storage/discovery_support.h"
#include "tests/operations/configured_controller.h"

namespace {

const char* const kAutoConfigure = "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE";
const char* const kEnclosure = "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE";

class SimDriveCageNotAnswering : public ConfiguredController {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("config.json"));
        useCommandCache();
        ASSERT_NE(discover("KDXC30001").get(), nullptr);
    }
};

// Box 2 (box index 1) holds unassigned drives; on the next command line its drive cage is read
// again and does not answer.
TEST_F(SimDriveCageNotAnswering, AutoconfigWritesNothing) {
    DevicePtr box2;
    for (const std::string& key : keysOfType(kEnclosure))
        if (key.find("KDXE30002") != std::string::npos) box2 = keyed(key);
    ASSERT_NE(box2.get(), nullptr);
    ASSERT_FALSE(DiscoverySupport::drivesNotAllRead(*controller));
    QRMCommon::BeginCommandLine();
    QRMCommon::ClearCacheModCache(controller);
    ASSERT_EQ(simulatorTool("fault bmic 0x65 1 detail=1 command=4"), 0);
    box2->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverDriveCage()));

    EXPECT_TRUE(DiscoverySupport::drivesNotAllRead(*controller));
    const Core::OperationReturn result = perform(controller, kAutoConfigure, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    EXPECT_NE(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_TRUE(configurationWrites().empty());
}

// Two cages at box indexes 0 and 2: the controller answers nothing at index 1.
const char* const kGapTopology = R"({"name": "gap", "controllers": [{
    "slot": 3, "model_code": "0x4A2B1A7C", "firmware": "2.50", "serial": "KDXC01402", "sas": true,
    "cache": {"present": false},
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXG00001"},
      {"location": "1I:1:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXG00002"},
      {"location": "2I:2:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXG00003"},
      {"location": "2I:2:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXG00004"}],
    "enclosures": [
      {"box": 1, "kind": "cage", "port": "1I", "bays": 4, "serial": "KDXE14001"},
      {"box": 2, "kind": "cage", "port": "2I", "bays": 4, "serial": "KDXE14002", "box_index": 2}]}]})";

class SimBoxIndexGap : public ConfiguredController {
protected:
    void SetUp() override {
        useTopologyText(kGapTopology);
        useCommandCache();
        ASSERT_NE(discover("KDXC01402").get(), nullptr);
    }
};

TEST_F(SimBoxIndexGap, EveryEnclosureFoundPastTheGapLeavesTheDriveListWholeAndAutoconfigConfigures) {
    const std::vector<LoggedRequest> gap = requestLog("call = 'bmic' AND opcode = 101 AND detail = 1");
    ASSERT_FALSE(gap.empty()) << "the walk asked for box index 1";
    EXPECT_EQ(keysOfType(kEnclosure).size(), 2u);
    EXPECT_EQ(keysOfType("ATTR_VALUE_TYPE_PHYSICAL_DRIVE").size(), 4u);
    EXPECT_FALSE(DiscoverySupport::drivesNotAllRead(*controller));

    const Core::OperationReturn result = perform(controller, kAutoConfigure, {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"}});
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(configurationWrites(), std::vector<unsigned int>{0});
}

}  // namespace
