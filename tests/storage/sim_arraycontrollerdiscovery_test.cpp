// Array-controller discovery against the simulated library: the unique id each controller is
// known by, what discovery publishes on it, and which controllers it keeps.
#include <ostream>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "storage/discoverarraycontroller.h"
#include "storage/discoverstoragesystem.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;

// An absent attribute becomes the text "(none)", so a test can expect absence the way it expects a
// value, and getValueFor is not called for a name the device does not have.
std::string attribute(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

// The status comes from what the operation returned, not from the device, so it tells how this one
// run ended whatever earlier runs left on the tree.
std::string statusOf(const Core::OperationReturn& result) {
    return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
}

// The argument goes between the brackets as it stands, so it may be one JSON object or several
// separated by commas, as the tests with two controllers pass it.
std::string topologyOf(const std::string& controllers) {
    return R"({"name": "discovery", "controllers": [)" + controllers + "]}";
}

// One host controller as the topology gives it, the unique id discovery derives for it and the
// slot it publishes.
struct UniqueIdCase {
    const char* what;
    const char* controller;
    // The whole key is compared, including the "AC:" in front of the identity.
    const char* key;
    // Text rather than a number, because a slot may carry a letter ("3b") or be published as
    // ATTR_VALUE_SLOT_UNKNOWN.
    const char* slot;
};

// The rows walk down the order of preference. The first has both serials, a slot and a PCI
// address, and the serial wins; later rows drop what won before. The full location appends cabinet
// 1, cell 2, io_cabinet 3, io_bay 4 and io_chassis 5 to slot 1, giving slot_1_1_2_3_4_5. A PCI
// address reads domain_bus_device_function: a domain left out counts as 0, while a function left
// out leaves the trailing underscore of 0_5_0_.
const UniqueIdCase kUniqueIdCases[] = {
    {"serial number",
     R"({"slot": 4, "model_code": "0x4A2B1A7C", "serial": "KDXC00941", "cache_serial": "KDXK00941",
         "pci": {"bus": 5, "device": 0, "function": 0}})",
     "AC:KDXC00941", "4"},
    {"cache serial number", R"({"slot": 4, "model_code": "0x4A2B1A7C", "cache_serial": "KDXK00942"})", "AC:KDXK00942",
     "4"},
    {"slot", R"({"slot": 4, "model_code": "0x4A2B1A7C", "pci": {"bus": 5, "device": 0, "function": 0}})", "AC:slot_4",
     "4"},
    {"full location",
     R"({"slot": 1, "model_code": "0x4A2B1A7C",
         "location": {"cabinet": 1, "cell": 2, "io_cabinet": 3, "io_bay": 4, "io_chassis": 5}})",
     "AC:slot_1_1_2_3_4_5", "1"},
    {"PCI address", R"({"model_code": "0x4A2B1A7C", "pci": {"domain": 0, "bus": 5, "device": 0, "function": 0}})",
     "AC:0_5_0_0", "ATTR_VALUE_SLOT_UNKNOWN"},
    {"PCI address without its function", R"({"model_code": "0x4A2B1A7C", "pci": {"bus": 5, "device": 0}})", "AC:0_5_0_",
     "ATTR_VALUE_SLOT_UNKNOWN"},
    {"slot of the model with the suffix", R"({"slot": 3, "model_code": "0x5C1E0A20"})", "AC:slot_3b", "3b"},
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside
// UniqueIdCase; without it a failing case would not be shown by its description.
void PrintTo(const UniqueIdCase& c, std::ostream* out) { *out << c.what; }

class SimUniqueIdFallback : public SimulatedStateFixture, public ::testing::WithParamInterface<UniqueIdCase> {};

TEST_P(SimUniqueIdFallback, TheFirstIdentityTheControllerTellsNamesIt) {
    const UniqueIdCase& c = GetParam();
    // The topology has to be in place before discovery runs, since discovery reads the controllers
    // from it.
    useTopologyText(topologyOf(c.controller));
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    Common::shared_ptr<Core::DeviceOperation> discovery(new Operations::DiscoverArrayController());
    EXPECT_EQ(statusOf(root->perform(discovery)), "ATTR_VALUE_STATUS_SUCCESS");
    // Stops the test when the list differs, because the next line dereferences the first child and
    // needs one to exist.
    ASSERT_EQ(childKeys(root), std::vector<std::string>{c.key});
    DevicePtr controller = *root->beginChild();
    EXPECT_EQ(attribute(controller, "ATTR_NAME_SLOT"), c.slot);
    // Location and bus type are the same for all rows, including those whose topology gives no PCI
    // address.
    EXPECT_EQ(attribute(controller, "ATTR_NAME_LOCATION"), "ATTR_VALUE_LOCATION_LOCAL");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_BUS_TYPE"), "ATTR_VALUE_BUS_TYPE_PCI");
}

// Cases are named by index because the descriptions contain spaces, which GoogleTest does not
// accept in test names.
INSTANTIATE_TEST_SUITE_P(EachRung, SimUniqueIdFallback, ::testing::ValuesIn(kUniqueIdCases),
                         [](const ::testing::TestParamInfo<UniqueIdCase>& info) { return std::to_string(info.index); });

class SimArrayControllerDiscovery : public SimulatedStateFixture {
protected:
    // A new operation is made for each call, so a test that discovers twice shares only the device
    // tree between the runs.
    Core::OperationReturn discover(const DevicePtr& device) {
        Common::shared_ptr<Core::DeviceOperation> discovery(new Operations::DiscoverArrayController());
        return device->perform(discovery);
    }

    // Must stay declared before root, whose initializer calls it; members are initialized in order
    // of declaration.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimArrayControllerDiscovery, AControllerThatTellsNothingIsNamedByItsHandle) {
    // The domain 65535 does not count as an address here: the key is not built from it, and the
    // last check expects no PCI domain to be published.
    useTopologyText(topologyOf(R"({"model_code": "0x4A2B1A7C", "pci": {"domain": 65535}})"));
    discover(root);
    const std::vector<std::string> keys = childKeys(root);
    ASSERT_EQ(keys.size(), 1u);
    // Requires at least one character after "AC:". With nothing there, the search for a non-digit
    // below would find none and pass on an empty handle.
    ASSERT_GT(keys[0].size(), 3u);
    EXPECT_EQ(keys[0].substr(0, 3), "AC:");
    // Only the form is checked, digits from index 3 to the end, so the test does not depend on
    // which handle the controller was given.
    EXPECT_EQ(keys[0].find_first_not_of("0123456789", 3), std::string::npos) << keys[0];
    EXPECT_EQ(attribute(*root->beginChild(), "ATTR_NAME_PCI_DOMAIN"), "(none)");
}

TEST_F(SimArrayControllerDiscovery, AHostControllerCarriesItsPlaceModelAndFirmware) {
    useTopologyFile(shippedTopology("default.json"));
    EXPECT_EQ(statusOf(discover(root)), "ATTR_VALUE_STATUS_SUCCESS");
    ASSERT_EQ(childKeys(root), std::vector<std::string>{"AC:KDXC00001"});
    DevicePtr controller = *root->beginChild();
    // Rows with "(none)" require the attribute to be absent. The subsystem id is shown in decimal:
    // 1244338812 is 0x4A2B1A7C.
    const std::pair<const char*, const char*> expected[] = {
        {"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"},
        {"ATTR_NAME_UNIQUE_ID", "AC:KDXC00001"},
        {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"},
        {"ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_PCI"},
        {"ATTR_NAME_PCI_DOMAIN", "0"},
        {"ATTR_NAME_PCI_BUS", "5"},
        {"ATTR_NAME_PCI_DEVICE", "0"},
        {"ATTR_NAME_PCI_FUNCTION", "0"},
        {"ATTR_NAME_SLOT", "3"},
        {"ATTR_NAME_SUBSYSTEM_ID", "1244338812"},
        {"ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_WESKIL"},
        {"ATTR_NAME_FIRMWARE_VERSION", "2.50"},
        {"ATTR_NAME_CABINET", "(none)"},
        {"ATTR_NAME_HBA_PORT", "(none)"},
    };
    for (const auto& e : expected) EXPECT_EQ(attribute(controller, e.first), e.second) << e.first;
    // The static_cast makes no run-time check and relies on the child being an array controller,
    // the type the first row of the table expects.
    EXPECT_TRUE(static_cast<Schema::ArrayController&>(*controller).sasFeatureSupport());
}

TEST_F(SimArrayControllerDiscovery, AnUnknownModelIsLeftOut) {
    useTopologyText(topologyOf(R"({"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC00961"},
                                  {"slot": 2, "model_code": "0x4A2B1AFF", "serial": "KDXC00962"})"));
    // The second model code differs from the first only in its last byte, 7C against FF. Leaving
    // that controller out does not count as a failure.
    EXPECT_EQ(statusOf(discover(root)), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(childKeys(root), std::vector<std::string>{"AC:KDXC00961"});
}

TEST_F(SimArrayControllerDiscovery, OneControllerFailingItsReadKeepsTheOthersFirmware) {
    useTopologyText(topologyOf(R"({"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC00971", "firmware": "2.50"},
                                  {"slot": 2, "model_code": "0x4A2B1A7D", "serial": "KDXC00972", "firmware": "5.02"})"));
    // Both reads of the first controller's identity are refused as an invalid request.
    ASSERT_EQ(simulatorTool("fault bmic 0x11 2 scsi=2 key=5 asc=36 controller=KDXC00971"), 0);
    const Core::OperationReturn result = discover(root);
    // One refused read turns the status of the whole operation to failure, yet both controllers
    // stay in the tree in topology order, and only the first lacks its firmware.
    EXPECT_EQ(statusOf(result), "ATTR_VALUE_STATUS_FAILURE");
    ASSERT_EQ(childKeys(root), (std::vector<std::string>{"AC:KDXC00971", "AC:KDXC00972"}));
    EXPECT_EQ(attribute(*root->beginChild(), "ATTR_NAME_FIRMWARE_VERSION"), "(none)");
    // The increment acts on the temporary iterator before the dereference, so this is the second
    // child; the key check above has made sure there is one.
    EXPECT_EQ(attribute(*++root->beginChild(), "ATTR_NAME_FIRMWARE_VERSION"), "5.02");
}

TEST_F(SimArrayControllerDiscovery, ARediscoveredControllerKeepsItsPlace) {
    useTopologyFile(shippedTopology("default.json"));
    discover(root);
    ASSERT_EQ(childKeys(root).size(), 1u);
    // The address is kept because an equal key would not tell the same device from a new one put
    // in its place.
    const Core::Device* first = (*root->beginChild()).get();
    discover(root);
    ASSERT_EQ(childKeys(root).size(), 1u);
    EXPECT_EQ((*root->beginChild()).get(), first);
}

// A box behind a host controller's SCSI port: its controller is known by its serial number and
// the port, and carries the port.
TEST_F(SimArrayControllerDiscovery, AScsiAttachedControllerIsKnownBySerialAndPort) {
    useTopologyText(topologyOf(R"({"slot": 2, "model_code": "0x4A2B1A81", "serial": "KDXC00981", "sas": false,
        "storage_systems": [{"port": 1, "product_id": "KDX SCSI BOX 300", "chassis_serial": "KDXS00980",
            "controllers": [{"serial": "KDXC00982", "firmware": "4.20", "sas": false}]}]})"));
    Common::shared_ptr<Core::DeviceOperation> boxes(new Operations::DiscoverStorageSystem());
    root->perform(boxes);
    // Only the box is below the root, because controller discovery has not been run on the root
    // itself.
    ASSERT_EQ(childKeys(root), std::vector<std::string>{"SS:KDXS00980"});
    DevicePtr box = *root->beginChild();
    // Discovery runs on the box, so the controller it finds becomes the box's child. Its key is
    // the serial, "_P" and the port: KDXC00982 on port 1 gives KDXC00982_P1.
    EXPECT_EQ(statusOf(discover(box)), "ATTR_VALUE_STATUS_SUCCESS");
    ASSERT_EQ(childKeys(box), std::vector<std::string>{"AC:KDXC00982_P1"});
    DevicePtr controller = *box->beginChild();
    EXPECT_EQ(attribute(controller, "ATTR_NAME_HBA_PORT"), "1");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_LOCATION"), "ATTR_VALUE_LOCATION_REMOTE");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_BUS_TYPE"), "ATTR_VALUE_BUS_TYPE_SCSI");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_CONTROLLER_NAME"), "ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL");
    EXPECT_EQ(attribute(controller, "ATTR_NAME_FIRMWARE_VERSION"), "4.20");
    // The host controller's slot 2 must not show up on the controller behind it.
    EXPECT_EQ(attribute(controller, "ATTR_NAME_SLOT"), "(none)");
}

}  // namespace
