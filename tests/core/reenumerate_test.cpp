/*
 * Runs re-enumeration, refresh and the late registration of writes on a tree whose hardware is
 * scripted. The operations bound to each device class read the shared Hardware object: its
 * children and readings decide what a discovery or read delivers, and its sets of failing and
 * refused discoveries decide which ones cannot run. A test changes that script between passes,
 * then checks the tree, the links, the offered operations and the log. The log holds what ran and
 * checks holds which writes had their filters asked, both as "operation@device".
 */
#include <gtest/gtest.h>

#include "testtree.h"

using namespace TestTree;
using namespace Interface::KELMMod::OperationReturn;

namespace reenumerate_test {

using Interface::KELMMod::OperationReturn::ATTR_NAME_UNIQUE_ID;

// A root with one controller holding arrays and drives; arrays own drives
// through "ASSOCIATION_DATA_DRIVE" links built by the array's association.
class ReenumerateTest : public ::testing::Test {
protected:
    // One object shared by all the tests, as are the operation registries, so SetUp has to empty
    // both before it binds and scripts anything.
    Hardware& hw = Hardware::instance();
    DevicePtr root{new Root()};

    void SetUp() override {
        hw.reset();
        clearRegistries();
        bind(Root::operations(), new ScriptedDiscover());
        bind(Controller::operations(), new ScriptedRead());
        bind(Controller::operations(), new ScriptedDiscover());
        bind(Controller::operations(), new ScriptedWrite());
        bind(Array::operations(), new ScriptedAssociation());
        bind(Drive::operations(), new ScriptedRead());
        // Keyed by the id of the discovering device; each entry gives kind, id and attributes of
        // one child.
        hw.children["MR:0"] = {{"controller", "1", {}}};
        // The ARRAY attribute is what links a drive to its array: drive 1 goes with a, drive 2
        // with b.
        hw.children["AC:1"] = {
            {"array", "a", {}}, {"array", "b", {}}, {"drive", "1", {{"ARRAY", "a"}}}, {"drive", "2", {{"ARRAY", "b"}}}};
        hw.readings["AC:1"] = {{"STATUS", "OK"}};
    }
    void TearDown() override {
        // Array and drive list each other; the links must go before the tree can.
        Core::OperationReturnList none;
        root->DeleteAssociationsFor(root, Core::ReenumeratePredicate(), none);
        clearRegistries();
    }

    Core::OperationReturnList all() { return root->Reenumerate(Core::ReenumeratePredicate()); }
    // Looked up anew on each call, and of use only after a pass has discovered the controller.
    DevicePtr controller() { return child(*root, "AC:1"); }
};

// Reads and discoveries go down the tree first, and on one device the read comes before the
// discovery. Associations follow only when the whole tree is known, since a link needs both of its
// ends to exist.
TEST_F(ReenumerateTest, PhasesRunInOrderOverTheWholeTree) {
    Core::OperationReturnList returns = all();
    EXPECT_EQ((std::vector<std::string>{"OPERATION_DISCOVER_TEST@MR:0", "OPERATION_READ_TEST@AC:1",
                                        "OPERATION_DISCOVER_TEST@AC:1", "OPERATION_READ_TEST@PD:1",
                                        "OPERATION_READ_TEST@PD:2", "OPERATION_ASSOCIATION_TEST@A:a",
                                        "OPERATION_ASSOCIATION_TEST@A:b"}),
              hw.log);
    // Seven operations ran, and the pass adds a result of its own as the last entry.
    EXPECT_EQ(8u, returns.size());
    const Core::OperationReturn& own = *(--returns.end());
    EXPECT_TRUE(own);
    EXPECT_EQ(Common::string("OPERATION_DEVICE_INTERFACE"), own.getValueFor(ATTR_NAME_OPERATION_NAME));
    EXPECT_EQ(Common::string("MR:0"), own.getValueFor(ATTR_NAME_UNIQUE_ID));
    EXPECT_FALSE(own.hasAttribute(ATTR_NAME_PERFORM_TIME));

    DevicePtr ac = controller();
    EXPECT_EQ((std::vector<std::string>{"A:a", "A:b", "PD:1", "PD:2"}), childIds(*ac));
    EXPECT_EQ(Common::string("OK"), ac->getValueFor("STATUS"));
    // The link is visible from both ends: array a lists drive 1, and drive 2 lists array b.
    EXPECT_EQ((std::vector<std::string>{"PD:1"}), memberIds(*child(*ac, "A:a"), "ASSOCIATION_DATA_DRIVE"));
    EXPECT_EQ((std::vector<std::string>{"A:b"}), memberIds(*child(*ac, "PD:2"), "ASSOCIATION_DATA_DRIVE"));
    // Reads and discoveries first, then the writes that passed their filters.
    std::vector<std::string> offered;
    for (Core::OperationIterator it = ac->beginOperation(); it != ac->endOperation(); ++it)
        offered.push_back((*it)->name().c_str());
    EXPECT_EQ((std::vector<std::string>{"OPERATION_READ_TEST", "OPERATION_DISCOVER_TEST", "OPERATION_WRITE_TEST"}),
              offered);
}

TEST_F(ReenumerateTest, VanishedChildIsPrunedAndKeptOnesKeepTheirIdentity) {
    all();
    DevicePtr ac = controller();
    // These pointers keep the devices alive beyond the pass, so that their state after pruning can
    // be examined.
    DevicePtr keptArray = child(*ac, "A:a");
    DevicePtr goneArray = child(*ac, "A:b");
    DevicePtr goneDrive = child(*ac, "PD:2");
    hw.children["AC:1"] = {{"array", "a", {{"STATUS", "REBUILT"}}}, {"drive", "1", {{"ARRAY", "a"}}}};
    all();
    EXPECT_EQ((std::vector<std::string>{"A:a", "PD:1"}), childIds(*ac));
    // A child reported again is matched with the existing object, which takes over the new
    // attributes. Pointers held by callers therefore stay good across a pass.
    EXPECT_TRUE(child(*ac, "A:a").get() == keptArray.get());
    EXPECT_EQ(Common::string("REBUILT"), keptArray->getValueFor("STATUS"));
    EXPECT_FALSE(goneArray->hasParent());
    EXPECT_FALSE(goneArray->isValid());
    // Associations of pruned devices are gone on both sides, so nothing keeps them alive.
    EXPECT_FALSE(goneArray->hasAssociation("ASSOCIATION_DATA_DRIVE"));
    EXPECT_FALSE(goneDrive->hasAssociation("ASSOCIATION_DATA_DRIVE"));
    // The one reference left is this test's own. A link remaining on drive 2 would still hold the
    // array and raise the count.
    EXPECT_EQ(1, goneArray.use_count());
}

// An empty report counts only if the discovery really ran. The script reports no children
// throughout: while the discovery fails or is refused the four children stay, and once it succeeds
// they all go.
TEST_F(ReenumerateTest, FailedOrRefusedDiscoveryPrunesNothing) {
    all();
    DevicePtr ac = controller();
    hw.children["AC:1"] = {};
    hw.failingDiscovery.insert("AC:1");
    all();
    EXPECT_EQ(4u, childIds(*ac).size());
    for (Core::DeviceIterator it = ac->beginChild(); it != ac->endChild(); ++it) EXPECT_TRUE((*it)->isValid());

    // Failure is lifted before refusal is set, so that the next pass tests the refusal alone.
    hw.failingDiscovery.clear();
    hw.refusedDiscovery.insert("AC:1");
    all();
    EXPECT_EQ(4u, childIds(*ac).size());
    // A refused operation is recorded with its reason and is not offered at the same time.
    EXPECT_TRUE(ac->hasUnavailableOperationReason("OPERATION_DISCOVER_TEST"));
    EXPECT_FALSE(ac->hasOperation("OPERATION_DISCOVER_TEST"));

    hw.refusedDiscovery.clear();
    all();
    EXPECT_TRUE(childIds(*ac).empty());
}

// A discovery that could not run again keeps what it found, and only that: the children of a
// discovery that ran and no longer reports them go.
TEST_F(ReenumerateTest, AStaleChildIsKeptOnlyWhileTheDiscoveryThatFoundItCannotConfirmIt) {
    // The second discovery has its own script entry, keyed by operation and device, so the two can
    // report different children for the same controller.
    const std::string other = "OPERATION_DISCOVER_OTHER_TEST@AC:1";
    bind(Controller::operations(), new ScriptedDiscover("OPERATION_DISCOVER_OTHER_TEST"));
    hw.children[other] = {{"array", "z", {}}};
    all();
    DevicePtr ac = controller();
    EXPECT_EQ((std::vector<std::string>{"A:a", "A:b", "PD:1", "PD:2", "A:z"}), childIds(*ac));
    // From here on the first discovery no longer reports b and drive 2, and the second reports
    // nothing.
    hw.children["AC:1"] = {{"array", "a", {}}, {"drive", "1", {{"ARRAY", "a"}}}};
    hw.children[other] = {};
    for (std::set<std::string>* unable : {&hw.refusedDiscovery, &hw.failingDiscovery}) {
        unable->insert(other);
        all();
        // Array z stays because its discovery could not run, while b and drive 2 go because theirs
        // did.
        EXPECT_EQ((std::vector<std::string>{"A:a", "PD:1", "A:z"}), childIds(*ac));
        unable->clear();
    }
    // Now the second discovery runs too and does not report z, so z is pruned.
    all();
    EXPECT_EQ((std::vector<std::string>{"A:a", "PD:1"}), childIds(*ac));
}

TEST_F(ReenumerateTest, SubtreeRunsNeitherDuplicateNorStrandLinks) {
    // A drive outside the controller links to an array inside it.
    hw.children["MR:0"] = {{"controller", "1", {}}, {"drive", "x", {{"ARRAY", "a"}}}};
    all();
    DevicePtr outside = child(*root, "PD:x");
    EXPECT_EQ((std::vector<std::string>{"A:a"}), memberIds(*outside, "ASSOCIATION_DATA_DRIVE"));
    DevicePtr ac = controller();
    // Two passes over the controller only. The old links of array a must be taken off the outside
    // drive as well before they are rebuilt, or that drive would list the array once more after
    // each pass.
    ac->Reenumerate(Core::ReenumeratePredicate());
    ac->Reenumerate(Core::ReenumeratePredicate());
    EXPECT_EQ((std::vector<std::string>{"A:a"}), memberIds(*outside, "ASSOCIATION_DATA_DRIVE"));
    EXPECT_EQ((std::vector<std::string>{"PD:1", "PD:x"}), memberIds(*child(*ac, "A:a"), "ASSOCIATION_DATA_DRIVE"));

    DevicePtr array = child(*ac, "A:a");
    // The array vanishes, and drive 1 no longer names it.
    hw.children["AC:1"] = {{"drive", "1", {}}};
    ac->Reenumerate(Core::ReenumeratePredicate());
    // The outside drive is not part of this pass, yet its link to the pruned array must go.
    // Otherwise it would point to a device outside the tree and keep it alive.
    EXPECT_FALSE(outside->hasAssociation("ASSOCIATION_DATA_DRIVE"));
    EXPECT_EQ(1, array.use_count());
}

// Permits everything by default, so each test switches off the one permission it is about.
class Restricted : public Core::ReenumeratePredicate {
public:
    bool prune = true, descendRoot = true, registerWrites = true;
    bool canRemoveStaleChildrenFor(DevicePtr) const override { return prune; }
    // With descendRoot off only the root is held back; other devices may still descend.
    bool canReenumerateChildrenFor(DevicePtr device) const override { return descendRoot || idOf(*device) != "MR:0"; }
    bool canRegisterWriteOperationsFor(DevicePtr, const Common::string&) const override { return registerWrites; }
};

// The discovery ran and reported nothing, which would normally remove all four children. The
// predicate overrides this, and the children stay valid.
TEST_F(ReenumerateTest, PredicateCanKeepStaleChildren) {
    all();
    hw.children["AC:1"] = {};
    Restricted keep;
    keep.prune = false;
    root->Reenumerate(keep);
    EXPECT_EQ(4u, childIds(*controller()).size());
    EXPECT_TRUE(child(*controller(), "A:a")->isValid());
}

// The root's own discovery still runs, but nothing is read or discovered on the controller. The
// later phases cover the tree as it already stands, so links and writes are complete afterwards.
TEST_F(ReenumerateTest, NotDescendingStillRebuildsAssociationsAndWrites) {
    all();
    hw.log.clear();
    Restricted shallow;
    shallow.descendRoot = false;
    root->Reenumerate(shallow);
    EXPECT_EQ((std::vector<std::string>{"OPERATION_DISCOVER_TEST@MR:0", "OPERATION_ASSOCIATION_TEST@A:a",
                                        "OPERATION_ASSOCIATION_TEST@A:b"}),
              hw.log);
    EXPECT_EQ((std::vector<std::string>{"PD:1"}), memberIds(*child(*controller(), "A:a"), "ASSOCIATION_DATA_DRIVE"));
    EXPECT_TRUE(controller()->hasOperation("OPERATION_WRITE_TEST"));
}

// A write held back by the predicate is not the same as one refused by its filter: it leaves no
// reason behind, so a caller cannot tell from the device that it exists.
TEST_F(ReenumerateTest, RefusedWritePredicateLeavesNoTrace) {
    Restricted noWrites;
    noWrites.registerWrites = false;
    root->Reenumerate(noWrites);
    EXPECT_FALSE(controller()->hasOperation("OPERATION_WRITE_TEST"));
    EXPECT_FALSE(controller()->hasUnavailableOperationReason("OPERATION_WRITE_TEST"));
}

namespace {

std::vector<std::string> operationNames(const Core::Device& device) {
    std::vector<std::string> names;
    for (Core::OperationIterator it = device.beginOperation(); it != device.endOperation(); ++it)
        names.push_back((*it)->name().c_str());
    return names;
}

// Lists the operations that were refused, by the name stored with each reason.
std::vector<std::string> reasonNames(const Core::Device& device) {
    std::vector<std::string> names;
    for (Core::ReasonIterator it = device.beginUnavailableOperationReason();
         it != device.endUnavailableOperationReason(); ++it)
        names.push_back((*it)->getValueFor(ATTR_NAME_OPERATION_NAME).c_str());
    return names;
}

// Registers only the writes it names.
class Named : public Core::ReenumeratePredicate {
public:
    // Keeps the pointer and does not copy the text, so the name must outlive the predicate. The
    // tests pass literals.
    explicit Named(const char* name) : m_name(name) {}
    bool canRegisterWriteOperationsFor(DevicePtr, const Common::string& operation) const override {
        return operation == m_name;
    }

private:
    const char* m_name;
};

}  // namespace

TEST_F(ReenumerateTest, WritesLeftOutAreRegisteredLaterAsAFullPassWouldHave) {
    bind(Controller::operations(), new ScriptedWrite("OPERATION_WRITE_KEPT"));
    bind(Controller::operations(), new ScriptedWrite("OPERATION_WRITE_OTHER"));
    bind(Drive::operations(), new ScriptedWrite());
    all();
    DevicePtr ac = controller();
    DevicePtr drive = child(*ac, "PD:1");
    // Makes the drive's write filter refuse. This shows only after the next pass, which then
    // records a reason instead of the operation.
    drive->Receive(Attribute("BLOCK_WRITE", "1"));
    root->Reenumerate(Core::ReenumeratePredicate());
    const std::vector<std::string> fullOperations = operationNames(*ac);
    const std::vector<std::string> fullReasons = reasonNames(*drive);
    EXPECT_EQ((std::vector<std::string>{"OPERATION_READ_TEST", "OPERATION_DISCOVER_TEST", "OPERATION_WRITE_TEST",
                                        "OPERATION_WRITE_KEPT", "OPERATION_WRITE_OTHER"}),
              fullOperations);
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_TEST"}), fullReasons);

    // The pass covers the controller and its drives and drops what was registered before. Only the
    // named write is registered again, and the drive loses its reason too, because its write was
    // not even checked.
    ac->Reenumerate(Named("OPERATION_WRITE_KEPT"));
    EXPECT_EQ((std::vector<std::string>{"OPERATION_READ_TEST", "OPERATION_DISCOVER_TEST", "OPERATION_WRITE_KEPT"}),
              operationNames(*ac));
    EXPECT_TRUE(reasonNames(*drive).empty());

    hw.log.clear();
    root->RegisterLeftOutWriteOperations();
    // Registering the writes runs no read, discovery or association.
    EXPECT_TRUE(hw.log.empty());
    // The order is that of a full pass as well: the write that was kept ends up between the other
    // two again, and not in front of them.
    EXPECT_EQ(fullOperations, operationNames(*ac));
    EXPECT_EQ(fullReasons, reasonNames(*drive));
    // What is registered in full is not registered again.
    root->RegisterLeftOutWriteOperations();
    EXPECT_EQ(fullOperations, operationNames(*ac));
    EXPECT_EQ(fullReasons, reasonNames(*drive));
}

namespace {

// Leaves out the writes other than the one it names until they are asked for.
class NamedThenAskedFor : public Named {
public:
    using Named::Named;
    // Defers the left-out writes: no explicit call to RegisterLeftOutWriteOperations is needed, as
    // the first query of a device's operations or reasons registers them.
    bool registersLeftOutWritesWhenAskedFor() const override { return true; }
};

}  // namespace

TEST_F(ReenumerateTest, WritesLeftOutUntilAskedForAreCheckedOnceAtTheFirstAskAsAFullPassWouldHave) {
    bind(Controller::operations(), new ScriptedWrite("OPERATION_WRITE_KEPT"));
    bind(Controller::operations(), new ScriptedWrite("OPERATION_WRITE_OTHER"));
    bind(Drive::operations(), new ScriptedWrite());
    all();
    child(*controller(), "PD:1")->Receive(Attribute("BLOCK_WRITE", "1"));
    // Gives the lists of a full pass, with the drive's write already refused, for comparison with
    // the deferred registration.
    root->Reenumerate(Core::ReenumeratePredicate());
    const std::vector<std::string> fullOperations = operationNames(*controller());
    const std::vector<std::string> fullReasons = reasonNames(*child(*controller(), "PD:1"));

    hw.checks.clear();
    root->Reenumerate(NamedThenAskedFor("OPERATION_WRITE_KEPT"));
    // During the pass only the named write has its filter asked; the drives' writes are not looked
    // at.
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_KEPT@AC:1"}), hw.checks);
    hw.checks.clear();
    // Listing the operations is the first ask. It checks the controller's two remaining writes,
    // but neither the kept one again nor those of the drives, which nobody has asked about.
    EXPECT_EQ(fullOperations, operationNames(*controller()));
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_TEST@AC:1", "OPERATION_WRITE_OTHER@AC:1"}), hw.checks);
    EXPECT_TRUE(controller()->hasOperation("OPERATION_WRITE_OTHER"));
    // The second ask is answered from what is registered, so the count stays at 2.
    EXPECT_EQ(2u, hw.checks.size());

    // A later pass over one drive first decides what is still to be asked for outside it, on the
    // tree as it was; the drive's own wait for the first ask after the pass.
    hw.checks.clear();
    child(*controller(), "PD:1")->Reenumerate(NamedThenAskedFor("OPERATION_NONE"));
    // The controller's writes were settled by the earlier ask, so drive 2 is the only device
    // outside this pass with a write still open.
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_TEST@PD:2"}), hw.checks);
    hw.checks.clear();
    // Asking for the reasons triggers the check just as asking for the operations does.
    EXPECT_EQ(fullReasons, reasonNames(*child(*controller(), "PD:1")));
    EXPECT_EQ((std::vector<std::string>{"OPERATION_WRITE_TEST@PD:1"}), hw.checks);
}

TEST_F(ReenumerateTest, DevicesRegisteredInFullAreLeftAsTheyAre) {
    all();
    DevicePtr ac = controller();
    // Registered in full once; a later change is not looked at until a re-enumeration.
    ac->Receive(Attribute("BLOCK_WRITE", "1"));
    root->RegisterLeftOutWriteOperations();
    EXPECT_TRUE(ac->hasOperation("OPERATION_WRITE_TEST"));
    EXPECT_FALSE(ac->hasUnavailableOperationReason("OPERATION_WRITE_TEST"));
    // Left out once, the same device is registered from what it holds now.
    ac->Reenumerate(Named("OPERATION_NONE"));
    root->RegisterLeftOutWriteOperations();
    // The filter is asked now, after BLOCK_WRITE was set, so the write turns from an offered
    // operation into a reason.
    EXPECT_FALSE(ac->hasOperation("OPERATION_WRITE_TEST"));
    EXPECT_TRUE(ac->hasUnavailableOperationReason("OPERATION_WRITE_TEST"));
}

// The modifier keeps the read out of the automatic phases only; a caller can still find it on the
// device and perform it.
TEST_F(ReenumerateTest, OnRequestReadIsOfferedButNotRun) {
    bind(Controller::operations(),
         new ScriptedRead("OPERATION_READ_ON_REQUEST", Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST));
    all();
    EXPECT_TRUE(controller()->hasOperation("OPERATION_READ_ON_REQUEST"));
    for (const std::string& entry : hw.log) EXPECT_EQ(std::string::npos, entry.find("ON_REQUEST"));
}

TEST_F(ReenumerateTest, RefreshReadsWithoutDiscoveringAndDoesNotPileUp) {
    all();
    DevicePtr ac = controller();
    DevicePtr drive = child(*ac, "PD:1");
    hw.log.clear();
    // Would empty the controller if a discovery ran, so the four children found further down prove
    // that none did.
    hw.children["AC:1"] = {};
    hw.readings["AC:1"] = {{"STATUS", "DEGRADED"}};
    Core::OperationReturnList returns = ac->Refresh();
    // Only the refreshed controller is read, not its drives, but the associations below it are
    // rebuilt.
    EXPECT_EQ((std::vector<std::string>{"OPERATION_READ_TEST@AC:1", "OPERATION_ASSOCIATION_TEST@A:a",
                                        "OPERATION_ASSOCIATION_TEST@A:b"}),
              hw.log);
    // Three operations and the refresh's own result.
    EXPECT_EQ(4u, returns.size());
    EXPECT_EQ(Common::string("DEGRADED"), ac->getValueFor("STATUS"));
    EXPECT_EQ(4u, childIds(*ac).size());

    // Refreshing the root again and again keeps one entry per operation on descendants.
    bind(Drive::operations(), new ScriptedWrite());
    // The drive's write was bound after the last pass, so this refresh is the first to register
    // it, while the filter still lets it through.
    root->Refresh();
    drive->Receive(Attribute("BLOCK_WRITE", "1"));
    // The write is refused from here on. The entry registered by the first refresh has to go, and
    // the second of these two calls must not add another reason to the one from the first.
    root->Refresh();
    root->Refresh();
    int writes = 0;
    for (Core::OperationIterator it = drive->beginOperation(); it != drive->endOperation(); ++it)
        if ((*it)->name() == "OPERATION_WRITE_TEST") ++writes;
    EXPECT_EQ(0, writes);
    int reasons = 0;
    for (Core::ReasonIterator it = drive->beginUnavailableOperationReason();
         it != drive->endUnavailableOperationReason(); ++it)
        ++reasons;
    EXPECT_EQ(1, reasons);
    EXPECT_EQ((std::vector<std::string>{"PD:1"}), memberIds(*child(*ac, "A:a"), "ASSOCIATION_DATA_DRIVE"));
}

// A controller that no root holds cannot be enumerated. The call reports this with a single failed
// result and runs no operation at all.
TEST_F(ReenumerateTest, ADetachedDeviceReportsFailure) {
    DevicePtr loose(new Controller("9"));
    Core::OperationReturnList returns = loose->Reenumerate(Core::ReenumeratePredicate());
    ASSERT_EQ(1u, returns.size());
    EXPECT_FALSE(*returns.begin());
    EXPECT_TRUE(hw.log.empty());
}

}  // namespace reenumerate_test
