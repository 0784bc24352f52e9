// The storage system's configuration lock taken and given back through the simulated library:
// what each answer publishes, when the release is offered, and that every request reaches the
// controller.
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "operations/writelockstoragesystem.h"
#include "operations/writeunlockstoragesystem.h"
#include "storage/discoverstoragesystem.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;
namespace CSS = Interface::ConfigMod::StorageSystem;
namespace OR = Interface::KELMMod::OperationReturn;

// Sends the take and release of a configuration lock to one simulated storage system and compares
// what the device then publishes with what the simulator logged. The set-up discovers the box
// once, and the helpers go on working on that same device object. Another host takes the lock
// through the simulator's tool, outside the library, so the tests send a lock or unlock of their
// own before they look for the new holder in the published state.
constexpr char kChassis[] = "KDXS20000";
constexpr char kNoState[] = "(none)";
// Both values are compared whole with the logged request detail, which is how a take and a release
// are told apart under their shared opcode.
constexpr uint32_t kTake = 0x80002400;
constexpr uint32_t kRelease = 0x80000000;

class SimStorageSystemLock : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("two-paths.json"));
        root->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverStorageSystem()));
        ASSERT_EQ(childKeys(root), std::vector<std::string>{std::string("SS:") + kChassis});
        // The assertion above leaves the set-up unless the root has exactly this one child, so the
        // iterator can be dereferenced here.
        box = *root->beginChild();
    }

    Core::OperationReturn lock() {
        return box->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteLockStorageSystem()));
    }
    Core::OperationReturn unlock() {
        return box->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteUnlockStorageSystem()));
    }
    std::string state() {
        // A state that was never published is reported as "(none)", which keeps it distinct from
        // the published value for a lock nobody holds.
        return box->hasAttribute(CSS::ATTR_NAME_LOCK_STATE) ? text(box->getValueFor(CSS::ATTR_NAME_LOCK_STATE))
                                                            : kNoState;
    }
    // Whether the release may be asked for, or the reason it may not.
    std::string releaseOffer() {
        // Only the filter is asked, and the release itself is not performed. The temporary
        // operation lives until the end of this statement, long enough for its filter to be
        // applied.
        const Core::FilterReturn offer = Operations::WriteUnlockStorageSystem().pFilter()->apply(box);
        if (offer) return "offered";
        return text(offer.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
    }
    // A failed assertion here returns from this helper only; the calling test is marked failed but
    // runs on.
    void otherHost(const char* holder) { ASSERT_EQ(simulatorTool(std::string("lock ") + kChassis + " " + holder), 0); }
    std::vector<uint32_t> lockRequests() {
        std::vector<uint32_t> details;
        for (const LoggedRequest& request : requestLog("opcode = 212")) details.push_back(request.detail);
        return details;
    }

    // Must stay declared before root, whose initializer calls it: members are initialized in
    // declaration order.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr box;
};

TEST_F(SimStorageSystemLock, ABoxNeverLockedHasNoStateAndIsNotOfferedTheRelease) {
    EXPECT_EQ(state(), kNoState);
    EXPECT_EQ(releaseOffer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS");
}

TEST_F(SimStorageSystemLock, TakingAFreeLockAndTakingItAgainBothLeaveItHeldHereAndReachTheController) {
    ASSERT_TRUE(lock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS");
    // The second answer is "already held here", which is still this host's lock.
    ASSERT_TRUE(lock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS");
    EXPECT_EQ(releaseOffer(), "offered");
    // Two logged takes show that the second call was not answered from the state already
    // published.
    EXPECT_EQ(lockRequests(), (std::vector<uint32_t>{kTake, kTake}));
}

TEST_F(SimStorageSystemLock, TheReleaseFreesTheBoxAndIsThenNoLongerOffered) {
    ASSERT_TRUE(lock());
    ASSERT_TRUE(unlock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE");
    EXPECT_EQ(releaseOffer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS");
    EXPECT_EQ(lockRequests(), (std::vector<uint32_t>{kTake, kRelease}));
    // Free again for anyone: the other host can now take it.
    otherHost("other");
    // Success means that the controller answered, not that the lock was won; the state on the next
    // line tells who holds it.
    ASSERT_TRUE(lock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER");
}

TEST_F(SimStorageSystemLock, ABoxHeldByAnotherHostIsASuccessfulAnswerThatLeavesItHeldElsewhere) {
    otherHost("other");
    const Core::OperationReturn taken = lock();
    EXPECT_TRUE(taken);
    EXPECT_EQ(text(taken.getValueFor(OR::ATTR_NAME_STATUS)), OR::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER");
    EXPECT_EQ(releaseOffer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS");
}

TEST_F(SimStorageSystemLock, AReleaseAfterAnotherHostTookTheBoxLeavesItHeldElsewhere) {
    ASSERT_TRUE(lock());
    otherHost("other");
    // The release succeeds although this host no longer holds the lock, and its answer replaces
    // the published "locked by this".
    EXPECT_TRUE(unlock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER");
}

TEST_F(SimStorageSystemLock, AFailedLockCommandLeavesTheEarlierStateInPlace) {
    ASSERT_TRUE(lock());
    ASSERT_EQ(simulatorTool("fault bmic 212 1 status=1"), 0);
    EXPECT_FALSE(lock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS");
    // The fault is set again for the release, which travels under the same opcode as the take.
    ASSERT_EQ(simulatorTool("fault bmic 212 1 status=1"), 0);
    EXPECT_FALSE(unlock());
    EXPECT_EQ(state(), "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS");
}

}  // namespace
