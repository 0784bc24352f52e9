// The filters that look at the state of a storage unit's controllers and drives.
#include <gtest/gtest.h>

#include "core/kelmmod.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/hand_built_tree.h"

namespace controllerstatefilters_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;

// The tests build small device trees by hand, set status attributes on them and ask one filter for
// its verdict on a chosen node. verdictOf turns every answer into a string, so a pass and a
// refusal are compared the same way. The table tests make a separate root for each row, so no
// attribute leaks from one row into the next. The staged-writes test differs: its verdict comes
// from a cache tied to the controller's handle and from a policy set outside the tree, which it
// has to put back.
const char* const kStatus = "ATTR_NAME_STATUS";
const char* const kState = "ATTR_NAME_CONTROLLER_STATE";
const char* const kOk = "ATTR_VALUE_STATUS_OK";
const char* const kNotPresent = "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT";

// A pass carries no reason, so it becomes the word "available"; a refusal becomes the text of its
// reason attribute. One comparison therefore checks both the outcome and why.
std::string verdictOf(const Core::Filter& filter, const DevicePtr& device) {
    Core::FilterReturn verdict = filter.apply(device);
    if (verdict) return "available";
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// Googletest constructs the fixture anew for each test, so controllers added to the box in one
// test are not there in the next.
class ControllerStateFilters : public ::testing::Test {
protected:
    // Declared first because members are initialised in declaration order and the three pointers
    // below are built from it.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box = adopt(root, storageSystem("KDXS00900"));
    // The box has an array but no controller until a test adds one, which is what the
    // not-yet-discovered test relies on.
    DevicePtr boxArray = adopt(box, array(0));
};

// A unit passes when each controller is OK or is marked as not present. A failed status alone, a
// failed status with another state and a missing status all refuse, even though the first
// controller is good in every row.
TEST_F(ControllerStateFilters, ControllerStatusAsksEveryControllerOfTheUnit) {
    struct Case {
        const char* what;
        const char* firstStatus;
        const char* secondStatus;
        const char* secondState;
        const char* verdict;
    } cases[] = {
        {"both good", kOk, kOk, nullptr, "available"},
        {"the second not present", kOk, "ATTR_VALUE_STATUS_FAILED", kNotPresent, "available"},
        {"the second failed without a state", kOk, "ATTR_VALUE_STATUS_FAILED", nullptr,
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK"},
        {"the second without a status", kOk, nullptr, nullptr,
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK"},
        {"the second failed in another state", kOk, "ATTR_VALUE_STATUS_FAILED", "ATTR_VALUE_CONTROLLER_STATE_OTHER",
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK"},
    };
    for (const Case& c : cases) {
        Schema::ModRoot otherRoot;
        DevicePtr unit = adopt(otherRoot.getDevicePtr(), storageSystem("KDXS00901"));
        DevicePtr first = adopt(unit, controller("KDXC00901", true));
        DevicePtr second = adopt(unit, controller("KDXC00902", true));
        // A sibling of the controllers, so the filter has to find the unit above the drive before
        // it can see them.
        DevicePtr drive = adopt(unit, physicalDrive(0));
        // A null in the row leaves the attribute unset, which is a different case from any value.
        if (c.firstStatus) set(first, kStatus, c.firstStatus);
        if (c.secondStatus) set(second, kStatus, c.secondStatus);
        if (c.secondState) set(second, kState, c.secondState);
        FilterControllerStatus filter;
        EXPECT_EQ(verdictOf(filter, unit), c.verdict) << c.what;
        EXPECT_EQ(verdictOf(filter, drive), c.verdict) << c.what << ", asked of a drive";
    }
}

// With no controller to ask, the reason is that none is discovered yet, not that a status is bad.
// A null device gets the same answer instead of a crash.
TEST_F(ControllerStateFilters, ControllerStatusWithoutAControllerIsNotYetDiscovered) {
    FilterControllerStatus filter;
    EXPECT_EQ(verdictOf(filter, boxArray), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
    EXPECT_EQ(verdictOf(filter, DevicePtr()), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
}

// The controller hangs directly below the root with no storage system around it. Before it has a
// status the refusal is "not OK", which shows that the filter counted the controller itself.
TEST_F(ControllerStateFilters, ALocalControllerIsItsOwnUnit) {
    DevicePtr local = adopt(root, controller("KDXC00903"));
    FilterControllerStatus filter;
    EXPECT_EQ(verdictOf(filter, local), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    set(local, kStatus, kOk);
    EXPECT_EQ(verdictOf(filter, local), "available");
    // The box's failed controller is no concern of the local one.
    set(adopt(box, controller("KDXC00904", true)), kStatus, "ATTR_VALUE_STATUS_FAILED");
    EXPECT_EQ(verdictOf(filter, local), "available");
}

// Two conditions must hold together: a logical drive count above zero and a drive whose status is
// OK. A missing or non-numeric count is treated like zero. Each row has a single drive, so one
// failed drive means every drive failed.
TEST_F(ControllerStateFilters, ConfiguredControllerNeedsLogicalDrivesAndAWorkingDrive) {
    struct Case {
        const char* what;
        const char* logicalDrives;
        const char* driveStatus;
        const char* verdict;
    } cases[] = {
        {"one logical drive, a drive OK", "1", kOk, "available"},
        {"no logical drive", "0", kOk, "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED"},
        {"no count at all", nullptr, kOk, "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED"},
        {"a count without digits", "none", kOk, "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED"},
        {"every drive failed", "1", "ATTR_VALUE_STATUS_FAILED",
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED"},
    };
    for (const Case& c : cases) {
        Schema::ModRoot otherRoot;
        DevicePtr unit = adopt(otherRoot.getDevicePtr(), storageSystem("KDXS00902"));
        DevicePtr unitArray = adopt(unit, array(0));
        set(adopt(unitArray, physicalDrive(0)), kStatus, c.driveStatus);
        if (c.logicalDrives) set(unit, "ATTR_NAME_LOGICAL_DRIVE_COUNT", c.logicalDrives);
        FilterConfiguredController filter;
        // The question is put to the array while the count sits on the unit above it, so the
        // filter must read both levels.
        EXPECT_EQ(verdictOf(filter, unitArray), c.verdict) << c.what;
    }
}

TEST(StagedWritesFilter, RefusesOnlyWhileTheUnitHoldsStagedWrites) {
    using namespace CacheModTesting;
    Schema::ModRoot rootDevice;
    DevicePtr unit = adopt(rootDevice.getDevicePtr(), HandBuiltTree::controller("KDXC00905"));
    DevicePtr unitArray = adopt(unit, array(0));
    FilterIsVirtualStateCacheEmpty filter;
    // Sets the policy, gives the unit an enumerated handle and stages one write under it. The
    // handle is returned so that the caller can reach the same cache entry later.
    const auto stagedUnder = [&](uint8_t virtualState) {
        setPolicy(InfoMgr::kCacheOn, virtualState, InfoMgr::kCacheOn, InfoMgr::kCacheOn);
        IMHANDLE h = enumerated(0x7A01);
        // The cast is unchecked and holds only because unit was built by
        // HandBuiltTree::controller.
        static_cast<Schema::ArrayController&>(*unit).ConcreteBMICDevice::UpdateHandle(h);
        stageWrite(h);
        return h;
    };

    stagedUnder(InfoMgr::kCacheOff);  // staged state off: the question has no answer
    EXPECT_EQ(verdictOf(filter, unitArray), "available");

    IMHANDLE h = stagedUnder(InfoMgr::kCacheOn);
    EXPECT_EQ(verdictOf(filter, unitArray), "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS");
    // Emptying the staged writes directly, with policy and handle unchanged, shows that the
    // refusal depended on the pending write alone.
    cacheStateOf(h)->bmicWriteCache.clear();
    EXPECT_EQ(verdictOf(filter, unitArray), "available");
    // This filter reports an unknown reason for a null device, unlike the controller status
    // filter.
    EXPECT_EQ(verdictOf(filter, DevicePtr()), "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN");
    // The policy does not belong to the local devices, so it is switched off again for whatever
    // runs next. The checks above are EXPECTs, so a failed one still reaches this line.
    setPolicy(InfoMgr::kCacheOff, InfoMgr::kCacheOff, InfoMgr::kCacheOff, InfoMgr::kCacheOff);
}

}  // namespace controllerstatefilters_test
