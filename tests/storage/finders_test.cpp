// Which unit and which controller each kind of device is reached through.
#include <gtest/gtest.h>

#include "storage/finders/controller_finders.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;

class ControllerFinders : public ::testing::Test {
protected:
    // Has to stay ahead of the other members: they are initialized in declaration order, and root
    // is taken from this device.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box = adopt(root, storageSystem("KDXS00700"));
    DevicePtr boxArray = adopt(box, array(0));
    // The box and its drive are expected to answer this controller and not secondPath, which is
    // adopted after it.
    DevicePtr firstPath = adopt(box, controller("KDXC00701", true));
    DevicePtr secondPath = adopt(box, controller("KDXC00702", true));
    DevicePtr boxDrive = adopt(boxArray, physicalDrive(3));
    DevicePtr local = adopt(root, controller("KDXC00703"));
    DevicePtr localArray = adopt(local, array(0));
    DevicePtr localDrive = adopt(localArray, physicalDrive(1));
};

TEST_F(ControllerFinders, EachKindOfDeviceAnswersItsUnitAndController) {
    struct Case {
        const char* device;
        DevicePtr given, unit, controller;
    } cases[] = {
        {"storage system", box, box, firstPath},
        {"remote controller", secondPath, box, secondPath},
        {"drive of the box", boxDrive, box, firstPath},
        {"local controller", local, local, local},
        {"drive of the local controller", localDrive, local, local},
        {"mod root", root, DevicePtr(), DevicePtr()},
        {"empty pointer", DevicePtr(), DevicePtr(), DevicePtr()},
    };
    for (const Case& c : cases) {
        // Compares devices by identity, not by content; an empty result matches an expected
        // DevicePtr() because both give null.
        EXPECT_EQ(storageSystemFinder(c.given).get(), c.unit.get()) << c.device;
        EXPECT_EQ(arrayControllerFinder(c.given).get(), c.controller.get()) << c.device;
    }
}

// The drive hangs directly under a box that has no controller child. Its unit is still found, but
// the controller search must end in null and not take one from elsewhere in the tree, such as
// local or the paths of the other box.
TEST_F(ControllerFinders, ABoxWhoseControllersWereAllMaskedHasAUnitButNoController) {
    DevicePtr masked = adopt(root, storageSystem("KDXS00710"));
    DevicePtr drive = adopt(masked, physicalDrive(0));
    EXPECT_EQ(storageSystemFinder(drive).get(), masked.get());
    EXPECT_EQ(arrayControllerFinder(drive).get(), nullptr);
}

}  // namespace
