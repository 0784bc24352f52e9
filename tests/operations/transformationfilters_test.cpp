// The filters of the transformations and the controller features, on hand-built trees: caches,
// transformation memory, split mirrors, identify flags and the model and firmware tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kelmmod.h"
#include "operations/filters/controller_feature_filters.h"
#include "operations/filters/filterishostmodecontroller.h"
#include "operations/filters/filterisssp2controller.h"
#include "operations/filters/transformation_filters.h"
#include "schema/logicaldrive.h"
#include "tests/support/hand_built_tree.h"

namespace transformationfilters_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;

// Stands for a passed filter in the tables, so that one text column can hold both outcomes.
const char* const kAvailable = "available";

// Turns a verdict into one text. The reason is read only from a refusal, where each filter under
// test is expected to name one.
std::string verdictOf(const Core::Filter& filter, const DevicePtr& device) {
    const Core::FilterReturn verdict = filter.apply(device);
    if (verdict) return kAvailable;
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// The identify flags a controller announces: byte 145 bit 4 split mirrors, bit 5 SAS features,
// bit 6 extended maps; byte 41 bit 7 clear for the small maps.
void announce(const DevicePtr& controller, unsigned char flags145, unsigned char flags41 = 0) {
    // Starts from an all-zero record and sets two bytes by offset, so only the flags given are on.
    // A call describes the whole controller: flags of an earlier call are not carried over into
    // the new record.
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    std::memset(identify.get(), 0, sizeof(_IDENTIFY_CONTROLLER));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(identify.get());
    bytes[145] = flags145;
    bytes[41] = flags41;
    // The cast is unchecked, so the device passed in must really be an array controller.
    static_cast<Schema::ArrayController&>(*controller).InitializeSupport(identify);
}

// The tree the tests share: one storage system with two controllers, and an array holding one
// logical drive. The array stands beside the controllers and not below them, which decides what a
// filter finds when it looks up or down from a device. Members are initialised in the order they
// are declared, so each parent has to come before what is adopted into it.
class Box : public ::testing::Test {
protected:
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box = adopt(root, storageSystem("KDXS01401"));
    DevicePtr first = adopt(box, controller("KDXC01401", true));
    DevicePtr second = adopt(box, controller("KDXC01402", true));
    DevicePtr array = adopt(box, HandBuiltTree::array(0));
    DevicePtr volume = adopt(array, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
    // A storage system no controller was found in yet.
    Schema::ModRoot emptyRoot;
    // Lets a test tell a refusal for lack of any controller from a refusal by a controller that
    // was asked.
    DevicePtr empty = adopt(emptyRoot.getDevicePtr(), storageSystem("KDXS01409"));
};

// The first row also shows that a cache which is not configured is still usable: the status need
// not be OK, while a temporarily disabled cache is refused.
TEST_F(Box, CacheStatusSkipsAControllerReportedAbsentAndNeedsAUsableCacheOnTheOthers) {
    struct Case {
        const char* what;
        const char* firstCache;  // null: none published
        const char* secondCache;
        bool secondAbsent;
        const char* verdict;
    } cases[] = {
        {"the second absent without a cache status", "ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED", nullptr, true,
         kAvailable},
        {"both in order", "ATTR_VALUE_CACHE_STATUS_OK", "ATTR_VALUE_CACHE_STATUS_OK", false, kAvailable},
        {"a present controller without a cache status", "ATTR_VALUE_CACHE_STATUS_OK", nullptr, false,
         "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK"},
        {"a failed cache", "ATTR_VALUE_CACHE_STATUS_OK", "ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED", false,
         "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK"},
    };
    // Each row builds its own tree, because attributes set for one row, such as the absent state,
    // would otherwise still be there in the next.
    for (const Case& c : cases) {
        Schema::ModRoot otherRoot;
        DevicePtr unit = adopt(otherRoot.getDevicePtr(), storageSystem("KDXS01402"));
        DevicePtr a = adopt(unit, controller("KDXC01403", true));
        DevicePtr b = adopt(unit, controller("KDXC01404", true));
        // A null leaves the attribute unpublished, which is a different case from publishing an
        // empty text.
        if (c.firstCache) set(a, "ATTR_NAME_CACHE_STATUS", c.firstCache);
        if (c.secondCache) set(b, "ATTR_NAME_CACHE_STATUS", c.secondCache);
        if (c.secondAbsent) set(b, "ATTR_NAME_CONTROLLER_STATE", "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT");
        EXPECT_EQ(verdictOf(FilterCacheStatus(), unit), c.verdict) << c.what;
    }
    // With no controller the filter must not pass for want of a bad cache; it gives a reason of
    // its own.
    EXPECT_EQ(verdictOf(FilterCacheStatus(), empty), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
}

// One controller without transformation memory is enough to refuse, and a size that is not
// published counts as none. The size is compared as text: "0" is none, but "00" passes.
TEST_F(Box, TransformationNeedsAQuietArrayAndMemoryOnEveryController) {
    struct Case {
        const char* what;
        const char* transforming;  // null: not published
        const char* firstMemory;
        const char* secondMemory;
        const char* verdict;
    } cases[] = {
        {"memory on both, no transforming flag", nullptr, "1024", "2048", kAvailable},
        {"the array already transforming", "ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE", "1024", "2048",
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING"},
        {"the array not transforming", "ATTR_VALUE_IS_ARRAY_TRANSFORMING_FALSE", "1024", "2048", kAvailable},
        {"the second reports 0", nullptr, "1024", "0", "ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO"},
        {"only the text 0 is none", nullptr, "1024", "00", kAvailable},
        {"the second reports nothing", nullptr, "1024", nullptr,
         "ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO"},
    };
    for (const Case& c : cases) {
        // The rows share the fixture's devices, so the three attributes are cleared first. Without
        // this a null in the table would keep the value of the row before.
        array->Clear("ATTR_NAME_IS_ARRAY_TRANSFORMING");
        first->Clear("ATTR_NAME_TRANSFORMATION_CACHE_SIZE");
        second->Clear("ATTR_NAME_TRANSFORMATION_CACHE_SIZE");
        if (c.transforming) set(array, "ATTR_NAME_IS_ARRAY_TRANSFORMING", c.transforming);
        if (c.firstMemory) set(first, "ATTR_NAME_TRANSFORMATION_CACHE_SIZE", c.firstMemory);
        if (c.secondMemory) set(second, "ATTR_NAME_TRANSFORMATION_CACHE_SIZE", c.secondMemory);
        EXPECT_EQ(verdictOf(FilterTransformationCapable(), array), c.verdict) << c.what;
        // Asking the logical drive must lead up to the same array and the same controllers, and so
        // to the same verdict.
        EXPECT_EQ(verdictOf(FilterTransformationCapable(), volume), c.verdict) << c.what << ", asked of its drive";
    }
}

// Neither controller has announced anything at first, so the array is refused. Flag 0x10, bit 4 of
// byte 145, on the second alone then turns the verdict: this filter is content with one capable
// controller, where the transformation memory is needed on both.
TEST_F(Box, SplitMirrorsNeedOneControllerThatCanSplitThem) {
    EXPECT_EQ(verdictOf(FilterSplitMirrorSupported(), array), "ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED");
    announce(second, 0x10);
    EXPECT_EQ(verdictOf(FilterSplitMirrorSupported(), array), kAvailable);
    EXPECT_EQ(verdictOf(FilterSplitMirrorSupported(), empty),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
}

// 0x60 sets bits 5 and 6 of byte 145, the SAS features and the extended maps. In the second row
// the first controller has neither, and 0x80 in its byte 41 takes away the small maps. The second
// controller offers all three there, and the refusals show that it is not asked.
TEST_F(Box, FeatureFlagsAreAskedOfTheFirstControllerDownFromTheDeviceItself) {
    struct Case {
        const char* what;
        unsigned char firstFlags145, secondFlags145, firstFlags41;
        const char* sas;
        const char* extended;
        const char* small;
    } cases[] = {
        {"all on the first", 0x60, 0x00, 0x00, kAvailable, kAvailable, kAvailable},
        {"only on the second", 0x00, 0x60, 0x80, "ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED",
         "ATTR_VALUE_UNAVAILABLE_REASON_EXTENDED_DRIVEMAP_NOT_SUPPORTED",
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SMALL_DRIVEMAP_CONTROLLER"},
    };
    for (const Case& c : cases) {
        announce(first, c.firstFlags145, c.firstFlags41);
        announce(second, c.secondFlags145);
        EXPECT_EQ(verdictOf(FilterSASControllerFeatures(), box), c.sas) << c.what;
        EXPECT_EQ(verdictOf(FilterExtendedDrivemapController(), box), c.extended) << c.what;
        EXPECT_EQ(verdictOf(FilterSmallDrivemapController(), box), c.small) << c.what;
    }
    // Below the controllers there is none to ask.
    announce(first, 0x60);
    // The array is refused although the first controller now has the flag: the search goes down
    // from the array, where there is only a logical drive.
    EXPECT_EQ(verdictOf(FilterSASControllerFeatures(), array),
              "ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED");
}

// Unlike the feature flags, the model is also found from the array, which has no controller below
// it.
TEST_F(Box, SecondGenerationPresentationGoesByTheFirstControllersModel) {
    // No model is published yet, and an unknown model is not refused.
    EXPECT_EQ(verdictOf(FilterIsSSP2Controller(), box), kAvailable) << "a controller naming no model";
    for (const char* model : {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL", "ATTR_VALUE_CONTROLLER_NAME_HALVERN",
                              "ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS",
                              "ATTR_VALUE_CONTROLLER_NAME_FARLEN", "ATTR_VALUE_CONTROLLER_NAME_VOSKAR"}) {
        set(first, "ATTR_NAME_CONTROLLER_NAME", model);
        EXPECT_EQ(verdictOf(FilterIsSSP2Controller(), array), kAvailable) << model;
    }
    set(first, "ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_WESKIL");
    set(second, "ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_VOSKAR");
    // The second controller carries a model that was accepted above, so the refusal can only come
    // from the first one's.
    EXPECT_EQ(verdictOf(FilterIsSSP2Controller(), box), "ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_SUPPORTED");
    EXPECT_EQ(verdictOf(FilterIsSSP2Controller(), empty),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
}

// One controller model depends on firmware: PARVISH_EL passes from 2.15 on, so 2.14 and 2.1 are
// too old and the text "none" is no version. HOLVANE_SAS passes at 1.00. Otherwise the storage
// system's name can decide: VOSKAR, FARLEN and DESSOR pass with a controller that does not qualify
// itself, while WESKIL for both is refused even at 9.99.
TEST_F(Box, HostModesGoByModelsAndForOneControllerByItsFirmware) {
    struct Case {
        const char* controllerName;
        const char* systemName;
        const char* firmware;
        const char* verdict;
    } cases[] = {
        {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "2.15", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "2.20", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "2.14",
         "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED"},
        {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "2.1",
         "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED"},
        {"ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "none",
         "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED"},
        {"ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "1.00", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR", "1.00", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN", "1.00", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR", "1.00", kAvailable},
        {"ATTR_VALUE_CONTROLLER_NAME_WESKIL", "ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", "9.99",
         "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED"},
    };
    // Every row sets all three attributes, so nothing has to be cleared between rows.
    for (const Case& c : cases) {
        set(first, "ATTR_NAME_CONTROLLER_NAME", c.controllerName);
        set(first, "ATTR_NAME_FIRMWARE_VERSION", c.firmware);
        set(box, "ATTR_NAME_STORAGE_SYSTEM_NAME", c.systemName);
        // Asked of the array, so the filter has to find both the storage system and its controller
        // from there.
        EXPECT_EQ(verdictOf(FilterIsHostModeController(), array), c.verdict)
            << c.controllerName << " " << c.systemName << " " << c.firmware;
    }
    // Without a firmware version nothing is decided.
    first->Clear("ATTR_NAME_FIRMWARE_VERSION");
    EXPECT_EQ(verdictOf(FilterIsHostModeController(), box), "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED");
}

TEST(HostModeController, AControllerOutsideAStorageSystemNeverKnowsHostModes) {
    Schema::ModRoot rootDevice;
    // Adopted directly below the root, with no storage system between. The model is one that
    // passes inside a storage system at a lower firmware version, so the missing storage system is
    // the only thing left to refuse it.
    DevicePtr local = adopt(rootDevice.getDevicePtr(), controller("KDXC01405"));
    set(local, "ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS");
    set(local, "ATTR_NAME_FIRMWARE_VERSION", "3.00");
    EXPECT_EQ(verdictOf(FilterIsHostModeController(), local), "ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED");
}

}  // namespace transformationfilters_test
