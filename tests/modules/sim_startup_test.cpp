// Start-up against the simulated library: what the first discovery leaves in the tree, that it
// runs once, how the discovery mask and a rescan from the root change the tree, and the storage
// re-enumerate operation on a discovered box. Each start-up runs in a process of its own, since
// the root is created once per process.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "modules/cqrmmodroot.h"
#include "modules/qrmcommon.h"
#include "schema/storagesystem.h"
#include "storage/defaultreenumeratepredicate.h"
#include "storage/writeallowedcontrollerdiscovery.h"
#include "tests/common/forkedprocess.h"
#include "tests/support/cache_module_devices.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_startup_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;
using Interface::StorageMod::DefaultReenumeratePredicate;
using Operations::WriteAllowedControllerDiscovery;

// The root offers this operation as soon as it exists, with or without a first discovery.
const char* const kMaskOperation = "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY";
const char* const kReenumerate = "OPERATION_WRITE_REENUMERATE";

// The children of a device that are of a kind, as identity keys.
std::vector<std::string> childrenOfType(const DevicePtr& device, const char* type) {
    // Looks at direct children only and keeps their order, so a comparison with a vector also
    // checks the order.
    std::vector<std::string> keys;
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->getValueFor("ATTR_NAME_TYPE")) == type) keys.push_back(text((*it)->toString()));
    return keys;
}

// Looks one level down only. A controller inside a box is therefore found by asking the box, not
// the root. The pointer is empty when no child has the key.
DevicePtr childKeyed(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    return DevicePtr();
}

// Reads the status the operation reports as text, so a failure shows the status name in the test
// output.
std::string statusOf(const Core::OperationReturn& result) {
    return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
}

// Rescan is given only the predicate and works on the root the process already has. The device
// passed in serves to build that predicate.
void rescanFromTheRoot(const DevicePtr& root) {
    DefaultReenumeratePredicate predicate(root);
    CQRMModRoot::Rescan(predicate);
}

// What a body does to the root, the mask or the cache ends with its process. One test can
// therefore call inFreshProcess twice and get a new root each time.
class SimStartUp : public SimulatedStateFixture {
protected:
    // Runs the body in a process of its own; its expectations count as this test's.
    void inFreshProcess(const std::function<void()>& body) { EXPECT_EQ(kdxtest::runInChild(body), 0); }
};

// Follows one start-up from the discovered tree through the registered operations and the default
// masks to a repeated call.
TEST_F(SimStartUp, TheFirstDiscoveryFindsTheHostControllerAndStopsThere) {
    useTopologyFile(shippedTopology("default.json"));
    inFreshProcess([&] {
        // The argument says whether to leave out the first rescan: false discovers at once, true
        // only creates the root.
        DevicePtr root = CQRMModRoot::pModRoot(false);
        EXPECT_EQ(childrenOfType(root, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"), std::vector<std::string>{"AC:KDXC00001"});
        EXPECT_EQ(childrenOfType(root, "ATTR_VALUE_TYPE_STORAGE_SYSTEM"), std::vector<std::string>{});
        DevicePtr controller = childKeyed(root, "AC:KDXC00001");
        ASSERT_TRUE(controller.get());
        EXPECT_EQ(childKeys(controller), std::vector<std::string>{}) << "nothing is discovered behind a controller";
        EXPECT_EQ(text(controller->getValueFor("ATTR_NAME_FIRMWARE_VERSION")), "2.50");
        EXPECT_TRUE(controller->hasOperation("OPERATION_READ_DEVICE_DIAGNOSTIC_INFO"))
            << "the diagnostic module is registered at start-up";

        EXPECT_TRUE(root->hasOperation(kMaskOperation));
        EXPECT_TRUE(root->hasOperation("OPERATION_WRITE_CACHE_SETTINGS"));
        EXPECT_EQ(CacheModTesting::policyText(), "2 1 2 2") << "the cache on, default caching on, nothing staged";
        // The mask is already in force after start-up: one controller name is shut out while
        // another is let through, and storage systems have a mask of their own.
        EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled("ATTR_VALUE_CONTROLLER_NAME_SAVOLT"));
        EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerEnabled("ATTR_VALUE_CONTROLLER_NAME_WESKIL"));
        EXPECT_FALSE(WriteAllowedControllerDiscovery::isStorageSystemEnabled("ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR"));

        // Taken after the discovery, so a single further request from the second call would make
        // the counts differ.
        const size_t sent = requestLog().size();
        // Once the root exists the argument no longer matters, and the same device comes back.
        EXPECT_EQ(CQRMModRoot::pModRoot(true).get(), root.get());
        EXPECT_EQ(requestLog().size(), sent) << "a second call registers, masks and discovers nothing";
    });
}

// In this topology the controllers appear only inside the box, so the root must list no array
// controller of its own.
TEST_F(SimStartUp, ABoxIsFoundWithItsControllersInPathOrderAndNothingBehindThem) {
    useTopologyFile(shippedTopology("storage-system.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        EXPECT_EQ(childrenOfType(root, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"), std::vector<std::string>{});
        ASSERT_EQ(childrenOfType(root, "ATTR_VALUE_TYPE_STORAGE_SYSTEM"), std::vector<std::string>{"SS:KDXS00500"});
        DevicePtr box = childKeyed(root, "SS:KDXS00500");
        // The list is compared in order, so swapped controllers fail as surely as a missing or an
        // extra child.
        EXPECT_EQ(childKeys(box), (std::vector<std::string>{"AC:KDXC00501", "AC:KDXC00502"}))
            << "the active controller first, nothing else of the box";
        // Goes one level deeper, because a drive or array below a controller would not show in the
        // box's own child list.
        for (Core::DeviceIterator it = box->beginChild(); it != box->endChild(); ++it)
            EXPECT_EQ(childKeys(*it), std::vector<std::string>{});
        EXPECT_EQ(text(box->getValueFor("ATTR_NAME_STORAGE_SYSTEM_NAME")), "ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR");
        EXPECT_TRUE(box->hasOperation(kReenumerate));
    });
}

// Host controllers of several models, one of them not supported, with boxes behind their SCSI
// ports: the unsupported model is left out, and each box is found through its host controller.
TEST_F(SimStartUp, AnUnsupportedModelIsLeftOutAndBoxesBehindHostPortsAreFoundByChassis) {
    useTopologyFile(shippedTopology("variety.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        // The full list is compared, so the unsupported controller would show up here as an extra
        // key.
        EXPECT_EQ(unitKeys(root), (std::vector<std::string>{"AC:KDXC10001", "AC:KDXC10002", "AC:KDXC10003",
                                                            "AC:KDXC10004", "SS:KDXS10100", "SS:KDXS10200"}))
            << "controllers first, then the boxes in chassis order; the fifth controller's model is not supported";
        // Pairs each box with the controller keys expected below it, in order. The first box has
        // two controllers and the second only one.
        const std::pair<const char*, std::vector<std::string>> boxes[] = {
            {"SS:KDXS10100", {"AC:KDXC10101_P2", "AC:KDXC10102_P2"}},
            {"SS:KDXS10200", {"AC:KDXC10201_P1"}},
        };
        for (const auto& expected : boxes) {
            DevicePtr box = childKeyed(root, expected.first);
            // The pointer is used on the next line, so a missing box has to end the body here.
            ASSERT_TRUE(box.get()) << expected.first;
            EXPECT_EQ(childKeys(box), expected.second) << expected.first;
            for (Core::DeviceIterator it = box->beginChild(); it != box->endChild(); ++it) {
                // Controllers inside a box are marked remote, which sets them apart from the host
                // controllers directly below the root.
                EXPECT_EQ(text((*it)->getValueFor("ATTR_NAME_LOCATION")), "ATTR_VALUE_LOCATION_REMOTE");
                EXPECT_EQ(childKeys(*it), std::vector<std::string>{});
            }
        }
        EXPECT_EQ(text(childKeyed(root, "SS:KDXS10200")->getValueFor("ATTR_NAME_STORAGE_SYSTEM_NAME")),
                  "ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL");
        // The boxes hang below the root and not below the host controller they were reached
        // through, so the host controllers stay without children.
        for (const char* key : {"AC:KDXC10001", "AC:KDXC10002", "AC:KDXC10003", "AC:KDXC10004"})
            EXPECT_EQ(childKeys(childKeyed(root, key)), std::vector<std::string>{}) << key;
        EXPECT_EQ(text(childKeyed(root, "AC:KDXC10001")->getValueFor("ATTR_NAME_IO_CHASSIS")), "5");
    });
}

// Separates creating the root from discovering: registration and masking happen in both cases, the
// rescan only when asked for.
TEST_F(SimStartUp, WithoutTheFirstRescanTheRootHasNoChildrenButOffersItsOperations) {
    useTopologyFile(shippedTopology("default.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(true);
        EXPECT_EQ(childKeys(root), std::vector<std::string>{});
        EXPECT_TRUE(root->hasOperation(kMaskOperation));
        // The default mask is set even though no discovery ran, so a later rescan already obeys
        // it.
        EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerEnabled("ATTR_VALUE_CONTROLLER_NAME_SAVOLT"));
        // Passing false now does not make up for the skipped discovery, because the root exists
        // already. Only an explicit rescan fills the tree.
        EXPECT_EQ(CQRMModRoot::pModRoot(false).get(), root.get());
        EXPECT_EQ(childKeys(root), std::vector<std::string>{}) << "a later call does not discover either";
        rescanFromTheRoot(root);
        EXPECT_EQ(unitKeys(root), std::vector<std::string>{"AC:KDXC00001"});
    });
}

// Without a root there is nothing to fill, so an early rescan must neither fail nor spoil the
// start-up that follows.
TEST_F(SimStartUp, ARescanBeforeTheRootExistsDoesNothing) {
    useTopologyFile(shippedTopology("default.json"));
    inFreshProcess([&] {
        const Core::ReenumeratePredicate everything;
        CQRMModRoot::Rescan(everything);
        // access returns 0 for a file that exists. A non-zero result shows that the simulator's
        // database has not been created, and the check must come before pModRoot, whose discovery
        // does use the library.
        EXPECT_NE(access(getenv("KDXSIM_DB"), F_OK), 0) << "the library was not even asked";
        EXPECT_EQ(unitKeys(CQRMModRoot::pModRoot(false)), std::vector<std::string>{"AC:KDXC00001"});
    });
}

// The two controllers differ in model code, and the default mask hides the one in slot 5.
TEST_F(SimStartUp, TheMaskDropsAModelAndARescanBringsItBackWhenTheMaskAllowsIt) {
    useTopologyText(R"({"name": "masked", "controllers": [
        {"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC00D01"},
        {"slot": 5, "model_code": "0x4A2B1A82", "serial": "KDXC00D05"}]})");
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        // The controller in slot 5 is missing from the first discovery because start-up sets the
        // mask before it scans.
        EXPECT_EQ(unitKeys(root), std::vector<std::string>{"AC:KDXC00D01"});

        Common::shared_ptr<Core::DeviceOperation> mask = root->getOperation(kMaskOperation);
        // Disabling the mask lets the hidden model through again, which the rescan below proves.
        CacheModTesting::setArguments(*mask, {{"ATTR_NAME_MASK_TYPE", "ATTR_VALUE_MASK_TYPE_DISABLED"}});
        EXPECT_TRUE(root->perform(mask));
        // Performing the operation changes the mask only. The tree stays as it was until something
        // rescans it.
        EXPECT_EQ(unitKeys(root), std::vector<std::string>{"AC:KDXC00D01"}) << "the tree waits for the next rescan";
        rescanFromTheRoot(root);
        EXPECT_EQ(unitKeys(root), (std::vector<std::string>{"AC:KDXC00D01", "AC:KDXC00D05"}));

        // Puts the default mask back. The next rescan then has to remove a controller that is
        // already in the tree, not merely avoid adding it.
        QRMCommon::MaskControllers(root);
        rescanFromTheRoot(root);
        EXPECT_EQ(unitKeys(root), std::vector<std::string>{"AC:KDXC00D01"});
    });
}

// Plants devices that a root-level discovery does not leave behind and checks that a rescan from
// the root takes them away.
TEST_F(SimStartUp, ARescanFromTheRootEmptiesTheControllersAgain) {
    useTopologyFile(shippedTopology("storage-system.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        DevicePtr box = childKeyed(root, "SS:KDXS00500");
        ASSERT_TRUE(box.get());
        DevicePtr controller = childKeyed(box, "AC:KDXC00501");
        ASSERT_TRUE(controller.get());
        // An array below the controller and a drive below the box cover both levels the rescan has
        // to clear.
        adopt(controller, array(0));
        adopt(box, physicalDrive(3));
        rescanFromTheRoot(root);
        // Compares pointers, not keys: the rescan has to keep the same box object, so that callers
        // holding it still hold the device in the tree.
        EXPECT_EQ(childKeyed(root, "SS:KDXS00500").get(), box.get()) << "the box keeps its place";
        EXPECT_EQ(childKeys(box), (std::vector<std::string>{"AC:KDXC00501", "AC:KDXC00502"}));
        EXPECT_EQ(childKeys(controller), std::vector<std::string>{});
    });
}

// The first discovery and a rescan from the root read the tree afresh for the command line; a
// root made without discovery was read from nothing.
TEST_F(SimStartUp, TheDiscoveryAndARescanFromTheRootCountAsReadAfresh) {
    useTopologyFile(shippedTopology("storage-system.json"));
    inFreshProcess([&] {
        const DevicePtr root = CQRMModRoot::pModRoot(false);
        EXPECT_TRUE(QRMCommon::IsFresh(root)) << "the first discovery";
        // Starting a new command line makes the earlier reading count as old, although nothing in
        // the tree has changed.
        QRMCommon::BeginCommandLine();
        EXPECT_FALSE(QRMCommon::IsFresh(root));
        rescanFromTheRoot(root);
        EXPECT_TRUE(QRMCommon::IsFresh(root)) << "a rescan";
    });
    // Needs a second process, because the first one already has a discovered root.
    inFreshProcess([&] { EXPECT_FALSE(QRMCommon::IsFresh(CQRMModRoot::pModRoot(true))); });
}

// Each path as its controller's serial number, in the box's order.
std::vector<std::string> pathSerials(const DevicePtr& box) {
    // Gives one entry per path, so a controller reached over two paths appears twice.
    std::vector<std::string> serials;
    // The cast is not checked at run time, so the device passed in must be a storage system. The
    // list is held in a local, so both iterators belong to the same list.
    const Schema::StorageSystem::PathList paths = static_cast<Schema::StorageSystem&>(*box).storageSystemPathList();
    for (auto it = paths.begin(); it != paths.end(); ++it) serials.push_back(text((*it).controllerSerialNumber));
    return serials;
}

// A null depth leaves the type argument unset, which exercises the operation's own default.
Core::OperationReturn reenumerate(const DevicePtr& device, const char* depth) {
    Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(kReenumerate);
    if (depth) CacheModTesting::setArguments(*operation, {{"ATTR_NAME_REENUMERATE_TYPE", depth}});
    return device->perform(operation);
}

// Rescans the box first while one controller fails and then with the fault removed, comparing the
// path list and the reported status.
TEST_F(SimStartUp, APhysicalRescanOfABoxFindsItsPathsAgain) {
    useTopologyFile(shippedTopology("two-paths.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        DevicePtr box = childKeyed(root, "SS:KDXS20000");
        ASSERT_TRUE(box.get());
        // Two controllers over two adapters make four paths, with both of the active controller's
        // first.
        EXPECT_EQ(pathSerials(box), (std::vector<std::string>{"KDXC20001", "KDXC20001", "KDXC20002", "KDXC20002"}));

        // From now on the standby controller cannot tell its serial numbers, on either adapter.
        ASSERT_EQ(simulatorTool("fault bmic 0x66 100 scsi=2 key=5 asc=36 controller=KDXC20002"), 0);
        // Replies kept from the discovery could answer the rescan and hide the fault, so the cache
        // is emptied first.
        QRMCommon::ClearCacheModCache(root);
        // The standby controller's own read fails on the same command, and the rescan says so.
        EXPECT_EQ(statusOf(reenumerate(box, "ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL")), "ATTR_VALUE_STATUS_FAILURE");
        // Both paths of the failing controller are gone, while the controller itself stays below
        // the box and reports a communication error.
        EXPECT_EQ(pathSerials(box), (std::vector<std::string>{"KDXC20001", "KDXC20001"}));
        DevicePtr standby = childKeyed(box, "AC:KDXC20002");
        ASSERT_TRUE(standby.get());
        EXPECT_EQ(text(standby->getValueFor("ATTR_NAME_CONTROLLER_STATE")),
                  "ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR");
        // The fault must not spill over: the active controller keeps its good status even though
        // the operation as a whole failed.
        EXPECT_EQ(text(childKeyed(box, "AC:KDXC20001")->getValueFor("ATTR_NAME_STATUS")), "ATTR_VALUE_STATUS_OK");
        // Removes the fault, so the two rescans below can succeed.
        execute("DELETE FROM faults");

        EXPECT_EQ(statusOf(reenumerate(box, nullptr)), "ATTR_VALUE_STATUS_SUCCESS");
        EXPECT_EQ(statusOf(reenumerate(box, "ATTR_VALUE_REENUMERATE_TYPE_LOGICAL")), "ATTR_VALUE_STATUS_SUCCESS");
    });
}

// Here no controller of the box answers, so the rescan is left without any path.
TEST_F(SimStartUp, APhysicalRescanOfABoxThatIsGoneFailsAndSendsNothingToIt) {
    useTopologyFile(shippedTopology("two-paths.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        DevicePtr box = childKeyed(root, "SS:KDXS20000");
        ASSERT_TRUE(box.get());
        // This fault names no controller, unlike the one in the test before, so it hits both.
        ASSERT_EQ(simulatorTool("fault bmic 0x66 100 scsi=2 key=5 asc=36"), 0);
        QRMCommon::ClearCacheModCache(root);
        // Taken after the cache is emptied and before the rescan, as the mark for the last check.
        const size_t sent = requestLog().size();
        EXPECT_EQ(statusOf(reenumerate(box, "ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL")), "ATTR_VALUE_STATUS_FAILURE");
        EXPECT_EQ(pathSerials(box), std::vector<std::string>{});
        // Without a path there is no handle to send on. The log must therefore hold no request
        // with handle 0, leaving aside the 'set' calls.
        EXPECT_EQ(requestLog("handle = 0 AND call <> 'set'").size(), 0u) << "nothing went out on a null handle";
        // Shows that the rescan did send requests. Without this, the check above would also pass
        // if nothing had been tried.
        EXPECT_GT(requestLog().size(), sent);
    });
}

TEST_F(SimStartUp, AControllerWhoseStateIsNotKnownToBeGoodDoesNotOfferTheRescan) {
    useTopologyFile(shippedTopology("default.json"));
    inFreshProcess([&] {
        DevicePtr root = CQRMModRoot::pModRoot(false);
        DevicePtr controller = childKeyed(root, "AC:KDXC00001");
        ASSERT_TRUE(controller.get());
        // Ties the two facts together instead of fixing either: the operation is offered exactly
        // when the controller has a status attribute.
        EXPECT_EQ(controller->hasOperation(kReenumerate), controller->hasAttribute("ATTR_NAME_STATUS"));
        if (!controller->hasOperation(kReenumerate)) {
            // The reason is read through the returned pointer next, so its absence has to stop the
            // body here.
            ASSERT_TRUE(controller->hasUnavailableOperationReason(kReenumerate));
            EXPECT_EQ(text(controller->getUnavailableOperationReason(kReenumerate)
                               ->getValueFor("ATTR_NAME_UNAVAILABLE_REASON")),
                      "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN");
        }
    });
}

}  // namespace sim_startup_test
