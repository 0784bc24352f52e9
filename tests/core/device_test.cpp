/*
 * Checks the rules a device tree keeps while devices are added, merged, cloned, linked and
 * released. Each test hangs devices below a fresh root with receive(), which appends a new child
 * or merges an equal one, and then inspects ids, parent links, locks and associations. Operations
 * come from registries shared by all devices of a kind, so a test that fills one empties it again
 * before it ends. Parent links must follow the tree: they are set when a child is received and cut
 * when it is cleared, pruned or outlives its parent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/deviceassociation.h"
#include "testtree.h"

using namespace TestTree;
using namespace Interface::KELMMod::OperationReturn;

namespace {

// Counts how often the operation body really runs, which tells a refused perform from one that ran
// and failed.
class CountingRead : public ScriptedRead {
public:
    int visits = 0;
    Core::OperationReturn visit(Core::Device& device) override {
        ++visits;
        return ScriptedRead::visit(device);
    }
};

// Records ids in the order the devices are visited and returns a default result each time.
class OrderVisitor : public Core::VisitorDevice {
public:
    std::vector<std::string> order;
    Core::OperationReturn visit(Core::Device& device) override {
        order.push_back(idOf(device));
        return Core::OperationReturn();
    }
};

// Hardware is a single shared instance, so its script is reset before each test. The operation
// registries are not touched here.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Hardware::instance().reset(); }
    DevicePtr root{new Root()};
};

TEST_F(DeviceTest, ANewChildIsAppendedAndStampedWithItsId) {
    DevicePtr controller(new Controller("1"));
    // A true result means the device itself went into the child list; an equal child gives false
    // because it is merged.
    EXPECT_TRUE(root->receive(controller));
    EXPECT_TRUE(root->receive(DevicePtr(new Controller("2"))));
    EXPECT_EQ((std::vector<std::string>{"AC:1", "AC:2"}), childIds(*root));
    EXPECT_TRUE(controller->hasParent());
    EXPECT_TRUE(controller->pParent().get() == root.get());
    EXPECT_EQ(Common::string("AC:1"), controller->getValueFor(UID()));
}

// The child already in the tree stays the same object and takes over the twin's attributes. STATUS
// goes from OK to FAILED, ONLY_OLD survives because the twin has no such attribute, and the array
// below is kept.
TEST_F(DeviceTest, AnEqualChildIsMergedInPlace) {
    DevicePtr controller(new Controller("1"));
    controller->Receive(Attribute("STATUS", "OK"));
    controller->Receive(Attribute("ONLY_OLD", "kept"));
    root->receive(controller);
    controller->receive(DevicePtr(new Array("a")));

    DevicePtr twin(new Controller("1"));
    twin->Receive(Attribute("STATUS", "FAILED"));
    twin->ReceivePrivateAttribute(Core::PrivateAttribute("RATIO", Common::Any(3u)));
    // False does not mean the data was lost: the twin's values were taken over, but the twin
    // itself was not inserted and so gets no parent.
    EXPECT_FALSE(root->receive(twin));
    EXPECT_EQ((std::vector<std::string>{"AC:1"}), childIds(*root));
    EXPECT_TRUE(child(*root, "AC:1").get() == controller.get());
    EXPECT_EQ(Common::string("FAILED"), controller->getValueFor("STATUS"));
    EXPECT_EQ(Common::string("kept"), controller->getValueFor("ONLY_OLD"));
    EXPECT_EQ(3u, controller->getPrivateValueFor("RATIO").value<unsigned int>());
    EXPECT_EQ((std::vector<std::string>{"A:a"}), childIds(*controller));
    EXPECT_FALSE(twin->hasParent());
}

TEST_F(DeviceTest, ChildrenShareTheParentLockUnlessTheyKeepTheirOwn) {
    Controller* shared = new Controller("1");
    Controller* own = new Controller("2");
    // Called before the device is received, since joining a parent is the moment at which a child
    // would take the parent's lock.
    own->keepOwnLock();
    const void* ownLock = own->lockIdentity();
    root->receive(DevicePtr(shared));
    root->receive(DevicePtr(own));
    Array* below = new Array("a");
    own->receive(DevicePtr(below));
    EXPECT_NE(shared->lockIdentity(), own->lockIdentity());
    EXPECT_EQ(ownLock, own->lockIdentity());
    // A kept lock is handed on: devices below this controller share its lock, not the one of the
    // root.
    EXPECT_EQ(own->lockIdentity(), below->lockIdentity());
}

// The walk up without shares meets the devices pParent() gives, whether a device shares its
// parent's lock or a parent keeps a lock of its own, and ends where pParent() is empty.
TEST_F(DeviceTest, TheParentInTheTreeIsTheOnePParentGives) {
    Controller* shared = new Controller("1");
    Controller* own = new Controller("2");
    own->keepOwnLock();
    root->receive(DevicePtr(shared));
    root->receive(DevicePtr(own));
    Array* underShared = new Array("a");
    Array* underOwn = new Array("b");
    shared->receive(DevicePtr(underShared));
    own->receive(DevicePtr(underOwn));
    Drive* drive = new Drive("1");
    underOwn->receive(DevicePtr(drive));
    // Covers the end of the walk up: with no parent, both ways of asking must give null.
    DevicePtr detached(new Array("c"));
    for (const Core::Device* device :
         std::vector<const Core::Device*>{root.get(), shared, own, underShared, underOwn, drive, detached.get()}) {
        // Names the device in a failure message, as the same check runs for seven devices.
        SCOPED_TRACE(std::string(device->toString().c_str()));
        EXPECT_EQ(device->parentInTree(), device->pParent().get());
    }
    EXPECT_EQ(drive->parentInTree(), underOwn);
    EXPECT_EQ(underShared->parentInTree(), shared);
    EXPECT_EQ(detached->parentInTree(), nullptr);
}

// Here false means the child list stays empty, yet the orphan still gets its parent link and its
// id. A caller must not read false as "nothing was changed".
TEST_F(DeviceTest, ALeafKindRefusesChildrenButStillLinksThem) {
    DevicePtr drive(new Drive("1"));
    DevicePtr orphan(new Drive("2"));
    EXPECT_FALSE(drive->receive(orphan));
    EXPECT_TRUE(drive->beginChild() == drive->endChild());
    EXPECT_TRUE(orphan->hasParent());
    EXPECT_EQ(Common::string("PD:2"), orphan->getValueFor(UID()));
}

// The controller is performed on twice, once while in the tree and once after it was pruned. The
// first run reaches the operation and uses up its arguments; the second returns a failed result
// without calling visit.
TEST_F(DeviceTest, PerformOnAStaleDeviceRunsNothingButClearsArguments) {
    DevicePtr controller(new Controller("1"));
    root->receive(controller);
    CountingRead* counting = new CountingRead();
    OperationPtr read(counting);
    read->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET, Attribute("X", "1")));

    Core::OperationReturn done = controller->perform(read);
    EXPECT_TRUE(done);
    EXPECT_EQ(1, counting->visits);
    EXPECT_FALSE(done.hasAttribute(ATTR_NAME_PERFORM_TIME));
    // Arguments last for one perform only, so an operation object that is used again needs them
    // set again.
    EXPECT_FALSE(read->hasArgument("X"));

    // A device pruned by its parent reports itself deleted.
    Hardware::instance().children["MR:0"] = {};
    // With an empty child list scripted for the root, this discovery finds no controller, and
    // Reenumerate drops the one that is there.
    Root::operations().push_back(OperationPtr(new ScriptedDiscover()));
    root->Reenumerate(Core::ReenumeratePredicate());
    // The registry outlives the test, so an entry left here would run in later tests as well.
    Root::operations().clear();
    EXPECT_FALSE(controller->hasParent());
    Core::OperationReturn refused = controller->perform(read);
    EXPECT_FALSE(refused);
    // The refusal says why it failed and names both the device and the operation, so a caller can
    // report it without further lookups.
    EXPECT_EQ(Common::string(ATTR_VALUE_STATUS_DEVICE_DELETED), refused.getValueFor(ATTR_NAME_STATUS));
    EXPECT_EQ(Common::string("AC:1"), refused.getValueFor(ATTR_NAME_UNIQUE_ID));
    EXPECT_EQ(Common::string("OPERATION_READ_TEST"), refused.getValueFor(ATTR_NAME_OPERATION_NAME));
    // Still 1 from the first perform, which proves that the refused call never reached the
    // operation body.
    EXPECT_EQ(1, counting->visits);
}

// Children are visited before their parent and siblings in list order, so a1 comes before a, then
// b1 before b, and the root comes last.
TEST_F(DeviceTest, AcceptVisitsInPostOrder) {
    DevicePtr a(new Controller("a"));
    DevicePtr b(new Controller("b"));
    root->receive(a);
    root->receive(b);
    a->receive(DevicePtr(new Array("a1")));
    b->receive(DevicePtr(new Array("b1")));
    OrderVisitor visitor;
    root->Accept(visitor);
    EXPECT_EQ((std::vector<std::string>{"A:a1", "AC:a", "A:b1", "AC:b", "MR:0"}), visitor.order);
}

TEST_F(DeviceTest, OwnPointerIsTheOneInTheParentList) {
    DevicePtr detached(new Controller("x"));
    // A device finds its own shared pointer through its parent's list, so without a parent there
    // is none to return.
    EXPECT_TRUE(detached->getDevicePtr().get() == nullptr);
    root->receive(detached);
    // Taken after receive(), so the reference held by the parent is already counted and the only
    // new one is "own".
    const long before = detached.use_count();
    DevicePtr own = detached->getDevicePtr();
    EXPECT_TRUE(own.get() == detached.get());
    EXPECT_EQ(before + 1, detached.use_count());
}

// The copy has new nodes at each level and keeps public attributes such as the id, but it has no
// parent and does not take over private attributes.
TEST_F(DeviceTest, CloneCopiesTheSubtreeWithNewNodes) {
    DevicePtr controller(new Controller("1"));
    root->receive(controller);
    controller->receive(DevicePtr(new Array("a")));
    controller->receive(DevicePtr(new Array("b")));
    controller->ReceivePrivateAttribute(Core::PrivateAttribute("P", Common::Any(1u)));

    DevicePtr copy = controller->clone();
    EXPECT_TRUE(copy.get() != controller.get());
    EXPECT_FALSE(copy->hasParent());
    EXPECT_FALSE(copy->hasPrivateAttribute("P"));
    EXPECT_EQ(Common::string("AC:1"), copy->getValueFor(UID()));
    ASSERT_EQ((std::vector<std::string>{"A:a", "A:b"}), childIds(*copy));
    for (Core::DeviceIterator it = copy->beginChild(); it != copy->endChild(); ++it) {
        EXPECT_TRUE((*it)->hasParent());
        // Looks up the same id in the original; the two devices must be different objects.
        EXPECT_TRUE(child(*controller, idOf(**it)).get() != (*it).get());
    }
    EXPECT_EQ(2u, childIds(*controller).size());

    // Cloning from the root shows that the links inside the copy point to copied parents and not
    // back into the original tree.
    DevicePtr rootCopy = root->clone();
    ASSERT_EQ((std::vector<std::string>{"AC:1"}), childIds(*rootCopy));
    DevicePtr copiedController = *rootCopy->beginChild();
    EXPECT_TRUE(copiedController->pParent().get() == rootCopy.get());
    EXPECT_TRUE((*copiedController->beginChild())->pParent().get() == copiedController.get());
}

TEST_F(DeviceTest, AnEmptyAssociationRemovesTheStoredOneOnly) {
    DevicePtr member(new Drive("1"));
    Common::shared_ptr<Core::DeviceAssociation> first(new Core::DeviceAssociation("X"));
    first->receive(member);
    EXPECT_TRUE(root->receive(first));
    Common::shared_ptr<Core::DeviceAssociation> second(new Core::DeviceAssociation("X"));
    second->receive(member);
    // The same member is added twice on purpose. The stored size of 2 shows that duplicates are
    // kept and that the new association replaced the old one; joining them would give 3.
    second->receive(member);
    EXPECT_TRUE(root->receive(second));
    EXPECT_EQ(2u, root->getAssociation("X")->size());
    // An empty association acts as a request to remove the one stored under that name, and false
    // reports that nothing is stored now.
    EXPECT_FALSE(root->receive(Common::shared_ptr<Core::DeviceAssociation>(new Core::DeviceAssociation("X"))));
    EXPECT_FALSE(root->hasAssociation("X"));
    // Asking for a missing association still gives an object that can be used, with size 0, so
    // this call needs no null check.
    EXPECT_EQ(0u, root->getAssociation("X")->size());
}

TEST_F(DeviceTest, AssociationClearOfAStrangerChangesNothing) {
    Core::DeviceAssociation association("X");
    EXPECT_EQ(0u, association.size());
    DevicePtr member(new Drive("1"));
    association.receive(member);
    // Members are matched by object: another drive with the same key is a stranger, and the end
    // iterator reports that nothing was removed.
    EXPECT_TRUE(association.clear(DevicePtr(new Drive("1"))) == association.endDevice());
    EXPECT_EQ(1u, association.size());
}

TEST_F(DeviceTest, AChildOutlivingItsParentHasNoParentLink) {
    DevicePtr survivor(new Array("a"));
    {
        // The only owner of this controller is the local pointer, so it is destroyed at the
        // closing brace while the array lives on. Its end must cut the link, or the array would
        // point to a dead parent.
        DevicePtr controller(new Controller("1"));
        controller->receive(survivor);
        EXPECT_TRUE(survivor->hasParent());
    }
    EXPECT_FALSE(survivor->hasParent());
    EXPECT_TRUE(survivor->pParent().get() == nullptr);
}

TEST_F(DeviceTest, ReleasingAChildCutsItsParentLink) {
    DevicePtr controller(new Controller("1"));
    root->receive(controller);
    root->receive(DevicePtr(new Controller("2")));
    // clear() returns the position after the removed child, which lets a caller go on with a loop
    // while it removes.
    Core::DeviceIterator next = root->clear(controller);
    EXPECT_EQ(Common::string("AC:2"), (*next)->toString());
    EXPECT_FALSE(controller->hasParent());
    EXPECT_TRUE(root->clear(DevicePtr(new Controller("9"))) == root->endChild());
}

TEST_F(DeviceTest, UnavailableReasonsAndOperationsAreFoundByName) {
    Controller::operations().push_back(OperationPtr(new ScriptedWrite()));
    DevicePtr controller(new Controller("1"));
    root->receive(controller);
    controller->Receive(Attribute("BLOCK_WRITE", "1"));
    // Refresh works out which operations are available from the current attributes, so BLOCK_WRITE
    // has to be set before it. The blocked operation is then missing from the device and has a
    // recorded reason instead.
    controller->Refresh();
    EXPECT_FALSE(controller->hasOperation("OPERATION_WRITE_TEST"));
    EXPECT_TRUE(controller->getOperation("OPERATION_WRITE_TEST").get() == nullptr);
    ASSERT_TRUE(controller->hasUnavailableOperationReason("OPERATION_WRITE_TEST"));
    EXPECT_EQ(
        Common::string("REASON_BLOCKED"),
        controller->getUnavailableOperationReason("OPERATION_WRITE_TEST")->getValueFor("ATTR_NAME_UNAVAILABLE_REASON"));
    EXPECT_TRUE(controller->getUnavailableOperationReason("OTHER").get() == nullptr);
    controller->ClearUnavailableOperationReasons();
    EXPECT_FALSE(controller->hasUnavailableOperationReason("OPERATION_WRITE_TEST"));
    // Takes the write operation out of the registry shared by all controllers, which SetUp does
    // not do.
    Controller::operations().clear();
}

}  // namespace
