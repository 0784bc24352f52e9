// The show functor given a device of a kind it has no display for: the device is reported as
// not shown, nothing of it is printed, and the next device is shown as usual.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/base/clierror.h"
#include "cli/show/showop.h"
#include "schema/drivecage.h"
#include "schema/hostbusadapter.h"
#include "schema/initiator.h"
#include "schema/storageenclosure.h"
#include "tests/cli/standardstreams.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace {

using HandBuiltTree::DevicePtr;

const char kNotShown[] = "\nError: Cannot show this device. Not supported by show command.\n\n";

TEST(ShowUnsupportedDevice, AKindWithoutADisplayIsReportedAndTheNextDeviceIsShown) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = HandBuiltTree::adopt(root, HandBuiltTree::controller("C1"));
    HandBuiltTree::set(controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
    HandBuiltTree::set(controller, ATTR_NAME_SLOT, "3");
    const DevicePtr enclosure =
        HandBuiltTree::adopt(controller, DevicePtr(new Schema::StorageEnclosure(1, "KDXE05201", "KDXE05201", 0)));
    const DevicePtr cage =
        HandBuiltTree::adopt(enclosure, DevicePtr(new Schema::DriveCage(1, 0, "1I", PhysicalDriveMap(128))));
    const DevicePtr adapter = HandBuiltTree::adopt(root, DevicePtr(new Schema::HostBusAdapter(nullptr)));
    const DevicePtr initiator = HandBuiltTree::adopt(root, DevicePtr(new Schema::Initiator("502AB5D400005201")));

    for (const DevicePtr& device : {enclosure, cage, adapter, initiator}) {
        kdxtest::StandardStreams streams;
        std::ostringstream out;
        CShowOp op(true, &out, false, false);
        op(device);
        EXPECT_EQ(streams.output(), kNotShown) << HandBuiltTree::text(device->toString());
        EXPECT_EQ(out.str(), "") << HandBuiltTree::text(device->toString());
        EXPECT_EQ(CError::errorCode(), 1) << HandBuiltTree::text(device->toString());
    }

    // The shell goes on with the next target: the same functor still shows a controller.
    kdxtest::StandardStreams streams;
    std::ostringstream out;
    CShowOp op(false, &out, false, false);
    op(cage);
    op(controller);
    EXPECT_EQ(streams.output(), kNotShown);
    EXPECT_NE(out.str().find("KDX Weskil 60 in Slot 3"), std::string::npos) << out.str();
}

}  // namespace
