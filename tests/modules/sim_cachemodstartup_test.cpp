// Start-up's cache steps against the simulated library: what the library's
// request log shows of repeated controller reads after the cache is switched
// on, and after it is cleared for a controller or for the whole tree.
#include "io/concretebmicdevice.h"
#include "io/localarraycontrolleriterator.h"
#include "modules/qrmcommon.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace CacheModTesting;

class SimCacheModStartup : public SimulatedStateFixture {
protected:
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
    // Each test starts from the same policy and an uncached library. TearDown sets that policy
    // again, so what EnableCacheMod changed in one test does not reach the next.
    void SetUp() override {
        setPolicy(1, 1, 1, 1);
        useTopologyFile(shippedTopology("default.json"));
        root->Refresh();
    }
    void TearDown() override {
        setPolicy(1, 1, 1, 1);
        // The override hides the base version, so it has to be called by hand. It comes last,
        // after the policy is restored.
        SimulatedStateFixture::TearDown();
    }
    // The first host controller, as discovery meets it, in the tree.
    DevicePtr discoverController() {
        // A function that returns a value cannot use ASSERT_GT, so an empty enumeration is
        // recorded by EXPECT_GT and answered with a null pointer, which the tests then assert on.
        LocalArrayControllerIterator controllers;
        EXPECT_GT(controllers.count(), 0u);
        if (controllers.count() == 0) return DevicePtr();
        DevicePtr device = controller(*controllers.begin(), "C0");
        root->receive(device);
        root->Refresh();
        return device;
    }
    // Constructing the iterator is the enumeration; the object itself is dropped at once.
    static void enumerateAgain() { LocalArrayControllerIterator controllers; }
    // Identify controller (0x11): true when the answer is the simulated one.
    bool identify(const DevicePtr& device) {
        // Zeroed so that a nonzero first byte can only have come from the reply.
        uint8_t buffer[512] = {};
        uint8_t sense[32] = {};
        BMICDevice::BMICRequest request;
        request.command = 0x11;
        request.buffer = buffer;
        request.bufferLength = sizeof(buffer);
        request.sense = sense;
        request.senseLength = sizeof(sense);
        return dynamic_cast<ConcreteBMICDevice&>(*device).sendBMICCommand(request) && buffer[0] != 0;
    }
    // Opcode 17 is 0x11 in decimal. The count includes earlier calls, so the tests compare
    // differences.
    size_t identifiesSent() { return requestLog("call = 'bmic' AND opcode = 17").size(); }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimCacheModStartup, WithoutTheCacheEveryReadReachesTheLibrary) {
    DevicePtr device = discoverController();
    ASSERT_TRUE(device.get());
    const size_t before = identifiesSent();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(identify(device));
    EXPECT_EQ(identifiesSent() - before, 3u);
}

// The count starts after discovery, and of three reads the first still reaches the library while
// the other two are answered from the cache.
TEST_F(SimCacheModStartup, AfterEnablingRepeatedReadsCostOneLibraryCall) {
    QRMCommon::EnableCacheMod(root);
    DevicePtr device = discoverController();
    ASSERT_TRUE(device.get());
    const size_t before = identifiesSent();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(identify(device));
    EXPECT_EQ(identifiesSent() - before, 1u);
}

// The read before the clear fills the cache. Without the clear the difference would be 0 instead
// of 1.
TEST_F(SimCacheModStartup, ClearingAControllerSendsItsNextReadToTheLibrary) {
    QRMCommon::EnableCacheMod(root);
    DevicePtr device = discoverController();
    ASSERT_TRUE(device.get());
    EXPECT_TRUE(identify(device));
    const size_t before = identifiesSent();
    QRMCommon::ClearCacheModCache(device);
    EXPECT_TRUE(identify(device));
    EXPECT_TRUE(identify(device));
    EXPECT_EQ(identifiesSent() - before, 1u) << "one read after the clear, then the cache again";
}

// Clearing the root goes further than clearing a controller: both following reads reach the
// library, a difference of 2. Once the controllers are enumerated again, two reads cost one call.
TEST_F(SimCacheModStartup, ClearingTheRootLeavesReadsUncachedUntilTheNextEnumeration) {
    QRMCommon::EnableCacheMod(root);
    DevicePtr device = discoverController();
    ASSERT_TRUE(device.get());
    EXPECT_TRUE(identify(device));
    size_t before = identifiesSent();
    QRMCommon::ClearCacheModCache(root);
    EXPECT_EQ(policyText(), "2 1 2 2");
    EXPECT_TRUE(identify(device));
    EXPECT_TRUE(identify(device));
    EXPECT_EQ(identifiesSent() - before, 2u) << "the handle was forgotten with the old caches";

    enumerateAgain();
    before = identifiesSent();
    EXPECT_TRUE(identify(device));
    EXPECT_TRUE(identify(device));
    EXPECT_EQ(identifiesSent() - before, 1u);
}

}  // namespace
