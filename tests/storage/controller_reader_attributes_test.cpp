// What the array-controller read publishes from each controller record, on a hand-built host
// controller: identity flags and limits, cache status, state, batteries, sizes and ratios,
// parameters, and the redundancy of a controller inside a storage system.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>

#include "common/ctllist.h"
#include "core/kelmmod.h"
#include "storage/readarraycontrollerinfo.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
using Operations::ReadArrayControllerInfo;

// Gives a missing attribute the text "(none)", so a table can state absence as an ordinary
// expected string and compare it like a value. The check comes first, so the value is read only
// when the attribute is there.
std::string publicValue(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

// The counterpart for private attributes, which have their own presence check and getter. The
// private getter's result is turned into a string first, so both helpers hand back text that one
// EXPECT_EQ can compare.
std::string privateValue(const DevicePtr& device, const char* name) {
    return device->hasPrivateAttribute(name) ? text(device->getPrivateValueFor(name).toString()) : "(none)";
}

// The root every hand-built device of a test hangs from, as in a discovered tree.
class TreeRoot {
public:
    DevicePtr get() const { return m_root; }

private:
    // Must stay declared before m_root: members are initialised in declaration order, and m_root
    // takes its pointer from this object.
    Schema::ModRoot m_device;
    DevicePtr m_root = m_device.getDevicePtr();
};

// A host controller of 32 logical and 128 physical units below the root, as discovery leaves it.
DevicePtr hostController(const TreeRoot& root, const char* model = "ATTR_VALUE_CONTROLLER_NAME_WESKIL") {
    // The HandBuiltTree:: prefix is needed although the namespace is in use. The variable being
    // declared already hides the function of the same name inside its own initialiser.
    DevicePtr controller = adopt(root.get(), HandBuiltTree::controller("AC:KDXC00077"));
    set(controller, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL");
    set(controller, "ATTR_NAME_CONTROLLER_NAME", model);
    return controller;
}

// An unchecked downcast: the caller must pass a device that really is an ArrayController, such as
// one made by HandBuiltTree::controller, and not a null pointer. The reader's member calls below
// take the derived type, while the static ones take *controller.
Schema::ArrayController& asController(const DevicePtr& device) {
    return static_cast<Schema::ArrayController&>(*device);
}

// This bit switches several rules at once. With it set, a drives-per-bus byte of 0 reads as 256,
// reordering is not assumed, and TOLVAST no longer has VOD by model alone. Cases that need the
// other branch leave it clear.
constexpr uint8_t kSasFeatures = 0x20;  // bMoreControllerFlags

// ---- Identity ----

struct IdentityCase {
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. A case that needs outside data has to write it as a literal in its own body.
    void (*fill)(_IDENTIFY_CONTROLLER&);
    // The controller name given to the device before the read. It matters for VOD, where TOLVAST
    // has a rule of its own.
    const char* model;
    const char* attribute;
    // Chooses between privateValue and publicValue, so a case states which kind of attribute it
    // expects as well as the text.
    bool isPrivate;
    // The published text, or "(none)" when the read must leave the attribute out.
    const char* expected;
};

// googletest finds this overload by argument-dependent lookup and prints the case's description
// when a test fails. Without it the parameter would be shown as raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.what; }

// Leaves the record as newly made. The cases that use it count on its fields reading as zero, for
// example the drives-per-bus byte that is expected to publish as 0.
void noFlags(_IDENTIFY_CONTROLLER&) {}
void sasNoFlags(_IDENTIFY_CONTROLLER& r) { r.bMoreControllerFlags = kSasFeatures; }

const char* const kTolvast = "ATTR_VALUE_CONTROLLER_NAME_TOLVAST";
const char* const kWeskil = "ATTR_VALUE_CONTROLLER_NAME_WESKIL";

// Ranges are pinned from both sides: PKW is supported from 0xC0 to 0xC9, with 0xBF and 0xCA just
// outside. The stripe size is published in 512-byte blocks, 2048 to the megabyte, so 3 MB gives
// 6144. 0x300000 MB is 3145728 * 2048 = 6442450944, which needs more than 32 bits and shows that
// the product is formed in a wider type.
const IdentityCase kIdentityCases[] = {
    {"no capability flags: parity RAID supported", noFlags, kWeskil, "ATTR_NAME_PARITY_RAID_SUPPORTED", false,
     "ATTR_VALUE_PARITY_RAID_SUPPORTED_TRUE"},
    {"bit 0x1: parity RAID not supported", [](_IDENTIFY_CONTROLLER& r) { r.dwYetMoreControllerFlags = 0x1; }, kWeskil,
     "ATTR_NAME_PARITY_RAID_SUPPORTED", false, "ATTR_VALUE_PARITY_RAID_SUPPORTED_FALSE"},
    {"no flags: no NCQ", noFlags, kWeskil, "ATTR_NAME_NCQ_SUPPORTED", false, "ATTR_VALUE_NCQ_SUPPORTED_FALSE"},
    {"no flags: no multiple parity groups", noFlags, kWeskil, "ATTR_NAME_MPG_SUPPORTED", true,
     "ATTR_VALUE_MPG_SUPPORTED_FALSE"},
    {"bit 0x20000: multi-path", [](_IDENTIFY_CONTROLLER& r) { r.dwYetMoreControllerFlags = 0x20000; }, kWeskil,
     "ATTR_NAME_MULTI_PATH_SUPPORTED", true, "ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE"},
    {"reorder without SAS support", noFlags, kWeskil, "ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND", true,
     "ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_TRUE"},
    {"no reorder with SAS support and no flag", sasNoFlags, kWeskil, "ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND",
     true, "ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_FALSE"},
    {"safe full stripe 0x300000 MB does not wrap",
     [](_IDENTIFY_CONTROLLER& r) { r.dwMaximumSafeFullStripeSizeMB = 0x300000; }, kWeskil,
     "ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE", true, "6442450944"},
    {"safe full stripe 3 MB", [](_IDENTIFY_CONTROLLER& r) { r.dwMaximumSafeFullStripeSizeMB = 3; }, kWeskil,
     "ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE", true, "6144"},
    {"drives per bus 0 with SAS support", sasNoFlags, kWeskil, "ATTR_NAME_DRIVES_PER_PORT", false, "256"},
    {"drives per bus 0 without SAS support", noFlags, kWeskil, "ATTR_NAME_DRIVES_PER_PORT", false, "0"},
    {"drives per bus 16 with SAS support",
     [](_IDENTIFY_CONTROLLER& r) {
         // SAS support is set here too, so this case differs from the one expecting 256 in the
         // drive count alone: a non-zero count is published as it stands.
         r.bMoreControllerFlags = kSasFeatures;
         r.bDrivesPerBus = 16;
     },
     kWeskil, "ATTR_NAME_DRIVES_PER_PORT", false, "16"},
    {"revision B", [](_IDENTIFY_CONTROLLER& r) { r.cMarketingRevision = 0x42; }, kWeskil, "ATTR_NAME_HARDWARE_REVISION",
     false, "B"},
    {"lower-case revision", [](_IDENTIFY_CONTROLLER& r) { r.cMarketingRevision = 0x62; }, kWeskil,
     "ATTR_NAME_HARDWARE_REVISION", false, "ATTR_VALUE_HARDWARE_REVISION_UNKNOWN"},
    {"revision 0x5B", [](_IDENTIFY_CONTROLLER& r) { r.cMarketingRevision = 0x5B; }, kWeskil,
     "ATTR_NAME_HARDWARE_REVISION", false, "ATTR_VALUE_HARDWARE_REVISION_UNKNOWN"},
    {"revision byte above 0x7F", [](_IDENTIFY_CONTROLLER& r) { r.cMarketingRevision = static_cast<char>(0xC1); },
     kWeskil, "ATTR_NAME_HARDWARE_REVISION", false, "ATTR_VALUE_HARDWARE_REVISION_UNKNOWN"},
    {"PKW 0xBF", [](_IDENTIFY_CONTROLLER& r) { r.bPKWSupport = 0xBF; }, kWeskil, "ATTR_NAME_IS_PKW_SUPPORTED", false,
     "ATTR_VALUE_IS_PKW_SUPPORTED_FALSE"},
    {"PKW 0xC0", [](_IDENTIFY_CONTROLLER& r) { r.bPKWSupport = 0xC0; }, kWeskil, "ATTR_NAME_IS_PKW_SUPPORTED", false,
     "ATTR_VALUE_IS_PKW_SUPPORTED_TRUE"},
    {"PKW 0xC9", [](_IDENTIFY_CONTROLLER& r) { r.bPKWSupport = 0xC9; }, kWeskil, "ATTR_NAME_IS_PKW_SUPPORTED", false,
     "ATTR_VALUE_IS_PKW_SUPPORTED_TRUE"},
    {"PKW 0xCA", [](_IDENTIFY_CONTROLLER& r) { r.bPKWSupport = 0xCA; }, kWeskil, "ATTR_NAME_IS_PKW_SUPPORTED", false,
     "ATTR_VALUE_IS_PKW_SUPPORTED_FALSE"},
    {"no drives-per-array limit: the controller's physical units", noFlags, kWeskil, "ATTR_NAME_MAX_DRIVES_PER_ARRAY",
     true, "128"},
    {"TOLVAST without SAS support has VOD", noFlags, kTolvast, "ATTR_NAME_VOD_SUPPORTED", true,
     "ATTR_VALUE_VOD_SUPPORTED_TRUE"},
    {"TOLVAST with SAS support takes VOD from byte 118", sasNoFlags, kTolvast, "ATTR_NAME_VOD_SUPPORTED", true,
     "ATTR_VALUE_VOD_SUPPORTED_FALSE"},
    {"SAS feature byte 119 bit 0x10: RAID 60",
     [](_IDENTIFY_CONTROLLER& r) {
         r.bMoreControllerFlags = kSasFeatures;
         // Index 1 is feature byte 119, so index 0 is byte 118, the one the parameter tests below
         // set to give a SAS controller VOD.
         r.pbFeaturesSupported[1] = 0x10;
     },
     kWeskil, "ATTR_NAME_RAID_60_SUPPORTED", true, "ATTR_VALUE_RAID_60_SUPPORTED_TRUE"},
    {"extended logical-drive count",
     [](_IDENTIFY_CONTROLLER& r) {
         // 0xFF in the one-byte count sends the reader to the extended word, which can hold 300
         // where the byte cannot.
         r.bConfiguredLogicalDrives = 0xFF;
         r.wExtendedLogicalUnitCount = 300;
     },
     kWeskil, "ATTR_NAME_LOGICAL_DRIVE_COUNT", false, "300"},
    {"count 254 whatever the word holds",
     [](_IDENTIFY_CONTROLLER& r) {
         // The largest count the byte states for itself. The word is filled with 300 as well, to
         // show that it is ignored unless the byte is 0xFF.
         r.bConfiguredLogicalDrives = 254;
         r.wExtendedLogicalUnitCount = 300;
     },
     kWeskil, "ATTR_NAME_LOGICAL_DRIVE_COUNT", false, "254"},
    {"a drive in both maps counts once",
     [](_IDENTIFY_CONTROLLER& r) {
         // 0x03 marks drives 0 and 1, and 0x06 marks drives 1 and 2. Joined they are 0x07, three
         // drives; adding the two bit counts would give four.
         r.pbBigDrivePresentMap[0] = 0x03;
         r.pbBigExternalDriveMap[0] = 0x06;
     },
     kWeskil, "ATTR_NAME_PHYSICAL_DRIVE_COUNT", false, "3"},
    {"firmware taken as its four bytes",
     [](_IDENTIFY_CONTROLLER& r) {
         // All four bytes are filled with characters and no terminator is written after them, so
         // the expected text shows that the fourth one is kept.
         r.sRAMFirmwareRev[0] = '2';
         r.sRAMFirmwareRev[1] = '.';
         r.sRAMFirmwareRev[2] = '0';
         r.sRAMFirmwareRev[3] = '4';
     },
     kWeskil, "ATTR_NAME_FIRMWARE_VERSION", false, "2.04"},
    {"no build number: no build", noFlags, kWeskil, "ATTR_NAME_FIRMWARE_BUILD", false, "(none)"},
    {"without SAS support the ports are the protocol chips", [](_IDENTIFY_CONTROLLER& r) { r.bProtocolChipCount = 2; },
     kWeskil, "ATTR_NAME_PORTS", false, "2"},
};

class ControllerIdentity : public ::testing::TestWithParam<IdentityCase> {};

// Each case gets a new tree, a new record and a new reader, so nothing published for one case can
// satisfy another. A case checks one attribute and says nothing about the rest that the same call
// publishes.
TEST_P(ControllerIdentity, PublishesTheRecordsValue) {
    const IdentityCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root, c.model);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    // The record has to be filled before the publish call below, which is the only read of it in
    // this test.
    c.fill(*identify.get());
    ReadArrayControllerInfo reader;
    reader.publishIdentifyInfo(asController(controller), identify);
    const std::string value =
        c.isPrivate ? privateValue(controller, c.attribute) : publicValue(controller, c.attribute);
    EXPECT_EQ(value, c.expected);
}

// Test names may hold only letters, digits and underscores, and the descriptions have spaces and
// colons, so the index serves as the name. Inserting a case in the middle of the table renames the
// ones after it; filters that name a case by number then pick another.
INSTANTIATE_TEST_SUITE_P(Fields, ControllerIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::to_string(info.index); });

// Inside a storage system the stripe size belongs to the box, which its controllers share, so the
// test looks for it on the parent and checks that it is absent from the controller.
TEST(ControllerIdentityInStorageSystem, TheSafeFullStripeGoesToTheBoxAndNoCountsAreKept) {
    TreeRoot root;
    DevicePtr box = adopt(root.get(), storageSystem("KDXS00077"));
    // The controller hangs from the box and not from the root. That parent is where the stripe
    // size is expected below.
    DevicePtr controller = adopt(box, HandBuiltTree::controller("AC:KDXC00078", true));
    set(controller, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->dwMaximumSafeFullStripeSizeMB = 2;
    // Non-zero on purpose: the missing count below then comes from the controller's place in a
    // storage system and not from an empty record.
    identify->bConfiguredLogicalDrives = 4;
    ReadArrayControllerInfo reader;
    reader.publishIdentifyInfo(asController(controller), identify);
    // 2 MB at 2048 blocks each is 4096.
    EXPECT_EQ(privateValue(box, "ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE"), "4096");
    EXPECT_EQ(privateValue(controller, "ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE"), "(none)");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), "(none)");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_PHYSICAL_DRIVE_COUNT"), "(none)");
}

// ---- Cache and accelerator ----

struct CacheCase {
    const char* what;
    // Called on a new record. Most fills start with board() and then change single fields, and
    // that order matters because board() overwrites five of them.
    void (*fill)(_CACHE_CONFIG_STATUS&);
    // Read through publicValue in each case, so this table has no flag for private attributes.
    const char* attribute;
    const char* expected;
};

void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.what; }

// A board with one charged battery and the given flags.
void board(_CACHE_CONFIG_STATUS& r, uint32_t flags, uint16_t disableCode = 0) {
    // The rules for battery count, battery status and cache sizes apply only with a board present,
    // so cases about those start here. The cases without a board skip this helper and set the
    // flags or the battery count directly.
    r.bBoardPresent = 1;
    r.wBatteryCount = 1;
    // One bit per battery: bit 0 says the first is charged. Raising the count to 2 without
    // touching this word therefore describes a second battery that is not charged.
    r.wBatteryStatus = 0x1;
    // As the cases use them, 0x1 means configured, 0x2 temporarily off and 0x4 permanently off,
    // with 0x4 winning when both are set. 0x8 reports valid data found, 0x10 a loss from low
    // batteries, and the bit 0x20 an error for the utility.
    r.dwCacheFlags = flags;
    // Has an effect on the state only when the flags say the cache is off. With flags 0x0 a code
    // of 3 leaves the state unpublished.
    r.wCacheDisableCode = disableCode;
}

// Sizes are stored in kilobytes and published in 512-byte blocks, so each is doubled after the
// shift: 64 shifted by 2 is 256 KB, or 512 blocks. Status and state are separate attributes with
// separate rules, which is why the same record often appears twice. Without a board the status
// disappears while the state is still derived from the flags.
const CacheCase kCacheCases[] = {
    {"configured: OK", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x1); }, "ATTR_NAME_CACHE_STATUS",
     "ATTR_VALUE_CACHE_STATUS_OK"},
    {"configured: no state", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x1); }, "ATTR_NAME_CACHE_STATE", "(none)"},
    {"not configured", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x0, 3); }, "ATTR_NAME_CACHE_STATUS",
     "ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED"},
    {"not configured: the disable code is ignored", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x0, 3); },
     "ATTR_NAME_CACHE_STATE", "(none)"},
    {"permanently off", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x6, 4); }, "ATTR_NAME_CACHE_STATUS",
     "ATTR_VALUE_CACHE_STATUS_PERMANENTLY_DISABLED"},
    {"an unlisted disable code", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x6, 4); }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD"},
    {"temporarily off", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x2, 0); }, "ATTR_NAME_CACHE_STATUS",
     "ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED"},
    {"wrong board", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x2, 0); }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_DISABLED_WRONG_BOARD"},
    {"battery hot removed", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x4, 22); }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED"},
    {"low-battery loss wins over valid data", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x19); }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_ERROR_POSSIBLE_DATA_LOSS_FROM_LOW_BATT"},
    {"any high bit: run the utility", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x29); }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_ERROR_DETECTED_RUN_RXD"},
    {"no board: no status", [](_CACHE_CONFIG_STATUS& r) { r.dwCacheFlags = 0x9; }, "ATTR_NAME_CACHE_STATUS", "(none)"},
    {"no board: the state still shows", [](_CACHE_CONFIG_STATUS& r) { r.dwCacheFlags = 0x9; }, "ATTR_NAME_CACHE_STATE",
     "ATTR_VALUE_CACHE_STATE_VALID_DATA_FOUND_IN_CACHE"},
    {"no board", [](_CACHE_CONFIG_STATUS& r) { r.dwCacheFlags = 0x1; }, "ATTR_NAME_CACHE_BOARD_PRESENT",
     "ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE"},
    {"no board: no battery count", [](_CACHE_CONFIG_STATUS& r) { r.wBatteryCount = 2; }, "ATTR_NAME_BATTERY_PACK_COUNT",
     "(none)"},
    {"a board without batteries: count 0",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         // Set after board(), which has just written 1. A board with no batteries publishes a
         // count of 0, whereas a missing board publishes no count at all.
         r.wBatteryCount = 0;
     },
     "ATTR_NAME_BATTERY_PACK_COUNT", "0"},
    {"a board without batteries: no battery status",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wBatteryCount = 0;
     },
     "ATTR_NAME_BATTERY_STATUS", "(none)"},
    {"one of two batteries charged",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         // Two batteries but a status word still at 0x1: the second one's bit is clear, so the
         // pair counts as not fully charged.
         r.wBatteryCount = 2;
     },
     "ATTR_NAME_BATTERY_STATUS", "ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED"},
    {"a failed battery",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wBatteryCount = 2;
         r.wBatteryStatus = 0x3;
         // Both charge bits are set, yet the failed bits decide the status. They are looked at
         // ahead of the charge, so one failed battery outweighs two charged ones.
         r.wFailedBatteries = 0x5;
     },
     "ATTR_NAME_BATTERY_STATUS", "ATTR_VALUE_BATTERY_STATUS_FAILED"},
    {"all batteries charged", [](_CACHE_CONFIG_STATUS& r) { board(r, 0x1); }, "ATTR_NAME_BATTERY_STATUS",
     "ATTR_VALUE_BATTERY_STATUS_OK"},
    {"64 KB shifted by 2: the total",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
         r.bMemorySizeShiftFactor = 2;
     },
     "ATTR_NAME_CACHE_SIZE_TOTAL", "512"},
    {"64 KB shifted by 2: all battery backed",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
         // No memory is recorded as lacking battery backing, so the backed size equals the total
         // of 512 blocks.
         r.bMemorySizeShiftFactor = 2;
     },
     "ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC", "512"},
    {"battery-backed cache present",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
     },
     "ATTR_NAME_CACHE_HAS_BBWC", "ATTR_VALUE_CACHE_HAS_BBWC_TRUE"},
    {"a shift of 32 or more counts as none",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
         // Shifting a 32-bit value by 32 or more is undefined in C++, so the reader treats 40 as
         // no shift at all: 64 KB becomes 128 blocks.
         r.bMemorySizeShiftFactor = 40;
     },
     "ATTR_NAME_CACHE_SIZE_TOTAL", "128"},
    {"percentages given: the total is the available size",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
         // With the percentages set the total comes from this field: 48 KB gives 96 blocks, not
         // the 128 that the 64 KB above would give.
         r.wTotalAvailableMemorySize = 48;
         r.bPercentReadCache = 25;
         r.bPercentWriteCache = 75;
     },
     "ATTR_NAME_CACHE_SIZE_TOTAL", "96"},
    {"percentages given: no read size",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         // Filled so that the missing read size is due to the percentages below and not to a size
         // of zero.
         r.wReadCacheSize = 16;
         r.bPercentReadCache = 25;
         r.bPercentWriteCache = 75;
     },
     "ATTR_NAME_CACHE_SIZE_READ", "(none)"},
    {"more memory without batteries than in all backs nothing",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 64;
         // 64 less 80 would fall below zero. The backed size is held at 0 instead of turning into
         // a huge unsigned number.
         r.wNonBatteryBackedMemorySize = 80;
     },
     "ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC", "0"},
    {"healthy batteries: the transformation cache is capped at 65535",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         // 40000 KB is 80000 blocks, more than the cap of 65535, the largest 16-bit value. The two
         // cases after this one keep the same memory and change only the batteries, which brings
         // the result down to 0.
         r.wTotalMemorySize = 40000;
     },
     "ATTR_NAME_TRANSFORMATION_CACHE_SIZE", "65535"},
    {"a battery not charged: no transformation cache",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 40000;
         // The second battery has no charge bit, and that alone takes the transformation cache
         // from the cap to 0.
         r.wBatteryCount = 2;
     },
     "ATTR_NAME_TRANSFORMATION_CACHE_SIZE", "0"},
    {"no batteries on a model without expansion memory",
     [](_CACHE_CONFIG_STATUS& r) {
         board(r, 0x1);
         r.wTotalMemorySize = 40000;
         r.wBatteryCount = 0;
     },
     "ATTR_NAME_TRANSFORMATION_CACHE_SIZE", "0"},
};

class ControllerCache : public ::testing::TestWithParam<CacheCase> {};

// The controller has the default WESKIL model and no firmware version. Cases on the transformation
// cache rely on that, since model, firmware and a controller flag can lift its cap.
TEST_P(ControllerCache, PublishesTheRecordsValue) {
    const CacheCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
    c.fill(*cache.get());
    // Left blank, so the flag that lifts the transformation cache cap is clear and the cases above
    // meet the cap.
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    ReadArrayControllerInfo reader;
    reader.publishAcceleratorInfo(asController(controller), cache, identify);
    EXPECT_EQ(publicValue(controller, c.attribute), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, ControllerCache, ::testing::ValuesIn(kCacheCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return std::to_string(info.index); });

// One controller is read again and again, as on successive refreshes. The clean read comes first,
// because the check for a missing controller state would mean nothing after a faulty one.
TEST(ControllerCacheMarks, AWrongBoardMarksTheControllerAndACleanReadDoesNot) {
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    board(*cache.get(), 0x1);
    ReadArrayControllerInfo reader;
    reader.publishAcceleratorInfo(asController(controller), cache, identify);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_CONTROLLER_STATE"), "(none)");
    // The three codes that stand for a fault of the cache itself. They all run on the same
    // controller; the next test gives each code a controller of its own, so that a mark cannot
    // come from the code before.
    for (uint16_t code : {0, 17, 18}) {
        board(*cache.get(), 0x2, code);
        reader.publishAcceleratorInfo(asController(controller), cache, identify);
        EXPECT_EQ(publicValue(controller, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_NOT_OK") << code;
        EXPECT_EQ(publicValue(controller, "ATTR_NAME_CONTROLLER_STATE"), "ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM")
            << code;
    }
}

// Each reason a controller gives for a cache it switched off, on a controller of its own: the
// state it names, and whether it marks the whole controller not OK (a wrong board, a read or a
// write error of the cache).
TEST(ControllerCacheMarks, EachDisableCodeNamesItsStateAndOnlyTheCacheFaultsMarkTheController) {
    const struct {
        // Reaches the record through board() with flag 0x2, which says the cache is temporarily
        // off and makes the reader look at the code.
        uint16_t code;
        // Codes 4 and 23 share the run-the-utility state, which is what a code without a state of
        // its own falls back to.
        const char* state;
        // True for codes 0, 17 and 18. It decides what is expected of both the overall status and
        // the controller state.
        bool marked;
    } cases[] = {
        {0, "ATTR_VALUE_CACHE_STATE_DISABLED_WRONG_BOARD", true},
        {1, "ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES", false},
        {2, "ATTR_VALUE_CACHE_STATE_DISABLED_REQUIRES_REBOOT", false},
        {3, "ATTR_VALUE_CACHE_STATE_DISABLED_LOW_RESOURCES", false},
        {4, "ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD", false},
        {5, "ATTR_VALUE_CACHE_STATE_DISABLED_EXPAND_IN_PROGRESS", false},
        {6, "ATTR_VALUE_CACHE_STATE_DISABLED_SNAPSHOT_IN_PROGRESS", false},
        {7, "ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES_ON_REDUNDANT_CONTROLLER", false},
        {8, "ATTR_VALUE_CACHE_STATE_DISABLED_CACHE_SIZE_MISMATCH", false},
        {17, "ATTR_VALUE_CACHE_STATE_DISABLED_READ_ERROR", true},
        {18, "ATTR_VALUE_CACHE_STATE_DISABLED_WRITE_ERROR", true},
        {22, "ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED", false},
        {23, "ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Built anew for each code, so a mark left by code 0 cannot show up in the check for code
        // 1.
        TreeRoot root;
        DevicePtr controller = hostController(root);
        // Taken before the read, so the test does not depend on what status a hand-built
        // controller starts with. For an unmarked code the read must leave exactly this value.
        const std::string statusBefore = publicValue(controller, "ATTR_NAME_STATUS");
        Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
        Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
        board(*cache.get(), 0x2, c.code);
        ReadArrayControllerInfo reader;
        reader.publishAcceleratorInfo(asController(controller), cache, identify);
        EXPECT_EQ(publicValue(controller, "ATTR_NAME_CACHE_STATE"), c.state);
        EXPECT_EQ(publicValue(controller, "ATTR_NAME_STATUS"), c.marked ? "ATTR_VALUE_STATUS_NOT_OK" : statusBefore);
        EXPECT_EQ(publicValue(controller, "ATTR_NAME_CONTROLLER_STATE"),
                  c.marked ? "ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM" : "(none)");
    }
}

// Two reads of the same controller: the first publishes battery and cache values, the second finds
// no board and has to take them away again instead of leaving stale ones.
TEST(ControllerCacheMarks, TheFailedBatteriesAreListedAndGoneWhenTheBoardIs) {
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    board(*cache.get(), 0x1);
    cache->wBatteryCount = 3;
    // Bits 0 and 2 are set, which gives the zero-based battery numbers 0 and 2. The count of 3
    // above makes both of them existing batteries.
    cache->wFailedBatteries = 0x5;
    ReadArrayControllerInfo reader;
    reader.publishAcceleratorInfo(asController(controller), cache, identify);
    // An assertion and not an expectation: the comparison below fetches the value, which is worth
    // doing only if the attribute exists.
    ASSERT_TRUE(controller->hasAttribute("ATTR_NAME_BATTERY_FAILED_LIST"));
    Common::list<Core::AttributeValue> expected;
    // The batteries go in by ascending number, the order of the bits in the mask. The list is
    // compared as an AttributeValue and not as text, so the element type is part of what is being
    // built here.
    for (unsigned char battery : {0, 2}) expected.push_back(Core::AttributeValue(battery));
    EXPECT_TRUE(controller->getPublicValueFor("ATTR_NAME_BATTERY_FAILED_LIST") == Core::AttributeValue(expected));

    // Only the board flag changes. The record still holds three batteries and the failed mask, so
    // what disappears does so because of the flag.
    cache->bBoardPresent = 0;
    reader.publishAcceleratorInfo(asController(controller), cache, identify);
    for (const char* gone : {"ATTR_NAME_BATTERY_FAILED_LIST", "ATTR_NAME_BATTERY_STATUS",
                             "ATTR_NAME_BATTERY_PACK_COUNT", "ATTR_NAME_CACHE_SIZE_TOTAL", "ATTR_NAME_CACHE_RATIO"})
        EXPECT_EQ(publicValue(controller, gone), "(none)") << gone;
}

// The exemption from the transformation cache cap, by flag, model and firmware.
struct ExemptionCase {
    const char* model;
    // Set on the device as text before the read. It decides for LUNDRAS, where 1.20 stays capped
    // and 1.22 does not.
    const char* firmware;
    // Becomes bit 0x04 of bControllerFlags. The flag is necessary but not enough: WESKIL at 2.50
    // goes from 65535 to 80000 with it, while LUNDRAS at 1.20 has it and stays at 65535.
    bool expandFix;
    const char* expected;
};

class TransformationCacheExemption : public ::testing::TestWithParam<ExemptionCase> {};

// Memory and battery are the same in each case, 40000 KB with one charged battery, so the result
// is either the full 80000 blocks or the cap of 65535. A change in the result can come only from
// the model, firmware or flag.
TEST_P(TransformationCacheExemption, LiftsTheCap) {
    const ExemptionCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root, c.model);
    set(controller, "ATTR_NAME_FIRMWARE_VERSION", c.firmware);
    Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
    board(*cache.get(), 0x1);
    cache->wTotalMemorySize = 40000;
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bControllerFlags = c.expandFix ? 0x04 : 0;
    ReadArrayControllerInfo reader;
    reader.publishAcceleratorInfo(asController(controller), cache, identify);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_TRANSFORMATION_CACHE_SIZE"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Models, TransformationCacheExemption,
                         ::testing::Values(ExemptionCase{"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "2.50", false, "65535"},
                                           ExemptionCase{"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "2.50", true, "80000"},
                                           ExemptionCase{"ATTR_VALUE_CONTROLLER_NAME_LUNDRAS", "1.20", true, "65535"},
                                           ExemptionCase{"ATTR_VALUE_CONTROLLER_NAME_LUNDRAS", "1.22", true, "80000"}));

// ---- Cache ratio ----

struct RatioCase {
    const char* what;
    // Sizes in one common unit, so a share is read or write over total: 3072 of 12288 is 25
    // percent. The last field is the part of the total without battery backing.
    uint16_t read, write, total, nonBatteryBacked;
    // The first pair, when given, takes the place of the shares worked out from sizes. The second
    // pair is the default ratio, and zeros there are expected as 50/50 as long as some memory is
    // battery backed.
    uint8_t percentRead, percentWrite, defaultRead, defaultWrite;
    // With none configured the current ratio is the default, whatever the sizes say.
    uint8_t logicalDrives;
    // A controller that is not local is given its ratio in tens, a local one in fives.
    bool local;
    const char* current;
    // The private default ratio, checked in each case next to the current one because the same
    // call publishes both.
    const char* byDefault;
};

void PrintTo(const RatioCase& c, std::ostream* out) { *out << c.what; }

// 4000 of 12288 is 32 whole percent and 8288 is 67. The local controller brings each to fives on
// its own, giving 30 and 65, which need not add up to 100. The other takes the read share down to
// 30 and gives the remaining 70 to writes. Where no memory is battery backed, including a total of
// 0, the default is 100/0 instead of 50/50, so the zero total never becomes a divisor.
const RatioCase kRatioCases[] = {
    {"sizes in quarters", 3072, 9216, 12288, 0, 0, 0, 0, 0, 1, true, "ATTR_VALUE_CACHE_RATIO_25_75",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
    {"each share rounded to fives", 4000, 8288, 12288, 0, 0, 0, 0, 0, 1, true, "ATTR_VALUE_CACHE_RATIO_30_65",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
    {"not local: tens of the read share", 4000, 8288, 12288, 0, 0, 0, 0, 0, 1, false, "ATTR_VALUE_CACHE_RATIO_30_70",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
    {"percentages given", 3072, 9216, 12288, 0, 40, 60, 0, 0, 1, true, "ATTR_VALUE_CACHE_RATIO_40_60",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
    {"no read or write size", 0, 0, 12288, 0, 0, 0, 0, 0, 1, true, "ATTR_VALUE_CACHE_RATIO_100_0",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
    {"no logical drives: the default", 3072, 9216, 12288, 0, 0, 0, 75, 25, 0, true, "ATTR_VALUE_CACHE_RATIO_75_25",
     "ATTR_VALUE_CACHE_RATIO_75_25"},
    {"nothing battery backed: all read", 3072, 9216, 12288, 12288, 0, 0, 75, 25, 0, true,
     "ATTR_VALUE_CACHE_RATIO_100_0", "ATTR_VALUE_CACHE_RATIO_100_0"},
    {"no total memory: the default, not a division by zero", 100, 100, 0, 0, 0, 0, 0, 0, 1, true,
     "ATTR_VALUE_CACHE_RATIO_100_0", "ATTR_VALUE_CACHE_RATIO_100_0"},
    {"no total memory, not local", 100, 100, 0, 0, 0, 0, 0, 0, 1, false, "ATTR_VALUE_CACHE_RATIO_100_0",
     "ATTR_VALUE_CACHE_RATIO_100_0"},
    {"a read size above the total is held at 100", 200, 0, 100, 0, 0, 0, 0, 0, 1, true, "ATTR_VALUE_CACHE_RATIO_100_0",
     "ATTR_VALUE_CACHE_RATIO_50_50"},
};

class CacheRatio : public ::testing::TestWithParam<RatioCase> {};

// Calls the static ratio step directly, with no board marked present, so the ratio rules are
// tested apart from the accelerator read that also depends on the board.
TEST_P(CacheRatio, IsBuiltFromTheSizesOrTheStatedShares) {
    const RatioCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root);
    // hostController has already set the location to local, so this replaces it. The device stays
    // directly below the root; the ratio rule is being tested on the location attribute alone.
    if (!c.local) set(controller, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    Common::copy_ptr<_CACHE_CONFIG_STATUS> cache;
    cache->wReadCacheSize = c.read;
    cache->wWriteCacheSize = c.write;
    cache->wTotalMemorySize = c.total;
    cache->wNonBatteryBackedMemorySize = c.nonBatteryBacked;
    cache->bPercentReadCache = c.percentRead;
    cache->bPercentWriteCache = c.percentWrite;
    cache->bDefaultPercentReadCache = c.defaultRead;
    cache->bDefaultPercentWriteCache = c.defaultWrite;
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bConfiguredLogicalDrives = c.logicalDrives;
    // Takes the identify record before the cache record, the reverse of publishAcceleratorInfo.
    ReadArrayControllerInfo::publishCacheRatioInfo(*controller, identify, cache);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_CACHE_RATIO"), c.current);
    EXPECT_EQ(privateValue(controller, "ATTR_NAME_DEFAULT_CACHE_RATIO"), c.byDefault);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CacheRatio, ::testing::ValuesIn(kRatioCases),
                         [](const ::testing::TestParamInfo<RatioCase>& info) { return std::to_string(info.index); });

// ---- Parameters, surface scan, MNP ----

TEST(ControllerParameters, WithoutLogicalDrivesTheDefaultsShow) {
    // The identify record never gets a logical drive count, so it stays at zero. That is the
    // condition that makes the reader show defaults in place of the values stored below.
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bMoreControllerFlags = kSasFeatures;
    ReadArrayControllerInfo reader;
    reader.publishIdentifyInfo(asController(controller), identify);
    // The extended parameters need VOD: feature byte 118 bit 0x04.
    identify->pbFeaturesSupported[0] = 0x04;
    // Published a second time with the feature bit now set, so the VOD support from the first call
    // has to be replaced and not kept. It comes before the parameters, which are published in
    // their extended form only with VOD.
    reader.publishIdentifyInfo(asController(controller), identify);
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters;
    // These values are chosen to disagree with the expected defaults. With logical drives, 0 would
    // be a low expand priority, elevator state 1 would disable sorting, 0x0C would enable both
    // optimisation and repair, and 0x01 would turn the drive write cache on.
    parameters->bExpandPriority = 0;
    parameters->bElevatorState = 1;
    parameters->wQueueDepth = 8;
    parameters->bControllerConfigurationFlags = 0x0C;
    parameters->bDriveConfigurationFlags = 0x01;
    ReadArrayControllerInfo::publishParameterInfo(*controller, identify, parameters, Common::string());
    Common::copy_ptr<_MNP_STATUS> mnp;
    // Differs from the expected 60, so the check cannot pass by showing the stored number.
    mnp->wMNPDelay = 5;
    ReadArrayControllerInfo::publishMNPStatusInfo(*controller, identify, mnp);
    const std::pair<const char*, const char*> expected[] = {
        {"ATTR_NAME_EXPAND_PRIORITY", "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        {"ATTR_NAME_REBUILD_PRIORITY", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
        {"ATTR_NAME_ELEVATOR_SORT", "ATTR_VALUE_ELEVATOR_SORT_ENABLED"},
        {"ATTR_NAME_QUEUE_DEPTH", "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
        {"ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
        {"ATTR_NAME_INCONSISTENCY_REPAIR_POLICY", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED"},
        {"ATTR_NAME_DRIVE_WRITE_CACHE", "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED"},
        {"ATTR_NAME_MNP_DELAY", "60"},
    };
    for (const auto& e : expected) EXPECT_EQ(publicValue(controller, e.first), e.second) << e.first;
}

struct ParameterCase {
    const char* what;
    // Applied to a record that already has a queue depth of 2, so a case need set only the field
    // it is about.
    void (*fill)(_CONTROLLER_PARAMETERS&);
    const char* attribute;
    // "(none)" is used for a queue depth of 12, which has no named value to publish.
    const char* expected;
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.what; }

// Expand priority goes by ranges: 0 is low, 117 is still medium and 118 is the first high value.
// Elevator state is inverted, with 1 meaning that sorting is disabled. A queue depth of 0xFFFF
// stands for automatic, while 32 is published by its number.
const ParameterCase kParameterCases[] = {
    {"expand priority 117", [](_CONTROLLER_PARAMETERS& p) { p.bExpandPriority = 117; }, "ATTR_NAME_EXPAND_PRIORITY",
     "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
    {"expand priority 118", [](_CONTROLLER_PARAMETERS& p) { p.bExpandPriority = 118; }, "ATTR_NAME_EXPAND_PRIORITY",
     "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
    {"expand priority 0", [](_CONTROLLER_PARAMETERS& p) { p.bExpandPriority = 0; }, "ATTR_NAME_EXPAND_PRIORITY",
     "ATTR_VALUE_EXPAND_PRIORITY_LOW"},
    {"rebuild priority 200", [](_CONTROLLER_PARAMETERS& p) { p.bRebuildPriority = 200; }, "ATTR_NAME_REBUILD_PRIORITY",
     "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
    {"queue depth all ones", [](_CONTROLLER_PARAMETERS& p) { p.wQueueDepth = 0xFFFF; }, "ATTR_NAME_QUEUE_DEPTH",
     "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
    {"queue depth 32", [](_CONTROLLER_PARAMETERS& p) { p.wQueueDepth = 32; }, "ATTR_NAME_QUEUE_DEPTH",
     "ATTR_VALUE_QUEUE_DEPTH_32"},
    {"queue depth 12 maps to nothing", [](_CONTROLLER_PARAMETERS& p) { p.wQueueDepth = 12; }, "ATTR_NAME_QUEUE_DEPTH",
     "(none)"},
    {"elevator state set", [](_CONTROLLER_PARAMETERS& p) { p.bElevatorState = 1; }, "ATTR_NAME_ELEVATOR_SORT",
     "ATTR_VALUE_ELEVATOR_SORT_DISABLED"},
    {"bit 0x08: degraded-performance optimisation",
     [](_CONTROLLER_PARAMETERS& p) { p.bControllerConfigurationFlags = 0x08; },
     "ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED"},
    {"bit 0x04: inconsistency repair", [](_CONTROLLER_PARAMETERS& p) { p.bControllerConfigurationFlags = 0x04; },
     "ATTR_NAME_INCONSISTENCY_REPAIR_POLICY", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED"},
    {"drive write cache on", [](_CONTROLLER_PARAMETERS& p) { p.bDriveConfigurationFlags = 0x01; },
     "ATTR_NAME_DRIVE_WRITE_CACHE", "ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"},
    {"POST prompt timeout", [](_CONTROLLER_PARAMETERS& p) { p.bPOSTPromptTimeout = 15; },
     "ATTR_NAME_POST_PROMPT_TIMEOUT", "15"},
};

class ControllerParameterFields : public ::testing::TestWithParam<ParameterCase> {};

// A SAS controller with VOD and two logical drives.
TEST_P(ControllerParameterFields, PublishTheRecordsValue) {
    const ParameterCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bMoreControllerFlags = kSasFeatures;
    identify->pbFeaturesSupported[0] = 0x04;
    // Without at least one logical drive the defaults would be published and the record's fields
    // would not show.
    identify->bConfiguredLogicalDrives = 2;
    ReadArrayControllerInfo reader;
    // Run before the parameters so that the controller already carries its VOD support from
    // feature byte 118.
    reader.publishIdentifyInfo(asController(controller), identify);
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters;
    // A starting depth that fill may overwrite, which is why it is set first. In the other order
    // the queue-depth cases would all see 2.
    parameters->wQueueDepth = 2;
    c.fill(*parameters.get());
    ReadArrayControllerInfo::publishParameterInfo(*controller, identify, parameters, Common::string());
    EXPECT_EQ(publicValue(controller, c.attribute), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, ControllerParameterFields, ::testing::ValuesIn(kParameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase>& info) {
                             return std::to_string(info.index);
                         });

// Two absences with separate causes: the drive write cache goes because of a controller flag, the
// elevator sort because the feature byte that gives VOD is left at zero.
TEST(ControllerParameters, ADriveWriteCacheTheControllerCannotSetIsNotShown) {
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bMoreControllerFlags = kSasFeatures;
    // Bit 0x4000 says the drive write cache cannot be set. The parameter record is left blank, and
    // a cache that is merely off would be published as disabled, so "(none)" tells the two apart.
    identify->dwYetMoreControllerFlags = 0x4000;
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters;
    ReadArrayControllerInfo::publishParameterInfo(*controller, identify, parameters, Common::string());
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_DRIVE_WRITE_CACHE"), "(none)");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_ELEVATOR_SORT"), "(none)") << "no VOD, no extended parameters";
}

// Three reads of one controller, each changing one field. The order matters for the last, where a
// delay published by the read before has to be removed.
TEST(ControllerSurfaceScan, TheDelayIsInWholeSecondsUnlessTheAlternateAlgorithmIsUsed) {
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    Common::copy_ptr<_SURFACE_STATUS> surface;
    // Stored in tenths of a second: 155 is 15.5 seconds, published as 15 with the fraction
    // dropped. The later value of 9 becomes 0 in the same way.
    surface->wSurfaceDelay = 155;
    set(controller, "ATTR_NAME_SURFACE_ANALYSIS_PRIORITY", "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH");
    ReadArrayControllerInfo::publishSurfaceStatusInfo(*controller, identify, surface);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_DELAY"), "15");
    // The priority set above stands for one left by an earlier read. This record gives no offset
    // to a settings block, so the read must remove it.
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_PRIORITY"), "(none)");
    surface->wSurfaceDelay = 9;
    ReadArrayControllerInfo::publishSurfaceStatusInfo(*controller, identify, surface);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_DELAY"), "0");
    // Bit 0x800 selects the alternate algorithm, for which no delay is published. The surface
    // record still holds 9, so it is the flag that clears the attribute.
    identify->dwYetMoreControllerFlags = 0x800;
    ReadArrayControllerInfo::publishSurfaceStatusInfo(*controller, identify, surface);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_DELAY"), "(none)");
}

// The settings block inside the surface record: priority from its options and code, and the
// weekly schedule as stored.
struct SurfaceSettingsCase {
    const char* what;
    // Zero makes the priority idle even with a valid code, as there is nothing to scan.
    uint8_t logicalDrives;
    // With the options clear the priority is idle and the code is not consulted; with 3 the code
    // decides.
    uint32_t options;
    // Compared as exact codes and not as ranges: 7 lies between low at 1 and medium at 0x40, and
    // yet counts as idle.
    uint16_t code;
    const char* priority;
};

const SurfaceSettingsCase kSurfaceSettingsCases[] = {
    {"high", 2, 3, 0x76, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH"},
    {"medium", 2, 3, 0x40, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
    {"low", 2, 3, 1, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW"},
    {"disabled", 2, 3, 0, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"},
    {"idle: options clear", 2, 0, 0, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
    {"idle: no logical drive to scan", 0, 3, 0x76, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
    {"idle: a code of no priority", 2, 3, 7, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
};

class ControllerSurfaceSettings : public ::testing::TestWithParam<SurfaceSettingsCase> {};

// The schedule is the same in each case and is checked each time, which shows that it is published
// whatever the priority turns out to be, idle and disabled included.
TEST_P(ControllerSurfaceSettings, ArePublishedFromTheRecordsBlock) {
    const SurfaceSettingsCase& c = GetParam();
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bConfiguredLogicalDrives = c.logicalDrives;
    Common::copy_ptr<_SURFACE_STATUS> surface;
    // The settings block has no member of its own in the record; it is found by a byte offset from
    // the record's start. The test places it where the reserved bytes begin, and the same offset
    // must be used for the field and for the copy below.
    const uint32_t offset = offsetof(_SURFACE_STATUS, reserved1);
    surface->dwOffsetToControllerSurfaceAnalysis = offset;
    // Zeroed first, so days without a schedule read as 0. Sunday is checked for exactly that, a
    // published "0" and not a missing attribute.
    _SURFACE_ANALYSIS_SETTINGS settings{};
    settings.dwOptions = c.options;
    settings.wSurfaceAnalysisPriority = c.code;
    // Days are indexed from Sunday at 0, so 1 is Monday and 6 is Saturday.
    settings.bExpectedIdleTimeStart[1] = 4;
    settings.bExpectedIdleTimeDuration[1] = 3;
    settings.bExpectedIdleTimeStart[6] = 22;
    settings.bExpectedIdleTimeDuration[6] = 24;
    // Copied as bytes, since the target is raw space inside another structure and need not be
    // aligned for the settings type. The cast to unsigned char makes the offset count bytes and
    // not whole records.
    std::memcpy(reinterpret_cast<unsigned char*>(surface.get()) + offset, &settings, sizeof(settings));
    ReadArrayControllerInfo::publishSurfaceStatusInfo(*controller, identify, surface);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_PRIORITY"), c.priority);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SUNDAY_SCHEDULE_START"), "0");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_MONDAY_SCHEDULE_START"), "4");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_MONDAY_SCHEDULE_DURATION"), "3");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SATURDAY_SCHEDULE_START"), "22");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SATURDAY_SCHEDULE_DURATION"), "24");
}

INSTANTIATE_TEST_SUITE_P(Priorities, ControllerSurfaceSettings, ::testing::ValuesIn(kSurfaceSettingsCases),
                         [](const ::testing::TestParamInfo<SurfaceSettingsCase>& info) {
                             // The prefix makes names such as Case0. As elsewhere, the number
                             // follows the position in the table.
                             return "Case" + std::to_string(info.index);
                         });

// A bad offset must cost only the settings: the delay lies in the record itself and is still
// published.
TEST(ControllerSurfaceSettingsBlock, ABlockReachingPastTheRecordIsNotRead) {
    TreeRoot root;
    DevicePtr controller = hostController(root);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    identify->bConfiguredLogicalDrives = 2;
    Common::copy_ptr<_SURFACE_STATUS> surface;
    // One byte too far. Without the + 1 the block would end exactly at the record's last byte and
    // still fit, so this is the smallest offset that has to be refused.
    surface->dwOffsetToControllerSurfaceAnalysis = sizeof(_SURFACE_STATUS) - sizeof(_SURFACE_ANALYSIS_SETTINGS) + 1;
    surface->wSurfaceDelay = 30;
    ReadArrayControllerInfo::publishSurfaceStatusInfo(*controller, identify, surface);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_DELAY"), "3");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_SURFACE_ANALYSIS_PRIORITY"), "(none)");
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_MONDAY_SCHEDULE_START"), "(none)");
}

// ---- Redundancy of a controller in a storage system ----

struct RedundancyCase {
    const char* what;
    // Mode picks the pair of roles, status bit 0x04 says which of the two this controller has, and
    // failure is 0 when redundancy is sound.
    uint8_t mode, status, failure;
    const char* role;
    const char* redundancyState;
    const char* redundancyStatus;
    // Expected only together with a failure; otherwise the controller state must stay unpublished.
    const char* controllerState;
};

void PrintTo(const RedundancyCase& c, std::ostream* out) { *out << c.what; }

// Mode 0x01 gives active or standby, by status bit 0x04. Mode 0x09 is active even with that bit
// clear, while 0x04 alone gives no role although redundancy is OK. A failure keeps the role and
// adds a reason, with 8 sharing the reason of 7 and 200 falling back to unknown. In mode 0 even a
// failure code of 3 publishes nothing.
const RedundancyCase kRedundancyCases[] = {
    {"active-standby, this one active", 0x01, 0x04, 0, "ATTR_VALUE_REDUNDANT_STATE_ACTIVE", "(none)",
     "ATTR_VALUE_REDUNDANCY_STATUS_OK", "(none)"},
    {"active-standby, this one standing by", 0x01, 0x00, 0, "ATTR_VALUE_REDUNDANT_STATE_STANDBY", "(none)",
     "ATTR_VALUE_REDUNDANCY_STATUS_OK", "(none)"},
    {"primary-secondary, secondary", 0x02, 0x00, 0, "ATTR_VALUE_REDUNDANT_STATE_SECONDARY", "(none)",
     "ATTR_VALUE_REDUNDANCY_STATUS_OK", "(none)"},
    {"mode 0x09: active-active first", 0x09, 0x00, 0, "ATTR_VALUE_REDUNDANT_STATE_ACTIVE", "(none)",
     "ATTR_VALUE_REDUNDANCY_STATUS_OK", "(none)"},
    {"mode 0x04 alone: no role", 0x04, 0x04, 0, "(none)", "(none)", "ATTR_VALUE_REDUNDANCY_STATUS_OK", "(none)"},
    {"failure 8 reads as 7", 0x01, 0x04, 8, "ATTR_VALUE_REDUNDANT_STATE_ACTIVE",
     "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY", "ATTR_VALUE_REDUNDANCY_STATUS_FAILED",
     "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM"},
    {"failure 200", 0x01, 0x04, 200, "ATTR_VALUE_REDUNDANT_STATE_ACTIVE",
     "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON", "ATTR_VALUE_REDUNDANCY_STATUS_FAILED",
     "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM"},
    {"working alone with a failure code", 0x00, 0x04, 3, "(none)", "(none)", "(none)", "(none)"},
};

class ControllerRedundancy : public ::testing::TestWithParam<RedundancyCase> {};

// The controller starts with a role and a failure left over from before. Cases that expect
// "(none)" therefore prove that the read removes old values, not merely that it adds none.
TEST_P(ControllerRedundancy, IsRebuiltOnEachRead) {
    const RedundancyCase& c = GetParam();
    TreeRoot root;
    DevicePtr box = adopt(root.get(), storageSystem("KDXS00079"));
    DevicePtr controller = adopt(box, HandBuiltTree::controller("AC:KDXC00079", true));
    set(controller, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    // What an earlier read left.
    set(controller, "ATTR_NAME_REDUNDANT_STATE", "ATTR_VALUE_REDUNDANT_STATE_PRIMARY");
    set(controller, "ATTR_NAME_REDUNDANCY_STATE", "ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED");
    Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS> redundant;
    redundant->bCurrentControllerMode = c.mode;
    redundant->bControllerStatus = c.status;
    redundant->bRedundantFailureReason = c.failure;
    // The same in each case and checked at the end as slot 1, including the controller working
    // alone: the slot does not depend on redundancy.
    redundant->bSlotControlFlags = 0x01;
    ReadArrayControllerInfo reader;
    reader.publishRedundantControllerParameters(asController(controller), redundant);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_REDUNDANT_STATE"), c.role);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_REDUNDANCY_STATE"), c.redundancyState);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_REDUNDANCY_STATUS"), c.redundancyStatus);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_CONTROLLER_STATE"), c.controllerState);
    EXPECT_EQ(publicValue(controller, "ATTR_NAME_IO_SLOT"), "1");
}

INSTANTIATE_TEST_SUITE_P(Modes, ControllerRedundancy, ::testing::ValuesIn(kRedundancyCases),
                         [](const ::testing::TestParamInfo<RedundancyCase>& info) {
                             return std::to_string(info.index);
                         });

// One reader and one filled record serve a remote and a local controller in turn, so the
// difference in the result comes from the controllers.
TEST(ControllerSubsystem, ThePortNameShowsOnlyForARemoteControllerAndNotWhenAllZero) {
    TreeRoot root;
    DevicePtr box = adopt(root.get(), storageSystem("KDXS00080"));
    DevicePtr remote = adopt(box, HandBuiltTree::controller("AC:KDXC00080", true));
    set(remote, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    Common::copy_ptr<_SUBSYSTEM_PARAMETERS> subsystem;
    // Eight bytes, published as sixteen upper-case hexadecimal digits in the order stored and
    // without separators.
    const uint8_t port[] = {0x50, 0x2A, 0xB5, 0xD0, 0x5A, 0x6B, 0x7C, 0x8D};
    for (int i = 0; i < 8; ++i) subsystem->bPortName[i] = port[i];
    const char serial[] = "KDXC00080";
    // sizeof counts the terminating zero, so ten bytes are copied for nine characters and the
    // serial number in the record ends properly.
    for (size_t i = 0; i < sizeof serial; ++i) subsystem->sControllerSerialNumber[i] = serial[i];
    ReadArrayControllerInfo reader;
    reader.publishStorageSystemInfo(asController(remote), subsystem);
    EXPECT_EQ(publicValue(remote, "ATTR_NAME_WWN_PORT"), "502AB5D05A6B7C8D");
    EXPECT_EQ(publicValue(remote, "ATTR_NAME_CONTROLLER_SERIAL_NUMBER"), "KDXC00080");
    // The record's cache serial number was never filled in, and a blank one is left out instead of
    // being published as empty text.
    EXPECT_EQ(publicValue(remote, "ATTR_NAME_CONTROLLER_CACHE_SERIAL_NUMBER"), "(none)");

    Common::copy_ptr<_SUBSYSTEM_PARAMETERS> blank;
    // A second read with a port name of zeros. Unlike the readers above, which remove what a
    // record no longer supports, this one leaves the earlier name in place.
    reader.publishStorageSystemInfo(asController(remote), blank);
    EXPECT_EQ(publicValue(remote, "ATTR_NAME_WWN_PORT"), "502AB5D05A6B7C8D") << "an all-zero name keeps the last";

    DevicePtr local = hostController(root);
    // Given the record with a valid port name, not the blank one, so the name is missing here
    // because the controller is local.
    reader.publishStorageSystemInfo(asController(local), subsystem);
    EXPECT_EQ(publicValue(local, "ATTR_NAME_WWN_PORT"), "(none)");
}

}  // namespace
