// The presentation reads: array labels, display names and marketed capacities.
#include <gtest/gtest.h>

#include <string>

#include "modules/presentationmod/readarraycontrollerpresentation.h"
#include "modules/presentationmod/readarraypresentation.h"
#include "modules/presentationmod/readhostbusadapterpresentation.h"
#include "modules/presentationmod/readphysicaldrivepresentation.h"
#include "modules/presentationmod/readstoragesystempresentation.h"
#include "schema/hostbusadapter.h"
#include "tests/support/hand_built_tree.h"

namespace presentation_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;

// "(none)" keeps an attribute that is absent apart from one that is present but empty.
std::string attribute(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

// Runs one Read operation on the device and returns the attribute it should have published. A
// failed operation is reported through EXPECT_TRUE, because the fatal ASSERT macros cannot be used
// in a function that returns a value.
template <class Read>
std::string performed(const DevicePtr& device, const char* published) {
    Common::shared_ptr<Core::DeviceOperation> read(new Read());
    Core::OperationReturn result = device->perform(read);
    EXPECT_TRUE(result) << read->name().c_str();
    return attribute(device, published);
}

// There is no zero digit: one letter covers 0 to 25, two letters the next 676 numbers up to 701,
// three the next 17576 up to 18277. 65535 less 18278 is 47257, which is 2, 17, 23, 15 in base 26,
// hence CRXP. 65536 and text that is no number get the same label as 0.
TEST(ArrayLabel, ArraysAreLetteredAsSpreadsheetColumnsFromZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "A"},        {"25", "Z"},    {"26", "AA"},   {"27", "AB"},     {"51", "AZ"},
        {"52", "BA"},      {"701", "ZZ"},  {"702", "AAA"}, {"18277", "ZZZ"}, {"18278", "AAAA"},
        {"65535", "CRXP"}, {"65536", "A"}, {"x", "A"},
    };
    // A new array for each case, so a label left by the previous one cannot satisfy the check.
    for (const auto& c : cases) {
        DevicePtr array = HandBuiltTree::array(0);
        set(array, "ATTR_NAME_ARRAY_NUMBER", c.first);
        EXPECT_EQ(performed<Operations::ReadArrayPresentation>(array, "ATTR_NAME_ARRAY_LABEL"), c.second) << c.first;
    }
}

TEST(ArrayLabel, AnArrayWithoutANumberKeepsWhatItHad) {
    DevicePtr array = HandBuiltTree::array(0);
    // The helper's array is stripped of its number, and the read must still succeed without
    // publishing a label.
    array->Clear(Common::string("ATTR_NAME_ARRAY_NUMBER"));
    EXPECT_EQ(performed<Operations::ReadArrayPresentation>(array, "ATTR_NAME_ARRAY_LABEL"), "(none)");
    set(array, "ATTR_NAME_ARRAY_LABEL", "Q");
    // A label that was already there is neither cleared nor replaced.
    EXPECT_EQ(performed<Operations::ReadArrayPresentation>(array, "ATTR_NAME_ARRAY_LABEL"), "Q");
}

// A known model decides the name whatever the location. With an unknown or absent model, a remote
// location gives the external storage name and a local or absent one gives "Strevan". The
// lower-case key shows that models match by exact case.
TEST(DisplayNames, AControllerIsNamedByItsModelElseByWhereItSits) {
    struct Case {
        const char* location;
        const char* model;
        const char* name;
    } cases[] = {
        {"ATTR_VALUE_LOCATION_LOCAL", "ATTR_VALUE_CONTROLLER_NAME_WESKIL", "KDX Weskil 60"},
        {"ATTR_VALUE_LOCATION_REMOTE", "ATTR_VALUE_CONTROLLER_NAME_WESKIL", "KDX Weskil 60"},
        {"ATTR_VALUE_LOCATION_LOCAL", "ATTR_VALUE_CONTROLLER_NAME_UNHEARD_OF", "Strevan"},
        {"ATTR_VALUE_LOCATION_REMOTE", "ATTR_VALUE_CONTROLLER_NAME_UNHEARD_OF", "QV Kadex External Storage"},
        {"ATTR_VALUE_LOCATION_REMOTE", nullptr, "QV Kadex External Storage"},
        {nullptr, nullptr, "Strevan"},
        {nullptr, "attr_value_controller_name_weskil", "Strevan"},
    };
    for (const Case& c : cases) {
        DevicePtr controller = HandBuiltTree::controller("KDXC00C01");
        // A null in the table means the attribute is not set by the case, which is different from
        // setting it to empty text.
        if (c.location) set(controller, "ATTR_NAME_LOCATION", c.location);
        if (c.model) set(controller, "ATTR_NAME_CONTROLLER_NAME", c.model);
        EXPECT_EQ(performed<Operations::ReadArrayControllerPresentation>(controller, "ATTR_NAME_MARKETING_NAME"),
                  c.name)
            << (c.location ? c.location : "no location") << " " << (c.model ? c.model : "no model");
    }
}

// Keys are compared as text, not as numbers: "0x002" finds its name while "0x2", the same value,
// falls back to the generic one, as a missing id does.
TEST(DisplayNames, AnAdapterIsNamedOnlyByTheTablesOwnKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"0x002", "Marketing Name 2"}, {"0x003", "Marketing Name 3"}, {"1244340225", "Host Bus Adapter"},
        {"0x2", "Host Bus Adapter"},   {nullptr, "Host Bus Adapter"},
    };
    for (const auto& c : cases) {
        DevicePtr adapter(new Schema::HostBusAdapter(nullptr));
        if (c.first) set(adapter, "ATTR_NAME_SUBSYSTEM_ID", c.first);
        EXPECT_EQ(performed<Operations::ReadHostBusAdapterPresentation>(adapter, "ATTR_NAME_MARKETING_NAME"), c.second)
            << (c.first ? c.first : "no id");
    }
}

// An unknown model and a missing one share the family name, the same text an unrecognised remote
// controller gets.
TEST(DisplayNames, AStorageSystemIsNamedByItsModelElseByTheFamily) {
    const std::pair<const char*, const char*> cases[] = {
        {"ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR", "KDX Voskar 50 Storage"},
        {"ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN", "KDX Farlen 70 Storage"},
        {"ATTR_VALUE_STORAGE_SYSTEM_NAME_OTHER", "QV Kadex External Storage"},
        {nullptr, "QV Kadex External Storage"},
    };
    for (const auto& c : cases) {
        DevicePtr box = storageSystem("KDXS00C02");
        if (c.first) set(box, "ATTR_NAME_STORAGE_SYSTEM_NAME", c.first);
        EXPECT_EQ(performed<Operations::ReadStorageSystemPresentation>(box, "ATTR_NAME_MARKETING_NAME"), c.second)
            << (c.first ? c.first : "no name");
    }
}

// For sizes outside the table, bytes are divided by 1000 until below 1000, cut to one decimal, and
// taken back to blocks in units of 1024. 71132961 blocks are 36420076032 bytes, so 36.4; times
// 2097152 blocks that is 76336332.8, then up to 76336340. The cut is not a rounding: 4294967295
// blocks are 2.199 in the fourth unit and count as 2.1. At exactly 10^9 bytes, stopping a division
// earlier would give 2048010 instead of 2097160.
TEST(MarketedCapacity, KnownSizesComeFromTheTableOthersAreComputed) {
    const std::pair<const char*, const char*> cases[] = {
        {"71132960", "75497478"},      // 36 GB, from the table
        {"143374738", "150994948"},    // 72 GB, from the table
        {"286749488", "306184198"},    // 146 GB, from the table; computed it would be 307861920
        {"8371888", "9017758"},        // a table value need not end in 0
        {"71132961", "76336340"},      // one block more: 36.4 taken in binary units
        {"071132960", "76336340"},     // keys match only as exact texts
        {"1953125", "2097160"},        // exactly 10^9 bytes is divided once more: 1.0
        {"4294967295", "4509715670"},  // the largest 32-bit count: 2.1 in the fourth unit
        {"1", "10"},                   // 512 bytes: one block, up to the next ten
        {"0", "10"},
        {"blocks", "10"},
        {"10", "20"},  // 5.1 KB make 10 blocks: a multiple of ten still gains ten
    };
    // Text that is no number behaves like a count of 0, and even that ends at 10, since the last
    // step always moves up to the next ten.
    for (const auto& c : cases) {
        DevicePtr drive = physicalDrive(0);
        set(drive, "ATTR_NAME_TOTAL_BLOCKS", c.first);
        EXPECT_EQ(performed<Operations::ReadPhysicalDrivePresentation>(drive, "ATTR_NAME_MARKETING_BLOCKS"), c.second)
            << c.first;
    }
}

// An absent count differs from a count of 0: the operation succeeds but publishes nothing, where
// "0" would publish 10.
TEST(MarketedCapacity, ADriveWithoutABlockCountGetsNone) {
    DevicePtr drive = physicalDrive(0);
    EXPECT_EQ(performed<Operations::ReadPhysicalDrivePresentation>(drive, "ATTR_NAME_MARKETING_BLOCKS"), "(none)");
}

}  // namespace presentation_test
