// The create and delete functors driving the configuration operations against the simulated
// library: what the controller holds afterwards, as a fresh discovery finds it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/createop.h"
#include "cli/commands/deleteop.h"
#include "tests/cli/sim_discovered_tree.h"
#include "tests/cli/standardstreams.h"
#include "tests/support/hand_built_tree.h"

namespace {

using HandBuiltTree::text;

// The shipped configuration topology: controller KDXC30001 with array A (logical drive 0) on
// 1I:1:1-2, array B (logical drives 5 and 9) on 1I:1:3-5, unassigned drives 1I:1:6-12 and
// 2I:2:1-2, a failed unassigned 2I:2:4.
class SimWriteFunctors : public SimDiscoveredTree {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("config.json"));
        discover();
    }
    DevicePtr controller() const { return find("AC:KDXC30001"); }
    // The arrays and logical drives of the controller, by key.
    std::vector<std::string> configuration() const {
        std::vector<std::string> found;
        Core::DeviceFinder finder(controller());
        Core::DeviceList devices;
        finder.find(devices, Core::DeviceFinder::DOWN);
        for (auto it = devices.begin(); it != devices.end(); ++it) {
            const std::string type = text((*it)->getValueFor(ATTR_NAME_TYPE));
            if (type == ATTR_VALUE_TYPE_ARRAY || type == ATTR_VALUE_TYPE_LOGICAL_DRIVE)
                found.push_back(text((*it)->toString()));
        }
        return found;
    }
    static CCreateOp create(const std::string& drives, const std::string& raid, const std::string& size) {
        return CCreateOp(raid, "default", "default", "default", size, "disable", drives, "", "", &std::cout);
    }
};

const std::vector<std::string> kConfigured = {"AC:KDXC30001,A:0", "AC:KDXC30001,LD:0", "AC:KDXC30001,A:1",
                                              "AC:KDXC30001,LD:5", "AC:KDXC30001,LD:9"};

// The stand-in refuses the cache record the accelerator step of a logical-drive creation reads,
// so that step's report is not looked at here: what counts is what the controller holds.
TEST_F(SimWriteFunctors, ACreatedLogicalDriveOnNewDrivesIsFoundOnTheControllerAfterwards) {
    ASSERT_EQ(configuration(), kConfigured);
    kdxtest::StandardStreams streams;
    create("1I:1:6,1I:1:7", "1", "1000")(controller());
    discover();
    // The new array's logical drive 1 comes before array B's 5 and 9, so the new array is B now.
    ASSERT_EQ(configuration(), (std::vector<std::string>{"AC:KDXC30001,A:0", "AC:KDXC30001,LD:0", "AC:KDXC30001,A:1",
                                                         "AC:KDXC30001,LD:1", "AC:KDXC30001,A:2", "AC:KDXC30001,LD:5",
                                                         "AC:KDXC30001,LD:9"}))
        << streams.output();
    const DevicePtr created = find("AC:KDXC30001,LD:1");
    EXPECT_EQ(text(created->getValueFor(ATTR_NAME_RAID)), ATTR_VALUE_RAID_1);
    // 1000 MB as the shell asks for it, fitted to whole stripes by the controller.
    EXPECT_EQ(std::stoull(text(created->getValueFor(ATTR_NAME_USEABLE_BLOCKS))) / 2048, 1000u);
    std::vector<std::string> members;
    for (const DevicePtr& drive : Common::getChildren(find("AC:KDXC30001,A:1"), ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        members.push_back(CMFacade::deviceName(drive, 0));
    EXPECT_EQ(members, (std::vector<std::string>{"physicaldrive 1I:1:6", "physicaldrive 1I:1:7"}));
}

TEST_F(SimWriteFunctors, ALogicalDriveRefusedOnTheNewArrayLeavesTheControllerAsItWas) {
    kdxtest::StandardStreams streams;
    create("1I:1:8,1I:1:9", "6", "default")(controller());
    EXPECT_EQ(CError::errorCode(), 1);
    EXPECT_NE(streams.output().find("\"raid=6\" is not a valid option for array C"), std::string::npos)
        << streams.output();
    discover();
    EXPECT_EQ(configuration(), kConfigured);
}

TEST_F(SimWriteFunctors, DeletesReachTheControllerAndClearingEmptiesIt) {
    kdxtest::StandardStreams streams;
    CDeleteOp remover(&std::cout);
    remover(find("AC:KDXC30001,LD:9"));
    EXPECT_EQ(streams.output(), "");
    discover();
    EXPECT_EQ(configuration(), (std::vector<std::string>{"AC:KDXC30001,A:0", "AC:KDXC30001,LD:0", "AC:KDXC30001,A:1",
                                                         "AC:KDXC30001,LD:5"}));
    remover(controller());
    EXPECT_EQ(streams.output(), "");
    EXPECT_EQ(configuration(), std::vector<std::string>{}) << "the cleared controller was re-enumerated";
    discover();
    EXPECT_EQ(configuration(), std::vector<std::string>{});
}

}  // namespace
