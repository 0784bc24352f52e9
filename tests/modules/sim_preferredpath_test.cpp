// Which controller of a storage system presents each logical drive on its preferred path, as
// the re-enumeration links them against the simulated library: in asymmetric active-active mode
// the controller in the I/O slot that owns the logical drive, in active-standby mode the active
// controller for every logical drive.
#include <string>
#include <vector>

#include "core/deviceassociation.h"
#include "modules/qrmcommon.h"
#include "schema/modroot.h"
#include "storage/defaultreenumeratepredicate.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace sim_preferredpath_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;

// These are the fields that all the simulated drives share. The text has no braces and no trailing
// comma, because drives() puts it last in each object and adds the closing brace itself.
const char kDrive[] = R"("blocks": 585871964, "model": "QV      KX0300SAS15", "interface": "SAS")";

// Builds six drive objects for bays 1 to 6, with a comma before each one but the first. The stem
// KXS531 gives 1I:1:1 the serial KXS5311 and 1I:1:6 the serial KXS5316. The two boxes pass
// different stems, so no serial occurs twice.
std::string drives(const char* serialStem) {
    std::string list;
    for (int bay = 1; bay <= 6; ++bay)
        list += std::string(bay > 1 ? "," : "") + R"({"location": "1I:1:)" + std::to_string(bay) + R"(", "serial": ")" +
                serialStem + std::to_string(bay) + R"(", )" + kDrive + "}";
    return list;
}

// Three mirrors in each box. In the active-active box the controller in I/O slot 0 owns logical
// drives 0 and 2, the one in slot 1 logical drive 1; the other box has an active and a standby
// controller.
std::string topology() {
    // This text stops inside an open string. Each box appends its own enclosure serial and the
    // closing quote and brackets, so both share the arrays while their enclosures stay distinct. A
    // change to how it ends has to be matched at both places that use it.
    const std::string arrays = R"("arrays": [
        {"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"number": 0, "raid": "1", "blocks": 2097152}]},
        {"drives": ["1I:1:3", "1I:1:4"], "logical_drives": [{"number": 1, "raid": "1", "blocks": 2097152}]},
        {"drives": ["1I:1:5", "1I:1:6"], "logical_drives": [{"number": 2, "raid": "1", "blocks": 2097152}]}],
      "enclosures": [{"box": 1, "kind": "storage", "port": "1I", "bays": 12, "serial": ")";
    // The second box lists its standby controller before the active one, so code that simply took
    // the first controller would fail the active-standby test.
    return R"({"name": "preferred paths", "controllers": [
  {"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC05301", "storage_systems": [{
      "port": 1, "product_id": "KDX SAS BOX 2000", "chassis_serial": "KDXS05310", "box_name": "both active",
      "redundancy": {"mode": "asymmetric-active-active", "explicit_submode": true},
      "access_control": {"enabled": false},
      "controllers": [
        {"serial": "KDXC05311", "role": "active", "model_code": "0x4A2B3002", "io_slot": 0, "owns": [0, 2]},
        {"serial": "KDXC05312", "role": "active", "model_code": "0x4A2B3002", "io_slot": 1, "owns": [1]}],
      "physical_drives": [)" +
           drives("KXS531") + "], " + arrays + R"(KDXE05310"}]}]},
  {"slot": 2, "model_code": "0x4A2B1A7C", "serial": "KDXC05302", "storage_systems": [{
      "port": 1, "product_id": "KDX SAS BOX 2000", "chassis_serial": "KDXS05320", "box_name": "one active",
      "redundancy": {"mode": "active-standby"},
      "access_control": {"enabled": false},
      "controllers": [
        {"serial": "KDXC05321", "role": "standby", "model_code": "0x4A2B3002"},
        {"serial": "KDXC05322", "role": "active", "model_code": "0x4A2B3002"}],
      "physical_drives": [)" +
           drives("KXS532") + "], " + arrays + R"(KDXE05320"}]}]}]})";
}

// The keys a device's preferred-path association lists, in order.
std::vector<std::string> preferredPath(const DevicePtr& device) {
    // The result is empty both when the device has no such association and when the association
    // lists no device. The order is kept, so callers compare order as well as content.
    std::vector<std::string> keys;
    for (Core::AssociationIterator a = device->beginAssociation(); a != device->endAssociation(); ++a) {
        if (text((*a)->name()) != "ASSOCIATION_PREFERRED_PATH") continue;
        for (Core::DeviceIterator m = (*a)->beginDevice(); m != (*a)->endDevice(); ++m)
            keys.push_back(text((*m)->toString()));
    }
    return keys;
}

// The device below `device` with the identity key, or an empty pointer.
DevicePtr keyedBelow(const DevicePtr& device, const std::string& key) {
    // Searches depth first, looking at a child before what lies below it. The starting device
    // itself is not compared.
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
        if (text((*it)->toString()) == key) return *it;
        const DevicePtr found = keyedBelow(*it, key);
        if (found.get() != nullptr) return found;
    }
    return DevicePtr();
}

// Builds the tree in two passes, root first and then box by box, so that the tests only have to
// read the links left behind.
class SimPreferredPath : public SimulatedStateFixture {
protected:
    // Runs once for the suite, before the first SetUp re-enumerates anything.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }

    void SetUp() override {
        useTopologyText(topology());
        // The first pass has to put both boxes directly below the root, because the loop after it
        // looks them up there and re-enumerates each one with the plain predicate.
        Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
        root->Reenumerate(shallow);
        const Core::ReenumeratePredicate everything;
        for (const char* box : {"SS:KDXS05310", "SS:KDXS05320"}) {
            const DevicePtr unit = childKeyedAs(root, box);
            // A fatal failure here leaves SetUp before the empty pointer is used, and the test
            // body is then not run.
            ASSERT_NE(unit.get(), nullptr) << box;
            unit->Reenumerate(everything);
        }
    }

    // A key that is not in the tree fails the test and gives "(missing)" instead of an empty list,
    // so an absent device is not mistaken for one without a preferred path.
    std::vector<std::string> pathOf(const std::string& key) {
        const DevicePtr device = keyedBelow(root, key);
        EXPECT_NE(device.get(), nullptr) << key;
        return device.get() != nullptr ? preferredPath(device) : std::vector<std::string>{"(missing)"};
    }

    // Has to be declared before root, which is initialised from it. Members are destroyed in
    // reverse order, so the pointer goes first.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

// The expected owners follow from the topology: io_slot 0 owns drives 0 and 2, io_slot 1 owns
// drive 1.
TEST_F(SimPreferredPath, InActiveActiveModeTheControllerInTheOwningSlotHasEachLogicalDrive) {
    EXPECT_EQ(pathOf("SS:KDXS05310,LD:0"), std::vector<std::string>{"AC:KDXC05311_P1"});
    EXPECT_EQ(pathOf("SS:KDXS05310,LD:1"), std::vector<std::string>{"AC:KDXC05312_P1"});
    EXPECT_EQ(pathOf("SS:KDXS05310,LD:2"), std::vector<std::string>{"AC:KDXC05311_P1"});
    // The link is checked from the controller's side too, where one association lists both drives
    // in number order.
    EXPECT_EQ(pathOf("AC:KDXC05311_P1"), (std::vector<std::string>{"SS:KDXS05310,LD:0", "SS:KDXS05310,LD:2"}));
    EXPECT_EQ(pathOf("AC:KDXC05312_P1"), std::vector<std::string>{"SS:KDXS05310,LD:1"});
}

// This box's topology has no "owns" entries, so the controller's role alone decides.
TEST_F(SimPreferredPath, InActiveStandbyModeOnlyTheActiveControllerHasThem) {
    for (const char* drive : {"SS:KDXS05320,LD:0", "SS:KDXS05320,LD:1", "SS:KDXS05320,LD:2"})
        EXPECT_EQ(pathOf(drive), std::vector<std::string>{"AC:KDXC05322_P1"}) << drive;
    EXPECT_EQ(pathOf("AC:KDXC05322_P1"),
              (std::vector<std::string>{"SS:KDXS05320,LD:0", "SS:KDXS05320,LD:1", "SS:KDXS05320,LD:2"}));
    // The standby controller must be in the tree, or pathOf would report it, yet it lists no
    // drive.
    EXPECT_TRUE(pathOf("AC:KDXC05321_P1").empty());
}

}  // namespace sim_preferredpath_test
