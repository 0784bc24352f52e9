/*
 * Checks how raw attribute values and devices turn into the text a user sees. The value tests pass
 * a name, a value and a device type to getDisplayValue and compare the result; the name chooses
 * the format, and for some names the type changes it. The controller tests build a small device
 * tree, with one controller directly under the root and one inside a storage system, and ask for
 * the name shown for devices at different depths. The fixtures reset the shared catalogue to
 * English, on which the expected texts depend.
 */
#include <string>

#include "common/ctlsharedptr.h"
#include "tests/core/testtree.h"
#include "tests/text/catalogue_fixture.h"
#include "text/display_values.h"
#include "text/keys.h"

using Common::GUITranslator;
using TestTree::DevicePtr;

namespace displayvalues_test {

// The tags give TestTree::Kind the type value and name prefix of two device kinds used here. The
// type value matters because naming has to tell a storage system from the other ancestors of a
// device.
struct StorageSystemTag {
    static const char* type() { return "ATTR_VALUE_TYPE_STORAGE_SYSTEM"; }
    static const char* prefix() { return "SS"; }
};
struct LogicalDriveTag {
    static const char* type() { return "ATTR_VALUE_TYPE_LOGICAL_DRIVE"; }
    static const char* prefix() { return "LD"; }
};
using StorageSystem = TestTree::Kind<StorageSystemTag, Core::DeviceComposite>;
using LogicalDrive = TestTree::Kind<LogicalDriveTag, Core::Device>;

std::string bytes(const Common::string& text) { return std::string(text.c_str(), text.size()); }

// Receive with a capital letter stores an attribute; the lower-case receive used below puts a
// device under another.
void set(const DevicePtr& device, const char* name, const char* value) {
    device->Receive(Core::Attribute(name, value));
}

// The type is that of the device the value belongs to, and is empty where a case gives none.
struct ValueCase {
    const char* name;
    const char* value;
    const char* type;
    const char* shown;
};

class DisplayValues : public CatalogueTest {};

// Bus, slot, port and drive numbers are shown one higher than stored, in 32 bits: 4294967295 wraps
// to 0, and text without digits counts as 0 and shows 1. Most sizes are 512-byte blocks in binary
// units, so 3145728 blocks are 1.5 GB, but a physical drive's total is decimal: 71132960 blocks
// are 36 GB. Whole units are cut, not rounded, as 3 blocks show 1 KB. The delay is compared as
// text, so "0" is Disabled while "00" is "00 min".
TEST_F(DisplayValues, EachAttributeNameFormatsItsValueItsOwnWay) {
    const ValueCase cases[] = {
        {ATTR_NAME_BOX_NAME, "ATTR_VALUE_TYPE_ARRAY", "", "ATTR_VALUE_TYPE_ARRAY"},
        {ATTR_NAME_SECTORS, "32", "", "32"},
        {ATTR_NAME_DRIVE_NUMBER, "0", "", "1"},
        {ATTR_NAME_DRIVE_NUMBER, "7", "", "8"},
        {ATTR_NAME_IO_SLOT, "4294967295", "", "0"},
        {ATTR_NAME_BUS, "no digits", "", "1"},
        {ATTR_NAME_SCSI_BUS, " 2", "", "3"},
        {ATTR_NAME_HBA_PORT, "1", "", "2"},
        {ATTR_NAME_USEABLE_BLOCKS, "3145728", "", "1.5 GB"},
        {ATTR_NAME_STRIPE_SIZE, "128", "", "64 KB"},
        {ATTR_NAME_TOTAL_BLOCKS, "71132960", "ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "36 GB"},
        {ATTR_NAME_TOTAL_BLOCKS, "71132960", "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "71132960"},
        {ATTR_NAME_MNP_DELAY, "0", "", "Disabled"},
        {ATTR_NAME_MNP_DELAY, "60", "", "60 min"},
        {ATTR_NAME_MNP_DELAY, "00", "", "00 min"},
        {ATTR_NAME_CACHE_SIZE_READ, "4096.9", "", "2 MB"},
        {ATTR_NAME_CACHE_SIZE_WRITE, "2", "", "0 MB"},
        {ATTR_NAME_CACHE_SIZE_TOTAL, "-5", "", "0 MB"},
        {ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, "2097153", "", "1.0 GB"},
        {ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, "3", "", "1 KB"},
        {ATTR_NAME_REBUILD_PERCENT_COMPLETE, "45", "", "45.0%"},
        {ATTR_NAME_EXPAND_PERCENT_COMPLETE, "12.3456", "", "12.3%"},
        {ATTR_NAME_REBUILD_PERCENT_COMPLETE, "none", "", "0.0%"},
        {ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_OK", "", "OK"},
        {ATTR_NAME_RAID, "ATTR_VALUE_RAID_10", "", "RAID 1+0"},
        {ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_ARRAY", "", "Array"},
        {ATTR_NAME_SERIAL_NUMBER, "KDXC00001", "", "KDXC00001"},
    };
    for (const ValueCase& c : cases) {
        // The name is passed once as a character pointer and once as a Common::string, and both
        // ways have to agree.
        EXPECT_EQ(bytes(GUITranslator::getDisplayValue(c.name, c.value, c.type)), c.shown) << c.name << " " << c.value;
        EXPECT_EQ(bytes(GUITranslator::getDisplayValue(Common::string(c.name), c.value, c.type)), c.shown)
            << c.name << " " << c.value;
    }
}

// A name is matched by all its bytes: one that only begins with a formatted name up to a NUL shows
// its value's catalogue text.
TEST_F(DisplayValues, ANameWithBytesPastANulIsNotTheNameBeforeIt) {
    // The name is built with its length, since a constructor that stops at the NUL would leave
    // just the drive number's name and the test would prove nothing.
    const std::string longer = std::string(ATTR_NAME_DRIVE_NUMBER) + '\0' + "x";
    const Common::string name(longer.data(), static_cast<unsigned int>(longer.size()));
    EXPECT_EQ(bytes(GUITranslator::getDisplayValue(name, "7", "")), "7");
    EXPECT_EQ(bytes(GUITranslator::getDisplayValue(Common::string(ATTR_NAME_DRIVE_NUMBER), "7", "")), "8");
}

// Fifteen megabytes are 15 x 2048 = 30720 blocks, so 30719 shows 0 MB whatever the type. An
// array's space is rounded to whole megabytes, but the step up comes slightly before the half:
// 31723 blocks, 1,003 past 15 MB, still show 15, and one block more shows 16. The case of
// 8589934592 blocks does not fit in 32 bits.
TEST_F(DisplayValues, FreeSpaceBelowFifteenMegabytesIsNoneAndAnArraysIsWholeMegabytes) {
    const ValueCase cases[] = {
        {ATTR_NAME_FREE_BLOCKS, "30719", "ATTR_VALUE_TYPE_ARRAY", "0 MB"},
        {ATTR_NAME_FREE_BLOCKS, "30720", "ATTR_VALUE_TYPE_ARRAY", "15 MB"},
        {ATTR_NAME_FREE_BLOCKS, "31744", "ATTR_VALUE_TYPE_ARRAY", "16 MB"},
        {ATTR_NAME_FREE_BLOCKS, "31703", "ATTR_VALUE_TYPE_ARRAY", "15 MB"},
        {ATTR_NAME_FREE_BLOCKS, "31724", "ATTR_VALUE_TYPE_ARRAY", "16 MB"},  // 1,004 blocks past 15 MB
        {ATTR_NAME_FREE_BLOCKS, "31723", "ATTR_VALUE_TYPE_ARRAY", "15 MB"},
        {ATTR_NAME_FREE_BLOCKS, "8589934592", "ATTR_VALUE_TYPE_ARRAY", "4194304 MB"},
        {ATTR_NAME_FREE_BLOCKS, "4194304", "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "2.0 GB"},
        {ATTR_NAME_FREE_BLOCKS, "30719", "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "0 MB"},
        {ATTR_NAME_FREE_BLOCKS, "30720", "", "15 MB"},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(bytes(GUITranslator::getDisplayValue(c.name, c.value, c.type)), c.shown) << c.value << " " << c.type;
        EXPECT_EQ(bytes(GUITranslator::getDisplayValue(Common::string(c.name), c.value, c.type)), c.shown)
            << c.value << " " << c.type;
    }
}

// The second argument is the number of decimals. Values go through a float first, and that decides
// cases halfway between two results.
TEST(DisplayHelpers, PercentagesFollowTheSinglePrecisionValue) {
    EXPECT_EQ(bytes(toPercent("75.000000", 1)), "75.0%");
    EXPECT_EQ(bytes(toPercent("33.333333", 0)), "33%");
    EXPECT_EQ(bytes(toPercent("0.05", 1)), "0.1%");    // the float nearest 0.05 lies above it
    EXPECT_EQ(bytes(toPercent("99.95", 1)), "99.9%");  // as a double it would show 100.0%
    EXPECT_EQ(bytes(increment("41")), "42");
}

// The host controller holds an array with a drive; the box holds a second controller with a
// logical drive. Each test starts from both branches fully named and changes just the attributes
// it is about.
class ControllerNames : public CatalogueTest {
protected:
    DevicePtr root{new TestTree::Root()};
    DevicePtr hostController{new TestTree::Controller("host")};
    DevicePtr array{new TestTree::Array("A")};
    DevicePtr drive{new TestTree::Drive("1I:1:1")};
    DevicePtr box{new StorageSystem("box")};
    DevicePtr boxController{new TestTree::Controller("boxed")};
    DevicePtr boxVolume{new LogicalDrive("1")};

    // The base SetUp runs first to put the catalogue back to English. The base TearDown calls
    // SetUp virtually, so this body also runs after each test, on devices that are already joined.
    void SetUp() override {
        CatalogueTest::SetUp();
        root->receive(hostController);
        hostController->receive(array);
        array->receive(drive);
        root->receive(box);
        box->receive(boxController);
        boxController->receive(boxVolume);
        set(hostController, ATTR_NAME_CONTROLLER_NAME, "ATTR_VALUE_CONTROLLER_NAME_WESKIL");
        set(hostController, ATTR_NAME_SLOT, "3");
        set(box, ATTR_NAME_STORAGE_SYSTEM_NAME, "ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR");
        set(box, ATTR_NAME_BOX_NAME, "Hallway");
        set(boxController, ATTR_NAME_CONTROLLER_NAME, "ATTR_VALUE_CONTROLLER_NAME_MIRLOT");
        set(boxController, ATTR_NAME_SLOT, "1");
    }

    std::string nameOf(const DevicePtr& device) { return bytes(GUITranslator::ctrlName(device)); }
    // Expected names are built from the catalogue's own model texts, so rewording a model does not
    // break these tests.
    std::string text(const char* key) { return bytes(GUITranslator::LoadStr(key)); }
};

// The controller is found by going up from the device, or is the device itself. Its slot is shown
// as stored, 3 and not 4, unlike the numbers getDisplayValue raises by one.
TEST_F(ControllerNames, AHostControllerIsNamedByModelAndRawSlot) {
    const std::string expected = text("ATTR_VALUE_CONTROLLER_NAME_WESKIL") + " in Slot 3";
    EXPECT_EQ(nameOf(drive), expected);
    EXPECT_EQ(nameOf(array), expected);
    EXPECT_EQ(nameOf(hostController), expected);
}

// A slot the controller could not tell shows as words, not as its key.
TEST_F(ControllerNames, AControllerInAnUnknownSlotIsNamedSo) {
    set(hostController, ATTR_NAME_SLOT, "ATTR_VALUE_SLOT_UNKNOWN");
    EXPECT_EQ(nameOf(drive), text("ATTR_VALUE_CONTROLLER_NAME_WESKIL") + " in Slot Unknown");
}

TEST_F(ControllerNames, TheFiveLocationValuesFollowInParentheses) {
    const char* const names[] = {ATTR_NAME_CABINET, ATTR_NAME_CELL, ATTR_NAME_IO_CABINET, ATTR_NAME_IO_BAY,
                                 ATTR_NAME_IO_CHASSIS};
    const char* const values[] = {"0", "1", "2", "3", "4"};
    // Four of the five values are set first to show that an incomplete location is left out
    // altogether.
    for (int i = 0; i < 4; ++i) set(hostController, names[i], values[i]);
    EXPECT_EQ(nameOf(drive), text("ATTR_VALUE_CONTROLLER_NAME_WESKIL") + " in Slot 3");
    set(hostController, names[4], values[4]);
    EXPECT_EQ(nameOf(drive), text("ATTR_VALUE_CONTROLLER_NAME_WESKIL") + " in Slot 3 (0,1,2,3,4)");
}

// The box takes precedence over the controller inside it: boxController has a model and slot of
// its own, yet it is shown under the name of the box.
TEST_F(ControllerNames, EveryDeviceOfANamedBoxIsNamedByTheBox) {
    const std::string expected = text("ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR") + " in Hallway";
    EXPECT_EQ(nameOf(boxVolume), expected);
    EXPECT_EQ(nameOf(boxController), expected);
    EXPECT_EQ(nameOf(box), expected);
}

// A name needs a controller, a model that is a catalogue key and a slot. The root and a null
// pointer have no controller, and "KX04" is no key, so nothing of it is shown. The model is put
// back before the slot is cleared, so that the last check fails for the slot alone.
TEST_F(ControllerNames, UnknownCasesGiveTheUnknownControllerText) {
    EXPECT_EQ(nameOf(root), "Unknown Controller");
    EXPECT_EQ(nameOf(DevicePtr()), "Unknown Controller");

    set(box, ATTR_NAME_STORAGE_SYSTEM_NAME, "KX04");  // no catalogue key
    EXPECT_EQ(nameOf(boxVolume), "Unknown Controller");

    set(hostController, ATTR_NAME_CONTROLLER_NAME, "KX04");
    EXPECT_EQ(nameOf(drive), "Unknown Controller");

    set(hostController, ATTR_NAME_CONTROLLER_NAME, "ATTR_VALUE_CONTROLLER_NAME_WESKIL");
    // A missing slot is not the same as ATTR_VALUE_SLOT_UNKNOWN, which still gives a name ending
    // in "Slot Unknown".
    hostController->Clear(ATTR_NAME_SLOT);
    EXPECT_EQ(nameOf(drive), "Unknown Controller");
}

// The box has both its name and its model text, so the missing controller is the only reason for
// the unknown name. The last check confirms that the search for a controller returns null here.
TEST_F(ControllerNames, ABoxWithoutAControllerBelowItHasNoName) {
    DevicePtr emptyBox{new StorageSystem("empty")};
    DevicePtr lone{new LogicalDrive("9")};
    root->receive(emptyBox);
    emptyBox->receive(lone);
    set(emptyBox, ATTR_NAME_BOX_NAME, "Attic");
    set(emptyBox, ATTR_NAME_STORAGE_SYSTEM_NAME, "ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR");
    EXPECT_EQ(nameOf(lone), "Unknown Controller");
    EXPECT_EQ(controller(lone).get(), nullptr);
}

}  // namespace displayvalues_test
