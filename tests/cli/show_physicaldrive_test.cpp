// The physical-drive lines of the show functor, by box and bay or by SCSI bus and ID, with
// their markers, PHY lines and the path block of a drive reached through several paths.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/show/showop.h"
#include "core/attributevalue.h"
#include "schema/phy.h"
#include "tests/cli/shelltree.h"

namespace show_physicaldrive_test {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// The drive's lines alone, as a logical drive lists its members: no controller title, no blank
// line and no array heading.
std::string show(const DevicePtr& drive, bool detail) {
    std::ostringstream out;
    // The three further flags keep the headings away, so a single call is enough and no earlier
    // output has to be thrown away. A new functor for each call means that nothing carries over
    // between two calls.
    CShowOp op(detail, &out, false, true, false, true, true);
    op(drive);
    return out.str();
}

// Removes the attribute altogether, which the functor treats as absent; the drives of ShellTree
// start out with port, box and bay set.
void withoutAttribute(const DevicePtr& device, const char* name) { device->Clear(name); }

// One path of a drive, from attribute name to value. The map sorts by name, so the order in which
// a test writes the entries cannot decide the order of the printed pieces.
typedef std::map<std::string, std::string> Path;

// Nests the values as the functor reads them: one attribute holding a list, with a map of entries
// for each path. An empty vector still sets the attribute, with an empty list, which is a
// different case from a drive that was never given paths.
void givePaths(const DevicePtr& drive, const std::vector<Path>& paths) {
    Common::list<Core::AttributeValue> list;
    for (const Path& path : paths) {
        Common::map<Common::string, Core::AttributeValue> entries;
        for (const auto& entry : path) entries[entry.first.c_str()] = Core::AttributeValue(entry.second.c_str());
        list.push_back(Core::AttributeValue(entries));
    }
    drive->Receive(Core::Attribute(ATTR_NAME_MULTI_DOMAIN_PATHS, Core::AttributeValue(list)));
}

TEST(PhysicalDriveSummary, ABoxBayDriveWithAPortNamesPortBoxAndBayInFilledColumns) {
    kdxtest::ShellTree tree;
    set(tree.dataA, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_SATA);
    set(tree.dataA, ATTR_NAME_TOTAL_BLOCKS, "143374738");
    set(tree.dataA, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
    set(tree.dataA, ATTR_NAME_BAY, "12");
    // The address appears twice, short as port:box:bay in the name and with labels in the
    // parentheses.
    EXPECT_EQ(show(tree.dataA, false),
              "      physicaldrive 1I:1:12 (port 1I:box 1:bay 12, SATA, 72 GB, Predictive Failure)\n");
    // Without a port the box leads; without a size the drive says it does not know it.
    withoutAttribute(tree.dataA, ATTR_NAME_PORT);
    // The same drive is used again, so its interface and status remain from the first half. Only
    // the port and the size are gone, and the bay changes from 12 to 3.
    withoutAttribute(tree.dataA, ATTR_NAME_TOTAL_BLOCKS);
    set(tree.dataA, ATTR_NAME_BAY, "3");
    EXPECT_EQ(show(tree.dataA, false), "      physicaldrive 1:3 (box 1:bay 3, SATA, ??? GB, Predictive Failure)\n");
}

TEST(PhysicalDriveSummary, ASpareSaysWhetherItIsActiveAndATransientDriveSaysSoAfterIt) {
    kdxtest::ShellTree tree;
    set(tree.spare, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    // The marker comes from the drive type ShellTree gave this drive; as long as the active
    // attribute is not set, it reads plain "spare".
    EXPECT_EQ(show(tree.spare, false), "      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, ??? GB, OK, spare)\n");
    set(tree.spare, ATTR_NAME_IS_ACTIVE_SPARE, ATTR_VALUE_IS_ACTIVE_SPARE_TRUE);
    // No separate undoing is needed here, because ShellTree's destructor clears the associations
    // of both the spare and array A.
    kdxtest::associate(tree.spare, ASSOCIATION_TRANSIENT_DATA_DRIVE, {tree.arrayA});
    EXPECT_EQ(show(tree.spare, false),
              "      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, ??? GB, OK, active spare, transient)\n");
}

TEST(PhysicalDriveSummary, ASCSIDriveShowsItsBusOneBasedAndItsIdFilled) {
    kdxtest::ShellTree tree;
    // Box and bay take the drive out of the SCSI form, and addDrive() has set them, so they must
    // be removed before the bus and ID can show.
    for (const char* name : {ATTR_NAME_PORT, ATTR_NAME_BOX, ATTR_NAME_BAY}) withoutAttribute(tree.dataA, name);
    set(tree.dataA, ATTR_NAME_SCSI_BUS, "0");
    set(tree.dataA, ATTR_NAME_SCSI_ID, "4");
    set(tree.dataA, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_PARALLEL);
    set(tree.dataA, ATTR_NAME_TOTAL_BLOCKS, "71132960");
    // The bus counts from 0 and is shown from 1, while the ID is shown as it is. The ID is filled
    // to three characters in the name and to two in the parentheses: "4  " and "4 ".
    EXPECT_EQ(show(tree.dataA, false), "      physicaldrive 1:4   (port 1:id 4 , Parallel SCSI, 36 GB)\n");
    // The name is the bus value's label, so it goes with the bus.
    withoutAttribute(tree.dataA, ATTR_NAME_SCSI_BUS);
    // Without the bus, the indent, the word physicaldrive and the opening parenthesis with the
    // port all disappear, and only the two filled IDs and what follows them remain.
    EXPECT_EQ(show(tree.dataA, false), "4  :id 4 , Parallel SCSI, 36 GB)\n");
}

TEST(PhysicalDriveDetail, ABoxBayDriveListsItsAddressPropertiesAndPhys) {
    kdxtest::ShellTree tree;
    const DevicePtr drive = tree.dataA;
    set(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    set(drive, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_SAS);
    set(drive, ATTR_NAME_TOTAL_BLOCKS, "585937500");
    set(drive, ATTR_NAME_ROTATIONAL_SPEED, "15000");
    set(drive, ATTR_NAME_FIRMWARE_REVISION, "KX04");
    set(drive, ATTR_NAME_DRIVE_MODEL, "QV      KX0300SAS15");
    set(drive, ATTR_NAME_ERASE_PATTERN, ATTR_VALUE_ERASE_PATTERN_2);
    set(drive, ATTR_NAME_ERASE_PERCENT_COMPLETE, "45");
    // The PHY count and the transfer rates are taken from the drive's child devices, not from an
    // attribute of the drive.
    const DevicePtr first = HandBuiltTree::adopt(drive, DevicePtr(new Schema::Phy(0)));
    // This PHY gets a link rate that has no display text, and such a value is printed as it stands
    // rather than left out.
    const DevicePtr second = HandBuiltTree::adopt(drive, DevicePtr(new Schema::Phy(1)));
    set(first, ATTR_NAME_NEGOTIATED_LINK_RATE, ATTR_VALUE_NEGOTIATED_LINK_RATE_3_0_GBPS);
    set(second, ATTR_NAME_NEGOTIATED_LINK_RATE, "ATTR_VALUE_NEGOTIATED_LINK_RATE_SOMETHING_NEW");
    // 585937500 blocks of 512 bytes are exactly 300 billion bytes, shown as 300 GB. The blanks
    // inside the model are kept, and the erase progress has no decimals.
    EXPECT_EQ(show(drive, true),
              "      physicaldrive 1I:1:1\n"
              "         Port: 1I\n"
              "         Box: 1\n"
              "         Bay: 1\n"
              "         Status: OK\n"
              "         Drive Type: Data Drive\n"
              "         Interface Type: SAS\n"
              "         Size: 300 GB\n"
              "         Rotational Speed: 15000\n"
              "         Firmware Revision: KX04\n"
              "         Model: QV      KX0300SAS15\n"
              "         Erase Pattern: Zero Pattern\n"
              "         Erase Percent Complete: 45%\n"
              "         PHY Count: 2\n"
              "         PHY Transfer Rate: 3.0GBPS, ATTR_VALUE_NEGOTIATED_LINK_RATE_SOMETHING_NEW\n");
}

TEST(PhysicalDriveDetail, ASCSIDriveHasNoPathLinesAndAnUnknownSizeSaysSo) {
    kdxtest::ShellTree tree;
    const DevicePtr drive = tree.dataA;
    for (const char* name : {ATTR_NAME_PORT, ATTR_NAME_BOX, ATTR_NAME_BAY}) withoutAttribute(drive, name);
    set(drive, ATTR_NAME_SCSI_BUS, "1");
    set(drive, ATTR_NAME_SCSI_ID, "0");
    // An active path is set on purpose, since without one the missing path block would prove
    // nothing about SCSI drives.
    givePaths(drive, {{{ATTR_NAME_PORT, "1"}, {ATTR_NAME_IS_PATH_ACTIVE, ATTR_VALUE_IS_PATH_ACTIVE_TRUE}}});
    // Bus 1 is shown as 2 in the name and on its own line. The ID is not filled here, unlike in
    // the summary form.
    EXPECT_EQ(show(drive, true),
              "      physicaldrive 2:0\n"
              "         SCSI Bus: 2\n"
              "         SCSI ID: 0\n"
              "         Drive Type: Data Drive\n"
              "         Size: ??? GB\n");
}

TEST(PhysicalDriveDetail, AValueTheDriveLacksComesFromTheStorageSystemAboveIt) {
    DevicePtr root(new Schema::ModRoot());
    // The storage system hangs directly below the root, so this drive has no controller above it,
    // and ShellTree cannot be used.
    const DevicePtr box = HandBuiltTree::adopt(root, HandBuiltTree::storageSystem("KDXS00042"));
    const DevicePtr drive = HandBuiltTree::adopt(box, HandBuiltTree::physicalDrive(0));
    set(box, ATTR_NAME_SERIAL_NUMBER, "KDXS00042");
    set(drive, ATTR_NAME_BOX, "1");
    set(drive, ATTR_NAME_BAY, "2");
    set(drive, ATTR_NAME_TOTAL_BLOCKS, "71132960");
    const std::string shown = show(drive, true);
    // The first 24 characters are exactly the name line: 6 blanks, 13 letters, a blank, "1:2" and
    // the line end. The name has two parts because no port is set.
    EXPECT_EQ(shown.substr(0, 24), "      physicaldrive 1:2\n") << shown;
    // The serial number was set on the storage system only, so finding it among the drive's lines
    // shows that the lookup went up to the parent. The other lines are not compared; the whole
    // text is printed if a check fails.
    EXPECT_NE(shown.find("\n         Serial Number: KDXS00042\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Port: "), std::string::npos) << shown;
}

// The first member is the message shown when the case fails; the last is the complete expected
// output, empty when nothing may be printed.
struct PathCase {
    const char* what;
    std::vector<Path> paths;
    std::string block;
};

TEST(MultiPathDisplay, ActivePathsComeFirstAndEveryOtherPathIsRedundant) {
    // Only this exact value makes a path active. A missing entry, the inactive value or a word
    // such as "yes" puts the path in the redundant section.
    const std::string active = ATTR_VALUE_IS_PATH_ACTIVE_TRUE;
    const std::string inactive = "ATTR_VALUE_IS_PATH_ACTIVE_FALSE";
    // A path's line is twelve blanks followed by its pieces, and each piece ends in a blank. That
    // is why the lines end in a blank, and why two blanks stand before the dash of a path's
    // health.
    const std::vector<PathCase> cases = {
        {"one of each, in list order of sections",
         {{{ATTR_NAME_PORT, "2E"}, {ATTR_NAME_BOX, "2"}, {ATTR_NAME_BAY, "5"}, {ATTR_NAME_IS_PATH_ACTIVE, inactive}},
          {{ATTR_NAME_PORT, "1E"}, {ATTR_NAME_BOX, "2"}, {ATTR_NAME_BAY, "5"}, {ATTR_NAME_IS_PATH_ACTIVE, active}}},
         "         Active Path:\n            Port: 1E Box: 2 Bay: 5 \n"
         "         Redundant Path(s):\n            Port: 2E Box: 2 Bay: 5 \n"},
        {"two active paths and no redundant section",
         {{{ATTR_NAME_PORT, "1"}, {ATTR_NAME_IS_PATH_ACTIVE, active}},
          {{ATTR_NAME_PORT, "2"}, {ATTR_NAME_IS_PATH_ACTIVE, active}}},
         "         Active Path:\n            Port: 1 \n            Port: 2 \n"},
        {"no active entry, or another value, counts as redundant; a missing bay leaves its piece out",
         {{{ATTR_NAME_PORT, "1E"}, {ATTR_NAME_BOX, "2"}}, {{ATTR_NAME_BOX, "3"}, {ATTR_NAME_IS_PATH_ACTIVE, "yes"}}},
         "         Redundant Path(s):\n            Port: 1E Box: 2 \n            Box: 3 \n"},
        {"a path's health follows its pieces in words",
         {{{ATTR_NAME_PORT, "2E"},
           {ATTR_NAME_MULTI_DOMAIN_STATUS, ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE},
           {ATTR_NAME_IS_PATH_ACTIVE, inactive}}},
         "         Redundant Path(s):\n            Port: 2E  - Path Failure\n"},
        {"a path without known entries is twelve blanks",
         {{{"ATTR_NAME_SOMETHING", "1"}}},
         "         Redundant Path(s):\n            \n"},
        {"an empty list prints nothing", {}, ""},
    };
    for (const PathCase& c : cases) {
        // Each case gets its own tree, so the paths of one case cannot reach the next.
        kdxtest::ShellTree tree;
        givePaths(tree.dataA, c.paths);
        std::ostringstream out;
        CShowOp op(true, &out, false, false);
        // Called directly and not through the functor's call operator, so the output holds the
        // path block alone, without title or drive lines.
        op.ShowMultiPaths(tree.dataA);
        EXPECT_EQ(out.str(), c.block) << c.what;
    }
    kdxtest::ShellTree tree;
    std::ostringstream out;
    // Here the attribute was never set, whereas the last case of the table set an empty list;
    // neither prints a section heading.
    CShowOp(true, &out, false, false).ShowMultiPaths(tree.dataA);
    EXPECT_EQ(out.str(), "") << "a drive without paths";
}

TEST(MultiPathDisplay, ThePathBlockFollowsTheBayLineOfTheDetailForm) {
    kdxtest::ShellTree tree;
    givePaths(tree.dataA, {{{ATTR_NAME_PORT, "1I"}, {ATTR_NAME_IS_PATH_ACTIVE, ATTR_VALUE_IS_PATH_ACTIVE_TRUE}}});
    // The block stands between the address and the properties. There is no status line because the
    // drive has no status, but the size line stays with its question marks.
    EXPECT_EQ(show(tree.dataA, true),
              "      physicaldrive 1I:1:1\n"
              "         Port: 1I\n"
              "         Box: 1\n"
              "         Bay: 1\n"
              "         Active Path:\n"
              "            Port: 1I \n"
              "         Drive Type: Data Drive\n"
              "         Size: ??? GB\n");
}

}  // namespace show_physicaldrive_test
