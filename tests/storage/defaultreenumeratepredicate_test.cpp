// How far the storage module's default predicate lets a re-enumeration discover.
#include <gtest/gtest.h>

#include "storage/defaultreenumeratepredicate.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
using Interface::StorageMod::DefaultReenumeratePredicate;

// Checks how the starting device handed to the predicate's constructor decides which later
// discoveries it permits. The fixture builds a small tree of a root, a storage box, a controller
// beside it and an array under that controller. Each test then makes a predicate for one starting
// point and asks it about device and operation pairs.
const char* const kDiscoverControllers = "OPERATION_DISCOVER_ARRAY_CONTROLLERS";
const char* const kDiscoverArrays = "OPERATION_DISCOVER_ARRAYS";
const char* const kDiscoverDrives = "OPERATION_DISCOVER_PHYSICAL_DRIVES";

class DefaultPredicate : public ::testing::Test {
protected:
    // Members initialise in declaration order and each one below uses an earlier one, so
    // rootDevice must stay first and localArray after local.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box = adopt(root, storageSystem("KDXS00800"));
    DevicePtr local = adopt(root, controller("KDXC00801"));
    DevicePtr localArray = adopt(local, array(0));
};

TEST_F(DefaultPredicate, MadeForTheRootItStopsDiscoveryAtTheControllers) {
    DefaultReenumeratePredicate predicate(root);
    struct Case {
        const char* what;
        // The same operation can get opposite answers: discovering controllers is allowed on the
        // box but refused on the controller, so a row needs both device and operation.
        DevicePtr device;
        const char* operation;
        bool allowed;
    } cases[] = {
        {"controller, arrays", local, kDiscoverArrays, false},
        {"controller, its own controllers", local, kDiscoverControllers, false},
        {"box, its controllers", box, kDiscoverControllers, true},
        {"box, its drives", box, kDiscoverDrives, false},
        {"root", root, kDiscoverControllers, true},
        {"array", localArray, "OPERATION_DISCOVER_LOGICAL_DRIVES", true},
        {"empty device", DevicePtr(), kDiscoverControllers, false},
    };
    for (const Case& c : cases) EXPECT_EQ(predicate.canPerformDiscoverFor(c.device, c.operation), c.allowed) << c.what;
}

TEST_F(DefaultPredicate, MadeForAControllerOrABoxItAllowsEveryDiscovery) {
    // Both questions here are refused by a root-made predicate in the test above; only the
    // starting device differs.
    for (DevicePtr start : {local, box}) {
        DefaultReenumeratePredicate predicate(start);
        EXPECT_TRUE(predicate.canPerformDiscoverFor(local, kDiscoverArrays));
        EXPECT_TRUE(predicate.canPerformDiscoverFor(box, kDiscoverDrives));
    }
}

TEST_F(DefaultPredicate, MadeForNothingItRefusesDiscoveryButLetsTheOtherPhasesRun) {
    // Braces matter: with parentheses this line would declare a function taking a function, not
    // build a predicate from an empty pointer.
    DefaultReenumeratePredicate predicate{DevicePtr()};
    EXPECT_FALSE(predicate.canPerformDiscoverFor(root, kDiscoverControllers));
    EXPECT_TRUE(predicate.canPerformReadFor(local, "OPERATION_READ_ARRAY_CONTROLLER_INFO"));
    EXPECT_TRUE(predicate.canPerformAssociateFor(local, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER"));
    EXPECT_TRUE(predicate.canRegisterWriteOperationsFor(local, "OPERATION_WRITE_REENUMERATE"));
    EXPECT_TRUE(predicate.canRemoveStaleChildrenFor(local));
    EXPECT_TRUE(predicate.canReenumerateChildrenFor(root));
}

}  // namespace
