// A storage tree assembled by hand: identity keys, unique ids, merging of
// re-discovered devices and the dispatch of operations to kinds.
#include <gtest/gtest.h>

#include <string>

#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"

namespace tree_test {

using Schema::DevicePtr;
namespace KD = Interface::KELMMod::Device;

// Copies by pointer and length, so the whole string is compared and gtest can print it on a
// mismatch.
std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

// Drive n is bit n % 8 of byte n / 8, lowest bit first: drive 10 sets bit 2 of byte 1, which is
// 0x04. Nothing here checks the range, so numbers must stay below the 128 the map is made for.
PhysicalDriveMap drives(std::initializer_list<unsigned int> numbers) {
    PhysicalDriveMap map(128);
    for (unsigned int n : numbers) map.get()[n / 8] |= static_cast<unsigned char>(1u << (n % 8));
    return map;
}

// Only the data drive map is filled; the logical drive map and the other four physical drive maps
// stay empty. Two arrays made here can therefore differ only in number and data drives.
DevicePtr makeArray(unsigned short number, std::initializer_list<unsigned int> data) {
    return DevicePtr(new Schema::Array(number, LogicalDriveMap(), drives(data), PhysicalDriveMap(128),
                                       PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
}

// The id is the part of the key that follows "AC:", so two controllers made with the same id count
// as the same device.
DevicePtr makeController(const char* id) { return DevicePtr(new Schema::ArrayController(0, false, 32, 128, id)); }

// The chassis is what the key shows after "SS:"; the path and the other texts are the same for
// each system made here.
DevicePtr makeStorageSystem(const char* chassis) {
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    return DevicePtr(new Schema::StorageSystem(path, 32, 128, chassis, "box", "fibre"));
}

class StorageTree : public ::testing::Test {
protected:
    // The root must be declared before rootPtr, because members are initialised in declaration
    // order and rootPtr is taken from it. It is also destroyed last, after the pointer to it.
    Schema::ModRoot root;
    DevicePtr rootPtr = root.getDevicePtr();
};

// Parents are attached from the top down, so each child finds its controller when its key is
// built. The logical drive hangs below the array, yet its key names only the controller and skips
// "A:2".
TEST_F(StorageTree, KeysOfLocalControllerSubtree) {
    DevicePtr controller = makeController("P0-S3");
    rootPtr->receive(controller);
    DevicePtr array = makeArray(2, {0, 1});
    controller->receive(array);
    DevicePtr logical(new Schema::LogicalDrive(7, 0, false, ""));
    array->receive(logical);
    DevicePtr physical(new Schema::PhysicalDrive(0, 5, Schema::PhysicalDrive::DATA));
    controller->receive(physical);

    EXPECT_EQ("AC:P0-S3", text(controller->toString()));
    EXPECT_EQ("AC:P0-S3,A:2", text(array->toString()));
    EXPECT_EQ("AC:P0-S3,LD:7", text(logical->toString()));
    EXPECT_EQ("AC:P0-S3,PD:5", text(physical->toString()));
    // The key becomes the unique id when the parent takes the child.
    EXPECT_EQ("AC:P0-S3,LD:7", text(logical->getValueFor(KD::ATTR_NAME_UNIQUE_ID)));
    EXPECT_EQ("AC:P0-S3,PD:5", text(physical->getValueFor(KD::ATTR_NAME_UNIQUE_ID)));
}

// Below a storage system the array and the drive take the system's key as their prefix instead of
// the controller's. The controller keeps its own bare key, as it does without a storage system.
TEST_F(StorageTree, StorageSystemAnchorsItsDescendants) {
    DevicePtr box = makeStorageSystem("CHS123");
    rootPtr->receive(box);
    DevicePtr controller = makeController("REMOTE1");
    box->receive(controller);
    DevicePtr array = makeArray(2, {3});
    controller->receive(array);
    DevicePtr physical(new Schema::PhysicalDrive(0, 5, Schema::PhysicalDrive::SPARE));
    controller->receive(physical);

    EXPECT_EQ("SS:CHS123", text(box->toString()));
    EXPECT_EQ("AC:REMOTE1", text(controller->toString()));
    EXPECT_EQ("SS:CHS123,A:2", text(array->toString()));
    EXPECT_EQ("SS:CHS123,PD:5", text(physical->toString()));
}

// Without a parent the prefix is empty but the separating comma stays. Building the key must not
// need a parent.
TEST_F(StorageTree, DetachedDevicesStillHaveAKey) {
    Schema::PhysicalDrive loose(0, 4, Schema::PhysicalDrive::DATA);
    EXPECT_EQ(",PD:4", text(loose.toString()));
}

// Each new root takes the next number, so the second key is the first plus one; a root built
// between the two would break that. Copying takes no number, which is why the copy equals its
// source.
TEST(ModRootKey, CounterAdvancesAndCopiesKeepTheirKey) {
    Schema::ModRoot first;
    Schema::ModRoot second;
    const std::string a = text(first.toString());
    const std::string b = text(second.toString());
    // This must stop the test on failure, since the next step drops the three characters of "MR:"
    // and std::stoul throws if no number follows.
    ASSERT_EQ(0u, a.find("MR:"));
    EXPECT_EQ(std::stoul(a.substr(3)) + 1, std::stoul(b.substr(3)));
    Schema::ModRoot copy(first);
    EXPECT_EQ(a, text(copy.toString()));
    EXPECT_TRUE(copy == first);
    EXPECT_FALSE(second == first);
    // A root has no parent to assign its unique id, so it must publish the id by itself.
    EXPECT_EQ(a, text(first.getValueFor(KD::ATTR_NAME_UNIQUE_ID)));
    EXPECT_EQ("ATTR_VALUE_TYPE_MOD_ROOT", text(first.getValueFor(KD::ATTR_NAME_TYPE)));
}

// The root hands out pointers to itself that do not own it. The inner scope ends both the held
// pointer and the child with its parent pointer, so a deleting pointer would already have
// destroyed the root before the check below.
TEST(ModRootSelf, PointsAtTheRootAndNeverDeletesIt) {
    Schema::ModRoot* root = new Schema::ModRoot();
    {
        DevicePtr held = root->getDevicePtr();
        EXPECT_EQ(root, held.get());
        DevicePtr child = makeController("C0");
        held->receive(child);
        EXPECT_EQ(root, child->pParent().get());
    }
    // Every pointer handed out is gone and the root is still alive; its
    // owner deletes it exactly once (ASan reports a second delete).
    EXPECT_EQ("ATTR_VALUE_TYPE_MOD_ROOT", text(root->getValueFor(KD::ATTR_NAME_TYPE)));
    delete root;
}

// Arrays 1 and 4 over drives 0 and 1 are equal, while two arrays numbered 1 over different drives
// are not. Renumbering must not make an array look new.
TEST(ArrayIdentity, DataDrivesDecideNotTheNumber) {
    DevicePtr a = makeArray(1, {0, 1});
    DevicePtr renumbered = makeArray(4, {0, 1});
    DevicePtr other = makeArray(1, {0, 2});
    EXPECT_TRUE(*a == *renumbered);
    EXPECT_FALSE(*a == *other);
}

// Receiving an array equal to an existing child updates that child instead of adding a second one.
// The deleted mark is set first so that its clearing can be seen.
TEST(ArrayIdentity, RediscoveryKeepsNodeAndTakesNumberMapsAndClearsDeleted) {
    Schema::ModRoot root;
    DevicePtr controller = makeController("C1");
    root.getDevicePtr()->receive(controller);
    DevicePtr array = makeArray(1, {0, 1});
    controller->receive(array);
    static_cast<Schema::Array&>(*array).isDeleted(true);

    // Same data drives, new number: this counts as the array already held, so its number moves
    // from 1 to 3.
    controller->receive(makeArray(3, {0, 1}));
    int children = 0;
    for (Core::DeviceIterator it = controller->beginChild(); it != controller->endChild(); ++it) ++children;
    EXPECT_EQ(1, children);
    Schema::Array& kept = static_cast<Schema::Array&>(*array);
    EXPECT_FALSE(kept.isDeleted());
    EXPECT_EQ(3, kept.arrayNumber());
    // The key is built from the current number, so it follows the merge.
    EXPECT_EQ("AC:C1,A:3", text(kept.toString()));
}

// A two-digit number tells decimal text apart from a single character or a hexadecimal digit. The
// array has no data drives, which must not matter here.
TEST(ArrayAttributes, NumberIsPublishedAsDecimalText) {
    DevicePtr array = makeArray(10, {});
    EXPECT_EQ("10", text(array->getValueFor(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER)));
    EXPECT_EQ("ATTR_VALUE_TYPE_ARRAY", text(array->getValueFor(KD::ATTR_NAME_TYPE)));
}

// The merge replaces the attributes instead of adding to them: the firmware version, set only on
// the old node, must go, while type and unique id are still there afterwards.
TEST(ControllerRediscovery, LosesAttributesTheNewReadingLacksAndTakesItsFlags) {
    Schema::ModRoot root;
    DevicePtr controller = makeController("C7");
    root.getDevicePtr()->receive(controller);
    controller->Receive(Core::Attribute(Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION, "1.0"));

    // The same id makes this the same controller to the root. Its flags are set before the root
    // receives it, because the merge takes them over at that moment.
    DevicePtr fresh = makeController("C7");
    Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
    reinterpret_cast<unsigned char*>(identify.get())[145] = 0x20;  // SAS features
    static_cast<Schema::ArrayController&>(*fresh).InitializeSupport(identify);
    root.getDevicePtr()->receive(fresh);

    Schema::ArrayController& kept = static_cast<Schema::ArrayController&>(*controller);
    EXPECT_FALSE(kept.hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION));
    EXPECT_TRUE(kept.sasFeatureSupport());
    EXPECT_EQ("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", text(kept.getValueFor(KD::ATTR_NAME_TYPE)));
    EXPECT_EQ("AC:C7", text(kept.getValueFor(KD::ATTR_NAME_UNIQUE_ID)));
}

// Drive number 3 comes back with another drive type and is still merged into the old node. The old
// WWID disappears and the type turns to spare, so nothing of the earlier reading lingers.
TEST(PhysicalDriveRediscovery, CarriesOnlyTheNewReading) {
    Schema::ModRoot root;
    DevicePtr controller = makeController("C2");
    root.getDevicePtr()->receive(controller);
    DevicePtr drive(new Schema::PhysicalDrive(0, 3, Schema::PhysicalDrive::DATA));
    controller->receive(drive);
    drive->Receive(Core::Attribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_WWID, "old"));
    controller->receive(DevicePtr(new Schema::PhysicalDrive(0, 3, Schema::PhysicalDrive::SPARE)));
    EXPECT_FALSE(drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_WWID));
    EXPECT_EQ("ATTR_VALUE_DRIVE_TYPE_SPARE",
              text(drive->getValueFor(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE)));
}

// The cast passes a value that has no drive type text. The attribute is then left out, not
// published empty, and the device number is still there.
TEST(PhysicalDriveType, UnknownTypeHasNoDriveTypeAttribute) {
    Schema::PhysicalDrive drive(0, 1, static_cast<Schema::PhysicalDrive::EnDriveType>(3));
    EXPECT_FALSE(drive.hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE));
    EXPECT_EQ("1", text(drive.getValueFor(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DEVICE_NUMBER)));
}

// Drives a and b differ in use and access name but are equal, as both are logical drives numbered
// 3. The physical drive shares the number and differs by type. An empty access name is not stored
// as an attribute.
TEST(LogicalDriveIdentity, EqualByTypeAndNumberText) {
    Schema::LogicalDrive a(3, 0, true, "vol");
    Schema::LogicalDrive b(3, 0, false, "");
    Schema::LogicalDrive c(4, 0, true, "vol");
    Schema::PhysicalDrive pd(0, 3, Schema::PhysicalDrive::DATA);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == pd);
    EXPECT_TRUE(a.isLogicalDriveInUse());
    EXPECT_FALSE(b.isLogicalDriveInUse());
    EXPECT_EQ(3, a.logicalDriveNumber());
    EXPECT_FALSE(b.hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME));
    EXPECT_EQ("vol", text(a.getValueFor(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME)));
}

// States form a list, not a set: adding S1 twice gives two entries, and the order of adding is
// kept.
TEST(LogicalDriveState, AddStateKeepsDuplicatesInOrder) {
    Schema::LogicalDrive drive(0, 0, false, "");
    drive.AddState("S1");
    drive.AddState("S1");
    drive.AddState("S2");
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> StateList;
    StateList states = drive.getPublicValueFor(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATE);
    // The size is asserted first because the iterator below is read three times without an end
    // check.
    ASSERT_EQ(3u, states.size());
    StateList::const_iterator it = states.begin();
    EXPECT_EQ("S1", text(Common::string(*it)));
    ++it;
    EXPECT_EQ("S1", text(Common::string(*it)));
    ++it;
    EXPECT_EQ("S2", text(Common::string(*it)));
}

// An operation that visits logical drives only.
class LogicalDriveProbe : public Core::DeviceOperation, public Schema::VisitorLogicalDrive {
public:
    LogicalDriveProbe() : Core::DeviceOperation(TYPE_MODIFIER_ON_REQUEST) {}
    // Remembers the drive, so a test can tell a real visit from a mere status. Declaring visit
    // here hides the base class overloads, which the using declaration brings back.
    Core::OperationReturn visit(Schema::LogicalDrive& drive) override {
        visited = &drive;
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    using Core::DeviceOperation::visit;
    Schema::LogicalDrive* visited = nullptr;

protected:
    Common::string nameImpl() const override { return "OPERATION_TEST_PROBE"; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }
};

// The array holds a logical drive, but performing on the array must not descend to it: the answer
// is "not reachable" and the probe stays untouched. The same operation then succeeds on the drive
// itself.
TEST(Dispatch, ReachesOnlyTheKindsTheOperationVisits) {
    namespace OR = Interface::KELMMod::OperationReturn;
    Schema::ModRoot root;
    DevicePtr controller = makeController("C9");
    root.getDevicePtr()->receive(controller);
    DevicePtr array = makeArray(0, {1});
    controller->receive(array);
    DevicePtr logical(new Schema::LogicalDrive(1, 0, false, ""));
    array->receive(logical);

    // The shared pointer owns the probe; the raw pointer is valid only while the operation lives
    // and serves to read the result.
    LogicalDriveProbe* probe = new LogicalDriveProbe();
    Common::shared_ptr<Core::DeviceOperation> operation(probe);
    Core::OperationReturn onArray = array->perform(operation);
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE),
              text(onArray.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(nullptr, probe->visited);

    Core::OperationReturn onDrive = logical->perform(operation);
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_SUCCESS), text(onDrive.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_EQ(logical.get(), probe->visited);
}

}  // namespace tree_test
