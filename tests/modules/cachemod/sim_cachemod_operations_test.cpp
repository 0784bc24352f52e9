// The cache module's operations against the simulated library: a rollback
// brings back a cached read, and a commit sends the staged write once.
#include "modules/cachemod/writecachesettings.h"
#include "modules/cachemod/writesavevirtualstate.h"
#include "modules/cachemod/writetransactionoptions.h"
#include "io/concretebmicdevice.h"
#include "io/localarraycontrolleriterator.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace CacheModTesting;
namespace ACNames = Interface::CacheMod::ArrayController;
namespace MR = Interface::CacheMod::ModRoot;
namespace Status = Interface::KELMMod::OperationReturn;

// Runs real operation objects against the simulated library and judges them by its request log,
// which shows whether a request was answered from the cache or went out. The cache policy is
// shared by the whole process, so it is set to all off before and after each test.
class SimCacheModOperations : public SimulatedStateFixture {
protected:
    void SetUp() override {
        setPolicy(1, 1, 1, 1);
        useTopologyFile(shippedTopology("default.json"));
    }
    void TearDown() override {
        // The policy is put back before the base fixture is torn down, so a later test does not
        // start with the module still on.
        setPolicy(1, 1, 1, 1);
        SimulatedStateFixture::TearDown();
    }
    // The module on through the settings on the root, then the first host controller.
    DevicePtr start(const char* virtualState) {
        // Enabling the module needs all three arguments, so the two that do not vary are fixed
        // here. This runs before the iterator is built, so the controller is enumerated with the
        // module already on and its handle gets a cache state.
        Core::OperationReturn on =
            perform(root, OperationPtr(new Operations::WriteCacheSettings()),
                    {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                     {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED},
                     {MR::ATTR_NAME_VIRTUAL_STATE, virtualState}});
        EXPECT_EQ(statusOf(on), Status::ATTR_VALUE_STATUS_SUCCESS);
        LocalArrayControllerIterator controllers;
        EXPECT_GT(controllers.count(), 0u);
        // A fatal ASSERT cannot be used in a function that returns a value, so an empty list gives
        // back an empty pointer. Callers check it before they go on, and begin() is not
        // dereferenced on an empty list.
        if (controllers.count() == 0) return DevicePtr();
        DevicePtr device = controller(*controllers.begin(), "C0");
        root->receive(device);
        return device;
    }
    // Sends one request through the device as ordinary code would, leaving the cache to decide
    // whether it reaches the library. The cast is to a reference, so a device of another class
    // throws instead of giving null.
    bool send(const DevicePtr& device, BMICDevice::BMICRequest::EnTransferType direction, uint8_t opcode) {
        BMICDevice::BMICRequest request;
        request.transferType = direction;
        request.command = opcode;
        // A read gets the shared buffer, which the next read overwrites. A request with no data
        // keeps the buffer fields the request object started with.
        if (direction == BMICDevice::BMICRequest::READ) {
            request.buffer = buffer;
            request.bufferLength = sizeof(buffer);
        }
        request.sense = sense;
        request.senseLength = sizeof(sense);
        return dynamic_cast<ConcreteBMICDevice&>(*device).sendBMICCommand(request);
    }
    // Counts the logged requests with one opcode. The byte is promoted to int and written in
    // decimal, so 0x11 is looked up as 17 and 0x52 as 82.
    size_t sent(uint8_t opcode) { return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode)).size(); }

    Schema::ModRoot rootDevice;
    // Initialised from rootDevice, so it must stay declared after it: members are built in the
    // order of their declaration.
    DevicePtr root = rootDevice.getDevicePtr();
    uint8_t buffer[512] = {};
    uint8_t sense[32] = {};
};

// The log count for opcode 0x11 tells the story. The first read is sent (1) and cached, the begin
// records that cache, a clear forces a second send (2), and after another clear and the rollback
// the last read is answered without a send (still 2).
TEST_F(SimCacheModOperations, ARollbackBringsBackTheReadTheClearHadDropped) {
    DevicePtr device = start(MR::ATTR_VALUE_VIRTUAL_STATE_DISABLED);
    ASSERT_TRUE(device.get());
    OperationPtr transactions(new Operations::WriteTransactionOptions());
    ASSERT_EQ(verdictOf(*transactions, device), "available");
    EXPECT_TRUE(send(device, BMICDevice::BMICRequest::READ, 0x11));
    EXPECT_EQ(sent(0x11), 1u);

    EXPECT_EQ(statusOf(perform(
                  device, transactions,
                  {{ACNames::ATTR_NAME_TRANSACTION_OPTION, ACNames::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION}})),
              Status::ATTR_VALUE_STATUS_SUCCESS);
    // The clear is read only together with the enabled value, so both arguments are given although
    // the cache is already on.
    perform(device, OperationPtr(new Operations::WriteCacheSettings()),
            {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
             {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}});
    EXPECT_TRUE(send(device, BMICDevice::BMICRequest::READ, 0x11));
    EXPECT_EQ(sent(0x11), 2u) << "the clear emptied the cache";

    // The read just made has filled the cache again. Without this second clear the last read would
    // find that entry, and the count would stay at 2 even if the rollback restored nothing.
    perform(device, OperationPtr(new Operations::WriteCacheSettings()),
            {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
             {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}});
    EXPECT_EQ(statusOf(perform(device, transactions,
                               {{ACNames::ATTR_NAME_TRANSACTION_OPTION,
                                 ACNames::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION}})),
              Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_TRUE(send(device, BMICDevice::BMICRequest::READ, 0x11));
    EXPECT_EQ(sent(0x11), 2u) << "the read cached at the begin is back";
}

// Follows one write from staging to commit. The verdict on the save goes from unavailable to
// available and back as the write is staged and then committed, while the log count for 0x52 goes
// from 0 to 1 and stays there.
TEST_F(SimCacheModOperations, SavingTheVirtualStateSendsTheStagedWriteOnce) {
    DevicePtr device = start(MR::ATTR_VALUE_VIRTUAL_STATE_ENABLED);
    ASSERT_TRUE(device.get());
    OperationPtr save(new Operations::WriteSaveVirtualState());
    EXPECT_EQ(verdictOf(*save, device), "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY");

    // Volume-state bypass of logical drive 0: staged, not sent.
    EXPECT_TRUE(send(device, BMICDevice::BMICRequest::NONE, 0x52));
    EXPECT_EQ(sent(0x52), 0u);
    EXPECT_EQ(verdictOf(*save, device), "available");

    EXPECT_EQ(statusOf(perform(device, save, {})), Status::ATTR_VALUE_STATUS_SUCCESS);
    // 82 is 0x52 in decimal, the form in which the log is searched. The full entries are fetched
    // here, because the direction and the result are checked as well as the count.
    std::vector<LoggedRequest> writes = requestLog("call = 'bmic' AND opcode = 82");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].direction, 3u) << "replayed as the no-data request it was";
    EXPECT_EQ(writes[0].result, 0u);
    EXPECT_EQ(verdictOf(*save, device), "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY");
    // Performing the save does not depend on its verdict: it succeeds even while it is reported as
    // unavailable.
    EXPECT_EQ(statusOf(perform(device, save, {})), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(sent(0x52), 1u) << "a commit with nothing staged sends nothing";
}

}  // namespace
