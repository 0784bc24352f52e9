// Keys, equality and merging of the tape drive, the enclosure kinds, the
// host-side kinds and the kinds under a logical drive.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/diskextent.h"
#include "schema/drivecage.h"
#include "schema/drivegroup.h"
#include "schema/expander.h"
#include "schema/hostbusadapter.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/phy.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"

namespace {

using Schema::DevicePtr;
namespace KD = Interface::KELMMod::Device;
namespace OR = Interface::KELMMod::OperationReturn;

// Takes the length from the string instead of searching for a terminator, and gives a type that
// the test macros compare by content and print on failure.
std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

// Sets only bytes 0, 6 and 7 of the bus address; the others keep what the type starts them with.
// Byte 6 is the low part of the device index and byte 7 carries the bus number, while byte 0
// serves to make two addresses differ without changing the index.
ConcretePassThruDevice::_DEVICE_ADDRESS address(void* controller, unsigned char l6, unsigned char l7,
                                                unsigned char l0 = 0) {
    ConcretePassThruDevice::_DEVICE_ADDRESS a;
    a.controller = controller;
    a.busAddress[0] = l0;
    a.busAddress[6] = l6;
    a.busAddress[7] = l7;
    return a;
}

// A made-up handle that is stored and compared but must not be dereferenced.
void* const someController = reinterpret_cast<void*>(0x1000);

// Gives each test its own small tree with one controller below a root. Keys of devices under it
// start with AC:U1, taken from the controller's unique identifier.
class UnderController : public ::testing::Test {
protected:
    Schema::ModRoot root;
    DevicePtr controller = DevicePtr(new Schema::ArrayController(0, false, 32, 128, "U1"));
    void SetUp() override { root.getDevicePtr()->receive(controller); }
};

// 0 and 65535 are the two ends of an unsigned short: zero must print as a digit and not as an
// empty string, and the top value must not turn negative.
TEST_F(UnderController, TapeDriveKeysWithoutLeadingZeros) {
    DevicePtr zero(new Schema::TapeDrive(0, 0));
    DevicePtr top(new Schema::TapeDrive(0, 65535));
    controller->receive(zero);
    controller->receive(top);
    EXPECT_EQ("AC:U1,TD:0", text(zero->toString()));
    EXPECT_EQ("AC:U1,TD:65535", text(top->toString()));
    EXPECT_EQ("65535", text(top->getValueFor(Interface::StorageMod::TapeDrive::ATTR_NAME_DEVICE_NUMBER)));
}

// The handle plays no part in equality, so a drive found again through another handle is still the
// same drive. The Phy carries an equal device number and is still refused, because the kind is
// compared as well.
TEST(TapeDriveIdentity, NumberDecidesAndKindMatters) {
    Schema::TapeDrive a(reinterpret_cast<void*>(0x1), 5);
    Schema::TapeDrive b(reinterpret_cast<void*>(0x2), 5);
    Schema::TapeDrive c(reinterpret_cast<void*>(0x1), 6);
    Schema::Phy lookalike(5);
    lookalike.Receive(Core::Attribute(Interface::StorageMod::TapeDrive::ATTR_NAME_DEVICE_NUMBER, "5"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == lookalike);
}

// The cage, the SEP and the expander hang below the enclosure, yet their keys continue the
// controller's key and leave the enclosure out. The phy differs in that it extends the key of its
// direct parent, the expander. DC:112A is 1, 12 and A written together without separators.
TEST_F(UnderController, EnclosureKindsKeys) {
    DevicePtr enclosure(new Schema::StorageEnclosure(2, "SN9", "ENC-A", 7));
    controller->receive(enclosure);
    DevicePtr cage(new Schema::DriveCage(1, 12, "A", PhysicalDriveMap(128)));
    enclosure->receive(cage);
    DevicePtr sepByAddress(new Schema::SEP(address(someController, 0x05, 0x02)));
    enclosure->receive(sepByAddress);
    DevicePtr expander(new Schema::Expander(address(someController, 0x10, 0x41)));
    enclosure->receive(expander);
    DevicePtr phy(new Schema::Phy(3));
    expander->receive(phy);

    EXPECT_EQ("AC:U1,SE:ENC-A", text(enclosure->toString()));
    EXPECT_EQ("AC:U1,DC:112A", text(cage->toString()));
    EXPECT_EQ("AC:U1,S:261", text(sepByAddress->toString()));  // (2 - 1) * 256 + 5
    // Byte 7 is 0x41, of which the top two bits do not count towards the bus number.
    EXPECT_EQ("AC:U1,E:16", text(expander->toString()));       // bus bits 1: (1 - 1) * 256 + 16
    EXPECT_EQ("AC:U1,E:16,PY:3", text(phy->toString()));       // the parent's key, not the anchor's
    EXPECT_EQ("2", text(enclosure->getValueFor(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX)));
    EXPECT_EQ("SN9", text(enclosure->getValueFor(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)));
    EXPECT_EQ("A", text(cage->getValueFor(Interface::StorageMod::DriveCage::ATTR_NAME_PORT)));
}

// 1, 12, A and 11, 2, A both print as 112A, so a cage's key must not be used to tell cages apart.
// Equality compares the parts one by one, and since receive merges by equality, both cages stay as
// children of the controller.
TEST(DriveCageIdentity, RunTogetherKeysAreNotEqualCages) {
    Schema::ModRoot root;
    DevicePtr controller(new Schema::ArrayController(0, false, 32, 128, "U2"));
    root.getDevicePtr()->receive(controller);
    DevicePtr first(new Schema::DriveCage(1, 12, "A", PhysicalDriveMap(128)));
    DevicePtr second(new Schema::DriveCage(11, 2, "A", PhysicalDriveMap(128)));
    controller->receive(first);
    controller->receive(second);
    EXPECT_EQ(text(first->toString()), text(second->toString()));
    EXPECT_FALSE(*first == *second);
    int children = 0;
    for (Core::DeviceIterator it = controller->beginChild(); it != controller->endChild(); ++it) ++children;
    EXPECT_EQ(2, children);
}

// Receiving an equal cage updates the node already in the tree, so cage still points at the live
// object afterwards. 0x03 has two bits set, which makes the count 2 where the first cage had none.
TEST(DriveCageIdentity, RediscoveryTakesPortAndDrives) {
    Schema::ModRoot root;
    DevicePtr controller(new Schema::ArrayController(0, false, 32, 128, "U3"));
    root.getDevicePtr()->receive(controller);
    DevicePtr cage(new Schema::DriveCage(0, 4, "1E", PhysicalDriveMap(128)));
    controller->receive(cage);
    PhysicalDriveMap installed(128);
    installed.get()[0] = 0x03;
    controller->receive(DevicePtr(new Schema::DriveCage(0, 4, "1E", installed)));
    const Schema::DriveCage& kept = static_cast<const Schema::DriveCage&>(*cage);
    EXPECT_EQ(2u, kept.installedDriveList().count());
    EXPECT_EQ(4, kept.targetNumber());
}

// The third argument alone decides identity: box, serial number and drive number all differ in the
// second enclosure, and it is still merged into the first.
TEST(StorageEnclosureIdentity, UniqueIdentifierDecidesAndLocationsAreReplaced) {
    Schema::ModRoot root;
    DevicePtr controller(new Schema::ArrayController(0, false, 32, 128, "U4"));
    root.getDevicePtr()->receive(controller);
    DevicePtr enclosure(new Schema::StorageEnclosure(1, "S1", "E1", 3));
    controller->receive(enclosure);
    Schema::StorageEnclosure& kept = static_cast<Schema::StorageEnclosure&>(*enclosure);
    kept.AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(0, 1));
    // The same location is added twice and both entries stay, so the list does not filter
    // duplicates. Rediscovery has to replace it, giving 1 entry and not 3.
    kept.AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(0, 1));
    EXPECT_EQ(2u, kept.driveCageLocationList().size());

    // A raw pointer because locations must be added before the device is handed over.
    // DevicePtr(fresh) then takes ownership, and from there on only kept is read.
    Schema::StorageEnclosure* fresh = new Schema::StorageEnclosure(9, "S2", "E1", 8);
    fresh->AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(2, 5));
    controller->receive(DevicePtr(fresh));
    EXPECT_EQ(1u, kept.driveCageLocationList().size());
    EXPECT_EQ(2, (*kept.driveCageLocationList().begin()).first);
    EXPECT_EQ(8, kept.nonDiskDriveNumber());
    EXPECT_EQ("S2", text(kept.getValueFor(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)));
    EXPECT_FALSE(kept == Schema::StorageEnclosure(1, "S1", "E2", 3));
}

// The left operand chooses the rule. One built from an index compares that index with the other's,
// 261 in both; one built from an address compares address bytes, and the SEP built from an index
// has none to offer. Swapping the operands can therefore change the result, which matters wherever
// equality is used to find a device.
TEST(SepIdentity, IndexOrAddressAndNotSymmetric) {
    Schema::SEP byIndex(261);
    Schema::SEP byAddress(address(someController, 0x05, 0x02));
    Schema::SEP sameBytes(address(reinterpret_cast<void*>(0x2000), 0x05, 0x02));
    Schema::SEP otherBytes(address(someController, 0x05, 0x02, 0x09));

    EXPECT_EQ(261, byIndex.bmicIndex());
    EXPECT_EQ("261", text(byIndex.getValueFor(Interface::StorageMod::SEP::ATTR_NAME_DEVICE_NUMBER)));
    EXPECT_EQ(261, byAddress.bmicIndex());
    EXPECT_EQ("261", text(byAddress.getValueFor(Interface::StorageMod::SEP::ATTR_NAME_DEVICE_NUMBER)));

    EXPECT_TRUE(byIndex == byAddress);    // the index against the other's computed index
    EXPECT_FALSE(byAddress == byIndex);   // the address against an all-zero address
    EXPECT_TRUE(byAddress == sameBytes);  // handles are not compared
    EXPECT_FALSE(byAddress == otherBytes);
}

// The index is (0 - 1) * 256 + 7 = -249, and in 16 unsigned bits that is 65536 - 249 = 65287, or
// 0xFF07. The result is a large index and not an error, so callers get no signal that the bus
// field was zero.
TEST(ExpanderIndex, ZeroBusFieldWraps) {
    Schema::Expander expander(address(someController, 0x07, 0xC0));  // bus bits of byte 7 are 0
    EXPECT_EQ(0xFF07, expander.bmicIndex());
    Schema::Expander sameBytes(address(0, 0x07, 0xC0));
    EXPECT_TRUE(expander == sameBytes);
}

// Codes above 4 give the same text as code 0, so the text does not show whether the code was
// known.
TEST(SepType, CodesAndFallback) {
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_SIMPLE", text(Schema::SEP::sepType(0)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_DIRECT_SGPIO", text(Schema::SEP::sepType(1)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_SGPIO_OVER_SMP", text(Schema::SEP::sepType(2)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_SSP", text(Schema::SEP::sepType(3)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_DIRECT_I2C", text(Schema::SEP::sepType(4)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_SIMPLE", text(Schema::SEP::sepType(5)));
    EXPECT_EQ("ATTR_VALUE_SEP_TYPE_SIMPLE", text(Schema::SEP::sepType(255)));
}

// Attribute values compare by type as well as content: the number 12 differs from the string "12"
// although both print alike. The cast picks unsigned short, the type that the phy is stored with.
TEST(PhyNumber, HeldAsANumber) {
    Schema::Phy phy(12);
    Core::AttributeValue number = phy.getPublicValueFor(Interface::StorageMod::Phy::ATTR_NAME_PHY_NUMBER);
    EXPECT_TRUE(number == Core::AttributeValue(static_cast<unsigned short>(12)));
    EXPECT_FALSE(number == Core::AttributeValue(Common::string("12")));
    EXPECT_EQ("12", text(Common::string(number)));
}

// The attributes are received in the order listed, and key is the full text expected afterwards.
struct HbaCase {
    const char* what;
    std::vector<std::pair<const char*, const char*> > attributes;
    const char* key;
};

class HbaKey : public ::testing::TestWithParam<HbaCase> {};

// The key is worked out from what the adapter holds, not from the order of arrival: the access id
// comes before the slot in one row and still prints after it.
TEST_P(HbaKey, FirstIdentifierThatApplies) {
    Schema::HostBusAdapter adapter(0);
    for (const auto& a : GetParam().attributes) adapter.Receive(Core::Attribute(a.first, a.second));
    EXPECT_EQ(GetParam().key, text(adapter.toString())) << GetParam().what;
}

namespace HBA = Interface::StorageMod::HostBusAdapter;

// The port WWN wins over the slot with access id, and that pair wins over the PCI parts. Domain,
// bus and device are each followed by an underscore and the function is not, so a bus alone gives
// HBA:4_ and a function alone HBA:1.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, HbaKey,
    ::testing::Values(
        HbaCase{"nothing", {}, "HBA:"},
        HbaCase{"wwn first",
                {{"ATTR_NAME_WWN_PORT", "50:01"}, {"ATTR_NAME_SLOT", "3"}, {"ATTR_NAME_ACCESS_ID", "X"}},
                "HBA:50:01"},
        HbaCase{"slot then access id",
                {{"ATTR_NAME_ACCESS_ID", "X9"}, {"ATTR_NAME_SLOT", "3"}, {"ATTR_NAME_PCI_BUS", "4"}},
                "HBA:3_X9"},
        HbaCase{"access id alone is not enough", {{"ATTR_NAME_ACCESS_ID", "X9"}, {"ATTR_NAME_PCI_BUS", "4"}}, "HBA:4_"},
        HbaCase{"all pci parts",
                {{"ATTR_NAME_PCI_DOMAIN", "0"},
                 {"ATTR_NAME_PCI_BUS", "4"},
                 {"ATTR_NAME_PCI_DEVICE", "2"},
                 {"ATTR_NAME_PCI_FUNCTION", "1"}},
                "HBA:0_4_2_1"},
        HbaCase{"function only", {{"ATTR_NAME_PCI_FUNCTION", "1"}}, "HBA:1"}));

// The attribute holds a list, of which only the first entry enters the key. It also outranks the
// PCI bus, which is set here to show that it is passed over.
TEST(HbaKey, FirstSasAddressOfTheList) {
    Schema::HostBusAdapter adapter(0);
    Common::list<Core::AttributeValue, Common::DefaultAllocator> addresses;
    addresses.push_back(Core::AttributeValue("5000A"));
    addresses.push_back(Core::AttributeValue("5000B"));
    adapter.Receive(Core::Attribute(HBA::ATTR_NAME_SAS_ADDRESS, Core::AttributeValue(addresses)));
    adapter.Receive(Core::Attribute(HBA::ATTR_NAME_PCI_BUS, "4"));
    EXPECT_EQ("HBA:5000A", text(adapter.toString()));
}

// Two adapters without identifying attributes both have the key HBA: and so count as equal, even
// with different handles. Equality follows the attributes held at the time of the comparison: one
// WWN on b is enough to separate them.
TEST(HbaIdentity, EqualKeysMergeOneNode) {
    Schema::HostBusAdapter a(reinterpret_cast<void*>(0x1));
    Schema::HostBusAdapter b(reinterpret_cast<void*>(0x2));
    EXPECT_TRUE(a == b);
    b.Receive(Core::Attribute(HBA::ATTR_NAME_WWN_PORT, "W"));
    EXPECT_FALSE(a == b);
    EXPECT_EQ("ATTR_VALUE_TYPE_HBA", text(a.getValueFor(KD::ATTR_NAME_TYPE)));
}

// Equality looks at the initiator id and not at the place in the tree, so the same initiator seen
// by two boxes compares equal while the keys keep the two apart. Both nodes survive because they
// were received by different parents.
TEST(InitiatorIdentity, AttributesDecideAndKeysDifferAcrossBoxes) {
    Schema::ModRoot root;
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    DevicePtr box1(new Schema::StorageSystem(path, 32, 128, "B1", "p", "f"));
    DevicePtr box2(new Schema::StorageSystem(path, 32, 128, "B2", "p", "f"));
    root.getDevicePtr()->receive(box1);
    root.getDevicePtr()->receive(box2);
    DevicePtr i1(new Schema::Initiator("WWN7"));
    DevicePtr i2(new Schema::Initiator("WWN7"));
    box1->receive(i1);
    box2->receive(i2);
    EXPECT_TRUE(*i1 == *i2);
    EXPECT_EQ("SS:B1,I:WWN7", text(i1->toString()));
    EXPECT_EQ("SS:B2,I:WWN7", text(i2->toString()));

    // Here a device of another class does become equal once its type and id attributes match,
    // unlike the tape drive, which refuses such a lookalike. The type alone is not enough.
    Schema::Phy lookalike(1);
    lookalike.Receive(Core::Attribute(KD::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_INITIATOR"));
    EXPECT_FALSE(*i1 == lookalike);
    lookalike.Receive(Core::Attribute("ATTR_NAME_INITIATOR_ID", "WWN7"));
    EXPECT_TRUE(*i1 == lookalike);
}

// Lets a test write a drive list inline, keeping the given order.
Schema::DriveNumberList numbers(std::initializer_list<unsigned short> list) {
    Schema::DriveNumberList out;
    for (unsigned short n : list) out.push_back(n);
    return out;
}

// Copies the list into a vector so that a single comparison checks length, content and order.
std::vector<unsigned short> inOrder(const Schema::DriveNumberList& list) {
    std::vector<unsigned short> out;
    for (Schema::DriveNumberList::const_iterator i = list.begin(); i != list.end(); ++i) out.push_back(*i);
    return out;
}

// The offset and size lie above 4294967295, so they would come out wrong if they passed through 32
// bits. An empty mount point leaves the attribute out altogether, and readers have to ask
// hasAttribute before taking its absence for a value.
TEST_F(UnderController, GroupsAndExtentsKeyedUnderTheirLogicalDrive) {
    DevicePtr logical(new Schema::LogicalDrive(2, 0, false, ""));
    controller->receive(logical);
    DevicePtr mirror(new Schema::MirrorGroup(0, numbers({1, 2})));
    DevicePtr parity(new Schema::ParityGroup(255, numbers({3})));
    DevicePtr extent(new Schema::DiskExtent(4, 5000000000ULL, 6000000000ULL, ""));
    logical->receive(mirror);
    logical->receive(parity);
    logical->receive(extent);
    EXPECT_EQ("AC:U1,LD:2,MG:0", text(mirror->toString()));
    EXPECT_EQ("AC:U1,LD:2,PG:255", text(parity->toString()));
    EXPECT_EQ("AC:U1,LD:2,DE:4", text(extent->toString()));
    EXPECT_EQ("5000000000", text(extent->getValueFor(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_OFFSET)));
    EXPECT_EQ("6000000000", text(extent->getValueFor(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_SIZE)));
    EXPECT_FALSE(extent->hasAttribute(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_MOUNT_POINT));
    Schema::DiskExtent mounted(1, 0, 1, "/mnt/a");
    EXPECT_EQ("/mnt/a",
              text(mounted.getValueFor(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_MOUNT_POINT)));
}

// The number identifies the group, so the second one updates the first in place. Its drive list is
// replaced as a whole: 1 and 2 do not survive next to 5, 6 and 7.
TEST_F(UnderController, GroupRediscoveryTakesTheNewDriveList) {
    DevicePtr logical(new Schema::LogicalDrive(0, 0, false, ""));
    controller->receive(logical);
    DevicePtr group(new Schema::MirrorGroup(1, numbers({1, 2})));
    logical->receive(group);
    logical->receive(DevicePtr(new Schema::MirrorGroup(1, numbers({5, 6, 7}))));
    EXPECT_EQ((std::vector<unsigned short>{5, 6, 7}), inOrder(static_cast<Schema::MirrorGroup&>(*group).groupList()));

    DevicePtr parity(new Schema::ParityGroup(0, numbers({1})));
    logical->receive(parity);
    logical->receive(DevicePtr(new Schema::ParityGroup(0, numbers({8}))));
    EXPECT_EQ((std::vector<unsigned short>{8}), inOrder(static_cast<Schema::ParityGroup&>(*parity).groupList()));
}

// Only kind and number count, not the drives, so groups of different logical drives can be equal
// and have to be told apart by their parent. The disk extent compares attributes and therefore
// accepts a Phy that carries its type and number.
TEST(GroupIdentity, SameNumberUnderDifferentDrivesIsEqual) {
    Schema::MirrorGroup a(1, numbers({1}));
    Schema::MirrorGroup b(1, numbers({9}));
    Schema::ParityGroup p(1, numbers({1}));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == p);
    Schema::Phy lookalike(0);
    lookalike.Receive(Core::Attribute(KD::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_DISK_EXTENT"));
    lookalike.Receive(Core::Attribute("ATTR_NAME_DISK_EXTENT_NUMBER", "3"));
    EXPECT_TRUE(Schema::DiskExtent(3, 0, 0, "") == lookalike);
    EXPECT_FALSE(Schema::DiskExtent(4, 0, 0, "") == lookalike);
}

// An operation that visits tape drives only.
class AnyProbe : public Core::DeviceOperation, public Schema::VisitorTapeDrive {
public:
    AnyProbe() : Core::DeviceOperation(TYPE_MODIFIER_ON_REQUEST) {}
    // The single visit for a concrete kind. The using line below keeps the base class's overloads
    // visible, which this declaration would otherwise hide.
    Core::OperationReturn visit(Schema::TapeDrive&) override {
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_SUCCESS);
    }
    using Core::DeviceOperation::visit;

protected:
    Common::string nameImpl() const override { return "OPERATION_TEST_ANY"; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
};

// The same operation succeeds on the tape drive and comes back as not reachable from the phy and
// the adapter. Asking a kind that the operation does not visit is thus an ordinary failed result
// that the caller must check, not a crash.
TEST_F(UnderController, KindsWithoutVisitorsAreNotReached) {
    DevicePtr tape(new Schema::TapeDrive(0, 1));
    DevicePtr phy(new Schema::Phy(0));
    DevicePtr hba(new Schema::HostBusAdapter(0));
    controller->receive(tape);
    controller->receive(phy);
    root.getDevicePtr()->receive(hba);
    Common::shared_ptr<Core::DeviceOperation> op(new AnyProbe());
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_SUCCESS), text(tape->perform(op).getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE),
              text(phy->perform(op).getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE),
              text(hba->perform(op).getValueFor(OR::ATTR_NAME_STATUS)));
}

// Every kind's copy keeps what its identity is made of.
TEST(Cloning, CopiesKeepTheIdentityMembers) {
    // Two bits set, so that the original array and the one in fresh differ in their data drives;
    // both have the number 3.
    PhysicalDriveMap data(128);
    data.get()[0] = 0x06;
    // Order matters: entry i is compared with fresh[i], and entries 0 and 12 are used by position
    // after the loop. SEP appears twice because its two constructors lead to different equality
    // rules.
    std::vector<DevicePtr> originals = {
        DevicePtr(new Schema::ArrayController(reinterpret_cast<void*>(0x5), true, 64, 256, "CLONE")),
        DevicePtr(new Schema::Array(3, LogicalDriveMap(), data, PhysicalDriveMap(128), PhysicalDriveMap(128),
                                    PhysicalDriveMap(128), PhysicalDriveMap(128))),
        DevicePtr(new Schema::LogicalDrive(9, 0, true, "x")),
        DevicePtr(new Schema::PhysicalDrive(0, 77, Schema::PhysicalDrive::DATA)),
        DevicePtr(new Schema::TapeDrive(reinterpret_cast<void*>(0x7), 12)),
        DevicePtr(new Schema::DriveCage(3, 4, "2I", data)),
        DevicePtr(new Schema::StorageEnclosure(1, "S", "UID-9", 2)),
        DevicePtr(new Schema::SEP(address(someController, 0x09, 0x03))),
        DevicePtr(new Schema::SEP(42)),
        DevicePtr(new Schema::Expander(address(someController, 0x11, 0x05))),
        DevicePtr(new Schema::Phy(6)),
        DevicePtr(new Schema::Initiator("IID")),
        DevicePtr(new Schema::MirrorGroup(1, numbers({1, 2}))),
        DevicePtr(new Schema::ParityGroup(2, numbers({3}))),
        DevicePtr(new Schema::DiskExtent(5, 1, 2, "/m")),
    };
    // Each entry is of the same kind as its original but differs in identity, which proves that
    // equality is not simply true for the kind. The loop runs over the length of originals, so a
    // new original needs its partner here or the loop reads past the end.
    DevicePtr fresh[] = {
        DevicePtr(new Schema::ArrayController(0, false, 32, 128, "OTHER")),
        DevicePtr(new Schema::Array(3, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                    PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128))),
        DevicePtr(new Schema::LogicalDrive(8, 0, true, "x")),
        DevicePtr(new Schema::PhysicalDrive(0, 76, Schema::PhysicalDrive::DATA)),
        DevicePtr(new Schema::TapeDrive(reinterpret_cast<void*>(0x7), 13)),
        DevicePtr(new Schema::DriveCage(3, 5, "2I", data)),
        DevicePtr(new Schema::StorageEnclosure(1, "S", "UID-8", 2)),
        DevicePtr(new Schema::SEP(address(someController, 0x0A, 0x03))),
        DevicePtr(new Schema::SEP(43)),
        DevicePtr(new Schema::Expander(address(someController, 0x12, 0x05))),
        DevicePtr(new Schema::Phy(7)),
        DevicePtr(new Schema::Initiator("IID2")),
        DevicePtr(new Schema::MirrorGroup(2, numbers({1, 2}))),
        DevicePtr(new Schema::ParityGroup(3, numbers({3}))),
        DevicePtr(new Schema::DiskExtent(6, 1, 2, "/m")),
    };
    for (size_t i = 0; i < originals.size(); ++i) {
        DevicePtr copy = originals[i]->clone();
        ASSERT_NE(originals[i].get(), copy.get());
        // Compares the dynamic types, which catches a class that inherits its clone from a base
        // and would come back as that base.
        EXPECT_EQ(typeid(*originals[i]), typeid(*copy)) << i;
        // The copy stands on the left because that operand chooses the rule for a SEP: a copy that
        // lost its address or index would fail here.
        EXPECT_TRUE(*copy == *originals[i]) << i;
        EXPECT_FALSE(*copy == *fresh[i]) << i;
        EXPECT_EQ(text(originals[i]->toString()), text(copy->toString())) << i;
    }
    // The handle is kept separately by three base classes, so the copy has to carry all three. The
    // equality check in the loop does not look at them one by one.
    DevicePtr controllerClone = originals[0]->clone();
    const Schema::ArrayController& controllerCopy = static_cast<const Schema::ArrayController&>(*controllerClone);
    EXPECT_EQ(reinterpret_cast<void*>(0x5), controllerCopy.ConcreteBMICDevice::handle());
    EXPECT_EQ(reinterpret_cast<void*>(0x5), controllerCopy.ConcreteZOLPDevice::handle());
    EXPECT_EQ(reinterpret_cast<void*>(0x5), controllerCopy.ConcreteSCSIDevice::handle());
    ZOLPDevice::ZOLPRequest request;
    EXPECT_FALSE(controllerCopy.sendZOLPCommand(request));
    EXPECT_TRUE(controllerCopy.isRemote());
    EXPECT_EQ(256, controllerCopy.maxPhysicalUnits());
    // Group equality ignores the drive list, so a clone that lost its drives would pass the loop;
    // the list is therefore checked on its own.
    DevicePtr groupCopy = originals[12]->clone();
    EXPECT_EQ((std::vector<unsigned short>{1, 2}), inOrder(static_cast<Schema::MirrorGroup&>(*groupCopy).groupList()));
}

}  // namespace
