// The tape-drive lines of the show functor on hand-built trees: the three address forms in the
// summary with their filled pieces, and the detail heading, address and property lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/show/showop.h"
#include "schema/tapedrive.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// Each test puts address and property attributes on one tape drive that hangs below a controller
// in slot 3, runs the show functor on it and compares the whole output text. The attributes must
// be set before show() is called, as it prints what the tape holds at that moment. They stay on
// the tape for the rest of the test, so a second half can change one and keep the others.
class TapeLines : public ::testing::Test {
protected:
    void SetUp() override {
        m_controller = HandBuiltTree::adopt(m_root, HandBuiltTree::controller("C1"));
        set(m_controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
        set(m_controller, ATTR_NAME_SLOT, "3");
        m_tape = HandBuiltTree::adopt(m_controller, DevicePtr(new Schema::TapeDrive(nullptr, 4)));
        set(m_tape, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    }
    // Each call has its own stream and functor, so two calls in one test cannot mix their output,
    // and each result begins with the controller's title again.
    std::string show(bool detail) {
        std::ostringstream out;
        CShowOp op(detail, &out, false, false);
        op(m_tape);
        return out.str();
    }
    void scsi(const char* bus, const char* id) {
        set(m_tape, ATTR_NAME_SCSI_BUS, bus);
        set(m_tape, ATTR_NAME_SCSI_ID, id);
    }

    DevicePtr m_root{new Schema::ModRoot()};
    DevicePtr m_controller;
    DevicePtr m_tape;
};

const std::string kTitle = "KDX Weskil 60 in Slot 3\n";

TEST_F(TapeLines, ScsiAddressesFillTheIdToThreeAndTheIdPieceToFive) {
    // The bus is shown counted from 1, the id as held.
    scsi("0", "4");
    // The id is filled with blanks to three characters and one more blank follows, so the
    // parenthesis stands in the same column for 4 and for 12.
    EXPECT_EQ(show(false), kTitle + "   tapedrive 1:4   (port 1:id 4, OK)\n");
    scsi("1", "12");
    EXPECT_EQ(show(false), kTitle + "   tapedrive 2:12  (port 2:id 12, OK)\n");
}

TEST_F(TapeLines, AScsiTapeWithoutABusLosesItsNameWithTheBus) {
    set(m_tape, ATTR_NAME_SCSI_ID, "4");
    // The indent, the name and the opening "(port" all go with the bus. What is left is the id,
    // still filled to three, then the id piece.
    EXPECT_EQ(show(false), kTitle + "4  :id 4, OK)\n");
    EXPECT_EQ(show(true), kTitle + "4\n      SCSI ID: 4\n      Status: OK\n      Device Number: 4\n");
}

TEST_F(TapeLines, BoxBayAddressesNameThePortOnlyWhenTheTapeHasOne) {
    set(m_tape, ATTR_NAME_BOX, "1");
    set(m_tape, ATTR_NAME_BAY, "8");
    EXPECT_EQ(show(false), kTitle + "   tapedrive 1:8 (box 1:bay 8, OK)\n");
    set(m_tape, ATTR_NAME_PORT, "1I");
    set(m_tape, ATTR_NAME_BAY, "10");
    // The box is still the 1 set above; only the port and the bay have changed.
    EXPECT_EQ(show(false), kTitle + "   tapedrive 1I:1:10 (port 1I:box 1:bay 10, OK)\n");
}

TEST_F(TapeLines, TheDetailFormShowsTheAddressThenThePropertiesInOrder) {
    set(m_tape, ATTR_NAME_PORT, "1I");
    set(m_tape, ATTR_NAME_BOX, "1");
    set(m_tape, ATTR_NAME_BAY, "8");
    set(m_tape, ATTR_NAME_SERIAL_NUMBER, "TP10001");
    set(m_tape, ATTR_NAME_DEVICE_NUMBER, "4");
    set(m_tape, ATTR_NAME_REVISION_LEVEL, "1.00");
    set(m_tape, ATTR_NAME_VENDOR_ID, "QV");
    set(m_tape, ATTR_NAME_TESSAL_PRODUCT_ID, "TAPE LTO5");
    // A firmware revision of the drive's own is not the tape's revision level.
    set(m_tape, ATTR_NAME_FIRMWARE_REVISION, "9.99");
    // The status was set first, in SetUp, yet is expected after the address lines: the order
    // printed is not the order of setting.
    EXPECT_EQ(show(true), kTitle +
                              "   tapedrive 1I:1:8\n"
                              "      Port: 1I\n"
                              "      Box: 1\n"
                              "      Bay: 8\n"
                              "      Status: OK\n"
                              "      Serial Number: TP10001\n"
                              "      Device Number: 4\n"
                              "      Firmware Revision: 1.00\n"
                              "      Vendor ID: QV\n"
                              "      Product ID: TAPE LTO5\n");
}

TEST_F(TapeLines, AScsiTapeInDetailShowsBusAndId) {
    scsi("0", "4");
    // The bus line counts from 1 as the address does. No device number is set here; the 4 expected
    // equals the number the tape was constructed with.
    EXPECT_EQ(
        show(true),
        kTitle + "   tapedrive 1:4\n      SCSI Bus: 1\n      SCSI ID: 4\n      Status: OK\n      Device Number: 4\n");
}

}  // namespace
