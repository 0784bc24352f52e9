#include <gtest/gtest.h>

#include "core/devicefinder.h"
#include "testtree.h"

using namespace TestTree;

namespace {

// A few thousand devices with association cycles, built, re-enumerated and
// dropped; the sanitizer build reports any object left behind.
TEST(BigTree, BuildReenumerateAndDestroyLeaveNothingBehind) {
    Hardware& hw = Hardware::instance();
    hw.reset();
    clearRegistries();
    bind(Root::operations(), new ScriptedDiscover());
    bind(Controller::operations(), new ScriptedDiscover());
    bind(Controller::operations(), new ScriptedWrite());
    bind(Array::operations(), new ScriptedAssociation());
    bind(Drive::operations(), new ScriptedRead());
    for (int c = 0; c < 4; ++c) {
        const std::string controller = std::to_string(c);
        hw.children["MR:0"].push_back({"controller", controller, {}});
        std::vector<ChildRecord>& below = hw.children["AC:" + controller];
        for (int a = 0; a < 10; ++a) below.push_back({"array", controller + "-" + std::to_string(a), {}});
        for (int d = 0; d < 500; ++d)
            below.push_back({"drive",
                             controller + "-" + std::to_string(d),
                             {{"ARRAY", controller + "-" + std::to_string(d % 10)}}});
    }
    const int before = liveDevices();
    DevicePtr root(new Root());
    root->Reenumerate(Core::ReenumeratePredicate());

    Core::DeviceList all;
    Core::DeviceFinder(root).find(all, Core::DeviceFinder::DOWN);
    EXPECT_EQ(1u + 4u + 4u * 510u, all.size());
    DevicePtr array = child(*child(*root, "AC:0"), "A:0-3");
    EXPECT_EQ(50u, memberIds(*array, "ASSOCIATION_DATA_DRIVE").size());
    all.clear();
    array = DevicePtr();

    // Drop half of the drives of one controller, then everything.
    hw.children["AC:1"].resize(260);
    root->Reenumerate(Core::ReenumeratePredicate());
    EXPECT_EQ(260u, childIds(*child(*root, "AC:1")).size());

    // Links form cycles (array and drive list each other): without deleting
    // them the tree could not be freed.
    Core::OperationReturnList none;
    root->DeleteAssociationsFor(root, Core::ReenumeratePredicate(), none);
    root = DevicePtr();
    EXPECT_EQ(before, liveDevices().load());
    clearRegistries();
}

}  // namespace
