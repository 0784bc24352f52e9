// The display order of listings: the shell's device names, the sort keys and the spare lists.
#include "cli/show/clisort.h"

#include <gtest/gtest.h>

#include "cli/commands/storcli.h"
#include "tests/cli/shelltree.h"

namespace {

using kdxtest::DevicePtr;

// The width is one more than the characters it yields: 6 fills to five, and 0 leaves the text
// alone. Letters are filled like digits, so 1E becomes 0001E, and a text that is already long
// enough is never cut.
TEST(DeviceNames, NumbersAreZeroFilledToFiveCharactersOnlyForSortKeys) {
    const struct {
        const char* text;
        unsigned width;
        const char* expected;
    } cases[] = {
        {"123", 6, "00123"},     {"1E", 6, "0001E"}, {"12345", 6, "12345"},
        {"123456", 6, "123456"}, {"7", 0, "7"},      {"ATTR_VALUE_BAY_UNKNOWN", 6, "ATTR_VALUE_BAY_UNKNOWN"},
    };
    for (const auto& c : cases) EXPECT_EQ(CMFacade::padDigits(c.text, c.width), c.expected) << c.text;
}

// The width reaches each part of a drive name separately, while the letter of an array is not
// filled.
TEST(DeviceNames, EachKindIsNamedAsTheShellPrintsIt) {
    kdxtest::ShellTree t;
    EXPECT_EQ(CMFacade::deviceName(t.ldA, 0), "logicaldrive 1");
    EXPECT_EQ(CMFacade::deviceName(t.ldB, 6), "logicaldrive 00002");
    EXPECT_EQ(CMFacade::deviceName(t.spare, 0), "physicaldrive 1I:1:3");
    EXPECT_EQ(CMFacade::deviceName(t.spare, 6), "physicaldrive 0001I:00001:00003");
    EXPECT_EQ(CMFacade::deviceName(t.arrayB, 6), "array B");
    EXPECT_EQ(CMFacade::arrayName(t.ldA), "array A");
    EXPECT_EQ(CMFacade::array(t.dataB), t.arrayB);
    EXPECT_EQ(CMFacade::array(t.ldB), t.arrayB);
    // A drive without an array gives itself back, not null.
    EXPECT_EQ(CMFacade::array(t.unassigned), t.unassigned);
    EXPECT_EQ(CMFacade::controller(t.spare), t.controller);
}

// Making a key has a side effect: the array used for a spare is recorded, so the same call gives
// another key the next time. The z before physicaldrive sorts a spare behind the other entries of
// its array.
TEST(SortKeys, ASharedSpareIsKeyedUnderEachOfItsArraysInTurn) {
    kdxtest::ShellTree t;
    // The record is shared between tests. It is cleared at the start because a leftover entry
    // would change the first key, and again at the end for the tests that follow.
    CLI_SORT::ClearSparesList();
    const std::string first = CLI_SORT::genDeviceNameString(t.spare);
    const std::string second = CLI_SORT::genDeviceNameString(t.spare);
    const std::string third = CLI_SORT::genDeviceNameString(t.spare);
    const std::string controller = CMFacade::deviceName(t.controller, 0);
    EXPECT_EQ(first, controller + " array A zphysicaldrive 0001I:00001:00003 ");
    EXPECT_EQ(second, controller + " array B zphysicaldrive 0001I:00001:00003 ");
    // Both arrays taken: the drive itself holds it, so it names its first array again.
    EXPECT_EQ(third, first);
    EXPECT_EQ(CLI_SORT::genDeviceNameString(t.controller), controller + " KDXC00001");
    CLI_SORT::ClearSparesList();
}

TEST(SortKeys, TheStringOrderIsByteWiseAndCanBeReversed) {
    const CLI_SORT::DevicesPred ascending(CLI_SORT::DevicesPred::ASCENDING);
    const CLI_SORT::DevicesPred descending(CLI_SORT::DevicesPred::DESCENDING);
    // The blank after the letter decides: it is lower than any letter, so array A comes before
    // array AA, and AA before B.
    EXPECT_TRUE(ascending(std::string("x array A "), std::string("x array AA ")));
    EXPECT_TRUE(ascending(std::string("x array AA "), std::string("x array B ")));
    // Zero filling makes the order of the texts that of the numbers; unfilled, 10 would come
    // before 2.
    EXPECT_TRUE(ascending(std::string("x logicaldrive 00002 "), std::string("x logicaldrive 00010 ")));
    EXPECT_TRUE(descending(std::string("b"), std::string("a")));
    // Equal keys must give false in both directions, as the standard sorts require of a
    // comparison.
    EXPECT_FALSE(ascending(std::string("a"), std::string("a")));
    EXPECT_FALSE(descending(std::string("a"), std::string("a")));
}

TEST(SortKeys, AListingPutsArraysThenTheirDrivesAndSparesThenUnassignedDrives) {
    kdxtest::ShellTree t;
    CLI_SORT::ClearSparesList();
    // The shared spare is listed twice on purpose: each occurrence takes the key of one of its
    // arrays, so it ends up once behind dataA and once behind dataB.
    std::vector<DevicePtr> devices = {t.unassigned, t.dataB, t.spare,  t.ldB, t.arrayB,
                                      t.spare,      t.dataA, t.arrayA, t.ldA};
    StorageCLI::SortDevicesEx(devices);
    EXPECT_EQ(devices, (std::vector<DevicePtr>{t.arrayA, t.ldA, t.dataA, t.spare, t.arrayB, t.ldB, t.dataB, t.spare,
                                               t.unassigned}));
    CLI_SORT::ClearSparesList();
}

TEST(SortKeys, ASpareRecordedAsSharedWithAnotherArraySortsUnderTheArrayNamed) {
    kdxtest::ShellTree t;
    CLI_SORT::ClearSparesList();
    // With array A already recorded, the spare is keyed under array B and follows dataB. Under
    // array A it would have come first.
    CLI_SORT::UpdateSparesList(t.spare, t.arrayA);
    std::vector<DevicePtr> devices = {t.spare, t.dataB};
    StorageCLI::SortDevicesEx(devices);
    EXPECT_EQ(devices, (std::vector<DevicePtr>{t.dataB, t.spare}));
    CLI_SORT::ClearSparesList();
}

// Two drives with one name (as drives whose identify failed have none) share a key: each is
// listed once, in the order they came, not the first twice.
TEST(SortKeys, DevicesThatShareAKeyAreEachListedOnce) {
    kdxtest::ShellTree t;
    CLI_SORT::ClearSparesList();
    const DevicePtr first = t.addDrive(5, "9", ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    const DevicePtr second = t.addDrive(6, "9", ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    // Without equal keys the order checked below would say nothing about how ties are handled.
    ASSERT_EQ(CLI_SORT::genDeviceNameString(first), CLI_SORT::genDeviceNameString(second));
    std::vector<DevicePtr> devices = {first, t.unassigned, second, t.dataA};
    StorageCLI::SortDevicesEx(devices);
    EXPECT_EQ(devices, (std::vector<DevicePtr>{t.dataA, t.unassigned, first, second}));
    CLI_SORT::ClearSparesList();
}

TEST(SortKeys, ControllersSortByTheirOwnNamesBeforeTheirSerialNumbers) {
    kdxtest::ShellTree t;
    CLI_SORT::ClearSparesList();
    // Slots and serial numbers run in opposite directions: slot 9 has the lower serial. Slot 2
    // coming first therefore shows that the name is compared before the serial number.
    const DevicePtr slotNine = t.addController("c-nine", "9", "KDXC00001");
    const DevicePtr slotTwo = t.addController("c-two", "2", "KDXC00009");
    std::vector<DevicePtr> devices = {slotNine, slotTwo};
    StorageCLI::SortDevicesEx(devices);
    EXPECT_EQ(devices, (std::vector<DevicePtr>{slotTwo, slotNine}));
    CLI_SORT::ClearSparesList();
}

}  // namespace
