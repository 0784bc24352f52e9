// Transactions, commits and cache files through the cache module's
// operations, and the capability trees of the two that have arguments.
#include "modules/cachemod/writecacheserialization.h"
#include "modules/cachemod/writesavevirtualstate.h"
#include "modules/cachemod/writetransactionoptions.h"
#include "io/transaction_entries.h"
#include "tests/support/cache_module_devices.h"

namespace {

using namespace CacheModTesting;
namespace ACNames = Interface::CacheMod::ArrayController;
namespace Status = Interface::KELMMod::OperationReturn;

// Each call makes a new operation object, so nothing one call learns can reach the next through
// the operation. A begin and a later rollback therefore meet in the cache state of the handle,
// which is where the depth is kept.
OperationPtr transactions() { return OperationPtr(new Operations::WriteTransactionOptions()); }
OperationPtr serialization() { return OperationPtr(new Operations::WriteCacheSerialization()); }
OperationPtr save() { return OperationPtr(new Operations::WriteSaveVirtualState()); }

// The depth starts at 0xFFFF, a number no test here expects, so a count call that fails without
// writing cannot pass for depth 0. The check is an EXPECT because the fatal ASSERT macros need a
// function that returns void.
uint32_t depthOf(IMHANDLE h) {
    uint32_t depth = 0xFFFF;
    EXPECT_EQ(InfoMgrTransactionCount(h, &depth), 0u);
    return depth;
}

const Arguments kBegin = {
    {ACNames::ATTR_NAME_TRANSACTION_OPTION, ACNames::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION}};
const Arguments kRollback = {
    {ACNames::ATTR_NAME_TRANSACTION_OPTION, ACNames::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION}};

// Gives each test one controller whose handle the cache module knows. The module is switched on
// before the handle is enumerated, because a handle gets its cache state from being enumerated
// while the module is on.
class CachedController : public CacheModTest {
protected:
    void SetUp() override {
        CacheModTest::SetUp();
        moduleOn();
        h = enumerated(0x800);
        device = controller(h, "C8");
        root->receive(device);
    }
    IMHANDLE h = nullptr;
    DevicePtr device;
};

// The three operations share type and modifier, so a row differs in its name alone. That name is
// also what the failure message of the later checks prints.
TEST_F(CachedController, OperationNamesTypesAndModifiers) {
    struct Row {
        OperationPtr operation;
        const char* name;
    } rows[] = {{transactions(), "OPERATION_WRITE_TRANSACTION_SETTINGS"},
                {serialization(), "OPERATION_WRITE_CACHE_SERIALIZATION"},
                {save(), "OPERATION_WRITE_SAVE_VIRTUAL_STATE"}};
    for (const Row& row : rows) {
        EXPECT_EQ(text(row.operation->name()), row.name);
        EXPECT_EQ(row.operation->eType(), Core::DeviceOperation::TYPE_WRITE) << row.name;
        EXPECT_EQ(row.operation->typeModifier(), Core::DeviceOperation::TYPE_MODIFIER_ALL) << row.name;
    }
}

TEST_F(CachedController, BeginAndRollBackOnTheControllersHandle) {
    // The read has to be held before the begin, since the rollback restores what the cache held at
    // that moment.
    holdRead(h, 0x11);
    EXPECT_EQ(statusOf(perform(device, transactions(), kBegin)), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(depthOf(h), 1u);
    // Clearing the map directly goes round the operations, which leaves the rollback as the one
    // step that can bring the entry back.
    cacheStateOf(h)->bmicReadCache.clear();
    EXPECT_EQ(statusOf(perform(device, transactions(), kRollback)), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(depthOf(h), 0u);
    EXPECT_TRUE(holdsEntries(h)) << "the rollback brought back the read of the begin";
    // Nothing left to roll back: the entry's refusal is the operation's failure.
    EXPECT_EQ(statusOf(perform(device, transactions(), kRollback)), Status::ATTR_VALUE_STATUS_FAILURE);
}

// The rows run in order on one handle, and the depth column is a running total: 0, 0, 1, 2, 2, 1.
// An unknown option value succeeds without moving the depth, while a missing option is refused by
// name, also in the middle of open transactions. Two begins nest, and one rollback takes off one
// level.
TEST_F(CachedController, TransactionArguments) {
    struct Row {
        Arguments arguments;
        const char* status;
        const char* argumentName;
        uint32_t depth;
    } rows[] = {
        {{}, Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_TRANSACTION_OPTION, 0},
        {{{ACNames::ATTR_NAME_TRANSACTION_OPTION, "SOMETHING_ELSE"}}, Status::ATTR_VALUE_STATUS_SUCCESS, "", 0},
        {kBegin, Status::ATTR_VALUE_STATUS_SUCCESS, "", 1},
        {kBegin, Status::ATTR_VALUE_STATUS_SUCCESS, "", 2},
        {{}, Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_TRANSACTION_OPTION, 2},
        {kRollback, Status::ATTR_VALUE_STATUS_SUCCESS, "", 1},
    };
    // The handle is not reset between rows, so moving or adding a row changes the depth expected
    // in those after it.
    for (const Row& row : rows) {
        Core::OperationReturn result = perform(device, transactions(), row.arguments);
        EXPECT_EQ(statusOf(result), row.status);
        EXPECT_EQ(argumentNameOf(result), row.argumentName);
        EXPECT_EQ(depthOf(h), row.depth);
    }
}

TEST_F(CacheModTest, TransactionOnAHandleWithoutCacheStateFails) {
    moduleOn();
    // This handle is made with handle() and not enumerated(), so the cache module holds no state
    // for it and the begin has nothing to work on.
    DevicePtr device = controller(handle(0x810), "C81");
    root->receive(device);
    EXPECT_EQ(statusOf(perform(device, transactions(), kBegin)), Status::ATTR_VALUE_STATUS_FAILURE);
}

// The offered values follow the depth of the handle: begin alone at 0, both at 1, begin alone
// again at 0. The depth is moved through the InfoMgr calls and each tree comes from a new
// operation, so the tree must be read from the handle.
TEST_F(CachedController, RollbackIsOfferedOnlyAfterABegin) {
    const std::string beginOnly =
        "ATTR_NAME_TRANSACTION_OPTION(closed)['ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION']";
    const std::string both =
        "ATTR_NAME_TRANSACTION_OPTION(closed)['ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION' "
        "'ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION']";
    EXPECT_EQ(render(transactions()->getCapabilityPtr(device)), beginOnly);
    ASSERT_EQ(InfoMgrBeginTransaction(h), 0u);
    EXPECT_EQ(render(transactions()->getCapabilityPtr(device)), both);
    ASSERT_EQ(InfoMgrRollbackTransaction(h), 0u);
    EXPECT_EQ(render(transactions()->getCapabilityPtr(device)), beginOnly);
}

TEST_F(CachedController, SaveWithNothingStagedSucceedsAndEmptiesTheReads) {
    setPolicy(2, 2, 0, 0);
    // The held read makes the side effect visible: a commit empties the read cache even when there
    // is no write to send.
    holdRead(h);
    EXPECT_EQ(statusOf(perform(device, save(), {})), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_FALSE(holdsEntries(h));
}

TEST_F(CachedController, ASaveThatCannotBeSentFailsAndDropsTheStagedWrite) {
    setPolicy(2, 2, 0, 0);
    stageWrite(h);
    // No library is loaded here, so the commit's send fails.
    EXPECT_EQ(statusOf(perform(device, save(), {})), Status::ATTR_VALUE_STATUS_FAILURE);
    // The staged write is gone although it did not reach the device. A failed save cannot be
    // repeated by performing it again; the write has to be staged anew.
    EXPECT_TRUE(cacheStateOf(h)->bmicWriteCache.empty());
}

// The save takes no arguments, so its tree is a bare capability node and renders as nothing.
TEST_F(CachedController, SaveUsesTheDefaultCapability) {
    Common::shared_ptr<Core::Capability> tree = save()->getCapabilityPtr(device);
    EXPECT_EQ(text(tree->type()), Interface::KELMMod::Capability::ATTR_NAME_CAPABILITY);
    EXPECT_EQ(render(tree), "");
}

// The argument check comes first and names the file argument. A call that gives a file name passes
// that check and then ends in a plain failure with no argument name, on the root and on the
// controller alike.
TEST_F(CachedController, CacheFilesAreNotSupported) {
    struct Row {
        bool onRoot;
        Arguments arguments;
        const char* status;
        const char* argumentName;
    } rows[] = {
        {true, {}, Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_FILE_NAME},
        {false, {}, Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_FILE_NAME},
        {true, {{ACNames::ATTR_NAME_FILE_NAME, "/tmp/cache.bin"}}, Status::ATTR_VALUE_STATUS_FAILURE, ""},
        {false, {{ACNames::ATTR_NAME_FILE_NAME, "/tmp/cache.bin"}}, Status::ATTR_VALUE_STATUS_FAILURE, ""},
        {false, {{ACNames::ATTR_NAME_FILE_NAME, ""}}, Status::ATTR_VALUE_STATUS_FAILURE, ""},
    };
    for (const Row& row : rows) {
        Core::OperationReturn result = perform(row.onRoot ? root : device, serialization(), row.arguments);
        EXPECT_EQ(statusOf(result), row.status);
        EXPECT_EQ(argumentNameOf(result), row.argumentName);
    }
}

// The argument is marked open where the transaction option is closed, so a caller may give text
// that is not in the list. The tree is the same for both kinds of device and gives no hint that
// performing the operation fails.
TEST_F(CachedController, CacheFileCapabilityIsOneOpenText) {
    const std::string tree = "ATTR_NAME_FILE_NAME(open)[''*]";
    EXPECT_EQ(render(serialization()->getCapabilityPtr(device)), tree);
    EXPECT_EQ(render(serialization()->getCapabilityPtr(root)), tree);
}

}  // namespace
