// Host-bus-adapter discovery: what each host record publishes on an adapter (PCI place, slot in
// either form, subsystem id), and against the simulated library the adapters of fibre cards and
// local controllers with their names, SAS addresses, access ids and warning statuses.
#include <ostream>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "schema/hostbusadapter.h"
#include "schema/modroot.h"
#include "storage/discoverhostbusadapter.h"
#include "storage/discovery_support.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;
using Operations::DiscoverHostBusAdapter;

const std::vector<std::string> kPlaceAttributes = {
    "ATTR_NAME_BUS_TYPE",     "ATTR_NAME_PCI_DOMAIN", "ATTR_NAME_PCI_BUS",    "ATTR_NAME_PCI_DEVICE",
    "ATTR_NAME_PCI_FUNCTION", "ATTR_NAME_SLOT",       "ATTR_NAME_CABINET",    "ATTR_NAME_CELL",
    "ATTR_NAME_IO_CABINET",   "ATTR_NAME_IO_BAY",     "ATTR_NAME_IO_CHASSIS", "ATTR_NAME_SUBSYSTEM_ID"};

// Each attribute as "name=value", or "name=(none)" when the adapter lacks it.
std::vector<std::string> attributesOf(const Core::Device& adapter, const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (const std::string& name : names)
        shown.push_back(name + "=" +
                        (adapter.hasAttribute(name.c_str()) ? text(adapter.getValueFor(name.c_str())) : "(none)"));
    return shown;
}

// One host record as the visit hands its fields over, and what the adapter then carries.
struct HostRecordCase {
    const char* what;
    unsigned int busType;
    unsigned short domain;
    unsigned char bus, device, function;
    unsigned int form;
    unsigned short slot, cabinet, cell, ioCabinet, ioBay, ioChassis;
    unsigned int pciId, eisaId;
    std::vector<std::string> expected;  // in the order of kPlaceAttributes, the bus type left out
};

void PrintTo(const HostRecordCase& c, std::ostream* out) { *out << c.what; }

const HostRecordCase kHostRecords[] = {
    {"a PCI card in a plain slot",
     2,
     0,
     5,
     2,
     1,
     1,
     3,
     0,
     0,
     0,
     0,
     0,
     0x4A2B1A7C,
     7,
     {"ATTR_NAME_PCI_DOMAIN=0", "ATTR_NAME_PCI_BUS=5", "ATTR_NAME_PCI_DEVICE=2", "ATTR_NAME_PCI_FUNCTION=1",
      "ATTR_NAME_SLOT=3", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)", "ATTR_NAME_IO_CABINET=(none)",
      "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)", "ATTR_NAME_SUBSYSTEM_ID=1244338812"}},
    {"a PCI card that tells no PCI place, in a slot it does not know",
     2,
     0xFFFF,
     0xFF,
     0xFF,
     0xFF,
     1,
     255,
     0,
     0,
     0,
     0,
     0,
     0x4A2B1A7C,
     0,
     {"ATTR_NAME_PCI_DOMAIN=(none)", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=(none)",
      "ATTR_NAME_PCI_FUNCTION=(none)", "ATTR_NAME_SLOT=ATTR_VALUE_SLOT_UNKNOWN", "ATTR_NAME_CABINET=(none)",
      "ATTR_NAME_CELL=(none)", "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)",
      "ATTR_NAME_SUBSYSTEM_ID=1244338812"}},
    {"the full location form, the slot first",
     2,
     1,
     0xFF,
     4,
     0xFF,
     0,
     2,
     11,
     12,
     13,
     14,
     15,
     0x4A2B1A7C,
     0,
     {"ATTR_NAME_PCI_DOMAIN=1", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=4", "ATTR_NAME_PCI_FUNCTION=(none)",
      "ATTR_NAME_SLOT=2", "ATTR_NAME_CABINET=11", "ATTR_NAME_CELL=12", "ATTR_NAME_IO_CABINET=13", "ATTR_NAME_IO_BAY=14",
      "ATTR_NAME_IO_CHASSIS=15", "ATTR_NAME_SUBSYSTEM_ID=1244338812"}},
    {"an EISA card: no PCI place, the EISA id",
     1,
     0,
     5,
     2,
     1,
     1,
     4,
     0,
     0,
     0,
     0,
     0,
     0x4A2B1A7C,
     0x502AB5D1,
     {"ATTR_NAME_PCI_DOMAIN=(none)", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=(none)",
      "ATTR_NAME_PCI_FUNCTION=(none)", "ATTR_NAME_SLOT=4", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)",
      "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)",
      "ATTR_NAME_SUBSYSTEM_ID=1344976337"}},
    {"an ISA card: no PCI place, id 0",
     0,
     0,
     5,
     2,
     1,
     1,
     4,
     0,
     0,
     0,
     0,
     0,
     0x4A2B1A7C,
     7,
     {"ATTR_NAME_PCI_DOMAIN=(none)", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=(none)",
      "ATTR_NAME_PCI_FUNCTION=(none)", "ATTR_NAME_SLOT=4", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)",
      "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)",
      "ATTR_NAME_SUBSYSTEM_ID=0"}},
    {"a bus type without a name and a slot form without one",
     3,
     0,
     5,
     2,
     1,
     2,
     4,
     0,
     0,
     0,
     0,
     0,
     0x4A2B1A7C,
     7,
     {"ATTR_NAME_PCI_DOMAIN=(none)", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=(none)",
      "ATTR_NAME_PCI_FUNCTION=(none)", "ATTR_NAME_SLOT=(none)", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)",
      "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)",
      "ATTR_NAME_SUBSYSTEM_ID=0"}},
    {"the subsystem id whose slot takes the suffix",
     2,
     0,
     5,
     0,
     0,
     1,
     3,
     0,
     0,
     0,
     0,
     0,
     0x5C1E0A20,
     0,
     {"ATTR_NAME_PCI_DOMAIN=0", "ATTR_NAME_PCI_BUS=5", "ATTR_NAME_PCI_DEVICE=0", "ATTR_NAME_PCI_FUNCTION=0",
      "ATTR_NAME_SLOT=3b", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)", "ATTR_NAME_IO_CABINET=(none)",
      "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)", "ATTR_NAME_SUBSYSTEM_ID=1545472544"}},
    {"that id in an unknown slot keeps the slot unknown",
     2,
     0,
     5,
     0,
     0,
     1,
     255,
     0,
     0,
     0,
     0,
     0,
     0x5C1E0A20,
     0,
     {"ATTR_NAME_PCI_DOMAIN=0", "ATTR_NAME_PCI_BUS=5", "ATTR_NAME_PCI_DEVICE=0", "ATTR_NAME_PCI_FUNCTION=0",
      "ATTR_NAME_SLOT=ATTR_VALUE_SLOT_UNKNOWN", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)",
      "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)",
      "ATTR_NAME_SUBSYSTEM_ID=1545472544"}},
};

class HostRecordAttributes : public ::testing::TestWithParam<HostRecordCase> {};

// The visit hands the slot over twice: first of the full location, last of the plain form.
TEST_P(HostRecordAttributes, EachFieldIsPublishedOnlyWhereItsBusAndFormCarryIt) {
    const HostRecordCase& c = GetParam();
    Schema::HostBusAdapter adapter(nullptr);
    DiscoverHostBusAdapter::PublishPCIInfo(&adapter, c.busType, c.domain, c.bus, c.device, c.function);
    DiscoverHostBusAdapter::PublishSlotInformation(&adapter, c.form, c.slot, c.cabinet, c.cell, c.ioCabinet, c.ioBay,
                                                   c.ioChassis, c.slot);
    DiscoverHostBusAdapter::PublishSubsystemID(&adapter, c.busType, c.pciId, c.eisaId);
    EXPECT_EQ(attributesOf(adapter, std::vector<std::string>(kPlaceAttributes.begin() + 1, kPlaceAttributes.end())),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Records, HostRecordAttributes, ::testing::ValuesIn(kHostRecords),
                         [](const ::testing::TestParamInfo<HostRecordCase>& info) {
                             return std::to_string(info.index);
                         });

// A fibre card, then four local controllers: SAS ports named out of order, one of them external
// before the internal one; a SAS controller whose only port has no address, in the full location
// form; a parallel controller with an access id of the model whose slot takes the suffix; and a
// parallel controller that tells neither a place nor an access id.
const char kAdapters[] = R"({"name": "adapters",
  "hbas": [{"slot": 6, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01",
            "pci": {"domain": 0, "bus": 9, "device": 0, "function": 1}}],
  "controllers": [
    {"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC05001", "pci": {"domain": 0, "bus": 5, "device": 0, "function": 0},
     "ports": [{"name": "1E", "sas_address": "502AB5D0000050E1"}, {"name": "1I", "sas_address": "502AB5D0000050A1"},
               {"name": "2E", "sas_address": "502AB5D0000050E2"}]},
    {"slot": 2, "model_code": "0x4A2B1A7C", "serial": "KDXC05002", "pci": {"domain": 0, "bus": 6, "device": 0, "function": 0},
     "location": {"cabinet": 1, "cell": 2, "io_cabinet": 3, "io_bay": 4, "io_chassis": 5},
     "ports": [{"name": "1I", "sas_address": "0000000000000000"}]},
    {"slot": 3, "model_code": "0x5C1E0A20", "serial": "KDXC05003", "sas": false, "access_id": "KDXHOST3",
     "pci": {"domain": 0, "bus": 7, "device": 1, "function": 0}},
    {"model_code": "0x4A2B1A81", "serial": "KDXC05004", "sas": false, "pci": {"domain": 65535}}]})";

class SimHostBusAdapterDiscovery : public SimulatedStateFixture {
protected:
    std::string discover() {
        const Core::OperationReturn result =
            root->perform(Common::shared_ptr<Core::DeviceOperation>(new DiscoverHostBusAdapter()));
        return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
    }
    static std::vector<std::string> sasAddresses(const DevicePtr& adapter) {
        std::vector<std::string> addresses;
        if (!adapter->hasAttribute("ATTR_NAME_SAS_ADDRESS")) return addresses;
        const Common::list<Core::AttributeValue, Common::DefaultAllocator> held =
            adapter->getPublicValueFor("ATTR_NAME_SAS_ADDRESS");
        for (const Core::AttributeValue& address : held) addresses.push_back(text(address));
        return addresses;
    }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimHostBusAdapterDiscovery, FibreCardsComeFirstThenEachLocalControllerWithItsNamesAndStatus) {
    useTopologyText(kAdapters);
    EXPECT_EQ(discover(), "ATTR_VALUE_STATUS_SUCCESS");
    ASSERT_EQ(childKeys(root), (std::vector<std::string>{"HBA:502AB5D900AABB01", "HBA:502AB5D0000050A1", "HBA:0_6_0_0",
                                                         "HBA:3b_KDXHOST3", "HBA:"}));
    std::vector<DevicePtr> adapters;
    for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it) adapters.push_back(*it);
    const std::vector<std::string> names = {"ATTR_NAME_WWN_NODE", "ATTR_NAME_WWN_PORT", "ATTR_NAME_ACCESS_ID",
                                            "ATTR_NAME_STATUS"};
    std::vector<std::string> shown = names;
    shown.insert(shown.end(), kPlaceAttributes.begin(), kPlaceAttributes.end());

    EXPECT_EQ(
        attributesOf(*adapters[0], shown),
        (std::vector<std::string>{
            "ATTR_NAME_WWN_NODE=502AB5D900AABB00", "ATTR_NAME_WWN_PORT=502AB5D900AABB01", "ATTR_NAME_ACCESS_ID=(none)",
            "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK", "ATTR_NAME_BUS_TYPE=ATTR_VALUE_BUS_TYPE_PCI",
            "ATTR_NAME_PCI_DOMAIN=0", "ATTR_NAME_PCI_BUS=9", "ATTR_NAME_PCI_DEVICE=0", "ATTR_NAME_PCI_FUNCTION=1",
            "ATTR_NAME_SLOT=6", "ATTR_NAME_CABINET=(none)", "ATTR_NAME_CELL=(none)", "ATTR_NAME_IO_CABINET=(none)",
            "ATTR_NAME_IO_BAY=(none)", "ATTR_NAME_IO_CHASSIS=(none)", "ATTR_NAME_SUBSYSTEM_ID=1244340225"}));
    EXPECT_TRUE(sasAddresses(adapters[0]).empty());

    // Internal ports first, each list in the controller's order.
    EXPECT_EQ(sasAddresses(adapters[1]),
              (std::vector<std::string>{"502AB5D0000050A1", "502AB5D0000050E1", "502AB5D0000050E2"}));
    EXPECT_EQ(attributesOf(*adapters[1], {"ATTR_NAME_WWN_PORT", "ATTR_NAME_ACCESS_ID", "ATTR_NAME_STATUS",
                                          "ATTR_NAME_PCI_BUS", "ATTR_NAME_SLOT", "ATTR_NAME_SUBSYSTEM_ID"}),
              (std::vector<std::string>{"ATTR_NAME_WWN_PORT=(none)", "ATTR_NAME_ACCESS_ID=(none)",
                                        "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK", "ATTR_NAME_PCI_BUS=5",
                                        "ATTR_NAME_SLOT=1", "ATTR_NAME_SUBSYSTEM_ID=1244338812"}));

    // A port without an address is no address: the SAS controller is named by its PCI place.
    EXPECT_TRUE(sasAddresses(adapters[2]).empty());
    EXPECT_EQ(attributesOf(*adapters[2],
                           {"ATTR_NAME_ACCESS_ID", "ATTR_NAME_STATUS", "ATTR_NAME_SLOT", "ATTR_NAME_CABINET",
                            "ATTR_NAME_CELL", "ATTR_NAME_IO_CABINET", "ATTR_NAME_IO_BAY", "ATTR_NAME_IO_CHASSIS"}),
              (std::vector<std::string>{"ATTR_NAME_ACCESS_ID=(none)",
                                        "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_WARNING_NO_SAS_ADDRESS", "ATTR_NAME_SLOT=2",
                                        "ATTR_NAME_CABINET=1", "ATTR_NAME_CELL=2", "ATTR_NAME_IO_CABINET=3",
                                        "ATTR_NAME_IO_BAY=4", "ATTR_NAME_IO_CHASSIS=5"}));

    // A parallel controller tells its access id and no SAS address.
    EXPECT_TRUE(sasAddresses(adapters[3]).empty());
    EXPECT_EQ(attributesOf(*adapters[3],
                           {"ATTR_NAME_ACCESS_ID", "ATTR_NAME_STATUS", "ATTR_NAME_SLOT", "ATTR_NAME_SUBSYSTEM_ID"}),
              (std::vector<std::string>{"ATTR_NAME_ACCESS_ID=KDXHOST3", "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_OK",
                                        "ATTR_NAME_SLOT=3b", "ATTR_NAME_SUBSYSTEM_ID=1545472544"}));

    EXPECT_EQ(
        attributesOf(*adapters[4], shown),
        (std::vector<std::string>{
            "ATTR_NAME_WWN_NODE=(none)", "ATTR_NAME_WWN_PORT=(none)", "ATTR_NAME_ACCESS_ID=(none)",
            "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_WARNING_NO_ACCESS_ID", "ATTR_NAME_BUS_TYPE=ATTR_VALUE_BUS_TYPE_PCI",
            "ATTR_NAME_PCI_DOMAIN=(none)", "ATTR_NAME_PCI_BUS=(none)", "ATTR_NAME_PCI_DEVICE=(none)",
            "ATTR_NAME_PCI_FUNCTION=(none)", "ATTR_NAME_SLOT=ATTR_VALUE_SLOT_UNKNOWN", "ATTR_NAME_CABINET=(none)",
            "ATTR_NAME_CELL=(none)", "ATTR_NAME_IO_CABINET=(none)", "ATTR_NAME_IO_BAY=(none)",
            "ATTR_NAME_IO_CHASSIS=(none)", "ATTR_NAME_SUBSYSTEM_ID=1244338817"}));
}

const char kOneSasController[] = R"({"name": "one", "controllers": [{"slot": 1, "model_code": "0x4A2B1A7C",
  "serial": "KDXC05011", "pci": {"domain": 0, "bus": 5, "device": 0, "function": 0},
  "ports": [{"name": "1I", "sas_address": "502AB5D0000051A1"}]}]})";

// A controller whose subsystem read fails has no address to tell, even where part of the reply
// came; its adapter is marked, since its ports are not known.
TEST_F(SimHostBusAdapterDiscovery, ASasControllerWhoseSubsystemReadFailsWarnsOfNoAddress) {
    for (const char* fault : {"command=4", "reply=short length=1000"}) {
        useTopologyText(kOneSasController);
        ASSERT_EQ(simulatorTool(std::string("fault bmic 0x66 1 ") + fault), 0) << fault;
        Schema::ModRoot freshRoot;
        const DevicePtr top = freshRoot.getDevicePtr();
        top->perform(Common::shared_ptr<Core::DeviceOperation>(new DiscoverHostBusAdapter()));
        ASSERT_EQ(childKeys(top), std::vector<std::string>{"HBA:0_5_0_0"}) << fault;
        EXPECT_EQ(attributesOf(**top->beginChild(), {"ATTR_NAME_SAS_ADDRESS", "ATTR_NAME_STATUS"}),
                  (std::vector<std::string>{"ATTR_NAME_SAS_ADDRESS=(none)",
                                            "ATTR_NAME_STATUS=ATTR_VALUE_STATUS_WARNING_NO_SAS_ADDRESS"}))
            << fault;
        EXPECT_TRUE((*top->beginChild())->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread)) << fault;
    }
}

// A controller that does not answer the host's listing read has no adapter: the root is marked, as
// what its ports would have told is not known, until a discovery lists every controller again.
TEST_F(SimHostBusAdapterDiscovery, AControllerLeftOutOfTheHostsListMarksTheRoot) {
    useTopologyText(kOneSasController);
    ASSERT_EQ(simulatorTool("fault bmic 0x64 1 command=4"), 0);
    discover();
    EXPECT_TRUE(childKeys(root).empty());
    EXPECT_TRUE(root->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread));
    discover();
    EXPECT_EQ(childKeys(root), std::vector<std::string>{"HBA:502AB5D0000051A1"});
    EXPECT_FALSE(root->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread));
}

// A fibre adapter left out of the host's list for a failed read marks the root for the fibre
// bus alone (the local controllers' ports were all read), until a discovery lists it again.
TEST_F(SimHostBusAdapterDiscovery, AFibreAdapterLeftOutOfTheHostsListMarksTheRootForTheFibreBus) {
    useTopologyText(R"({"name": "one", "hbas": [{"slot": 2, "model_code": "0x4A2B2001",
      "node_wwn": "502AB5D400005010", "port_wwn": "502AB5D400005011"}],
      "controllers": [{"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC05011",
      "ports": [{"name": "1I", "sas_address": "502AB5D0000051A1"}]}]})");
    ASSERT_EQ(simulatorTool("fault info 2 1 status=1"), 0);
    discover();
    EXPECT_EQ(childKeys(root), std::vector<std::string>{"HBA:502AB5D0000051A1"});
    EXPECT_TRUE(root->hasPrivateAttribute(DiscoverySupport::kFibrePortsUnread));
    EXPECT_FALSE(root->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread));
    discover();
    EXPECT_EQ(childKeys(root), (std::vector<std::string>{"HBA:502AB5D0000051A1", "HBA:502AB5D400005011"}));
    EXPECT_FALSE(root->hasPrivateAttribute(DiscoverySupport::kFibrePortsUnread));
}

// The identify tells how a controller's ports are named; without it the adapter is marked, and
// the next discovery that reads it whole takes the mark off the adapter it finds again.
TEST_F(SimHostBusAdapterDiscovery, AnAdapterWhoseIdentifyFailedIsMarkedUntilItIsRead) {
    useTopologyText(R"({"name": "one", "controllers": [{"slot": 1, "model_code": "0x4A2B1A81",
      "serial": "KDXC05012", "sas": false, "access_id": "KDXHOST7"}]})");
    for (const char* fault : {"status=0x8000000D", "command=4"}) {
        ASSERT_EQ(simulatorTool(std::string("fault bmic 0x11 1 ") + fault), 0) << fault;
        discover();
        ASSERT_EQ(childKeys(root), std::vector<std::string>{"HBA:1_KDXHOST7"}) << fault;
        EXPECT_TRUE((*root->beginChild())->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread)) << fault;
    }
    discover();
    ASSERT_EQ(childKeys(root), std::vector<std::string>{"HBA:1_KDXHOST7"});
    EXPECT_FALSE((*root->beginChild())->hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread));
}

}  // namespace
