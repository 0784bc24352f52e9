// Storage-system paths: the best path first, every interface bound to its
// handle, taking over the paths discovery finds now, and losing them when
// the box is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/modroot.h"
#include "schema/storagesystem.h"

namespace storagesystem_test {

using Schema::DevicePtr;
using Schema::StorageSystem;
typedef StorageSystem::_STORAGE_SYSTEM_PATH Path;
namespace SS = Interface::StorageMod::StorageSystem;
namespace OR = Interface::KELMMod::OperationReturn;

// Turns the library's string into a std::string by its size, so comparisons and failure messages
// work with the standard type.
std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

// Makes a handle out of a small number. The tests compare such handles and do not use them to
// reach a device.
void* handle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// The bus type defaults to 4, which puts no limit on the buffer; tests that want the SCSI limit
// pass 3.
Path path(uintptr_t h, bool active, unsigned char slot, unsigned char port, uintptr_t host, unsigned char bus = 4) {
    Path p;
    p.handle = handle(h);
    p.hostHandle = handle(host);
    p.active = active;
    p.slot = slot;
    p.hbaPort = port;
    p.busType = bus;
    return p;
}

std::vector<uintptr_t> handles(const StorageSystem& box) {
    std::vector<uintptr_t> out;
    // The list is kept in a local variable so that begin and end belong to the same list. Its
    // order is the box's order of preference, best path first.
    StorageSystem::PathList paths = box.storageSystemPathList();
    for (StorageSystem::PathList::const_iterator it = paths.begin(); it != paths.end(); ++it)
        out.push_back(reinterpret_cast<uintptr_t>((*it).handle));
    return out;
}

// Each of the three interfaces has a handle of its own, so the calls are qualified and checked one
// by one; a change of path that missed one would leave it talking to the old handle. Pass 0 to
// check that the box is unbound.
void expectBoundTo(const StorageSystem& box, uintptr_t h) {
    EXPECT_EQ(handle(h), box.ConcreteBMICDevice::handle());
    EXPECT_EQ(handle(h), box.ConcreteZOLPDevice::handle());
    EXPECT_EQ(handle(h), box.ConcreteSCSIDevice::handle());
}

TEST(StorageSystemPaths, ActivePathComesFirstAndTakesTheHandle) {
    StorageSystem box(path(0x10, false, 0, 0, 1), 32, 128, "CH1", "box", "fibre");
    // The constructor binds the handle at once, even though its only path is inactive.
    expectBoundTo(box, 0x10);
    // The new path loses on slot, port and host handle alike (1, 1, 9 against 0, 0, 1), so being
    // active is the one thing that can put it first.
    box.AddStorageSystemPath(path(0x20, true, 1, 1, 9));
    EXPECT_EQ((std::vector<uintptr_t>{0x20, 0x10}), handles(box));
    expectBoundTo(box, 0x20);
}

TEST(StorageSystemPaths, OrderBySlotThenPortThenHostHandle) {
    StorageSystem box(path(0x1, false, 1, 0, 0), 32, 128, "CH1", "box", "fibre");
    box.AddStorageSystemPath(path(0x2, false, 0, 5, 0));
    box.AddStorageSystemPath(path(0x3, false, 0, 2, 7));
    box.AddStorageSystemPath(path(0x4, false, 0, 2, 3));
    // No path is active, so the other keys decide. 0x1 is in slot 1 and goes last; in slot 0, port
    // 2 comes before port 5, which puts 0x2 third; the two left share port 2, and host handle 3
    // comes before 7, so 0x4 leads 0x3.
    EXPECT_EQ((std::vector<uintptr_t>{0x4, 0x3, 0x2, 0x1}), handles(box));
    expectBoundTo(box, 0x4);
}

TEST(StorageSystemPaths, EquivalentPathsKeepTheirOrderAcrossSorts) {
    StorageSystem box(path(0x1, true, 0, 0, 5), 32, 128, "CH1", "box", "fibre");
    box.AddStorageSystemPath(path(0x2, true, 0, 0, 5));
    box.AddStorageSystemPath(path(0x3, false, 0, 0, 5));
    box.AddStorageSystemPath(path(0x4, false, 0, 0, 5));
    // Within the active pair and within the inactive pair all sort keys are equal, so the order of
    // adding must hold. Otherwise the handle in use could change just because another path was
    // added.
    EXPECT_EQ((std::vector<uintptr_t>{0x1, 0x2, 0x3, 0x4}), handles(box));
    expectBoundTo(box, 0x1);
}

TEST(StorageSystemPaths, ClearingUnbindsEveryInterface) {
    StorageSystem box(path(0x10, true, 0, 0, 1, 3), 32, 128, "CH1", "box", "scsi");
    EXPECT_EQ(500000u, box.bufferSizeLimit());
    box.ClearStorageSystemPathList();
    EXPECT_TRUE(handles(box).empty());
    expectBoundTo(box, 0);
    // The limit follows the current path, so it drops from 500000 to 0 once no path is left.
    EXPECT_EQ(0u, box.bufferSizeLimit());
}

TEST(StorageSystemPaths, BufferLimitOnlyForScsiAttachedBoxes) {
    StorageSystem fibre(path(0x10, true, 0, 0, 1, 4), 32, 128, "CH1", "box", "fibre");
    EXPECT_EQ(0u, fibre.bufferSizeLimit());
    StorageSystem scsi(path(0x10, true, 0, 0, 1, 3), 32, 128, "CH2", "box", "scsi");
    EXPECT_EQ(500000u, scsi.bufferSizeLimit());
}

// What the finder of storage systems reports in a test, and how many of
// the storage systems it built are still alive.
std::vector<std::pair<std::string, std::vector<Path> > > g_found;
int g_built = 0;
// Whether the finder identified every remote controller.
bool g_identified = true;

// The product text "new" lets a test see that a box took its data from the finder's result. The
// destructor counts down even when the box is deleted through a StorageSystem pointer, because the
// base destructor is virtual.
class CountedStorageSystem : public StorageSystem {
public:
    CountedStorageSystem(const Path& p, const char* chassis) : StorageSystem(p, 32, 128, chassis, "new", "fibre-new") {
        ++g_built;
    }
    ~CountedStorageSystem() override { --g_built; }
};

// Stands in for discovery: it builds one box for each entry of g_found and hands it over in the
// map as a raw pointer, which the caller has to release. Each entry needs at least one path, since
// the first goes to the constructor, and a chassis of its own, since a repeated one would
// overwrite the earlier pointer.
bool scriptedFinder(Common::map<Common::string, StorageSystem*, Common::DefaultAllocator>& found) {
    for (size_t i = 0; i < g_found.size(); ++i) {
        StorageSystem* box = new CountedStorageSystem(g_found[i].second[0], g_found[i].first.c_str());
        for (size_t j = 1; j < g_found[i].second.size(); ++j) box->AddStorageSystemPath(g_found[i].second[j]);
        found[g_found[i].first.c_str()] = box;
    }
    // The map is filled even when the answer is false; false says only that some remote controller
    // was not identified.
    return g_identified;
}

// Every test starts with an empty script, so a refresh finds no box until the test adds one to
// g_found.
class RefreshHandles : public ::testing::Test {
protected:
    void SetUp() override {
        g_found.clear();
        g_built = 0;
        g_identified = true;
        Schema::SetStorageSystemFinder(&scriptedFinder);
    }
    void TearDown() override {
        // The finder is a global setting and would otherwise still be in place for tests outside
        // this fixture.
        Schema::SetStorageSystemFinder(0);
        // Local variables of the test body are gone by now, and the boxes made there are plain
        // StorageSystem objects that are not counted, so a remainder can come only from the
        // finder's map.
        EXPECT_EQ(0, g_built) << "every storage system the finder built must be released";
    }
};

TEST_F(RefreshHandles, ChassisFoundAgainTakesTheNewPaths) {
    StorageSystem box(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre");
    // Another chassis is listed first, so taking the first box found instead of the matching one
    // would show up as handle 0x99.
    g_found.push_back({"CH0", {path(0x99, true, 0, 0, 1)}});
    g_found.push_back({"CH1", {path(0x30, false, 0, 0, 1), path(0x40, true, 1, 0, 2)}});
    Core::OperationReturn result = box.refreshHandles();
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_SUCCESS), text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    // The old path 0x10 is dropped, not merged, and the new ones are ranked as usual: 0x40 is
    // active and passes 0x30 in spite of its higher slot.
    EXPECT_EQ((std::vector<uintptr_t>{0x40, 0x30}), handles(box));
    expectBoundTo(box, 0x40);
    EXPECT_EQ("new", text(box.productID()));
}

TEST_F(RefreshHandles, ChassisGoneClearsPathsAndFails) {
    StorageSystem box(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre");
    // Discovery does find a box, but with a different chassis; the test box must not take over its
    // path.
    g_found.push_back({"CH2", {path(0x99, true, 0, 0, 1)}});
    Core::OperationReturn result = box.refreshHandles();
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_FAILURE), text(result.getValueFor(OR::ATTR_NAME_STATUS)));
    EXPECT_TRUE(handles(box).empty());
    expectBoundTo(box, 0);
}

TEST_F(RefreshHandles, ReenumerateStopsWhenTheBoxIsGone) {
    Schema::ModRoot root;
    DevicePtr box(new StorageSystem(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre"));
    root.getDevicePtr()->receive(box);
    Core::OperationReturnList returns = box->Reenumerate(Core::ReenumeratePredicate());
    // The script is empty, so the refresh fails, and its failure is the only entry: nothing
    // further is enumerated without a handle.
    ASSERT_EQ(1u, returns.size());
    EXPECT_EQ(std::string(OR::ATTR_VALUE_STATUS_FAILURE), text((*returns.begin()).getValueFor(OR::ATTR_NAME_STATUS)));
    expectBoundTo(static_cast<StorageSystem&>(*box), 0);
}

TEST_F(RefreshHandles, ReenumerateGoesOnWhenTheBoxIsFound) {
    Schema::ModRoot root;
    DevicePtr box(new StorageSystem(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre"));
    root.getDevicePtr()->receive(box);
    g_found.push_back({"CH1", {path(0x50, true, 0, 0, 1)}});
    Core::OperationReturnList returns = box->Reenumerate(Core::ReenumeratePredicate());
    // How many results come back is left open; the test asks only that none of them is a failure.
    for (Core::OperationReturnList::const_iterator it = returns.begin(); it != returns.end(); ++it)
        EXPECT_NE(std::string(OR::ATTR_VALUE_STATUS_FAILURE), text((*it).getValueFor(OR::ATTR_NAME_STATUS)));
    expectBoundTo(static_cast<StorageSystem&>(*box), 0x50);
}

// The mark of a controller not identified that an earlier command line set comes off with a
// reading of every box that finds them all, once the tree holds each box found but the one read
// (which takes its new paths now) with every path found; the mark a line sets stands for the line.
TEST_F(RefreshHandles, AReadingOfEveryBoxTakesOffTheMarkOfAnEarlierLine) {
    Schema::ModRoot root;
    DevicePtr box(new StorageSystem(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre"));
    DevicePtr other(new StorageSystem(path(0x20, true, 0, 0, 1), 32, 128, "CH2", "old", "fibre"));
    root.getDevicePtr()->receive(box);
    root.getDevicePtr()->receive(other);
    // Plays one reading and returns whether the mark is set afterwards. With newLine the mark is
    // aged first, as at the start of another command line. Only the first box is refreshed; the
    // other keeps the paths it was built with.
    const auto markedAfterRead = [&](bool newLine) {
        if (newLine) Schema::ageRemoteControllersMark(*box);
        static_cast<StorageSystem&>(*box).refreshHandles();
        return Schema::remoteControllersNotAllRead(*box);
    };
    // Discovery reports exactly what the tree holds, so at first the finder's answer is the only
    // thing that can set the mark.
    g_found = {{"CH1", {path(0x10, true, 0, 0, 1)}}, {"CH2", {path(0x20, true, 0, 0, 1)}}};
    g_identified = false;
    EXPECT_TRUE(markedAfterRead(true));
    g_identified = true;
    EXPECT_TRUE(markedAfterRead(false)) << "the line keeps its first answer";
    // The mark is now from an earlier line, everything was identified and both boxes match the
    // tree, so it comes off.
    EXPECT_FALSE(markedAfterRead(true));
    g_found[1].second.push_back(path(0x21, false, 0, 0, 2));
    g_identified = false;
    // Sets the mark again, so that the next step can show it staying on.
    EXPECT_TRUE(markedAfterRead(true));
    g_identified = true;
    // The finder identifies everything this time, but refreshing CH1 does not give CH2 its path
    // 0x21, so the tree is still incomplete.
    EXPECT_TRUE(markedAfterRead(true)) << "the other box has a path the tree does not hold";
    g_found[1].second.pop_back();
    // The extra path moves from CH2 to CH1, the box being read, which takes it over in the same
    // call.
    g_found[0].second.push_back(path(0x11, false, 0, 0, 2));
    EXPECT_FALSE(markedAfterRead(true)) << "the box read takes its new path";
    g_found.push_back({"CH3", {path(0x30, true, 0, 0, 1)}});
    // The mark had just come off and the finder still answers true, so the unknown chassis alone
    // brings it back.
    EXPECT_TRUE(markedAfterRead(true)) << "a box the tree does not hold";
}

TEST(StorageSystemUpdate, AnotherKindChangesNothing) {
    StorageSystem box(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "old", "fibre");
    Schema::ModRoot other;
    // A root is no storage system and has no paths to offer; the update must leave the box as it
    // is and not clear it.
    box.UpdateWith(other.getDevicePtr());
    EXPECT_EQ((std::vector<uintptr_t>{0x10}), handles(box));
    EXPECT_EQ("old", text(box.productID()));
}

TEST(StorageSystemIdentity, ChassisSerialDecidesWhateverTheKind) {
    StorageSystem box(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "a", "fibre");
    StorageSystem same(path(0x20, false, 0, 0, 1), 32, 128, "CH1", "b", "scsi");
    StorageSystem other(path(0x10, true, 0, 0, 1), 32, 128, "CH2", "a", "fibre");
    Schema::ModRoot impostor;
    // Handle, active state, product and bus text all differ here, while the next box shares all of
    // them and differs in chassis alone.
    EXPECT_TRUE(box == same);
    EXPECT_FALSE(box == other);
    EXPECT_FALSE(box == impostor);
    // Once the root publishes the same chassis serial it counts as equal, so the comparison goes
    // by the attribute and not by the class of the other device.
    impostor.Receive(Core::Attribute(SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER, "CH1"));
    EXPECT_TRUE(box == impostor);
    EXPECT_EQ("SS:CH1", text(box.toString()));
}

TEST(StorageSystemCopy, KeepsPathsListsTextsAndSettings) {
    StorageSystem box(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "prod", "fibre");
    box.AddStorageSystemPath(path(0x20, false, 0, 0, 1));
    box.AddACLEntry(StorageSystem::ACLEntry(0xFFFF, "WWN1"));
    LogicalDriveMap owned;
    // 0x05 sets bits 0 and 2 of the first byte, a value that an empty map could not match by
    // chance.
    owned.get()[0] = 0x05;
    box.ActiveActiveSettings(true, owned);
    DevicePtr copy = box.clone();
    StorageSystem& c = static_cast<StorageSystem&>(*copy);
    EXPECT_EQ((std::vector<uintptr_t>{0x10, 0x20}), handles(c));
    ASSERT_EQ(1u, c.aclEntryList().size());
    EXPECT_EQ(0xFFFF, (*c.aclEntryList().begin()).first);
    EXPECT_EQ("prod", text(c.productID()));
    EXPECT_EQ("fibre", text(c.busType()));
    EXPECT_TRUE(c.hasActiveActiveSettings());
    EXPECT_TRUE(c.lunOwnership() == owned);
    // The copy's interfaces must be bound as well; a copied path list alone would leave them
    // without a handle.
    expectBoundTo(c, 0x10);
}

// A controller whose bus rescan answers as scripted.
class RescanController : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, RescanController>,
                         public SCSIDevice {
public:
    // The id is used for equality and as the entry in the asked list. That list belongs to the
    // test and must exist for as long as rescans are made.
    RescanController(const char* id, bool answer, std::vector<std::string>* asked)
        : m_id(id), m_answer(answer), m_asked(asked) {
        // Publishes the type of an array controller, so that by its attributes the device passes
        // for one in the tree.
        Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    }
    // Compares by id, so controllers with different ids under one box count as different devices.
    bool operator==(const Core::Device& other) const override {
        const RescanController* c = dynamic_cast<const RescanController*>(&other);
        return c != nullptr && c->m_id == m_id;
    }
    bool sendSCSICommand(SCSIRequest&) const override { return false; }
    uint32_t bufferSizeLimit() const override { return 0; }
    bool rescanScsiBus() const override {
        // The call is recorded before the answer is given, so a controller that fails appears in
        // the list too.
        m_asked->push_back(m_id);
        return m_answer;
    }

protected:
    Common::string toStringImpl() const override { return Common::string("AC:") + m_id.c_str(); }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override { return Core::OperationReturn(); }

private:
    std::string m_id;
    bool m_answer;
    std::vector<std::string>* m_asked;
};

TEST(StorageSystemRescan, TrueWithoutControllers) {
    Schema::ModRoot root;
    DevicePtr box(new StorageSystem(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "a", "fibre"));
    root.getDevicePtr()->receive(box);
    // With no controller below the box nothing can fail, and that counts as success.
    EXPECT_TRUE(static_cast<StorageSystem&>(*box).rescanScsiBus());
}

TEST(StorageSystemRescan, StopsAtTheFirstControllerThatFails) {
    Schema::ModRoot root;
    DevicePtr box(new StorageSystem(path(0x10, true, 0, 0, 1), 32, 128, "CH1", "a", "fibre"));
    root.getDevicePtr()->receive(box);
    std::vector<std::string> asked;
    box->receive(DevicePtr(new RescanController("A", true, &asked)));
    box->receive(DevicePtr(new RescanController("B", false, &asked)));
    box->receive(DevicePtr(new RescanController("C", true, &asked)));
    EXPECT_FALSE(static_cast<StorageSystem&>(*box).rescanScsiBus());
    // All three write to the same list, which therefore shows the order as well: A succeeds, B
    // fails, and C is not asked.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), asked);
}

}  // namespace storagesystem_test
