// Storage-system discovery against the simulated library: remote controllers grouped into one
// storage system per chassis, its paths in order, and the controllers found along them.
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_storagesystemdiscovery_test {

using namespace HandBuiltTree;
using Operations::DiscoverStorageSystem;

// The "(none)" text lets an expectation tell an attribute the device lacks from one it holds with
// an empty value.
std::string attribute(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

// Each path as "serial active|standby port", in the storage system's order.
std::vector<std::string> pathsOf(const Schema::StorageSystem& box) {
    // The texts carry only serial, state and port. Two paths that differ solely in their adapter
    // therefore read the same, and a test that cares must compare the host handles as well.
    std::vector<std::string> paths;
    // The list is kept in a local so that begin and end belong to one object, even if the getter
    // hands out a new list on each call.
    const Schema::StorageSystem::PathList list = box.storageSystemPathList();
    for (auto it = list.begin(); it != list.end(); ++it)
        paths.push_back(text((*it).controllerSerialNumber) + ((*it).active ? " active " : " standby ") +
                        std::to_string((*it).hbaPort));
    return paths;
}

class SimStorageSystemDiscovery : public SimulatedStateFixture {
protected:
    // The map holds plain pointers and the fixture owns the boxes behind them. Deleting them here
    // also covers a test that an ASSERT ended early, and it happens before the base fixture takes
    // down what it set up.
    void TearDown() override {
        for (auto& entry : found) delete entry.second;
        found.clear();
        SimulatedStateFixture::TearDown();
    }

    // Returns the chassis serials in map order and leaves the boxes in the map for closer checks.
    // Clearing drops the pointers without deleting them, so a test that fills the map repeatedly
    // must delete the boxes between runs, as the fault table does. The result of the search is not
    // looked at here.
    std::vector<std::string> chassisFound() {
        found.clear();
        DiscoverStorageSystem::FindStorageSystems(found);
        std::vector<std::string> keys;
        for (auto it = found.begin(); it != found.end(); ++it) keys.push_back(text((*it).first));
        return keys;
    }

    DiscoverStorageSystem::StorageSystemMap found;
    // Must stay declared before the pointer below, whose initializer calls it; members are
    // initialized in order of declaration.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimStorageSystemDiscovery, ABoxSeenThroughTwoAdaptersIsOneStorageSystemWithItsActivePathsFirst) {
    useTopologyFile(shippedTopology("two-paths.json"));
    // An ASSERT, because the next line dereferences the first map entry and would have nothing to
    // read in an empty map.
    ASSERT_EQ(chassisFound(), std::vector<std::string>{"KDXS20000"});
    const Schema::StorageSystem& box = *found.begin()->second;
    // Two controllers seen through two adapters make four paths. Both active ones come first,
    // whichever adapter they were seen through.
    EXPECT_EQ(pathsOf(box), (std::vector<std::string>{"KDXC20001 active 255", "KDXC20001 active 255",
                                                      "KDXC20002 standby 255", "KDXC20002 standby 255"}));
    const Schema::StorageSystem::PathList list = box.storageSystemPathList();
    // The first two paths name the same controller, so only differing host handles prove that they
    // are two routes and not one path listed twice. The increment acts on a temporary iterator and
    // leaves the list alone.
    EXPECT_NE((*list.begin()).hostHandle, (*++list.begin()).hostHandle) << "one path through each adapter";
    EXPECT_EQ(box.ConcreteBMICDevice::handle(), (*list.begin()).handle) << "requests go through the first path";
}

// Runs the two discoveries as operations, in the order they depend on: the first hangs the box
// under the root, the second is performed on that box and hangs the controllers under it.
TEST_F(SimStorageSystemDiscovery, TheRootGainsTheBoxAndTheBoxOneControllerPerController) {
    useTopologyFile(shippedTopology("two-paths.json"));
    Common::shared_ptr<Core::DeviceOperation> boxes(new DiscoverStorageSystem());
    root->perform(boxes);
    // Stops the test if the box is absent, since the first child is dereferenced next. The SS: key
    // also backs the unchecked casts to StorageSystem below.
    ASSERT_EQ(childKeys(root), std::vector<std::string>{"SS:KDXS20000"});
    DevicePtr box = *root->beginChild();
    EXPECT_EQ(attribute(box, "ATTR_NAME_STORAGE_SYSTEM_NAME"), "ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR");
    EXPECT_EQ(attribute(box, "ATTR_NAME_CHASSIS_SERIAL_NUMBER"), "KDXS20000");
    EXPECT_EQ(text(static_cast<Schema::StorageSystem&>(*box).busType()), "ATTR_VALUE_BUS_TYPE_FIBRE");
    EXPECT_EQ(text(static_cast<Schema::StorageSystem&>(*box).productID()), "QV SERVENTA 1000");

    Common::shared_ptr<Core::DeviceOperation> controllers(new Operations::DiscoverArrayController());
    box->perform(controllers);
    // Two fibre paths to one controller give it one unique id and one place.
    EXPECT_EQ(childKeys(box), (std::vector<std::string>{"AC:KDXC20001", "AC:KDXC20002"}));
    // With no children this loop would check nothing; the key comparison above is what reports an
    // empty box. Active and standby controllers are expected to publish the same values.
    for (Core::DeviceIterator it = box->beginChild(); it != box->endChild(); ++it) {
        EXPECT_EQ(attribute(*it, "ATTR_NAME_CONTROLLER_NAME"), "ATTR_VALUE_CONTROLLER_NAME_VOSKAR");
        EXPECT_EQ(attribute(*it, "ATTR_NAME_LOCATION"), "ATTR_VALUE_LOCATION_REMOTE");
        EXPECT_EQ(attribute(*it, "ATTR_NAME_FIRMWARE_VERSION"), "2.10");
    }
}

// The fault is limited to two uses and to one serial, so the reads of the other controller still
// succeed and the box is reached through it.
TEST_F(SimStorageSystemDiscovery, AControllerThatCannotTellItsChassisAddsNoPath) {
    useTopologyFile(shippedTopology("two-paths.json"));
    // Both reads of the standby controller's serial numbers are refused, one per adapter.
    ASSERT_EQ(simulatorTool("fault bmic 0x66 2 scsi=2 key=5 asc=36 controller=KDXC20002"), 0);
    ASSERT_EQ(chassisFound(), std::vector<std::string>{"KDXS20000"});
    // Of the four paths an undisturbed run gives, the two standby ones are gone. Had only one read
    // been refused, one standby path would still be listed.
    EXPECT_EQ(pathsOf(*found.begin()->second),
              (std::vector<std::string>{"KDXC20001 active 255", "KDXC20001 active 255"}));
}

// Two host controllers, a box behind the first on its port 2.
const char kBoxBehindAHostController[] = R"({"name": "box behind a host controller", "controllers": [
    {"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC00B01", "sas": true,
     "ports": [{"name": "1I", "sas_address": "502AB5D300000B01"}, {"name": "2E", "sas_address": "502AB5D300000B02"}],
     "storage_systems": [{"port": 2, "product_id": "KDX SAS BOX 2000", "chassis_serial": "KDXS00B00",
                          "controllers": [{"serial": "KDXC00B11", "model_code": "0x4A2B3002"}]}]},
    {"slot": 2, "model_code": "0x4A2B1A81", "serial": "KDXC00B02", "sas": false, "access_id": "KDXA0B02"}]})";

// A host port or a remote controller left out of its list for a failed read (a list entry, a record
// missing or cut short) is told: the boxes behind it are not known. A box is still found through
// what was read.
TEST_F(SimStorageSystemDiscovery, AHostPortOrRemoteControllerLeftOutOfItsListIsTold) {
    const struct {
        const char* topology;  // of sim/topologies; null for the box behind a host controller
        // Appended to "fault " for the simulator tool. An empty text marks a run without a fault,
        // the baseline for the rows that use the same topology.
        const char* fault;
        // True where the search must return false because something was left out, even if the box
        // itself was found.
        bool told;
        // A box with several paths survives one failed read, because another path still leads to
        // it. The box behind the host controller has a single controller, and the last row expects
        // no box at all.
        std::vector<std::string> chassis;
    } cases[] = {
        {"two-paths.json", "", false, {"KDXS20000"}},
        {"two-paths.json", "enum 0x8000 1 status=1 index=0", true, {"KDXS20000"}},
        {"two-paths.json", "info 1 1 status=1", true, {"KDXS20000"}},
        {"two-paths.json", "info 2 1 reply=short length=8", true, {"KDXS20000"}},
        {"two-paths.json", "enum 0xC001 1 status=1 index=0", true, {"KDXS20000"}},
        {"two-paths.json", "info 6 1 status=1", true, {"KDXS20000"}},
        {"two-paths.json", "info 6 1 reply=short length=75", true, {"KDXS20000"}},
        {nullptr, "", false, {"KDXS00B00"}},
        // No fibre adapter (its list answers "no more" at once), the second controller's entry failed.
        {nullptr, "enum 0x8000 1 status=3 index=0 then enum 0x8000 1 status=1 index=1", true, {"KDXS00B00"}},
        {nullptr, "info 6 1 reply=short length=32", true, {}},
    };
    for (const auto& c : cases) {
        // Adds the topology and the fault to any failure message in this pass, as the expectations
        // below do not say which row they belong to.
        SCOPED_TRACE(std::string(c.topology ? c.topology : "box behind a host controller") + ": " + c.fault);
        if (c.topology)
            useTopologyFile(shippedTopology(c.topology));
        else
            useTopologyText(kBoxBehindAHostController);
        if (*c.fault != '\0') {
            // If the fault cannot be set the row proves nothing, so the whole test ends here and
            // the remaining rows are not run.
            ASSERT_EQ(simulatorTool(std::string("fault ") + c.fault), 0);
        }
        // Frees the boxes of the previous row before the map is filled again. Those of the last
        // row are left to TearDown.
        for (auto& entry : found) delete entry.second;
        found.clear();
        // Called directly and not through chassisFound, which drops the return value this test is
        // about.
        EXPECT_EQ(DiscoverStorageSystem::FindStorageSystems(found), !c.told);
        std::vector<std::string> keys;
        for (auto it = found.begin(); it != found.end(); ++it) keys.push_back(text((*it).first));
        EXPECT_EQ(keys, c.chassis);
    }
}

// The map is keyed by chassis serial, so two boxes without one would land under the same key and
// pass for a single box.
TEST_F(SimStorageSystemDiscovery, BoxesWithoutAChassisSerialAreLeftOutRatherThanMerged) {
    useTopologyText(R"({"name": "unnamed boxes", "hbas": [
        {"slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D400000090", "port_wwn": "502AB5D400000091",
         "storage_systems": [
            {"product_id": "QV SERVENTA 1000", "chassis_serial": "", "controllers": [{"serial": "KDXC00991"}]},
            {"product_id": "QV SERVENTA 2000", "chassis_serial": "", "controllers": [{"serial": "KDXC00992"}]},
            {"product_id": "QV SERVENTA 2000", "chassis_serial": "KDXS00993", "controllers": [{"serial": "KDXC00993"}]}
         ]}]})");
    // The third box has the same product as the second, so its serial alone explains why it is
    // kept.
    EXPECT_EQ(chassisFound(), std::vector<std::string>{"KDXS00993"});
}

// Both boxes have a serial and one controller and differ in product, so the product decides. The
// unknown name is padded with a blank to 16 characters, the length of a SCSI product
// identification.
TEST_F(SimStorageSystemDiscovery, ABoxOfAnUnknownModelIsLeftOut) {
    useTopologyText(R"({"name": "models", "hbas": [
        {"slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D4000000A0", "port_wwn": "502AB5D4000000A1",
         "storage_systems": [
            {"product_id": "KDX UNKNOWN BOX ", "chassis_serial": "KDXS00A01", "controllers": [{"serial": "KDXC00A01"}]},
            {"product_id": "QV SERVENTA 2000", "chassis_serial": "KDXS00A02", "controllers": [{"serial": "KDXC00A02"}]}
         ]}]})");
    EXPECT_EQ(chassisFound(), std::vector<std::string>{"KDXS00A02"});
}

}  // namespace sim_storagesystemdiscovery_test
