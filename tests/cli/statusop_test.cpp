// The status lines on hand-built trees: drive addresses in both forms with their size and spare
// marks, the logical-drive progress texts, the array line, the controller block and the refusal
// of kinds without a status.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "cli/base/clierror.h"
#include "cli/show/statusop.h"
#include "core/deviceassociation.h"
#include "schema/logicaldrive.h"
#include "schema/tapedrive.h"
#include "tests/cli/flush_recorder.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// Runs a new operation on a stream of its own, so the text returned holds what this one call
// printed and nothing from an earlier device. The error code is not reset here, which lets a test
// read it after the call.
std::string status(const DevicePtr& device) {
    std::ostringstream out;
    CStatusOp op(&out);
    op(device);
    return out.str();
}

// Each test gets a new fixture object and so a new tree: a root with one controller in slot 3,
// under which the tests hang their drives and arrays.
class StatusLines : public ::testing::Test {
protected:
    void SetUp() override {
        // The error code is static and outlives a test, so one left by an earlier test would make
        // the isOK check fail.
        CError::reset();
        m_controller = HandBuiltTree::adopt(m_root, HandBuiltTree::controller("C1"));
        set(m_controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
        set(m_controller, ATTR_NAME_SLOT, "3");
    }
    void TearDown() override { CError::reset(); }

    // A null port leaves the attribute unset, which is a different input from a port set to the
    // unknown value. The size and an OK status are filled in, so a test sets only what it varies.
    DevicePtr boxBayDrive(const char* port) {
        // The counter gives each drive of one test its own index under the shared controller.
        const DevicePtr drive = HandBuiltTree::adopt(m_controller, HandBuiltTree::physicalDrive(m_next++));
        if (port != nullptr) set(drive, ATTR_NAME_PORT, port);
        set(drive, ATTR_NAME_BOX, "1");
        set(drive, ATTR_NAME_BAY, "3");
        set(drive, ATTR_NAME_TOTAL_BLOCKS, "585871964");
        set(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
        return drive;
    }
    // The link runs from the drive through the association to the controller. It adds to the drive
    // for good, so later calls of status see it too.
    void markSpare(const DevicePtr& drive) {
        Common::shared_ptr<Core::DeviceAssociation> spare(new Core::DeviceAssociation(ASSOCIATION_SPARE_DRIVE));
        spare->receive(m_controller);
        drive->receive(spare);
    }

    DevicePtr m_root{new Schema::ModRoot()};
    DevicePtr m_controller;
    unsigned short m_next = 0;
};

TEST_F(StatusLines, ABoxBayDriveShowsItsPortOnlyWhenTheDriveKnowsIt) {
    // Marketed size: 585,871,964 blocks are 299,966 MB, shown as 299.9 GB.
    const std::string tail = "box 1:bay 3, 299.9 GB): OK\n";
    // The port appears twice, in the address and in the parentheses, and both go when it is
    // unknown. The size is cut, not rounded: 299,966 MB would round to 300.0 GB.
    EXPECT_EQ(status(boxBayDrive("1E")), "   physicaldrive 1E:1:3 (port 1E:" + tail);
    EXPECT_EQ(status(boxBayDrive(ATTR_VALUE_PORT_UNKNOWN)), "   physicaldrive 1:3 (" + tail);
    EXPECT_EQ(status(boxBayDrive(nullptr)), "   physicaldrive 1:3 (" + tail);
}

// The status lines reach their reader a line at a time, whatever pieces make each: the
// controller's name and its line end are two.
TEST_F(StatusLines, EachFlushEndsALine) {
    set(m_controller, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    FlushRecorder recorder;
    std::ostream out(&recorder);
    {
        // The inner scope ends the operation before the recorder is read, so anything written at
        // its destruction counts as well.
        CStatusOp op(&out);
        op(m_controller);
        op(boxBayDrive("1E"));
    }
    const std::string shown = recorder.str();
    // One flush for each line end. A mismatch stops the test here, before the entries are looked
    // at one by one.
    ASSERT_EQ(recorder.flushed.size(), static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'))) << shown;
    for (const std::string& flushed : recorder.flushed) EXPECT_EQ(flushed.back(), '\n') << flushed;
    // Each entry holds the text up to its flush, so the last one must equal everything written,
    // with nothing left unflushed.
    EXPECT_EQ(recorder.flushed.back(), shown);
}

TEST_F(StatusLines, AScsiDriveCountsItsBusFromOneButNotItsId) {
    // Built without boxBayDrive, which would set a box, a bay and a block count. Bus 0 prints as 1
    // in both places, while ID 5 stays 5.
    const DevicePtr drive = HandBuiltTree::adopt(m_controller, HandBuiltTree::physicalDrive(0));
    set(drive, ATTR_NAME_SCSI_BUS, "0");
    set(drive, ATTR_NAME_SCSI_ID, "5");
    set(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
    // Without a block count the size is unknown.
    EXPECT_EQ(status(drive), "   physicaldrive 1:5 (port 1:id 5, ??? GB): Failed\n");
}

TEST_F(StatusLines, ASpareIsMarkedOnceAsSpareOrAsActiveSpare) {
    const DevicePtr drive = boxBayDrive("1I");
    markSpare(drive);
    EXPECT_EQ(status(drive), "   physicaldrive 1I:1:3 (port 1I:box 1:bay 3, 299.9 GB, spare): OK\n");
    set(drive, ATTR_NAME_IS_ACTIVE_SPARE, ATTR_VALUE_IS_ACTIVE_SPARE_TRUE);
    set(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_REBUILDING);
    // The association is still there; the flag changes the word from "spare" to "active spare"
    // instead of adding a second mark.
    EXPECT_EQ(status(drive), "   physicaldrive 1I:1:3 (port 1I:box 1:bay 3, 299.9 GB, active spare): Rebuilding\n");
    // The active-spare flag alone, without the spare association, marks nothing.
    const DevicePtr loose = boxBayDrive("1I");
    set(loose, ATTR_NAME_IS_ACTIVE_SPARE, ATTR_VALUE_IS_ACTIVE_SPARE_TRUE);
    EXPECT_EQ(status(loose), "   physicaldrive 1I:1:3 (port 1I:box 1:bay 3, 299.9 GB): OK\n");
}

TEST_F(StatusLines, ALogicalDriveShowsItsProgressWhenExpandingOrRecovering) {
    const DevicePtr array = HandBuiltTree::adopt(m_controller, HandBuiltTree::array(0));
    const DevicePtr ld = HandBuiltTree::adopt(array, DevicePtr(new Schema::LogicalDrive(4, 0, false, "")));
    set(ld, ATTR_NAME_DRIVE_NUMBER, "4");
    // 400,000,000 blocks of 512 bytes are 190.7 GB counted in 1024s.
    set(ld, ATTR_NAME_USEABLE_BLOCKS, "400000000");
    set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_5);
    set(ld, ATTR_NAME_EXPAND_PERCENT_COMPLETE, "25");
    set(ld, ATTR_NAME_REBUILD_PERCENT_COMPLETE, "75.5");
    // The drive number counts from zero and is shown from one, so 4 prints as 5.
    const std::string head = "   logicaldrive 5 (190.7 GB, RAID 5): ";

    struct Case {
        const char* status;
        std::string shown;
    };
    // Both percentages stay set for every row, so the status alone decides which is shown, if any.
    // A whole "25" gains a decimal and prints as 25.0%.
    const Case cases[] = {
        {ATTR_VALUE_STATUS_EXPANDING, "Transforming, 25.0% complete"},
        {ATTR_VALUE_STATUS_RECOVERING, "Recovering, 75.5% complete"},
        {ATTR_VALUE_STATUS_FAILED, "Failed"},
        {ATTR_VALUE_STATUS_OK, "OK"},
    };
    for (const Case& c : cases) {
        set(ld, ATTR_NAME_STATUS, c.status);
        EXPECT_EQ(status(ld), head + c.shown + "\n") << c.status;
    }
}

TEST_F(StatusLines, AnArrayIsNamedByItsLabel) {
    const DevicePtr array = HandBuiltTree::adopt(m_controller, HandBuiltTree::array(1));
    set(array, ATTR_NAME_ARRAY_LABEL, "B");
    set(array, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
    // The letter comes from the label attribute, and the line carries no size.
    EXPECT_EQ(status(array), "   array B: Failed\n");
}

TEST_F(StatusLines, AControllerShowsCacheAndBatteryLinesOnlyWhenItHasThem) {
    set(m_controller, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    const std::string name = "KDX Weskil 60 in Slot 3\n";
    // Unlike a drive's single line, the controller's block starts unindented with its name and
    // closes with an empty line.
    EXPECT_EQ(status(m_controller), name + "   Controller Status: OK\n\n");
    set(m_controller, ATTR_NAME_BATTERY_STATUS, ATTR_VALUE_BATTERY_STATUS_FAILED);
    EXPECT_EQ(status(m_controller),
              name + "   Controller Status: OK\n   Battery Status: Failed (Replace Batteries)\n\n");
    set(m_controller, ATTR_NAME_CACHE_STATUS, ATTR_VALUE_CACHE_STATUS_OK);
    set(m_controller, ATTR_NAME_STATUS, "");
    // An empty status leaves its line out, but not the name and the closing empty line.
    EXPECT_EQ(status(m_controller), name + "   Cache Status: OK\n   Battery Status: Failed (Replace Batteries)\n\n");
    // Leaving out a missing or empty status is not an error.
    EXPECT_TRUE(CError::isOK());
}

TEST_F(StatusLines, ATapeDriveHasNoStatusAndSetsTheErrorCode) {
    const DevicePtr tape = HandBuiltTree::adopt(m_controller, DevicePtr(new Schema::TapeDrive(nullptr, 7)));
    EXPECT_EQ(status(tape), "");
    // SetUp cleared the code, so the 1 comes from this call; the refusal prints nothing to the
    // stream.
    EXPECT_EQ(CError::errorCode(), 1);
}

}  // namespace
