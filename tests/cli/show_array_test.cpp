// The array lines of the show functor, its array headings over runs of drives, and the blank
// lines of the configuration listing, on the shell's hand-built tree.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/storcli.h"
#include "cli/show/clisort.h"
#include "cli/show/showop.h"
#include "tests/cli/shelltree.h"

namespace {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// The heading the functor writes before the first device of the tree's own controller. The slot
// number is the one ShellTree's constructor hands to addController(), so a change there breaks the
// expectations built on this string.
const std::string kTitle = "KDX Weskil 60 in Slot 1\n";

// Gives the tree the values the readers publish, so every line of the summaries has its parts.
void describe(kdxtest::ShellTree& tree) {
    // The array lines count 2048 blocks to the MB: 0 blocks read as 0 MB here, and the 41943040
    // blocks of the detail test read as 20480 MB.
    for (const DevicePtr& array : {tree.arrayA, tree.arrayB}) {
        set(array, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_SAS);
        set(array, ATTR_NAME_FREE_BLOCKS, "0");
        set(array, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    }
    // 209715200 blocks of 512 bytes are 100 times 2^30 bytes, which a logical drive's line shows
    // as 100.0 GB.
    for (const DevicePtr& ld : {tree.ldA, tree.ldB}) {
        set(ld, ATTR_NAME_USEABLE_BLOCKS, "209715200");
        set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_1);
        set(ld, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    }
    // These are the values pdLine() spells out: SAS, 36 GB and OK. A drive without them prints a
    // different line, so a new drive in a listing needs them too.
    for (const DevicePtr& pd : {tree.dataA, tree.dataB, tree.spare, tree.unassigned}) {
        set(pd, ATTR_NAME_INTERFACE, ATTR_VALUE_INTERFACE_SAS);
        set(pd, ATTR_NAME_TOTAL_BLOCKS, "71132960");
        set(pd, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    }
}

// The functor is passed by value but still points at the caller's stream, so out must be the
// stream it was built with; otherwise the text returned is not the text it wrote.
std::string showAll(CShowOp op, const std::vector<DevicePtr>& devices, std::ostringstream& out) {
    // The list of spares belongs to CLI_SORT and not to the functor, so entries left by an earlier
    // listing would still be there and could change which array a spare is put under.
    CLI_SORT::ClearSparesList();
    // One functor takes the whole run, since it remembers the controller and array it named last.
    // A new functor for each device would repeat the headings.
    for (const DevicePtr& device : devices) op(device);
    return out.str();
}

// Port 1I and box 1 are what addDrive() gives its drives, so the bay is the only part of the
// address that varies. The markers bring their own comma: bay 3 with ", spare" ends in "OK,
// spare)".
std::string pdLine(const char* bay, const char* markers = "") {
    return std::string("      physicaldrive 1I:1:") + bay + " (port 1I:box 1:bay " + bay + ", SAS, 36 GB, OK" +
           markers + ")\n";
}

TEST(ArrayDisplay, TheSummaryNamesTheControllerOnceAndGivesEachArrayOneLine) {
    kdxtest::ShellTree tree;
    describe(tree);
    std::ostringstream out;
    // The title and its blank line come before array A only; array B follows directly because the
    // functor has already named their controller.
    EXPECT_EQ(showAll(CShowOp(false, &out, false, false), {tree.arrayA, tree.arrayB}, out),
              kTitle + "\n   array A (SAS, Unused Space: 0 MB)\n   array B (SAS, Unused Space: 0 MB)\n");
}

TEST(ArrayDisplay, AnAbsentPartLeavesItsLabelAndSeparatorOut) {
    kdxtest::ShellTree tree;
    set(tree.arrayA, ATTR_NAME_FREE_BLOCKS, "0");
    std::ostringstream out;
    // Only the free blocks are set, so the interface is missing, and the opening parenthesis and
    // comma that go with it are missing too. The closing parenthesis does not depend on any value.
    EXPECT_EQ(showAll(CShowOp(false, &out, false, false), {tree.arrayA}, out),
              kTitle + "\n   array AUnused Space: 0 MB)\n");
}

TEST(ArrayDisplay, TheDetailFormGivesOneLabelledLinePerKnownValue) {
    kdxtest::ShellTree tree;
    describe(tree);
    set(tree.arrayB, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
    set(tree.arrayB, ATTR_NAME_FREE_BLOCKS, "41943040");
    std::ostringstream out;
    // The status and free blocks of array B are set after describe(), which would otherwise put
    // back OK and 0. 41943040 blocks divided by 2048 give the 20480 MB.
    EXPECT_EQ(showAll(CShowOp(true, &out, false, false), {tree.arrayB}, out), kTitle +
                                                                                  "\n"
                                                                                  "   Array: B\n"
                                                                                  "      Interface Type: SAS\n"
                                                                                  "      Unused Space: 20480 MB\n"
                                                                                  "      Status: Failed\n");
}

TEST(ArrayHeadings, EachArrayHeadsItsRunOnceAndTheUnassignedDrivesComeUnderTheirOwn) {
    kdxtest::ShellTree tree;
    describe(tree);
    set(tree.arrayB, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
    std::ostringstream out;
    // The spare serves both arrays, so the sorted listing holds it once under each.
    const std::string listing = showAll(CShowOp(false, &out, false, false),
                                        {tree.dataA, tree.spare, tree.dataB, tree.spare, tree.unassigned}, out);
    // A heading carries the array's status only when it is something other than OK, so A stands
    // bare and B shows Failed. The spare's second occurrence does not reopen array A, because the
    // data drive before it has moved the run on to B.
    EXPECT_EQ(listing, kTitle + "\n   array A\n\n" + pdLine("1") + pdLine("3", ", spare") +
                           "\n   array B (Failed)\n\n" + pdLine("2") + pdLine("3", ", spare") + "\n   unassigned\n\n" +
                           pdLine("4"));
}

// Past 26 arrays the labels run AA, AB, ...: AA and AB list between A and B. The tree's spare
// serves arrays A, B, AA and AB, in the order of their numbers, each with one data drive.
class SpareOfManyArrays : public ::testing::Test {
protected:
    void SetUp() override {
        describe(tree);
        const struct {
            unsigned short number;
            const char* label;
            const char* bay;
        } more[] = {{26, "AA", "5"}, {27, "AB", "6"}};
        // Array numbers count from 0, so 0 to 25 take the letters A to Z, and 26 and 27 are the
        // first two with double letters.
        for (const auto& added : more) {
            const DevicePtr array = HandBuiltTree::adopt(tree.controller, HandBuiltTree::array(added.number));
            set(array, ATTR_NAME_ARRAY_LABEL, added.label);
            const DevicePtr data = tree.addDrive(added.number, added.bay, ATTR_VALUE_DRIVE_TYPE_DATA);
            // Copies the interface, size and status describe() gave the first data drive, so that
            // pdLine() fits the new drives with just another bay.
            for (const char* name : {ATTR_NAME_INTERFACE, ATTR_NAME_TOTAL_BLOCKS, ATTR_NAME_STATUS})
                set(data, name, tree.dataA->getValueFor(name).c_str());
            kdxtest::associate(data, ASSOCIATION_DATA_DRIVE, {array});
            kdxtest::associate(array, ASSOCIATION_SPARE_DRIVE, {tree.spare});
            // The pairs go in as array, drive, array, drive; the indexes 0 to 3 below rely on that
            // order.
            m_added.insert(m_added.end(), {array, data});
        }
        arrayAA = m_added[0];
        dataAA = m_added[1];
        arrayAB = m_added[2];
        dataAB = m_added[3];
        // ShellTree's constructor named only A and B for the spare. The order here, A, B, AA, AB,
        // differs from the display order A, AA, AB, B, and both tests of this fixture depend on
        // that difference.
        kdxtest::associate(tree.spare, ASSOCIATION_SPARE_DRIVE, {tree.arrayA, tree.arrayB, arrayAA, arrayAB});
        CLI_SORT::ClearSparesList();
    }
    void TearDown() override {
        // The list outlives the fixture, so it is emptied here as well, before the devices it was
        // told about go away.
        CLI_SORT::ClearSparesList();
        // ShellTree's destructor undoes the associations of its own devices only, so those of the
        // added arrays and drives are undone here. The loop asks for the first association again
        // each time because clear() removes it from the range.
        for (const DevicePtr& device : m_added)
            while (device->beginAssociation() != device->endAssociation()) device->clear(*device->beginAssociation());
    }
    // The devices in display order, as the listing prints them.
    std::string listing(std::vector<DevicePtr> devices) {
        // Sorting has to come before showAll(), which empties the list of spares: the sort still
        // sees what a test entered with UpdateSparesList(), while the printing starts from an
        // empty list.
        StorageCLI::SortDevicesEx(devices);
        std::ostringstream out;
        return showAll(CShowOp(false, &out, false, false), devices, out);
    }

    kdxtest::ShellTree tree;
    DevicePtr arrayAA, dataAA, arrayAB, dataAB;

private:
    std::vector<DevicePtr> m_added;
};

// Listed once under each array, each occurrence among the lines of the array that titles it.
TEST_F(SpareOfManyArrays, EachOccurrenceIsTitledByTheArrayAmongWhoseLinesItStands) {
    const std::string spare = pdLine("3", ", spare");
    // The devices go in unsorted, with the spare once for each of its four arrays. Taking the
    // spare's arrays in their own order would title its second occurrence B, although it stands
    // among the lines of AA.
    EXPECT_EQ(listing({tree.dataB, dataAB, dataAA, tree.dataA, tree.spare, tree.spare, tree.spare, tree.spare}),
              kTitle + "\n   array A\n\n" + pdLine("1") + spare + "\n   array AA\n\n" + pdLine("5") + spare +
                  "\n   array AB\n\n" + pdLine("6") + spare + "\n   array B\n\n" + pdLine("2") + spare);
}

// The drives of one array picked: the spare, known as listed under the other arrays, stands among
// that array's lines, whichever place the array has among the spare's arrays.
TEST_F(SpareOfManyArrays, ASpareListedWithTheDrivesOfOneArrayStandsUnderThatArray) {
    // With A, B and AA entered, AB is the one array left for the spare, and it is the last in the
    // spare's own order. The spare is also passed first, so the sort has to move it behind the
    // data drive.
    for (const DevicePtr& other : {tree.arrayA, tree.arrayB, arrayAA}) CLI_SORT::UpdateSparesList(tree.spare, other);
    EXPECT_EQ(listing({tree.spare, dataAB}), kTitle + "\n   array AB\n\n" + pdLine("6") + pdLine("3", ", spare"));
}

TEST(ArrayHeadings, ASpareWhoseArraysHaveAllHadTheirTurnGetsNoHeading) {
    kdxtest::ShellTree tree;
    std::ostringstream out;
    CShowOp op(false, &out, false, false);
    CLI_SORT::ClearSparesList();
    // The calls build on each other and cannot be reordered: each one changes what the functor and
    // the list of spares remember. The first two use up the spare's arrays A and B, so the third
    // has none left to name.
    EXPECT_EQ(op.arrayTitle(tree.spare), "\n   array A\n\n");
    EXPECT_EQ(op.arrayTitle(tree.spare), "\n   array B\n\n");
    EXPECT_EQ(op.arrayTitle(tree.spare), "");
    // The last heading was for B, so a drive in A is headed again, although A has had its turn for
    // the spare. Asking twice for the same array gives nothing the second time.
    EXPECT_EQ(op.arrayTitle(tree.ldA), "\n   array A\n\n");
    EXPECT_EQ(op.arrayTitle(tree.ldA), "");
    EXPECT_EQ(op.arrayTitle(tree.unassigned), "\n   unassigned\n\n");
    EXPECT_EQ(op.arrayTitle(tree.unassigned), "");
    // A device that is neither in an array nor unassigned has no heading.
    EXPECT_EQ(op.arrayTitle(tree.controller), "");
}

TEST(ArrayHeadings, TheFirstArrayOfTheNextControllerIsHeadedEvenWhenItsNumberRepeats) {
    kdxtest::ShellTree tree;
    describe(tree);
    const DevicePtr other = tree.addController("AC:KDXC00002", "2", "KDXC00002");
    // Number 0 and label A are the same as those of the first controller's array, so comparing
    // arrays by number alone would take both for one run.
    const DevicePtr array = HandBuiltTree::adopt(other, HandBuiltTree::array(0));
    set(array, ATTR_NAME_ARRAY_LABEL, "A");
    const DevicePtr ld = HandBuiltTree::adopt(array, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
    set(ld, ATTR_NAME_USEABLE_BLOCKS, "209715200");
    set(ld, ATTR_NAME_RAID, ATTR_VALUE_RAID_1);
    set(ld, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    std::ostringstream out;
    // Logical drives are numbered from 0 and shown from 1. Both drives here have number 0, so one
    // expected line serves for both.
    const std::string ldLine = "      logicaldrive 1 (100.0 GB, RAID 1, OK)\n";
    // Naming a new controller also makes the functor forget the last array, which is why the
    // second heading for array A appears. The second title follows the drive line without a blank
    // line between them.
    EXPECT_EQ(showAll(CShowOp(false, &out, false, false), {tree.ldA, ld}, out),
              kTitle + "\n   array A\n\n" + ldLine + "KDX Weskil 60 in Slot 2\n\n   array A\n\n" + ldLine);
}

TEST(ConfigurationListing, EachRunOpensWithOneBlankLineAndOnlyTheUnassignedDrivesGetAHeading) {
    kdxtest::ShellTree tree;
    describe(tree);
    std::ostringstream out;
    // The last flag, false in the tests above, selects the configuration listing: no controller
    // title is written, and the arrays' own lines stand in for headings. Unassigned drives have no
    // such line, so they alone still need one.
    const std::string listing = showAll(
        CShowOp(false, &out, false, true),
        {tree.arrayA, tree.ldA, tree.dataA, tree.spare, tree.arrayB, tree.ldB, tree.dataB, tree.spare, tree.unassigned},
        out);
    // The first array line has no blank line before it, since nothing was printed yet. After that,
    // each change of kind, from array to logical drive to physical drive and back, brings one
    // blank line.
    EXPECT_EQ(listing,
              "   array A (SAS, Unused Space: 0 MB)\n"
              "\n      logicaldrive 1 (100.0 GB, RAID 1, OK)\n"
              "\n" +
                  pdLine("1") + pdLine("3", ", spare") +
                  "\n   array B (SAS, Unused Space: 0 MB)\n"
                  "\n      logicaldrive 2 (100.0 GB, RAID 1, OK)\n"
                  "\n" +
                  pdLine("2") + pdLine("3", ", spare") + "\n   unassigned\n\n" + pdLine("4"));
}

}  // namespace
