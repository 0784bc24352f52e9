// The redundant-pair and host operations of a storage system against the simulated library: the
// active-active submode, the preferred path of a logical drive, disabling the other controller,
// host modes, connection names and new initiators. Each test checks what was sent and that the
// next discovery reads the new state; a refused write is a failure and changes nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "modules/qrmcommon.h"
#include "operations/writecreateinitiator.h"
#include "operations/writedisableothercontroller.h"
#include "operations/writemanageconnectionname.h"
#include "operations/writemanagehostmode.h"
#include "operations/writesetasymmetricalactiveactivesubmode.h"
#include "operations/writesetpreferredpath.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;
namespace OR = Interface::KELMMod::OperationReturn;
using Action = Core::DeviceOperation::EnAction;

constexpr char kImplicit[] = "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT";
constexpr char kExplicit[] = "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT";
constexpr char kSubmode[] = "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE";
constexpr char kHostA[] = "502AB5D400000001";
constexpr char kHostB[] = "502AB5D5000000EF";
// Byte offsets into the 512-byte data of request 0x81. The first two address single flag bytes,
// the other three the start of a 32-bit word that word32 reads.
constexpr size_t kSlotControlFlags = 8, kMoreSlotControlFlags = 114, kCurrentOwnership = 124, kPreferredOwnership = 128,
                 kTotalLength = 140;

// Reads four bytes in the host's byte order; memcpy puts no alignment demand on the offset. There
// is no bounds check, so the data must hold at least offset + 4 bytes.
uint32_t word32(const std::vector<uint8_t>& data, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, data.data() + offset, sizeof(value));
    return value;
}

// One row of the connection-name table: its name and its 16-byte identifier field.
struct NameRow {
    std::string name;
    std::vector<uint8_t> id;
    // Lets the tests compare whole tables as vectors and search one with std::find. Both the name
    // and all identifier bytes have to agree.
    bool operator==(const NameRow& other) const { return name == other.name && id == other.id; }
};

// GoogleTest finds this function through the namespace of NameRow and uses it to show rows when a
// comparison fails.
void PrintTo(const NameRow& r, std::ostream* out) {
    *out << r.name << " [";
    // The conversion to int prints a byte as a number; an uint8_t sent to the stream directly
    // would come out as a character.
    for (uint8_t b : r.id) *out << ' ' << int{b};
    *out << " ]";
}

// Takes a table apart: a two-byte row count, low byte first, then rows of 32 bytes starting at
// offset 2, each a 16-byte name and a 16-byte identifier. Row 1 has its name at 34 to 49 and its
// identifier at 50 to 65. A table shorter than 2048 bytes gives no rows, which then fails the
// comparison with the expected ones.
std::vector<NameRow> rowsOf(const std::vector<uint8_t>& table) {
    std::vector<NameRow> rows;
    if (table.size() < 2048) return rows;
    // The limit of 63 holds even if the count field says more: 63 rows end at 2 + 63 * 32 = 2018,
    // within the 2048 bytes checked above.
    for (size_t i = 0; i < size_t{table[0]} + (size_t{table[1]} << 8) && i < 63; ++i) {
        // strnlen stops at 16 because a name that fills its field has no terminating zero, and the
        // identifier follows directly.
        const char* name = reinterpret_cast<const char*>(table.data() + 2 + 32 * i);
        rows.push_back({std::string(name, strnlen(name, 16)),
                        std::vector<uint8_t>(table.begin() + 18 + 32 * i, table.begin() + 34 + 32 * i)});
    }
    return rows;
}

// A port name as a connection-name row holds it: its 8 bytes, then 8 zero bytes.
std::vector<uint8_t> portField(const std::string& hex) {
    std::vector<uint8_t> field(16, 0);
    // Two hex digits make one byte: "502AB5D4..." gives 0x50, 0x2A, 0xB5, 0xD4 and so on. The text
    // must have 16 hex digits; the last eight bytes keep the zeros the vector was made with.
    for (size_t i = 0; i < 8; ++i) field[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return field;
}

// The tests follow one path: start() loads a topology and discovers it, perform() runs an
// operation on a device, bmicSent() or requestLog() shows what reached the simulator, and another
// discover() reads the state back. Devices are found by attribute value after each discovery, so
// that a check looks at what was read and not at an object kept from before.
class SimPairAndHostOperations : public SimulatedStateFixture {
protected:
    // Runs once, before the first test of the suite, so the operations are registered before any
    // test discovers a tree.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }

    void start(const char* topology) {
        useTopologyFile(shippedTopology(topology));
        discover();
    }
    void discover() { root->Reenumerate(Core::ReenumeratePredicate()); }

    Core::DeviceList all(const char* type) { return devicesBelow(root, type); }
    // Returns the first device of the type whose attribute has this text. A device without the
    // attribute is passed over, and no match gives a null pointer, which tests use to show that a
    // device is gone.
    DevicePtr withValue(const char* type, const char* name, const std::string& value) {
        for (const DevicePtr& device : all(type))
            if (device->hasAttribute(name) && text(device->getValueFor(name)) == value) return device;
        return DevicePtr();
    }
    DevicePtr box(const std::string& name) {
        return withValue("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "ATTR_NAME_BOX_NAME", name);
    }
    DevicePtr controller(const std::string& serial) {
        return withValue("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "ATTR_NAME_CONTROLLER_SERIAL_NUMBER", serial);
    }
    DevicePtr initiator(const std::string& id) {
        return withValue("ATTR_VALUE_TYPE_INITIATOR", "ATTR_NAME_INITIATOR_ID", id);
    }
    // Three outcomes stay distinct: "(no device)" for a null pointer, "(none)" for a missing
    // attribute, and an empty text for an attribute that is there but empty. A lookup that finds
    // nothing therefore ends as a failed comparison and not as a null access.
    std::string valueOf(const DevicePtr& device, const char* name) {
        if (device.get() == nullptr) return "(no device)";
        return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
    }
    DevicePtr logicalDrive(const DevicePtr& storageSystem, unsigned short number) {
        // The static_cast relies on the type asked for here: it is valid because the list is
        // limited to logical drives.
        for (const DevicePtr& device : devicesBelow(storageSystem, "ATTR_VALUE_TYPE_LOGICAL_DRIVE"))
            if (static_cast<const Schema::LogicalDrive&>(*device).logicalDriveNumber() == number) return device;
        return DevicePtr();
    }
    // Which logical drives of the box the controller in I/O slot 1 owns, as discovery read them.
    std::vector<bool> slotOneOwns(const std::string& boxName, unsigned short count) {
        // Bit n of the ownership map stands for logical drive n, and a set bit means slot 1. The
        // word 0x2 gives {false, true}. A box that is not found, or has no active-active settings,
        // gives an empty vector, which equals none of the expected ones.
        std::vector<bool> owned;
        const auto* storage = dynamic_cast<const Schema::StorageSystem*>(box(boxName).get());
        if (storage == nullptr || !storage->hasActiveActiveSettings()) return owned;
        for (unsigned short n = 0; n < count; ++n) owned.push_back(storage->lunOwnership().test(n));
        return owned;
    }

    static Core::OperationReturn perform(const DevicePtr& device, Core::DeviceOperation* operation,
                                         const std::vector<std::pair<const char*, std::string>>& arguments = {}) {
        // Takes ownership of the operation, so callers pass a new object and do not delete it.
        // With no arguments given the operation runs bare, which is how the missing-argument case
        // is tested.
        Common::shared_ptr<Core::DeviceOperation> held(operation);
        for (const auto& argument : arguments)
            held->SetArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::ACTION_SET,
                Core::Attribute(argument.first, Core::AttributeValue(Common::string(argument.second.c_str())))));
        return device->perform(held);
    }
    static std::string status(const Core::OperationReturn& result) {
        return text(result.getValueFor(OR::ATTR_NAME_STATUS));
    }
    std::vector<LoggedRequest> bmicSent(int opcode) {
        // The opcode goes into the query as a decimal number: 0x81 is looked up as 129.
        // Discoveries send requests too, so the list for an opcode they use may already have
        // entries before an operation runs.
        return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode));
    }
    void refuse(const std::string& fault) { ASSERT_EQ(simulatorTool("fault " + fault), 0) << fault; }

    // Must be declared before root: members are initialised in the order of declaration, and root
    // is taken from this object.
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

TEST_F(SimPairAndHostOperations, TheSubmodeWrittenIsReadAtTheNextDiscovery) {
    start("variety.json");
    // The shelf has to start out explicit, or the change to implicit below would prove nothing.
    ASSERT_EQ(valueOf(box("sas shelf"), kSubmode), kExplicit);
    EXPECT_TRUE(Operations::WriteSetAsymmetricalActiveActiveSubmode().pFilter()->apply(box("sas shelf")));
    EXPECT_EQ(status(perform(box("sas shelf"), new Operations::WriteSetAsymmetricalActiveActiveSubmode(),
                             {{kSubmode, kImplicit}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    const std::vector<LoggedRequest> sent = bmicSent(0x81);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].data.size(), 512u);
    // Bit 7 of this byte is set in the preferred-path request as well. The submode itself is bit 0
    // of the other flag byte: 0 for implicit, and 1 for explicit in the second request below.
    EXPECT_EQ(sent[0].data[kSlotControlFlags] & 0x80, 0x80);
    EXPECT_EQ(sent[0].data[kMoreSlotControlFlags] & 0x01, 0);
    // 0x2 has bit 1 set, meaning logical drive 1 is on slot 1. A submode change sends the
    // ownership along in the same data, so a wrong word here would move logical drives as a side
    // effect.
    EXPECT_EQ(word32(sent[0].data, kCurrentOwnership), 0x2u) << "the ownership goes back as read";
    EXPECT_EQ(word32(sent[0].data, kTotalLength), 512u);
    discover();
    EXPECT_EQ(valueOf(box("sas shelf"), kSubmode), kImplicit);

    // A text that is not the implicit submode asks for the explicit one.
    EXPECT_EQ(status(perform(box("sas shelf"), new Operations::WriteSetAsymmetricalActiveActiveSubmode(),
                             {{kSubmode, "sometimes"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(bmicSent(0x81).back().data[kMoreSlotControlFlags] & 0x01, 1);
    discover();
    EXPECT_EQ(valueOf(box("sas shelf"), kSubmode), kExplicit);
}

TEST_F(SimPairAndHostOperations, ARefusedOrIncompleteSubmodeChangeLeavesTheSubmode) {
    start("variety.json");
    // Without the submode argument the operation stops before it writes. This is checked before
    // the fault is set, so the empty log comes from the argument check and not from a refusal.
    EXPECT_EQ(status(perform(box("sas shelf"), new Operations::WriteSetAsymmetricalActiveActiveSubmode())),
              OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_TRUE(bmicSent(0x81).empty());
    refuse("bmic 0x81 1 scsi=2 key=5 asc=0x24 ascq=0");
    EXPECT_NE(status(perform(box("sas shelf"), new Operations::WriteSetAsymmetricalActiveActiveSubmode(),
                             {{kSubmode, kImplicit}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    discover();
    EXPECT_EQ(valueOf(box("sas shelf"), kSubmode), kExplicit);
}

// The shelf's logical drive 0 is on slot 0 and logical drive 1 on slot 1.
TEST_F(SimPairAndHostOperations, APreferredPathMovesOneLogicalDriveInBothMaps) {
    start("variety.json");
    // As a word this starting map is 0x2. The two moves below change one bit each: setting bit 0
    // gives 0x3, then clearing bit 1 gives 0x1.
    ASSERT_EQ(slotOneOwns("sas shelf", 2), (std::vector<bool>{false, true}));
    const DevicePtr first = logicalDrive(box("sas shelf"), 0);
    ASSERT_TRUE(first.get() != nullptr);
    EXPECT_TRUE(Operations::WriteSetPreferredPath().pFilter()->apply(first));
    EXPECT_EQ(status(perform(first, new Operations::WriteSetPreferredPath(), {{"ATTR_NAME_IO_SLOT", "1"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    std::vector<LoggedRequest> sent = bmicSent(0x81);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GE(sent[0].data.size(), 512u);
    EXPECT_EQ(sent[0].data[kSlotControlFlags] & 0x80, 0x80);
    EXPECT_EQ(word32(sent[0].data, kCurrentOwnership), 0x3u);
    // The current and the preferred map must change together, so both are compared after each
    // move.
    EXPECT_EQ(word32(sent[0].data, kPreferredOwnership), 0x3u);
    discover();
    EXPECT_EQ(slotOneOwns("sas shelf", 2), (std::vector<bool>{true, true}));

    // The drive is looked up again because a discovery has run since the first move.
    EXPECT_EQ(status(perform(logicalDrive(box("sas shelf"), 1), new Operations::WriteSetPreferredPath(),
                             {{"ATTR_NAME_IO_SLOT", "0"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    sent = bmicSent(0x81);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(word32(sent[1].data, kCurrentOwnership), 0x1u);
    EXPECT_EQ(word32(sent[1].data, kPreferredOwnership), 0x1u);
    discover();
    EXPECT_EQ(slotOneOwns("sas shelf", 2), (std::vector<bool>{true, false}));
}

TEST_F(SimPairAndHostOperations, ARefusedPreferredPathLeavesTheOwnership) {
    start("variety.json");
    refuse("bmic 0x81 1 scsi=2 key=5 asc=0x24 ascq=0");
    EXPECT_NE(status(perform(logicalDrive(box("sas shelf"), 0), new Operations::WriteSetPreferredPath(),
                             {{"ATTR_NAME_IO_SLOT", "1"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    discover();
    EXPECT_EQ(slotOneOwns("sas shelf", 2), (std::vector<bool>{false, true}));
}

TEST_F(SimPairAndHostOperations, TheActiveControllerDisablesItsPartnerWhichIsThenGone) {
    start("storage-system.json");
    const DevicePtr active = controller("KDXC00501");
    ASSERT_TRUE(active.get() != nullptr);
    ASSERT_TRUE(controller("KDXC00502").get() != nullptr);
    EXPECT_TRUE(Operations::WriteDisableOtherController().pFilter()->apply(active));
    // The filter decides which controller is offered the operation. Both belong to the same pair,
    // so this shows that it tells the active one from the standby one.
    EXPECT_FALSE(Operations::WriteDisableOtherController().pFilter()->apply(controller("KDXC00502")))
        << "the standby controller is not offered it";
    EXPECT_EQ(status(perform(active, new Operations::WriteDisableOtherController())), OR::ATTR_VALUE_STATUS_SUCCESS);
    const std::vector<LoggedRequest> sent = bmicSent(0x89);
    ASSERT_EQ(sent.size(), 1u);
    // The request carries neither a detail value nor data: the opcode alone asks for the partner
    // to be disabled.
    EXPECT_EQ(sent[0].detail, 0u);
    EXPECT_TRUE(sent[0].data.empty());
    discover();
    EXPECT_TRUE(controller("KDXC00502").get() == nullptr);
    EXPECT_EQ(valueOf(controller("KDXC00501"), "ATTR_NAME_REDUNDANCY_STATUS"), "ATTR_VALUE_REDUNDANCY_STATUS_FAILED");
    EXPECT_EQ(valueOf(controller("KDXC00501"), "ATTR_NAME_REDUNDANCY_STATE"),
              "ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED");
    // With no partner left the controller refuses, and the operation says so.
    EXPECT_NE(status(perform(controller("KDXC00501"), new Operations::WriteDisableOtherController())),
              OR::ATTR_VALUE_STATUS_SUCCESS);
}

TEST_F(SimPairAndHostOperations, ARefusedDisableIsAFailureAndBothControllersStay) {
    start("storage-system.json");
    refuse("bmic 0x89 1 scsi=2 key=5 asc=0x24 ascq=0");
    EXPECT_NE(status(perform(controller("KDXC00501"), new Operations::WriteDisableOtherController())),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    discover();
    EXPECT_TRUE(controller("KDXC00502").get() != nullptr);
    EXPECT_EQ(valueOf(controller("KDXC00501"), "ATTR_NAME_REDUNDANCY_STATUS"), "ATTR_VALUE_REDUNDANCY_STATUS_OK");
}

// The host-attribute read, the mode read, the name table read, the attribute write and the
// unchanged name table written back, in that order.
TEST_F(SimPairAndHostOperations, AHostModeIsWrittenInItsEntryAndReadAtTheNextDiscovery) {
    start("storage-system.json");
    ASSERT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_HOST_MODE"), "Windows");
    EXPECT_TRUE(Operations::WriteManageHostMode().pFilter()->apply(initiator(kHostA)));
    EXPECT_EQ(
        status(perform(initiator(kHostA), new Operations::WriteManageHostMode(), {{"ATTR_NAME_HOST_MODE", "Server"}})),
        OR::ATTR_VALUE_STATUS_SUCCESS);
    std::vector<std::string> order;
    // Keeps the successful requests and reduces each to a short label. For the CDBs that is the
    // first four hex digits, the first two bytes, so "8619" and "8719" are told apart by their
    // first byte.
    for (const LoggedRequest& r : requestLog("call = 'bmic' OR cdb LIKE '86%' OR cdb LIKE '87%'"))
        if (r.result == 0) order.push_back(r.call == "bmic" ? "bmic " + std::to_string(r.opcode) : r.cdb.substr(0, 4));
    // The two bmic numbers are decimal: 215 is 0xD7, the name table read, and 214 is 0xD6, its
    // write.
    const std::vector<std::string> expected = {"8619", "8618", "bmic 215", "8719", "bmic 214"};
    ASSERT_GE(order.size(), expected.size());
    // Compares the last five entries, since the discovery in start() may have logged requests
    // before them. The size check above keeps end() - 5 inside the vector.
    EXPECT_EQ(std::vector<std::string>(order.end() - 5, order.end()), expected);
    const std::vector<LoggedRequest> attributes = requestLog("cdb LIKE '8719%'");
    ASSERT_EQ(attributes.size(), 1u);
    // After the 28-byte header, 40-byte entries: the mode number first, the port name at 8.
    std::vector<uint8_t> port = portField(kHostA);
    // portField pads to the 16 bytes of a name-table row, but an entry here holds the bare 8-byte
    // port name, so the zeros are cut off before comparing.
    port.resize(8);
    bool found = false;
    // Steps through whole entries and stops before a partial one. The second entry starts at 68,
    // with its port name at 76 to 83.
    for (size_t at = 28; at + 40 <= attributes[0].data.size(); at += 40)
        if (std::vector<uint8_t>(attributes[0].data.begin() + at + 8, attributes[0].data.begin() + at + 16) == port) {
            found = true;
            EXPECT_EQ(attributes[0].data[at], 2) << "Server is the controller's mode 2";
        }
    // Without this check the test would pass if no entry matched the port, because the mode
    // comparison would then never run.
    EXPECT_TRUE(found);
    EXPECT_EQ(rowsOf(bmicSent(0xD6).back().data),
              (std::vector<NameRow>{{"hostA", portField(kHostA)}, {"hostB", portField(kHostB)}}))
        << "the name table goes back as it was";
    discover();
    EXPECT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_HOST_MODE"), "Server");
    EXPECT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_CONNECTION_NAME"), "hostA");
    EXPECT_EQ(valueOf(initiator(kHostB), "ATTR_NAME_HOST_MODE"), "Server");
}

TEST_F(SimPairAndHostOperations, AHostModeChangeStoppedAtTheNameTableWritesNoMode) {
    start("storage-system.json");
    // The name table read comes before both writes in the sequence, so refusing it has to leave
    // the attributes and the table unwritten.
    refuse("bmic 0xD7 1 scsi=2 key=5 asc=0x24 ascq=0");
    EXPECT_NE(
        status(perform(initiator(kHostA), new Operations::WriteManageHostMode(), {{"ATTR_NAME_HOST_MODE", "Server"}})),
        OR::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_TRUE(requestLog("cdb LIKE '8719%'").empty());
    EXPECT_TRUE(bmicSent(0xD6).empty());
    discover();
    EXPECT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_HOST_MODE"), "Windows");
}

// The table sent holds every named initiator of the box in tree order, the new name included.
TEST_F(SimPairAndHostOperations, AConnectionNameIsWrittenInTheWholeTableAndReadBack) {
    start("storage-system.json");
    EXPECT_TRUE(Operations::WriteManageConnectionName().pFilter()->apply(initiator(kHostB)));
    EXPECT_EQ(status(perform(initiator(kHostB), new Operations::WriteManageConnectionName(),
                             {{"ATTR_NAME_CONNECTION_NAME", "backup server"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    std::vector<LoggedRequest> sent = bmicSent(0xD6);
    ASSERT_EQ(sent.size(), 1u);
    // Renaming hostB must still send hostA's row, because the request replaces the table as a
    // whole.
    EXPECT_EQ(rowsOf(sent[0].data),
              (std::vector<NameRow>{{"hostA", portField(kHostA)}, {"backup server", portField(kHostB)}}));
    discover();
    EXPECT_EQ(valueOf(initiator(kHostB), "ATTR_NAME_CONNECTION_NAME"), "backup server");
    EXPECT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_CONNECTION_NAME"), "hostA");

    // An empty name takes the row out; the initiator stays, without a name.
    EXPECT_EQ(status(perform(initiator(kHostB), new Operations::WriteManageConnectionName(),
                             {{"ATTR_NAME_CONNECTION_NAME", ""}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    sent = bmicSent(0xD6);
    EXPECT_EQ(rowsOf(sent.back().data), (std::vector<NameRow>{{"hostA", portField(kHostA)}}));
    discover();
    // The empty text means that the initiator was found and has an empty name; a lost initiator
    // would read "(no device)" instead.
    EXPECT_EQ(valueOf(initiator(kHostB), "ATTR_NAME_CONNECTION_NAME"), "");
}

TEST_F(SimPairAndHostOperations, ARefusedConnectionNameIsAFailureAndTheNextDiscoveryHasTheOldName) {
    start("storage-system.json");
    refuse("bmic 0xD6 1 scsi=2 key=5 asc=0x26 ascq=0");
    EXPECT_NE(status(perform(initiator(kHostB), new Operations::WriteManageConnectionName(),
                             {{"ATTR_NAME_CONNECTION_NAME", "backup server"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    discover();
    EXPECT_EQ(valueOf(initiator(kHostB), "ATTR_NAME_CONNECTION_NAME"), "hostB");
}

// A new id is upper-cased and joins the table in ascending id order; the next discovery finds
// the host, not logged in.
TEST_F(SimPairAndHostOperations, ANewInitiatorIsKnownByItsNameAtTheNextDiscovery) {
    start("storage-system.json");
    const DevicePtr storage = box("lab array");
    EXPECT_TRUE(Operations::WriteCreateInitiator().pFilter()->apply(storage));
    EXPECT_EQ(
        status(perform(storage, new Operations::WriteCreateInitiator(),
                       {{"ATTR_NAME_INITIATOR_ID", "502ab5d4000000aa"}, {"ATTR_NAME_CONNECTION_NAME", "new server"}})),
        OR::ATTR_VALUE_STATUS_SUCCESS);
    ASSERT_EQ(bmicSent(0xD7).size() > 0, true);
    const std::vector<LoggedRequest> sent = bmicSent(0xD6);
    ASSERT_EQ(sent.size(), 1u);
    // The new id sorts between the two present ones: 502AB5D4000000AA comes after 502AB5D400000001
    // and before 502AB5D5000000EF, so its row goes in the middle and not at the end.
    EXPECT_EQ(rowsOf(sent[0].data), (std::vector<NameRow>{{"hostA", portField(kHostA)},
                                                          {"new server", portField("502AB5D4000000AA")},
                                                          {"hostB", portField(kHostB)}}));
    discover();
    // Looked up in upper case although the argument was given in lower case, which also checks the
    // conversion.
    const DevicePtr created = initiator("502AB5D4000000AA");
    ASSERT_TRUE(created.get() != nullptr);
    EXPECT_EQ(valueOf(created, "ATTR_NAME_CONNECTION_NAME"), "new server");
    EXPECT_EQ(valueOf(created, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_OFFLINE");
    EXPECT_EQ(valueOf(initiator(kHostA), "ATTR_NAME_CONNECTION_NAME"), "hostA");
}

TEST_F(SimPairAndHostOperations, AnInitiatorTheBoxRefusesOrThatIsInvalidIsNotCreated) {
    start("storage-system.json");
    // Fifteen digits are too few on fibre: nothing is written.
    EXPECT_EQ(
        status(perform(box("lab array"), new Operations::WriteCreateInitiator(),
                       {{"ATTR_NAME_INITIATOR_ID", "502AB5D4000000A"}, {"ATTR_NAME_CONNECTION_NAME", "new server"}})),
        OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    // Checked before the fault is set, so that an empty log can only come from the rejected id.
    EXPECT_TRUE(bmicSent(0xD6).empty());
    refuse("bmic 0xD6 1 scsi=2 key=5 asc=0x26 ascq=0");
    EXPECT_NE(
        status(perform(box("lab array"), new Operations::WriteCreateInitiator(),
                       {{"ATTR_NAME_INITIATOR_ID", "502AB5D4000000AA"}, {"ATTR_NAME_CONNECTION_NAME", "new server"}})),
        OR::ATTR_VALUE_STATUS_SUCCESS);
    discover();
    EXPECT_TRUE(initiator("502AB5D4000000AA").get() == nullptr);
    EXPECT_EQ(all("ATTR_VALUE_TYPE_INITIATOR").size(), 2u);
}

// A SAS box names its hosts by port name, as a Fibre Channel one does: an id of other characters
// or another length is refused before the table is read, and nothing is sent; a port name is
// stored as its 8 bytes.
TEST_F(SimPairAndHostOperations, ASasBoxTakesOnlyAPortNameAsANewInitiator) {
    start("variety.json");
    const DevicePtr storage = box("sas shelf");
    ASSERT_TRUE(Operations::WriteCreateInitiator().pFilter()->apply(storage));
    const Common::shared_ptr<Core::Capability> tree = Operations::WriteCreateInitiator().getCapabilityPtr(storage);
    ASSERT_NE(tree->beginChild(), tree->endChild());
    // The least length the capability tree announces: 8 bytes at two hex digits each make 16
    // characters.
    EXPECT_EQ(text((*tree->beginChild())->getValueFor("ATTR_NAME_MINIMUM_VALUE")), "16");
    // One id for each way to fail: wrong characters and length, 15 digits where 16 are needed, and
    // the right length with a G, which is not a hex digit.
    for (const char* id : {"HOST1", "502AB5D4000000A", "502AB5D4000000AG"}) {
        SCOPED_TRACE(id);
        // The discovery may have read the table already, so the test compares the number of reads
        // before and after instead of expecting none.
        const std::size_t reads = bmicSent(0xD7).size();
        const Core::OperationReturn refused =
            perform(storage, new Operations::WriteCreateInitiator(),
                    {{"ATTR_NAME_INITIATOR_ID", id}, {"ATTR_NAME_CONNECTION_NAME", "new server"}});
        EXPECT_EQ(status(refused), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
        EXPECT_EQ(text(refused.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), "ATTR_NAME_INITIATOR_ID");
        EXPECT_EQ(bmicSent(0xD7).size(), reads);
        EXPECT_TRUE(bmicSent(0xD6).empty());
    }
    EXPECT_EQ(
        status(perform(storage, new Operations::WriteCreateInitiator(),
                       {{"ATTR_NAME_INITIATOR_ID", "502ab5d4000000aa"}, {"ATTR_NAME_CONNECTION_NAME", "new server"}})),
        OR::ATTR_VALUE_STATUS_SUCCESS);
    const std::vector<LoggedRequest> sent = bmicSent(0xD6);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<NameRow> rows = rowsOf(sent[0].data);
    // Looks for the new row alone, so the test does not depend on which other names the shelf's
    // table holds.
    EXPECT_NE(std::find(rows.begin(), rows.end(), NameRow{"new server", portField("502AB5D4000000AA")}), rows.end());
}

// With 63 named hosts the table has no row for another: a new id is refused and nothing is
// written, so no host loses its name; an id already there still takes its new name.
TEST_F(SimPairAndHostOperations, AFullNameTableTakesNoNewInitiatorButStillRenames) {
    start("storage-system.json");
    // 61 hosts are added to the two the topology has, which makes the 63 that fill the table.
    for (int i = 0; i < 61; ++i) {
        // Sixteen hex digits and the terminating zero. The number i fills the last two digits, so
        // the ids run from 502AB5D600000000 to 502AB5D60000003C.
        char port[17];
        std::snprintf(port, sizeof(port), "502AB5D6000000%02X", i);
        // Written straight into the simulator's state, so the tree does not know these hosts until
        // the discover() after the loop.
        execute("INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode, logged_in) SELECT id, X'" +
                std::string(port) + "', 'host " + std::to_string(i) +
                "', 'Default', 0 FROM storage_systems"
                " WHERE box_name = 'lab array'");
    }
    discover();
    ASSERT_EQ(all("ATTR_VALUE_TYPE_INITIATOR").size(), 63u);
    const Core::OperationReturn refused =
        perform(box("lab array"), new Operations::WriteCreateInitiator(),
                {{"ATTR_NAME_INITIATOR_ID", "502AB5D4000000AA"}, {"ATTR_NAME_CONNECTION_NAME", "new server"}});
    EXPECT_EQ(status(refused), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    EXPECT_EQ(text(refused.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), "ATTR_NAME_INITIATOR_ID");
    EXPECT_TRUE(bmicSent(0xD6).empty());
    // The same create operation, now with an id the table already has: it changes that row's name
    // and needs no free one, so the count stays at 63.
    EXPECT_EQ(status(perform(box("lab array"), new Operations::WriteCreateInitiator(),
                             {{"ATTR_NAME_INITIATOR_ID", kHostB}, {"ATTR_NAME_CONNECTION_NAME", "renamed"}})),
              OR::ATTR_VALUE_STATUS_SUCCESS);
    ASSERT_EQ(bmicSent(0xD6).size(), 1u);
    EXPECT_EQ(rowsOf(bmicSent(0xD6)[0].data).size(), 63u);
    discover();
    EXPECT_TRUE(initiator("502AB5D4000000AA").get() == nullptr);
    EXPECT_EQ(valueOf(initiator(kHostB), "ATTR_NAME_CONNECTION_NAME"), "renamed");
    // The first of the added hosts stands for the rest: its name must survive both the refused
    // request and the rewritten table.
    EXPECT_EQ(valueOf(initiator("502AB5D600000000"), "ATTR_NAME_CONNECTION_NAME"), "host 0");
    EXPECT_EQ(all("ATTR_VALUE_TYPE_INITIATOR").size(), 63u);
}

}  // namespace
