// The logical-drive lines of the show functor: the status with its progress, the summary line
// and the labelled detail form with its related devices and member drives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/show/showop.h"
#include "core/attributevalue.h"
#include "schema/drivegroup.h"
#include "schema/initiator.h"
#include "tests/cli/shelltree.h"

namespace {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// Drops the associations the test added, so the devices that hold each other are freed.
struct AssociationsUndone {
    // Shared pointers, so the devices stay alive until the destructor below has emptied them.
    std::vector<DevicePtr> devices;
    // An object of this type has to be declared after the tree, so that it is destroyed first and
    // the tree's own clean-up finds these associations gone already.
    ~AssociationsUndone() {
        for (const DevicePtr& device : devices)
            while (device->beginAssociation() != device->endAssociation()) device->clear(*device->beginAssociation());
    }
};

// The drive's own lines: the functor has named its controller and its array already.
std::string show(const DevicePtr& drive, bool detail) {
    std::ostringstream out;
    // The same functor must serve both calls. The first call writes the controller and array
    // headings and makes the functor remember them; the text is then thrown away, and the second
    // call writes the drive's lines alone.
    CShowOp op(detail, &out, false, false);
    op(drive);
    out.str("");
    op(drive);
    return out.str();
}

struct StatusCase {
    const char* status;
    const char* progressName;
    const char* progress;
    std::string shown;
};

TEST(LogicalDriveSummary, TheStatusTellsHowFarAnExpansionOrRebuildHasCome) {
    // The progress is shown with one decimal, so 45 becomes 45.0. The last two rows set a progress
    // value that must not appear, since Failed and OK are not running operations.
    const std::vector<StatusCase> cases = {
        {ATTR_VALUE_STATUS_EXPANDING, ATTR_NAME_EXPAND_PERCENT_COMPLETE, "45", "Transforming, 45.0% complete"},
        {ATTR_VALUE_STATUS_RECOVERING, ATTR_NAME_REBUILD_PERCENT_COMPLETE, "12.5", "Recovering, 12.5% complete"},
        {ATTR_VALUE_STATUS_FAILED, ATTR_NAME_REBUILD_PERCENT_COMPLETE, "12.5", "Failed"},
        {ATTR_VALUE_STATUS_OK, ATTR_NAME_EXPAND_PERCENT_COMPLETE, "45", "OK"},
    };
    for (const StatusCase& c : cases) {
        // Each case gets a new tree, because the progress value of the case before would otherwise
        // remain on the drive.
        kdxtest::ShellTree tree;
        set(tree.ldB, ATTR_NAME_USEABLE_BLOCKS, "4294967296");
        set(tree.ldB, ATTR_NAME_RAID, ATTR_VALUE_RAID_5);
        set(tree.ldB, ATTR_NAME_STATUS, c.status);
        set(tree.ldB, c.progressName, c.progress);
        // 4294967296 blocks of 512 bytes are 2^41 bytes, hence 2.0 TB. The drive has number 1 and
        // is shown as 2.
        EXPECT_EQ(show(tree.ldB, false), "      logicaldrive 2 (2.0 TB, RAID 5, " + c.shown + ")\n") << c.status;
    }
}

TEST(LogicalDriveSummary, AnAbsentStatusLeavesTheSeparatorBeforeTheClosingParenthesis) {
    kdxtest::ShellTree tree;
    // The opening parenthesis goes with the size, which is missing here, while the comma before
    // the status and the closing parenthesis are written in any case.
    EXPECT_EQ(show(tree.ldA, false), "      logicaldrive 1, )\n");
}

TEST(LogicalDriveDetail, TheLabelledLinesFollowTheirOrderAndTheMembersOfEachGroupFollowIt) {
    kdxtest::ShellTree tree;
    const DevicePtr ld = tree.ldB;
    set(ld, ATTR_NAME_USEABLE_BLOCKS, "209715200");
    set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_50);
    set(ld, ATTR_NAME_PARITY_GROUP_COUNT, "2");
    set(ld, ATTR_NAME_SECTORS, "32");
    set(ld, ATTR_NAME_STRIPE_SIZE, "128");
    set(ld, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_RECOVERING);
    set(ld, ATTR_NAME_REBUILD_PERCENT_COMPLETE, "50");
    set(ld, ATTR_NAME_ERASE_PERCENT_COMPLETE, "40");
    set(ld, ATTR_NAME_DRIVE_ACCESS_NAME, "/dev/sdb");
    set(ld, ATTR_NAME_LOGICAL_DRIVE_NAME, "warehouse");
    // The state attribute can hold several messages, each printed on a line of its own. The first
    // is a known value and is turned into its full sentence; the second has no such text and is
    // printed as it is.
    Common::list<Core::AttributeValue> messages;
    messages.push_back(Core::AttributeValue(ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP));
    messages.push_back(Core::AttributeValue("second message"));
    ld->Receive(Core::Attribute(ATTR_NAME_STATE, Core::AttributeValue(messages)));

    // These two controllers have an IO slot and the tree's own has none. The slots count from 0
    // and are shown from 1, so 0 and 1 appear as "1;2".
    const DevicePtr left = tree.addController("AC:KDXC00003", "3", "KDXC00003");
    const DevicePtr right = tree.addController("AC:KDXC00004", "4", "KDXC00004");
    set(left, ATTR_NAME_IO_SLOT, "0");
    set(right, ATTR_NAME_IO_SLOT, "1");
    const DevicePtr host = HandBuiltTree::adopt(tree.root, DevicePtr(new Schema::Initiator("502AB5D300000103")));
    const DevicePtr unnamed = HandBuiltTree::adopt(tree.root, DevicePtr(new Schema::Initiator("")));
    // With its ID removed, this initiator adds no line to the list of unmasked adapters, not even
    // an empty one.
    unnamed->Clear(ATTR_NAME_INITIATOR_ID);
    // The number list stays empty: the member lines expected below come from the data drive
    // associations made further down.
    Schema::DriveNumberList numbers;
    const DevicePtr first = HandBuiltTree::adopt(ld, DevicePtr(new Schema::ParityGroup(0, numbers)));
    const DevicePtr second = HandBuiltTree::adopt(ld, DevicePtr(new Schema::ParityGroup(1, numbers)));
    // Adopted after both parity groups, yet expected before them, so the output order cannot come
    // from the order of the children.
    const DevicePtr mirror = HandBuiltTree::adopt(ld, DevicePtr(new Schema::MirrorGroup(0, numbers)));
    // Declared after the tree and before the associations are made, so it undoes them while the
    // tree still exists. A device added to this test with associations of its own belongs in this
    // list.
    AssociationsUndone undo{{ld, left, right, host, unnamed, first, second, mirror, tree.dataA, tree.dataB}};
    // The tree's controller, which has no IO slot, stands between the other two to show that it is
    // passed over without leaving an extra semicolon.
    kdxtest::associate(ld, ASSOCIATION_PREFERRED_PATH, {left, tree.controller, right});
    kdxtest::associate(ld, ASSOCIATION_INITIATOR_WITH_ACCESS, {host, unnamed});
    kdxtest::associate(first, ASSOCIATION_DATA_DRIVE, {tree.dataA});
    kdxtest::associate(second, ASSOCIATION_DATA_DRIVE, {tree.dataB});
    // A group without drives still prints its heading, with nothing below it. Of the two data
    // drives only the first gets a status, so the second one's line ends right after its unknown
    // size.
    kdxtest::associate(mirror, ASSOCIATION_DATA_DRIVE, {});
    set(tree.dataA, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);

    // The mirror group comes first, and the members' lines leave the outer functor's headings
    // alone: the drives are listed without the array heading they would otherwise get.
    EXPECT_EQ(show(ld, true),
              "      Logical Drive: 2\n"
              "         Size: 100.0 GB\n"
              "         Fault Tolerance: RAID 50\n"
              "         Number of Parity Groups: 2\n"
              "         Sectors Per Track: 32\n"
              "         Stripe Size: 64 KB\n"
              "         Status: Recovering, 50.0% complete\n"
              "         Erase Percent Complete: 40%\n"
              "         Preferred Controller Chassis Slot: 1;2\n"
              "         Disk Name: /dev/sdb\n"
              "         Unmasked AdapterId's\n"
              "            502AB5D300000103\n"
              "   Logical Drive Message: This logical drive has a high physical drive count as well as a "
              "high stripe size value such that a controller lock up could occur. It is recommended that the "
              "stripe size be migrated to a lower value.\n"
              "   Logical Drive Message: second message\n"
              "         Logical Drive Label: warehouse\n"
              "         Mirror Group 0:\n"
              "         Parity Group 0:\n"
              "            physicaldrive 1I:1:1 (port 1I:box 1:bay 1, ??? GB, OK)\n"
              "         Parity Group 1:\n"
              "            physicaldrive 1I:1:2 (port 1I:box 1:bay 2, ??? GB)\n");

    // The parity-group count belongs to RAID 50 and 60 only.
    set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_60);
    // Searching for both lines as one string also checks that the count comes directly after the
    // fault tolerance. Each show() call builds a new functor, so the earlier output has no
    // influence.
    EXPECT_NE(show(ld, true).find("         Fault Tolerance: RAID 60\n         Number of Parity Groups: 2\n"),
              std::string::npos);
    set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_5);
    // The count of 2 is still set on the drive; it is the RAID level alone that keeps the line
    // out.
    EXPECT_EQ(show(ld, true).find("Number of Parity Groups"), std::string::npos);
}

TEST(LogicalDriveDetail, TheStatusLineStandsAlsoWithoutAStatus) {
    kdxtest::ShellTree tree;
    // Size, fault tolerance and the other lines vanish with their values, but the status line
    // stays, with a blank after its colon.
    EXPECT_EQ(show(tree.ldA, true), "      Logical Drive: 1\n         Status: \n");
}

}  // namespace
