// The enclosure-processor lines of the show functor on hand-built trees: the summary line with
// its optional place, and the detail block with its empty line and raw device number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/show/showop.h"
#include "schema/sep.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace showsep_test {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// GoogleTest builds a new fixture for each test, so attributes one test adds to the shared
// processor do not reach the next.
class SepLines : public ::testing::Test {
protected:
    void SetUp() override {
        m_controller = HandBuiltTree::adopt(m_root, HandBuiltTree::controller("C1"));
        set(m_controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
        set(m_controller, ATTR_NAME_SLOT, "3");
        // The processor is created with number 0 and then given device number 12. The listings
        // show 12, so the attribute takes precedence over the constructor's number, and it is
        // printed as stored, without adding one.
        m_sep = HandBuiltTree::adopt(m_controller, DevicePtr(new Schema::SEP(static_cast<unsigned short>(0))));
        set(m_sep, ATTR_NAME_DEVICE_NUMBER, "12");
        set(m_sep, ATTR_NAME_WWID, "502AB5D300000F00");
    }
    // With a new functor for each call, the controller title comes back every time; a shared one
    // would print it for the first call and then leave it out.
    std::string show(bool detail) {
        std::ostringstream out;
        CShowOp op(detail, &out, false, false);
        op(m_sep);
        return out.str();
    }

    // Created by its initializer before SetUp runs. As the first member it is also destroyed last,
    // after the pointers to the devices below it.
    DevicePtr m_root{new Schema::ModRoot()};
    DevicePtr m_controller;
    DevicePtr m_sep;
};

const std::string kTitle = "KDX Weskil 60 in Slot 3\n";

TEST_F(SepLines, TheSummaryNamesThePlaceOnlyWhenTheSepHasOne) {
    EXPECT_EQ(show(false), kTitle + "   sep 12 (WWID: 502AB5D300000F00)\n");
    set(m_sep, ATTR_NAME_BOX, "2");
    // A box without a port is enough for a place, and the missing port leaves no label behind.
    EXPECT_EQ(show(false), kTitle + "   sep 12 (WWID: 502AB5D300000F00, Box: 2)\n");
    set(m_sep, ATTR_NAME_PORT, "1E");
    // The port was set after the box but is printed before it: the order belongs to the listing,
    // not to the order of the set calls.
    EXPECT_EQ(show(false), kTitle + "   sep 12 (WWID: 502AB5D300000F00, Port: 1E, Box: 2)\n");
}

// The WWID label is kept with an empty value, unlike the port and box labels, which vanish when
// they have none. The comma before the port therefore follows a blank.
TEST_F(SepLines, WithoutAWwidTheOpeningIsFollowedByThePlace) {
    DevicePtr bare = HandBuiltTree::adopt(m_controller, DevicePtr(new Schema::SEP(static_cast<unsigned short>(1))));
    set(bare, ATTR_NAME_PORT, "2E");
    std::ostringstream out;
    CShowOp op(false, &out, false, false);
    op(bare);
    // Named by the number it was discovered with.
    EXPECT_EQ(out.str(), kTitle + "   sep 1 (WWID: , Port: 2E)\n");
}

TEST_F(SepLines, TheDetailFormStartsWithAnEmptyLineAndListsThePropertiesInOrder) {
    set(m_sep, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    set(m_sep, ATTR_NAME_FIRMWARE_REVISION, "2.10");
    set(m_sep, ATTR_NAME_PORT, "1I");
    set(m_sep, ATTR_NAME_BOX, "1");
    set(m_sep, ATTR_NAME_VENDOR_ID, "QV");
    set(m_sep, ATTR_NAME_PRODUCT_ID, "KDX SEP MODES");
    set(m_sep, ATTR_NAME_CURRENT_CONFIGURATION_MODE, "2");
    set(m_sep, ATTR_NAME_NVRAM_CONFIGURATION_MODE, "3");
    // The attributes are set in a different order from the one expected here. The revision appears
    // under the label Firmware Version, and the NVRAM mode appears as the Saved Configuration
    // Mode. The empty line stands between the controller title and the processor.
    EXPECT_EQ(show(true), kTitle +
                              "\n"
                              "   sep 12\n"
                              "      Device Number: 12\n"
                              "      Status: OK\n"
                              "      Firmware Version: 2.10\n"
                              "      WWID: 502AB5D300000F00\n"
                              "      Port: 1I\n"
                              "      Box: 1\n"
                              "      Vendor ID: QV\n"
                              "      Product ID: KDX SEP MODES\n"
                              "      Current Configuration Mode: 2\n"
                              "      Saved Configuration Mode: 3\n");
}

TEST_F(SepLines, TheControllerIsNamedOnceForARunOfSeps) {
    DevicePtr second = HandBuiltTree::adopt(m_controller, DevicePtr(new Schema::SEP(static_cast<unsigned short>(2))));
    set(second, ATTR_NAME_DEVICE_NUMBER, "13");
    std::ostringstream out;
    // One functor has to serve both devices, since the title it remembers from the first is what
    // keeps the second from repeating it.
    CShowOp op(false, &out, false, false);
    op(m_sep);
    op(second);
    // The second processor has neither WWID nor place, so its bracket closes right after the
    // label.
    EXPECT_EQ(out.str(), kTitle + "   sep 12 (WWID: 502AB5D300000F00)\n   sep 13 (WWID: )\n");
}

}  // namespace showsep_test
