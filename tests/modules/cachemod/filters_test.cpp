// When the cache module's operations are offered: the reasons of each filter
// and the order in which they are found.
#include "modules/cachemod/writecacheserialization.h"
#include "modules/cachemod/writecachesettings.h"
#include "modules/cachemod/writesavevirtualstate.h"
#include "modules/cachemod/writetransactionoptions.h"
#include "modules/cachemod/cachemod.h"
#include "schema/array.h"
#include "tests/support/cache_module_devices.h"

#include <ostream>

namespace {

using namespace CacheModTesting;

// The verdict expected when a filter gives no reason against the operation. The strings after it
// are the reasons themselves, compared as text.
const std::string kAvailable = "available";
const std::string kNotApplicable = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
const std::string kModuleOff = "ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED";
const std::string kNotCached = "ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED";
const std::string kVirtualOff = "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED";
const std::string kNothingStaged = "ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY";

// Each value stands for one setup in Filters::device: nothing switched on, moduleOn() or
// moduleOn(2).
enum Module { OFF, ON, ON_WITH_VIRTUAL_STATE };
enum Kind { ROOT, LOCAL_CONTROLLER, REMOTE_CONTROLLER, STORAGE_SYSTEM, ARRAY };
// The values build on each other: a staged write needs cache state, so STAGED is enumerated as
// well. With the module OFF the value has no effect.
enum Handle { NOT_ENUMERATED, ENUMERATED, STAGED };

struct FilterCase {
    const char* what;
    Module module;
    Kind kind;
    Handle handle;
    // Expected verdicts of settings, serialization, transactions, save.
    std::string settings, serialization, transactions, save;
};

// GoogleTest finds this by argument-dependent lookup and prints the description of a row instead
// of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.what; }

// Turns a row into a device in the wanted state, so that the test body is the same for every row.
class Filters : public CacheModTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    // The order matters: the module is switched on first, then the handle is enumerated, and only
    // then is a write staged, since each step needs the one before it.
    DevicePtr device(const FilterCase& c) {
        if (c.module == ON) moduleOn();
        if (c.module == ON_WITH_VIRTUAL_STATE) moduleOn(2);
        IMHANDLE h = handle(0x700);
        // A handle met while the module was off got no cache state.
        if (c.handle != NOT_ENUMERATED && c.module != OFF) h = enumerated(0x700);
        // Staging needs the cache state that enumeration gave the handle. It therefore uses the
        // handle returned by enumerated() and not the plain one.
        if (c.handle == STAGED && c.module != OFF) stageWrite(h);
        switch (c.kind) {
            case ROOT:
                return root;
            case LOCAL_CONTROLLER:
                return controller(h, "C7");
            case REMOTE_CONTROLLER:
                return controller(h, "R7", true);
            case STORAGE_SYSTEM:
                return storageSystem(h, "CHASSIS7");
            case ARRAY:
                break;
        }
        // An array with empty maps is enough, because its kind alone has to rule it out.
        return DevicePtr(new Schema::Array(1, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                           PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
    }
};

// Asks all four filters about the same device. In many rows several reasons hold at once, and the
// expected one shows which is found first.
TEST_P(Filters, FirstReasonWins) {
    const FilterCase& c = GetParam();
    DevicePtr target = device(c);
    // The root cannot be its own child, so only the other kinds are attached below it.
    if (target.get() != root.get()) root->receive(target);
    EXPECT_EQ(verdictOf(Operations::WriteCacheSettings(), target), c.settings) << c.what;
    EXPECT_EQ(verdictOf(Operations::WriteCacheSerialization(), target), c.serialization) << c.what;
    EXPECT_EQ(verdictOf(Operations::WriteTransactionOptions(), target), c.transactions) << c.what;
    EXPECT_EQ(verdictOf(Operations::WriteSaveVirtualState(), target), c.save) << c.what;
}

// Read together, the rows fix the order for a controller: kind and remoteness, then the module
// being off, the handle not being cached, the virtual state being off, and last nothing being
// staged. The root is an exception, as the settings are available there even with the module off,
// while serialization needs it on. The tests are named by index because GoogleTest allows no
// spaces or punctuation in the names.
INSTANTIATE_TEST_SUITE_P(
    CacheModFilters, Filters,
    ::testing::Values(FilterCase{"root, module off: only the settings", OFF, ROOT, NOT_ENUMERATED, kAvailable,
                                 kModuleOff, kNotApplicable, kNotApplicable},
                      FilterCase{"root, module on", ON, ROOT, NOT_ENUMERATED, kAvailable, kAvailable, kNotApplicable,
                                 kNotApplicable},
                      FilterCase{"controller, module off, before its handle is asked", OFF, LOCAL_CONTROLLER,
                                 NOT_ENUMERATED, kModuleOff, kModuleOff, kModuleOff, kModuleOff},
                      FilterCase{"controller not yet enumerated", ON, LOCAL_CONTROLLER, NOT_ENUMERATED, kNotCached,
                                 kNotCached, kNotCached, kNotCached},
                      FilterCase{"controller cached, virtual state off, before staged writes are asked", ON,
                                 LOCAL_CONTROLLER, ENUMERATED, kAvailable, kAvailable, kAvailable, kVirtualOff},
                      FilterCase{"controller cached, virtual state on, nothing staged", ON_WITH_VIRTUAL_STATE,
                                 LOCAL_CONTROLLER, ENUMERATED, kAvailable, kAvailable, kAvailable, kNothingStaged},
                      FilterCase{"controller with a staged write", ON_WITH_VIRTUAL_STATE, LOCAL_CONTROLLER, STAGED,
                                 kAvailable, kAvailable, kAvailable, kAvailable},
                      FilterCase{"remote controller, fully cached", ON_WITH_VIRTUAL_STATE, REMOTE_CONTROLLER, STAGED,
                                 kNotApplicable, kNotApplicable, kNotApplicable, kNotApplicable},
                      FilterCase{"remote controller, module off: remoteness first", OFF, REMOTE_CONTROLLER,
                                 NOT_ENUMERATED, kNotApplicable, kNotApplicable, kNotApplicable, kNotApplicable},
                      FilterCase{"storage system with a staged write", ON_WITH_VIRTUAL_STATE, STORAGE_SYSTEM, STAGED,
                                 kAvailable, kAvailable, kAvailable, kAvailable},
                      FilterCase{"storage system not yet enumerated", ON, STORAGE_SYSTEM, NOT_ENUMERATED, kNotCached,
                                 kNotCached, kNotCached, kNotCached},
                      FilterCase{"another kind, module off: kind before module", OFF, ARRAY, NOT_ENUMERATED,
                                 kNotApplicable, kNotApplicable, kNotApplicable, kNotApplicable}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return "case" + std::to_string(info.index); });

// Bound to the controller kind, the four operations reach a local controller
// as their filters allow and a remote one not at all.
TEST_F(CacheModTest, ARefreshOffersNothingOnARemoteController) {
    namespace ACNames = Interface::CacheMod::ArrayController;
    // Comes before the operations are bound to the controller kind by name, and before Refresh,
    // which is to offer them.
    Interface::CacheMod::InitializeModule();
    const char* const operations[] = {
        ACNames::OPERATION_WRITE_CACHE_SETTINGS, ACNames::OPERATION_WRITE_CACHE_SERIALIZATION,
        ACNames::OPERATION_WRITE_TRANSACTION_SETTINGS, ACNames::OPERATION_WRITE_SAVE_VIRTUAL_STATE};
    for (const char* operation : operations)
        Core::Device::RegisterOperation("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", operation);
    // Must precede the enumeration of both handles, as a handle met with the module off gets no
    // cache state. Called without an argument it leaves the virtual state off, which the last
    // expectation relies on.
    moduleOn();
    // The two controllers are set up alike except for the handle, the name and the remote flag, so
    // the remote flag is what the different outcome rests on.
    DevicePtr local = controller(enumerated(0x710), "L71");
    DevicePtr remote = controller(enumerated(0x720), "R72", true);
    root->receive(local);
    root->receive(remote);
    // Up to here the operations are only registered. The refresh runs their filters and records on
    // each device either the operation or the reason against it.
    root->Refresh();

    for (const char* operation : operations) {
        EXPECT_FALSE(remote->hasOperation(operation)) << operation;
        // An assertion, because the next statement dereferences the recorded reason.
        ASSERT_TRUE(remote->hasUnavailableOperationReason(operation)) << operation;
        // The reason has to be the one for remoteness. The remote handle is enumerated and the
        // module is on, so neither of those checks could have refused the first three operations.
        EXPECT_EQ(text(remote->getUnavailableOperationReason(operation)->getValueFor(
                      Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON)),
                  kNotApplicable)
            << operation;
    }
    // Three operations need only the module on and the handle cached. Saving also needs the
    // virtual state, so it is the one not offered locally.
    EXPECT_TRUE(local->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS));
    EXPECT_TRUE(local->hasOperation(ACNames::OPERATION_WRITE_CACHE_SERIALIZATION));
    EXPECT_TRUE(local->hasOperation(ACNames::OPERATION_WRITE_TRANSACTION_SETTINGS));
    EXPECT_FALSE(local->hasOperation(ACNames::OPERATION_WRITE_SAVE_VIRTUAL_STATE)) << "the virtual state is off";
}

}  // namespace
