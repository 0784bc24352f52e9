// The storage-system locks around a command, on a hand-built box whose lock and unlock
// operations answer from a scripted holder as a controller keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/commands/storcli.h"
#include "core/deviceoperation.h"
#include "core/filter.h"
#include "core/filterreturn.h"
#include "schema/storagesystem.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"
#include "text/guitranslator.h"

namespace {

using kdxtest::DevicePtr;
using kdxtest::errorReport;
using kdxtest::set;

// Who holds a box's lock, as its controller would tell, and what was asked of it.
struct LockHolder {
    std::string holder = "none";
    bool failUnlock = false;
    // Another instance takes the box just before this lock request (0 for the first), if set.
    int takenBeforeLock = -1;
    std::vector<std::string> calls;
    static std::map<std::string, LockHolder>& boxes() {
        static std::map<std::string, LockHolder> held;
        return held;
    }
    // What every box was asked, in order: "lock KDXS00001".
    static std::vector<std::string>& journal() {
        static std::vector<std::string> asked;
        return asked;
    }
    static LockHolder& of(const Core::Device& box) {
        return boxes()[std::string(box.getValueFor(ATTR_NAME_CHASSIS_SERIAL_NUMBER).c_str())];
    }
    // The first box's.
    static LockHolder& instance() { return boxes()["KDXS00001"]; }
    static void reset() {
        boxes().clear();
        journal().clear();
    }
    void ask(const Core::Device& box, const std::string& call) {
        calls.push_back(call);
        journal().push_back(call + " " + box.getValueFor(ATTR_NAME_CHASSIS_SERIAL_NUMBER).c_str());
    }
};

const char* stateFor(const std::string& holder) {
    if (holder == "this") return ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS;
    if (holder == "other") return ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER;
    return ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE;
}

class LockWrite : public Core::DeviceOperation {
public:
    LockWrite() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}
    Core::OperationReturn visit(Core::Device& device) override {
        LockHolder& lock = LockHolder::of(device);
        const int earlier = static_cast<int>(std::count(lock.calls.begin(), lock.calls.end(), "lock"));
        if (earlier == lock.takenBeforeLock) lock.holder = "other";
        lock.ask(device, "lock");
        if (lock.holder != "other") lock.holder = "this";
        Publish(device, Core::Attribute(ATTR_NAME_LOCK_STATE, stateFor(lock.holder)), false);
        return Core::OperationReturn();
    }

protected:
    Common::string nameImpl() const override { return OPERATION_WRITE_LOCK_STORAGE_SYSTEM; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
};

class UnlockWrite : public Core::DeviceOperation {
public:
    UnlockWrite() : Core::DeviceOperation(TYPE_MODIFIER_ALL) {}
    Core::OperationReturn visit(Core::Device& device) override {
        LockHolder& lock = LockHolder::of(device);
        lock.ask(device, "unlock");
        if (lock.failUnlock) return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
        lock.holder = "none";
        Publish(device, Core::Attribute(ATTR_NAME_LOCK_STATE, stateFor(lock.holder)), false);
        return Core::OperationReturn();
    }

protected:
    // Offered only while this instance holds the lock.
    class HeldByThis : public Core::Filter {
    protected:
        Core::FilterReturn applyImpl(DevicePtr device) const override {
            if (device->getValueFor(ATTR_NAME_LOCK_STATE) == ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS)
                return Core::FilterReturn();
            return Core::FilterReturn(ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS);
        }
    };
    Common::string nameImpl() const override { return OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override {
        return Common::shared_ptr<Core::Filter>(new HeldByThis());
    }
};

class StorageSystemLocks : public ::testing::Test {
protected:
    void SetUp() override {
        LockHolder::reset();
        Core::OperationList& operations = *DeviceOperationRegistry<Schema::StorageSystem>::DeviceOperationListPtr();
        m_savedOperations = operations;
        operations.push_back(Common::shared_ptr<Core::DeviceOperation>(new LockWrite()));
        operations.push_back(Common::shared_ptr<Core::DeviceOperation>(new UnlockWrite()));

        m_box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00001"));
        set(m_box, ATTR_NAME_BOX_NAME, "Box1");
        m_first = HandBuiltTree::adopt(m_box, HandBuiltTree::controller("AC:KDXR00001", true));
        set(m_first, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXR00001");
        set(m_first, ATTR_NAME_SLOT, "7");
        // A re-read learns the holder from the controller and offers what it then allows.
        m_tree.onReread = [](const DevicePtr& device) {
            if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_STORAGE_SYSTEM))
                set(device, ATTR_NAME_LOCK_STATE, stateFor(LockHolder::of(*device).holder));
        };
        rereadBox();
        m_tree.refreshed.clear();
    }
    void TearDown() override {
        *DeviceOperationRegistry<Schema::StorageSystem>::DeviceOperationListPtr() = m_savedOperations;
    }
    void rereadBox(const DevicePtr& box) {
        Core::OperationReturnList returns;
        m_tree.onReread(box);
        box->RegisterWriteOperations(returns, Core::Device::ReenumeratePredicate());
    }
    void rereadBox() { rereadBox(m_box); }
    // Another box of one remote controller, as discovery leaves it.
    DevicePtr addBox(const char* chassis, const char* name, const char* controllerSerial) {
        const DevicePtr box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem(chassis));
        set(box, ATTR_NAME_BOX_NAME, name);
        const DevicePtr controller =
            HandBuiltTree::adopt(box, HandBuiltTree::controller(("AC:" + std::string(controllerSerial)).c_str(), true));
        set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, controllerSerial);
        rereadBox(box);
        return box;
    }
    std::pair<std::string, int> runLine(const std::string& typed) {
        kdxtest::StandardStreams streams;
        {
            StorageCLI shell(&std::cout, m_tree.model());
            shell.ExecuteCommandLine(CLI_HELPERS::ReplaceSynonyms(typed));
        }
        return {streams.output(), CError::errorCode()};
    }
    std::string boxName(const DevicePtr& box) const {
        const Common::string name = Common::GUITranslator::ctrlName(box);
        return std::string(name.c_str(), name.size());
    }
    std::string boxName() const { return boxName(m_box); }

    kdxtest::ShellTree m_tree;
    DevicePtr m_box, m_first;
    Core::OperationList m_savedOperations;
};

// The delete runs under the lock; the hand-built box offers no clear-configuration operation.
const char kNothingToClear[] =
    "Could not clear configuration. Please check your configuration for possible hardware or configuration "
    "problems. Use the \"show\" command on devices to show additional details about the configuration.";

TEST_F(StorageSystemLocks, ACommandLocksItsBoxAndReleasesItAfterwards) {
    const std::pair<std::string, int> result = runLine("ctrl chassisname=Box1 delete forced");
    EXPECT_EQ(result.first, errorReport(kNothingToClear));
    // The probe of target loading, the lock around the command, its release.
    EXPECT_EQ(LockHolder::instance().calls, (std::vector<std::string>{"lock", "lock", "unlock"}));
    EXPECT_EQ(LockHolder::instance().holder, "none");
}

TEST_F(StorageSystemLocks, ShowTakesNoLock) {
    runLine("ctrl chassisname=Box1 show");
    EXPECT_TRUE(LockHolder::instance().calls.empty());
}

// Each command word as its row of the command table says: every one is locked around, but show,
// which only reads, and rescan, which resolves no target.
TEST_F(StorageSystemLocks, EveryCommandWordButShowAndRescanLocksTheBoxAroundIt) {
    const struct {
        const char* line;
        bool locks;
    } cases[] = {
        {"ctrl slot=7 create", true},  {"ctrl slot=7 modify", true}, {"ctrl slot=7 delete detail", true},
        {"ctrl slot=7 add", true},     {"ctrl slot=7 remove", true}, {"ctrl slot=7 help", true},
        {"ctrl slot=7 target", true},  {"ctrl slot=7 show", false},  {"ctrl slot=7 show status", false},
        {"ctrl slot=7 rescan", false},
    };
    for (const auto& c : cases) {
        LockHolder::instance().calls.clear();
        runLine(c.line);
        const std::vector<std::string> expected =
            c.locks ? std::vector<std::string>{"lock", "lock", "unlock"} : std::vector<std::string>();
        EXPECT_EQ(LockHolder::instance().calls, expected) << c.line;
        EXPECT_EQ(LockHolder::instance().holder, "none") << c.line;
    }
}

TEST_F(StorageSystemLocks, ABoxHeldByAnotherInstanceIsRefusedAndLeftHeld) {
    LockHolder::instance().holder = "other";
    rereadBox();
    const std::string name = Common::GUITranslator::ctrlName(m_first).c_str();
    EXPECT_EQ(runLine("ctrl slot=7 delete forced"),
              std::make_pair(errorReport("\"" + name + "\" is locked by another instance of KDX."), 1));
    EXPECT_EQ(LockHolder::instance().holder, "other");
    EXPECT_EQ(LockHolder::instance().calls, std::vector<std::string>{"lock"});
}

TEST_F(StorageSystemLocks, AProbedBoxWhoseControllerIsRefusedIsStillReleased) {
    set(m_first, ATTR_NAME_CONTROLLER_STATE, ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE);
    const std::pair<std::string, int> result = runLine("ctrl slot=7 delete forced");
    EXPECT_EQ(result.second, 1);
    EXPECT_EQ(LockHolder::instance().calls, (std::vector<std::string>{"lock", "unlock"}));
    EXPECT_EQ(LockHolder::instance().holder, "none");
}

TEST_F(StorageSystemLocks, TwoControllersOfOneBoxLockItTwiceAndTheSecondReleaseFindsItFree) {
    const DevicePtr second = HandBuiltTree::adopt(m_box, HandBuiltTree::controller("AC:KDXR00002", true));
    set(second, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXR00002");
    const std::pair<std::string, int> result = runLine("ctrl chassisname=Box1 delete forced");
    EXPECT_EQ(result.first, errorReport(kNothingToClear));
    // Each controller probed, each locked, one release.
    EXPECT_EQ(LockHolder::instance().calls, (std::vector<std::string>{"lock", "lock", "lock", "lock", "unlock"}));
    EXPECT_EQ(LockHolder::instance().holder, "none");
}

// A release that failed may not have reached the controller: the report says the lock may be left
// to this host, and the command before it had failed already, so nothing says it completed.
TEST_F(StorageSystemLocks, AFailedReleaseIsReportedWithTheLockItMayLeave) {
    LockHolder::instance().failUnlock = true;
    const std::pair<std::string, int> result = runLine("ctrl chassisname=Box1 delete forced");
    const std::string unlocking = errorReport("An internal error occurred while unlocking " + boxName());
    EXPECT_EQ(result.first, errorReport(kNothingToClear) + unlocking.substr(0, unlocking.size() - 1) +
                                "       The lock may still be held by this host; a show does not release it, the\n"
                                "       next command that writes to this storage system does.\n\n");
    EXPECT_EQ(result.second, 1);
}

// Three boxes selected, and another instance takes the second between the probe of target
// loading and the lock around the command: one report, no command, and the first and the third,
// which this command locked, are released in the order they were locked.
TEST_F(StorageSystemLocks, ASecondOfThreeBoxesTakenAfterItsProbeStopsTheCommandAndTheOthersAreReleased) {
    const DevicePtr second = addBox("KDXS00002", "Box2", "KDXR00002");
    addBox("KDXS00003", "Box3", "KDXR00003");
    LockHolder::boxes()["KDXS00002"].takenBeforeLock = 1;
    const std::pair<std::string, int> result = runLine("ctrl all delete forced");
    EXPECT_EQ(result, std::make_pair(errorReport(boxName(second) + " is locked by another instance of KDX."), 1));
    EXPECT_EQ(LockHolder::journal(),
              (std::vector<std::string>{"lock KDXS00001", "lock KDXS00002", "lock KDXS00003", "lock KDXS00001",
                                        "lock KDXS00002", "lock KDXS00003", "unlock KDXS00001", "unlock KDXS00003"}));
    EXPECT_EQ(LockHolder::boxes()["KDXS00001"].holder, "none");
    EXPECT_EQ(LockHolder::boxes()["KDXS00002"].holder, "other");
    EXPECT_EQ(LockHolder::boxes()["KDXS00003"].holder, "none");
}

}  // namespace
