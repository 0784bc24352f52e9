// Deleting a controller's last logical drive through the simulated library: the controller's
// settings go back to their defaults once the delete is done, a delete the controller refuses
// leaves them as they were, and a logical drive that is not the controller's last keeps them.
#include <algorithm>

#include "tests/operations/configured_controller.h"

namespace {

const char* const kDeleteLogicalDrive = "OPERATION_WRITE_DELETE_LOGICAL_DRIVE";
constexpr int64_t kConfigurationWrite = 0x51;
constexpr int64_t kSetControllerParameters = 0x63;

// One RAID 1 logical drive, the controller's only one; settings away from their defaults.
const char kOneLogicalDrive[] = R"({"name": "one logical drive", "controllers": [{
  "slot": 2, "model_code": "0x4A2B1A7C", "serial": "KDXC05101", "max_logical": 32, "max_physical": 128,
  "parameters": {"rebuild_priority": "high", "post_timeout": 30, "drive_write_cache": true},
  "enclosures": [{"box": 1, "kind": "cage", "port": "1I", "bays": 4, "serial": "KDXE05101"}],
  "physical_drives": [
    {"location": "1I:1:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXS51001", "interface": "SAS"},
    {"location": "1I:1:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXS51002", "interface": "SAS"},
    {"location": "1I:1:3", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXS51003", "interface": "SAS"}],
  "arrays": [{"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"number": 0, "raid": "1", "blocks": 204000000}]}]}]})";

// The same controller with a second array: logical drive 1, alone on its array, is not the
// controller's last.
std::string twoLogicalDrives() {
    std::string topology = kOneLogicalDrive;
    const std::string lastArray = R"("logical_drives": [{"number": 0, "raid": "1", "blocks": 204000000}]})";
    topology.insert(topology.find(lastArray) + lastArray.size(),
                    R"(, {"drives": ["1I:1:3"], "logical_drives": [{"number": 1, "raid": "0", "blocks": 204000000}]})");
    return topology;
}

class SimDeleteLastLogicalDrive : public ConfiguredController {
protected:
    void SetUp() override { start(kOneLogicalDrive, "AC:KDXC05101,LD:0"); }

    void start(const std::string& topology, const std::string& drive) {
        useTopologyText(topology);
        ASSERT_NE(discover("KDXC05101").get(), nullptr);
        ASSERT_EQ(offer(keyed(drive), kDeleteLogicalDrive), "offered");
        ASSERT_EQ(settings(), kChanged);
    }

    std::vector<std::string> settings() const {
        std::vector<std::string> shown;
        for (const char* name :
             {"ATTR_NAME_DRIVE_WRITE_CACHE", "ATTR_NAME_REBUILD_PRIORITY", "ATTR_NAME_POST_PROMPT_TIMEOUT"})
            shown.push_back(std::string(name) + "=" +
                            (controller->hasAttribute(name) ? HandBuiltTree::text(controller->getValueFor(name))
                                                            : std::string("(none)")));
        return shown;
    }
    // The configuration and controller-parameter writes, by opcode, in the order they were sent.
    std::vector<int64_t> writes() {
        std::vector<int64_t> opcodes;
        for (const LoggedRequest& request : requestLog("call = 'bmic' AND opcode IN (81, 99)"))
            opcodes.push_back(request.opcode);
        return opcodes;
    }

    const std::vector<std::string> kChanged = {"ATTR_NAME_DRIVE_WRITE_CACHE=ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED",
                                               "ATTR_NAME_REBUILD_PRIORITY=ATTR_VALUE_REBUILD_PRIORITY_HIGH",
                                               "ATTR_NAME_POST_PROMPT_TIMEOUT=30"};
};

TEST_F(SimDeleteLastLogicalDrive, TheDefaultsComeBackAfterTheDelete) {
    const Core::OperationReturn result = perform(keyed("AC:KDXC05101,LD:0"), kDeleteLogicalDrive);
    ASSERT_TRUE(result) << statusOf(result);
    const std::vector<int64_t> sent = writes();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), kConfigurationWrite) << "the delete goes first";
    EXPECT_NE(std::find(sent.begin(), sent.end(), kSetControllerParameters), sent.end());
    rescan();
    EXPECT_TRUE(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE").empty());
    // The drive write cache switched off, the other parameters at their defaults.
    EXPECT_EQ(settings(), (std::vector<std::string>{"ATTR_NAME_DRIVE_WRITE_CACHE=ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED",
                                                    "ATTR_NAME_REBUILD_PRIORITY=ATTR_VALUE_REBUILD_PRIORITY_MEDIUM",
                                                    "ATTR_NAME_POST_PROMPT_TIMEOUT=15"}));
}

TEST_F(SimDeleteLastLogicalDrive, ARefusedDeleteKeepsTheSettings) {
    ASSERT_EQ(simulatorTool("fault bmic 0x51 1 command=4"), 0);
    const Core::OperationReturn result = perform(keyed("AC:KDXC05101,LD:0"), kDeleteLogicalDrive);
    EXPECT_FALSE(result);
    EXPECT_EQ(writes(), std::vector<int64_t>{kConfigurationWrite}) << "no setting is written";
    rescan();
    EXPECT_EQ(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE"), std::vector<std::string>{"AC:KDXC05101,LD:0"});
    EXPECT_EQ(settings(), kChanged);
}

// The delete is done when the restore fails: the result names the deleted drive.
TEST_F(SimDeleteLastLogicalDrive, ARefusedRestoreStillReportsTheDeletedDrive) {
    ASSERT_EQ(simulatorTool("fault bmic 0x63 1 command=4"), 0);
    const Core::OperationReturn result = perform(keyed("AC:KDXC05101,LD:0"), kDeleteLogicalDrive);
    EXPECT_FALSE(result);
    ASSERT_TRUE(result.hasAttribute("ATTR_NAME_DRIVE_NUMBER"));
    EXPECT_EQ(HandBuiltTree::text(result.getValueFor("ATTR_NAME_DRIVE_NUMBER")), "0");
    rescan();
    EXPECT_TRUE(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE").empty());
}

TEST_F(SimDeleteLastLogicalDrive, TheLastOfAnArrayButNotOfTheControllerKeepsTheSettings) {
    start(twoLogicalDrives(), "AC:KDXC05101,LD:1");
    const Core::OperationReturn result = perform(keyed("AC:KDXC05101,LD:1"), kDeleteLogicalDrive);
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(writes(), std::vector<int64_t>{kConfigurationWrite});
    rescan();
    EXPECT_EQ(keysOfType("ATTR_VALUE_TYPE_LOGICAL_DRIVE"), std::vector<std::string>{"AC:KDXC05101,LD:0"});
    EXPECT_EQ(settings(), kChanged);
}

}  // namespace
