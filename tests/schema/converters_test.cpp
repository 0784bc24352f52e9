// Controller codes turned into attribute values, and the support flags of
// a controller's identify data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"

namespace {

using Schema::ArrayController;
using Schema::LogicalDrive;
using Schema::PhysicalDrive;

// Converters take one to four codes, so each case wraps its call in a lambda without arguments and
// one test body can run them all. The call is made inside the test, not while the table is built,
// so a converter that throws fails its own case only.
struct ConverterCase {
    // Printed when the case fails, as the lambda itself gives no hint of which code was converted.
    const char* what;
    std::function<Common::string()> convert;
    const char* expected;
};

// Both tables below, Controller and Drives, are instantiated on this one fixture, so a new
// converter needs only a new row.
class Converter : public ::testing::TestWithParam<ConverterCase> {};

TEST_P(Converter, GivesTheValue) {
    const Common::string value = GetParam().convert();
    // The string is built from pointer and length, so a value with a wrong size or an embedded
    // null character does not pass as equal. Comparing a std::string with the expected literal
    // compares the text, and an expected "" demands a value of length 0.
    EXPECT_EQ(GetParam().expected, std::string(value.c_str(), value.size())) << GetParam().what;
}

// Builds a status record with just the two bytes under test set and converts it. The status byte
// decides first, and the flag byte matters only when the status is 0: there bit 0x80 turns OK into
// erase in progress, while 0x7F, all the other bits, leaves it OK. Status 1 stays failed with the
// flag set, 15 means erasing even without it, and 16 gives an empty string in spite of it.
Common::string volume(unsigned char unitStatus, unsigned char unitFlags) {
    Common::copy_ptr<_LOGICAL_DRIVE_STATUS> status;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(status.get());
    bytes[0] = unitStatus;
    // The flag byte is reached by its raw offset, so a change to the layout of
    // _LOGICAL_DRIVE_STATUS has to be followed here.
    bytes[538] = unitFlags;
    return LogicalDrive::volumeStatus(status);
}

// The rows sit at the edges of each code range and in its gaps. Cache codes 10, 12 and 15 lie
// between known ones and give UNKNOWN, as does 22 after the last. The fallback differs by
// converter: an unlisted transfer mode gives automatic detection, an unlisted path method UNKNOWN,
// and redundancy code 0 an empty string. Expand priority works by range, so 117 is medium and 118
// high, whereas surface analysis matches exact values, so 118 is high but 117 idle. With a drive
// count of 0, expand priority is medium and surface analysis idle, whatever the value.
INSTANTIATE_TEST_SUITE_P(
    Controller, Converter,
    ::testing::Values(
        ConverterCase{"cache 0", [] { return ArrayController::cacheDisableCode(0); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_CONFIG_SIGNATURE_MISMATCH"},
        ConverterCase{"cache 9", [] { return ArrayController::cacheDisableCode(9); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_CONTROLLER_CACHE_FAILURE"},
        ConverterCase{"cache 10", [] { return ArrayController::cacheDisableCode(10); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        ConverterCase{"cache 11", [] { return ArrayController::cacheDisableCode(11); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_PENALIZE_CONFIGURED_AS_BOOT_CONTROLLER"},
        ConverterCase{"cache 12", [] { return ArrayController::cacheDisableCode(12); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        ConverterCase{"cache 15", [] { return ArrayController::cacheDisableCode(15); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        ConverterCase{"cache 16", [] { return ArrayController::cacheDisableCode(16); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_MIRROR_COMPARE_TEST_FAILURE"},
        ConverterCase{"cache 21", [] { return ArrayController::cacheDisableCode(21); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERRORS_DETECTED_AT_POST"},
        ConverterCase{"cache 22", [] { return ArrayController::cacheDisableCode(22); },
                      "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        ConverterCase{"path 0", [] { return ArrayController::devicePathSelectionMethod(0); },
                      "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_AUTOMATIC"},
        ConverterCase{"path 4", [] { return ArrayController::devicePathSelectionMethod(4); },
                      "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_ACTIVE_LOAD_BALANCED"},
        ConverterCase{"path 5", [] { return ArrayController::devicePathSelectionMethod(5); },
                      "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_UNKNOWN"},
        ConverterCase{"expand 117", [] { return ArrayController::expandPriority(1, 117); },
                      "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        ConverterCase{"expand 118", [] { return ArrayController::expandPriority(1, 118); },
                      "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
        ConverterCase{"expand 0", [] { return ArrayController::expandPriority(1, 0); },
                      "ATTR_VALUE_EXPAND_PRIORITY_LOW"},
        ConverterCase{"expand no drives", [] { return ArrayController::expandPriority(0, 0); },
                      "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        ConverterCase{"expand no drives high", [] { return ArrayController::expandPriority(0, 200); },
                      "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
        ConverterCase{"rebuild 255", [] { return ArrayController::rebuildPriority(3, 255); },
                      "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
        ConverterCase{"rebuild 0", [] { return ArrayController::rebuildPriority(3, 0); },
                      "ATTR_VALUE_REBUILD_PRIORITY_LOW"},
        ConverterCase{"mode 0", [] { return ArrayController::forcedTransferMode(0); },
                      "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        ConverterCase{"mode 1", [] { return ArrayController::forcedTransferMode(1); },
                      "ATTR_VALUE_FORCED_TRANSFER_MODE_ASYNCHRONOUS"},
        ConverterCase{"mode 2", [] { return ArrayController::forcedTransferMode(2); },
                      "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        ConverterCase{"mode 10", [] { return ArrayController::forcedTransferMode(10); },
                      "ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_ENABLE"},
        ConverterCase{"mode 11", [] { return ArrayController::forcedTransferMode(11); },
                      "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        ConverterCase{"width 0", [] { return ArrayController::forcedTransferWidth(0); },
                      "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION"},
        ConverterCase{"width 1", [] { return ArrayController::forcedTransferWidth(1); },
                      "ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW"},
        ConverterCase{"gbx 5", [] { return ArrayController::gbxSupport(5); },
                      "ATTR_VALUE_GBX_SUPPORT_UNSUPPORTED_CONFIGURATION_DATA_ON_DRIVE"},
        ConverterCase{"gbx 6", [] { return ArrayController::gbxSupport(6); }, "ATTR_VALUE_GBX_SUPPORT_UNKNOWN"},
        ConverterCase{"redundancy 0", [] { return ArrayController::redundancyFailReason(0); }, ""},
        ConverterCase{"redundancy 7", [] { return ArrayController::redundancyFailReason(7); },
                      "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
        ConverterCase{"redundancy 8", [] { return ArrayController::redundancyFailReason(8); },
                      "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
        ConverterCase{"redundancy 10", [] { return ArrayController::redundancyFailReason(10); },
                      "ATTR_VALUE_REDUNDANCY_STATE_FAIL_EXPANSION_IN_PROGRESS"},
        ConverterCase{"redundancy 11", [] { return ArrayController::redundancyFailReason(11); },
                      "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON"},
        ConverterCase{"surface 118", [] { return ArrayController::surfaceAnalysisPriority(1, 5, 118, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH"},
        ConverterCase{"surface 64", [] { return ArrayController::surfaceAnalysisPriority(1, 5, 64, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
        ConverterCase{"surface 1", [] { return ArrayController::surfaceAnalysisPriority(1, 5, 1, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW"},
        ConverterCase{"surface 0", [] { return ArrayController::surfaceAnalysisPriority(1, 5, 0, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"},
        ConverterCase{"surface 117", [] { return ArrayController::surfaceAnalysisPriority(1, 5, 117, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
        ConverterCase{"surface no delay", [] { return ArrayController::surfaceAnalysisPriority(1, 0, 118, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
        ConverterCase{"surface no drives", [] { return ArrayController::surfaceAnalysisPriority(0, 5, 118, 0); },
                      "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"}));

// RAID levels come from three codes together. Mode 2 is RAID 1 when the third argument is 1 and
// RAID 10 when it is 2; mode 3 is RAID 5 with distribution 2 but RAID 50 with 7; mode 5 becomes
// RAID 60 with distribution 4. Mode 4 reads back as RAID 51, and 6 gives an empty string. The
// other rows probe gaps and ends: failure codes 40 and 47 are unknown, 48 is known again, and 56
// is past the end. Unlisted expand failures give ANY rather than UNKNOWN, and unlisted mixing
// codes fall back to not allowed.
INSTANTIATE_TEST_SUITE_P(
    Drives, Converter,
    ::testing::Values(
        ConverterCase{"raid 0", [] { return LogicalDrive::faultTolerance(0, 0, 0); }, "ATTR_VALUE_RAID_0"},
        ConverterCase{"raid 4", [] { return LogicalDrive::faultTolerance(1, 0, 0); }, "ATTR_VALUE_RAID_4"},
        ConverterCase{"raid 1", [] { return LogicalDrive::faultTolerance(2, 9, 1); }, "ATTR_VALUE_RAID_1"},
        ConverterCase{"raid 10", [] { return LogicalDrive::faultTolerance(2, 9, 2); }, "ATTR_VALUE_RAID_10"},
        ConverterCase{"raid 5", [] { return LogicalDrive::faultTolerance(3, 2, 1); }, "ATTR_VALUE_RAID_5"},
        ConverterCase{"raid 50", [] { return LogicalDrive::faultTolerance(3, 7, 1); }, "ATTR_VALUE_RAID_50"},
        ConverterCase{"raid 51", [] { return LogicalDrive::faultTolerance(4, 0, 0); }, "ATTR_VALUE_RAID_51"},
        ConverterCase{"raid 6", [] { return LogicalDrive::faultTolerance(5, 2, 2); }, "ATTR_VALUE_RAID_6"},
        ConverterCase{"raid 60", [] { return LogicalDrive::faultTolerance(5, 4, 2); }, "ATTR_VALUE_RAID_60"},
        ConverterCase{"raid 6?", [] { return LogicalDrive::faultTolerance(6, 0, 0); }, ""},
        ConverterCase{"distribution 7", [] { return LogicalDrive::dataDistributionMode(7); },
                      "ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING"},
        ConverterCase{"distribution 8", [] { return LogicalDrive::dataDistributionMode(8); },
                      "ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN"},
        ConverterCase{"distribution 9", [] { return LogicalDrive::dataDistributionMode(9); },
                      "ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN"},
        ConverterCase{"distribution 10", [] { return LogicalDrive::dataDistributionMode(10); },
                      "ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING"},
        ConverterCase{"expand 0", [] { return LogicalDrive::expandFailureReason(0); },
                      "ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS"},
        ConverterCase{"expand 1", [] { return LogicalDrive::expandFailureReason(1); },
                      "ATTR_VALUE_EXPAND_FAILURE_REASON_ANY"},
        ConverterCase{"expand 0x85", [] { return LogicalDrive::expandFailureReason(0x85); },
                      "ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR"},
        ConverterCase{"expand 0x86", [] { return LogicalDrive::expandFailureReason(0x86); },
                      "ATTR_VALUE_EXPAND_FAILURE_REASON_ANY"},
        ConverterCase{"transform 3", [] { return LogicalDrive::transformationCapabilityStatus(3); },
                      "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS"},
        ConverterCase{"transform 4", [] { return LogicalDrive::transformationCapabilityStatus(4); },
                      "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK"},
        ConverterCase{"volume ok", [] { return volume(0, 0x7F); }, "ATTR_VALUE_STATUS_OK"},
        ConverterCase{"volume erasing", [] { return volume(0, 0x80); }, "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS"},
        ConverterCase{"volume failed erasing", [] { return volume(1, 0x80); }, "ATTR_VALUE_STATUS_FAILED"},
        ConverterCase{"volume 15", [] { return volume(15, 0); }, "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS"},
        ConverterCase{"volume 16", [] { return volume(16, 0x80); }, ""},
        ConverterCase{"interface 0", [] { return PhysicalDrive::interfaceType(0); }, "ATTR_VALUE_INTERFACE_PARALLEL"},
        ConverterCase{"interface 8", [] { return PhysicalDrive::interfaceType(8); }, "ATTR_VALUE_INTERFACE_SMP"},
        ConverterCase{"interface 9", [] { return PhysicalDrive::interfaceType(9); }, "ATTR_VALUE_INTERFACE_UNKNOWN"},
        ConverterCase{"interface ff", [] { return PhysicalDrive::interfaceType(0xFF); },
                      "ATTR_VALUE_INTERFACE_PHY_NOT_CONNECTED"},
        ConverterCase{"link 3", [] { return PhysicalDrive::negotiatedLinkRate(3); },
                      "ATTR_VALUE_NEGOTIATED_LINK_RATE_SATA_SPIN_UP_HOLD"},
        ConverterCase{"link 4", [] { return PhysicalDrive::negotiatedLinkRate(4); },
                      "ATTR_VALUE_NEGOTIATED_LINK_RATE_UNKNOWN"},
        ConverterCase{"link 8", [] { return PhysicalDrive::negotiatedLinkRate(8); },
                      "ATTR_VALUE_NEGOTIATED_LINK_RATE_1_5_GBPS"},
        ConverterCase{"link 9", [] { return PhysicalDrive::negotiatedLinkRate(9); },
                      "ATTR_VALUE_NEGOTIATED_LINK_RATE_3_0_GBPS"},
        ConverterCase{"failure 0", [] { return PhysicalDrive::lastFailureReason(0); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_NO_FAILURE"},
        ConverterCase{"failure 24", [] { return PhysicalDrive::lastFailureReason(24); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_NON_DISK_DEVICE"},
        ConverterCase{"failure 39", [] { return PhysicalDrive::lastFailureReason(39); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_PROTOCOL_ADAPTER_FAILED"},
        ConverterCase{"failure 40", [] { return PhysicalDrive::lastFailureReason(40); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_UNKNOWN"},
        ConverterCase{"failure 47", [] { return PhysicalDrive::lastFailureReason(47); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_UNKNOWN"},
        ConverterCase{"failure 48", [] { return PhysicalDrive::lastFailureReason(48); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_INVALID_TARGET_TSH"},
        ConverterCase{"failure 55", [] { return PhysicalDrive::lastFailureReason(55); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_SMART_ERROR_REPORTED"},
        ConverterCase{"failure 56", [] { return PhysicalDrive::lastFailureReason(56); },
                      "ATTR_VALUE_LAST_FAILURE_REASON_UNKNOWN"},
        ConverterCase{"mixing 0", [] { return Schema::Array::driveTypeMixing(0); },
                      "ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED"},
        ConverterCase{"mixing 2", [] { return Schema::Array::driveTypeMixing(2); },
                      "ATTR_VALUE_DRIVE_TYPE_MIXING_SAS_ONLY"},
        ConverterCase{"mixing 3", [] { return Schema::Array::driveTypeMixing(3); },
                      "ATTR_VALUE_DRIVE_TYPE_MIXING_SATA_ONLY"},
        ConverterCase{"mixing 4", [] { return Schema::Array::driveTypeMixing(4); },
                      "ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED"}));

// One byte of the identify data and the six flags expected from it. Each row changes a single
// byte, so a flag that differs from the first row can be traced to that byte.
struct SupportCase {
    unsigned int offset;
    unsigned char value;
    // The rows fill these by position, and since all are bool, swapping two of them still compiles
    // but checks the wrong flags. Keep this order in step with the table.
    bool raid56, extended, over2TB, sas, small, split;
};

class Support : public ::testing::TestWithParam<SupportCase> {};

// Each row checks all six flags, not just the one its bit controls, so a bit that also switches a
// neighbouring flag is caught.
TEST_P(Support, FlagsFromIdentifyData) {
    const SupportCase& c = GetParam();
    ArrayController controller(0, false, 32, 128, "X");
    // The rows rely on the bytes not set here being zero where the flags are read: bit 0x01 in
    // byte 184, for instance, would turn RAID 5/6 support off in every row that expects it on.
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(identify.get());
    // This flag is inverted: small drive map support is reported when bit 0x80 is clear. Without
    // this line a zero byte would switch it on in the rows for the other offsets.
    bytes[41] = 0x80;  // no small drive map unless the case says otherwise
    // Must come after the default above, so that the row for offset 41 can replace 0x80 with 0x7F
    // and clear the bit.
    bytes[c.offset] = c.value;
    // The flags are taken from the record during this call, so all bytes have to be in place
    // before it.
    controller.InitializeSupport(identify);
    EXPECT_EQ(c.raid56, controller.allowRAID56());
    EXPECT_EQ(c.extended, controller.extendedDrivemapSupport());
    EXPECT_EQ(c.over2TB, controller.over2TBSupport());
    EXPECT_EQ(c.sas, controller.sasFeatureSupport());
    EXPECT_EQ(c.small, controller.smallDrivemapSupport());
    EXPECT_EQ(c.split, controller.splitMirrorSupport());
}

// In byte 145 the bits 0x40, 0x80, 0x20 and 0x10 switch on extended drive map, over 2 TB, SAS and
// split mirror support, one each. Byte 41 with 0x7F has just the top bit clear and gives small
// drive map support. Byte 184 works the other way round for RAID 5/6: 0x01 takes the support away,
// while 0xFE, every bit but that one, leaves it on.
INSTANTIATE_TEST_SUITE_P(Bits, Support,
                         ::testing::Values(SupportCase{145, 0x00, true, false, false, false, false, false},
                                           SupportCase{145, 0x40, true, true, false, false, false, false},
                                           SupportCase{145, 0x80, true, false, true, false, false, false},
                                           SupportCase{145, 0x20, true, false, false, true, false, false},
                                           SupportCase{145, 0x10, true, false, false, false, false, true},
                                           SupportCase{41, 0x7F, true, false, false, false, true, false},
                                           SupportCase{184, 0x01, false, false, false, false, false, false},
                                           SupportCase{184, 0xFE, true, false, false, false, false, false}));

// These are the flags before InitializeSupport has run. They are not what zeroed identify data
// would give: a zero in byte 41 means small drive map support, yet a new controller reports none.
TEST(SupportDefaults, NewControllerAllowsRaid56Only) {
    ArrayController controller(0, false, 32, 128, "X");
    EXPECT_TRUE(controller.allowRAID56());
    EXPECT_FALSE(controller.extendedDrivemapSupport());
    EXPECT_FALSE(controller.over2TBSupport());
    EXPECT_FALSE(controller.sasFeatureSupport());
    EXPECT_FALSE(controller.smallDrivemapSupport());
    EXPECT_FALSE(controller.splitMirrorSupport());
}

// The second call replaces the state of the first instead of adding to it, so a controller with
// several problems shows the one reported last. The status is the same fixed text after either
// call.
TEST(ControllerStatus, NotOkStoresStatusAndState) {
    ArrayController controller(0, false, 32, 128, "X");
    // The state set here must no longer be visible below. It differs from the second one so that a
    // call which kept the first value would fail the test.
    controller.SetControllerStatusNotOk("ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM");
    controller.SetControllerStatusNotOk("ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT");
    namespace AC = Interface::StorageMod::ArrayController;
    // With a std::string on the left the comparison is by text; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(std::string("ATTR_VALUE_STATUS_NOT_OK"), controller.getValueFor(AC::ATTR_NAME_STATUS).c_str());
    EXPECT_EQ(std::string("ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT"),
              controller.getValueFor(AC::ATTR_NAME_CONTROLLER_STATE).c_str());
}

}  // namespace
