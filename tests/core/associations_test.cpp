/*
 * Builds associations between devices of a small tree and reads them back from both sides. Linker
 * names the kind of candidate to look for, SameTag decides which candidates match and on which
 * side the link is stored, and the fixture supplies a root, one controller and two drives. Each
 * test builds its links anew, and the fixture deletes them from the root down afterwards.
 */
#include <gtest/gtest.h>

#include "testtree.h"

using namespace TestTree;
using Predicate = Core::DeviceAssociationOperation::AssociationPredicate;

namespace {

class SameTag : public Predicate {
public:
    SameTag(const char* name, EnDirection direction) : Predicate(name, direction) {}
    bool operator()(DevicePtr device, DevicePtr candidate) const override {
        return candidate->getValueFor("TAG") == device->getValueFor("TAG");
    }
};

class Linker : public Core::DeviceAssociationOperation {
public:
    explicit Linker(const char* kind) : Core::DeviceAssociationOperation(kind) {}

protected:
    Common::string nameImpl() const override { return "OPERATION_ASSOCIATION_LINK"; }
};

class AssociationTest : public ::testing::Test {
protected:
    DevicePtr root{new Root()};
    DevicePtr ac{new Controller("1")};
    DevicePtr d1{new Drive("1")}, d2{new Drive("2")};
    void SetUp() override {
        root->receive(ac);
        ac->receive(d1);
        ac->receive(d2);
        // Only the controller and the second drive carry the tag, so the first drive is the
        // candidate that must be passed over until a test tags it.
        ac->Receive(Attribute("TAG", "t"));
        d2->Receive(Attribute("TAG", "t"));
    }
    // Two-way links make devices refer to each other through shared pointers, so they are dropped
    // here before the tree goes.
    void TearDown() override {
        Core::OperationReturnList none;
        root->DeleteAssociationsFor(root, Core::ReenumeratePredicate(), none);
    }
};

TEST_F(AssociationTest, BothDirectionsLinkBothSidesFromTheRoot) {
    Linker linker(DriveTag::type());
    SameTag both("ASSOCIATION_LINK", Predicate::BOTH);
    Core::DeviceAssociationOperation::PredicateList predicates;
    // The list holds the address of the predicate, so the predicate has to outlive its use.
    predicates.push_back(&both);
    // The result of 2 counts both sides of one pair: the drive stored on the controller and the
    // controller stored on the drive.
    EXPECT_EQ(2, linker.buildAssociations(ac, predicates, DevicePtr()));
    EXPECT_EQ((std::vector<std::string>{"PD:2"}), memberIds(*ac, "ASSOCIATION_LINK"));
    EXPECT_EQ((std::vector<std::string>{"AC:1"}), memberIds(*d2, "ASSOCIATION_LINK"));
    EXPECT_FALSE(d1->hasAssociation("ASSOCIATION_LINK"));
}

TEST_F(AssociationTest, MembersJoinTheExistingAssociationOnce) {
    Linker linker(DriveTag::type());
    SameTag onDevice("ASSOCIATION_LINK", Predicate::ON_DEVICE);
    d1->Receive(Attribute("TAG", "t"));
    EXPECT_EQ(2, linker.buildAssociation(ac, onDevice, ac));
    // The repeat returns 2 again although the controller still lists two members, so the result
    // counts matches, not additions.
    EXPECT_EQ(2, linker.buildAssociation(ac, onDevice, ac));
    EXPECT_EQ((std::vector<std::string>{"PD:1", "PD:2"}), memberIds(*ac, "ASSOCIATION_LINK"));
    int stored = 0;
    // Both drives share one association under the name; a match does not open a new one.
    for (Core::AssociationIterator it = ac->beginAssociation(); it != ac->endAssociation(); ++it) ++stored;
    EXPECT_EQ(1, stored);
}

TEST_F(AssociationTest, AnUnknownCandidateKindAddsNothing) {
    Linker linker("ATTR_VALUE_TYPE_NOTHING");
    SameTag both("ASSOCIATION_LINK", Predicate::BOTH);
    EXPECT_EQ(0, linker.buildAssociation(ac, both, DevicePtr()));
    EXPECT_EQ(Core::DeviceOperation::TYPE_ASSOCIATION, linker.eType());
    EXPECT_EQ(Core::DeviceOperation::TYPE_MODIFIER_ALL, linker.typeModifier());
}

TEST_F(AssociationTest, DeletingAssociationsFreesLinkCycles) {
    Linker linker(DriveTag::type());
    SameTag both("ASSOCIATION_LINK", Predicate::BOTH);
    linker.buildAssociation(ac, both, DevicePtr());
    Core::DeviceAssociation* watched = nullptr;
    {
        Common::shared_ptr<Core::DeviceAssociation> held = d2->getAssociation("ASSOCIATION_LINK");
        watched = held.get();
        // One count is `held` and the other is the drive's own. The block ends `held` before the
        // deletion, since it would otherwise keep the association alive.
        EXPECT_EQ(2, held.use_count());
    }
    Core::OperationReturnList none;
    // Starting at the root reaches the controller and the drive below it, so both ends lose the
    // link.
    root->DeleteAssociationsFor(root, Core::ReenumeratePredicate(), none);
    EXPECT_FALSE(ac->hasAssociation("ASSOCIATION_LINK"));
    EXPECT_FALSE(d2->hasAssociation("ASSOCIATION_LINK"));
    EXPECT_TRUE(watched != nullptr);
}

}  // namespace
