// Where the storage re-enumerate operation is offered and the depths it offers on each kind.
#include <gtest/gtest.h>

#include <string>

#include "core/kelmmod.h"
#include "storage/writestoragereenumerate.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;

// The verdict converts to true when the operation is offered; the reason is read only from a
// refusal.
std::string verdictOf(const Core::DeviceOperation& operation, const DevicePtr& device) {
    Core::FilterReturn verdict = operation.pFilter()->apply(device);
    if (verdict) return "available";
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// The depths offered, each with * when it is the default and ! when current.
std::string depthsOf(Core::DeviceOperation& operation, const DevicePtr& device) {
    using namespace Interface::KELMMod::Capability;
    // Held for the whole walk, because the iterators below run over children that this tree owns.
    Common::shared_ptr<Core::Capability> tree = operation.getCapabilityPtr(device);
    std::string out;
    for (auto c = tree->beginChild(); c != tree->endChild(); ++c) {
        const std::string name = text((*c)->getValueFor(ATTR_NAME_ATTRIBUTE_NAME));
        // These checks sit in the helper so that each caller makes them. They have to be EXPECTs:
        // an ASSERT returns without a value and does not compile in a function that returns a
        // string.
        EXPECT_EQ(name, "ATTR_NAME_REENUMERATE_TYPE");
        EXPECT_EQ(text((*c)->getValueFor(ATTR_NAME_CARDINALITY)), ATTR_VALUE_CARDINALITY_SINGLE);
        EXPECT_EQ(text((*c)->getValueFor(ATTR_NAME_INSTANCE_RANGE)), ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        for (auto i = (*c)->beginChild(); i != (*c)->endChild(); ++i) {
            if (!out.empty()) out += " ";
            out += text((*i)->getValueFor(name.c_str()));
            if ((*i)->hasAttribute(ATTR_NAME_DEFAULT_VALUE)) out += "*";
            if ((*i)->hasAttribute(ATTR_NAME_CURRENT_VALUE)) out += "!";
        }
    }
    return out;
}

// Builds root, box and remote controller on one side, root, local controller and array on the
// other. Each member is adopted by one declared above it, so the order of declaration matters.
// Location and status are left unset for the tests to fill in.
class StorageReenumerate : public ::testing::Test {
protected:
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box = adopt(root, storageSystem("KDXS00B00"));
    DevicePtr remote = adopt(box, controller("KDXC00B01", true));
    DevicePtr local = adopt(root, controller("KDXC00B02"));
    DevicePtr localArray = adopt(local, array(0));
    Operations::WriteStorageReenumerate operation;
};

TEST_F(StorageReenumerate, OfferedOnEveryBoxAndOnAGoodLocalController) {
    set(remote, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    set(remote, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    set(local, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL");
    const char* const unknown = "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN";
    EXPECT_EQ(verdictOf(operation, box), "available");
    // The remote controller has a good status, so its place in the box is what rules it out.
    EXPECT_EQ(verdictOf(operation, remote), unknown) << "inside a box";
    // A missing status counts as not good. Adding an OK status, with nothing else changed, turns
    // the answer round below.
    EXPECT_EQ(verdictOf(operation, local), unknown) << "its status is not known to be good";
    set(local, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(verdictOf(operation, local), "available");
    set(local, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    // Only the location differs from the accepted case just above, so a good status alone is not
    // enough.
    EXPECT_EQ(verdictOf(operation, local), unknown);
    EXPECT_EQ(verdictOf(operation, localArray), unknown);
}

// The depths go by the kind of device, not by whether the operation is offered. The local
// controller has no status here, which the filter refuses, and still lists all three.
TEST_F(StorageReenumerate, BoxesAndControllersOfferThreeDepthsOtherKindsOnlyTheDefault) {
    const std::string all =
        "ATTR_VALUE_REENUMERATE_TYPE_DEFAULT* ATTR_VALUE_REENUMERATE_TYPE_LOGICAL ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL";
    EXPECT_EQ(depthsOf(operation, box), all);
    EXPECT_EQ(depthsOf(operation, local), all);
    EXPECT_EQ(depthsOf(operation, remote), all);
    EXPECT_EQ(depthsOf(operation, localArray), "ATTR_VALUE_REENUMERATE_TYPE_DEFAULT*");
    EXPECT_EQ(depthsOf(operation, root), "ATTR_VALUE_REENUMERATE_TYPE_DEFAULT*");
}

TEST(StorageReenumerateReturns, AListIsGoodOnlyWhenEveryReturnIs) {
    Core::OperationReturnList returns;
    // An empty list counts as good, as no return in it has failed.
    EXPECT_TRUE(Operations::isListOK(returns));
    returns.push_back(Core::OperationReturn("ATTR_VALUE_STATUS_SUCCESS"));
    EXPECT_TRUE(Operations::isListOK(returns));
    // The failure is followed by another success, so a check that looked only at the last return,
    // or stopped at the first good one, would not pass.
    returns.push_back(Core::OperationReturn("ATTR_VALUE_STATUS_FAILURE"));
    returns.push_back(Core::OperationReturn("ATTR_VALUE_STATUS_SUCCESS"));
    EXPECT_FALSE(Operations::isListOK(returns));
}

}  // namespace
