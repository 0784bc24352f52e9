// The cache settings: what each argument set does to the switches and to a
// device's cache, what a missing argument leaves alone, and the capability
// tree that describes the choices.
#include "modules/cachemod/writecachesettings.h"
#include "tests/support/cache_module_devices.h"

namespace {

using namespace CacheModTesting;
namespace ACNames = Interface::CacheMod::ArrayController;
namespace MR = Interface::CacheMod::ModRoot;
namespace Status = Interface::KELMMod::OperationReturn;

// One operation class serves the root, a controller and a storage system; the device it is
// performed on decides which arguments it reads and what it changes.
OperationPtr settings() { return OperationPtr(new Operations::WriteCacheSettings()); }

// Adds nothing to the base fixture, but groups these tests under a suite name of their own and is
// the common base of the fixtures below.
class WriteCacheSettingsTest : public CacheModTest {};

TEST_F(WriteCacheSettingsTest, NameTypeAndModifier) {
    OperationPtr operation = settings();
    EXPECT_EQ(text(operation->name()), "OPERATION_WRITE_CACHE_SETTINGS");
    EXPECT_EQ(operation->eType(), Core::DeviceOperation::TYPE_WRITE);
    EXPECT_EQ(operation->typeModifier(), Core::DeviceOperation::TYPE_MODIFIER_ALL);
}

// The four numbers are, in order, the module switch, the virtual state, the device cache default
// and inheritance, with 2 for on and 1 for off. So "2 2 1 2" reads as module on, virtual state on,
// device cache default off, inheritance on.
struct PolicyCase {
    const char* what;
    uint8_t start[4];
    Arguments arguments;
    const char* policyAfter;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.what; }

class PolicyWrites : public WriteCacheSettingsTest, public ::testing::WithParamInterface<PolicyCase> {};

// Every write also switches inheritance on; a value other than the enabled one means off.
TEST_P(PolicyWrites, SetTheSwitchesGivenAndInheritance) {
    const PolicyCase& c = GetParam();
    // The policy outlives a single operation, so each case sets all four switches itself and does
    // not lean on what an earlier case left.
    setPolicy(c.start[0], c.start[1], c.start[2], c.start[3]);
    Core::OperationReturn result = perform(root, settings(), c.arguments);
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_SUCCESS);
    // Comparing the whole policy also catches a switch that moved without being asked to.
    EXPECT_EQ(policyText(), c.policyAfter);
}

// In the second case the start 2 1 1 1 becomes 2 2 1 2: the virtual state was asked for, the
// default stays off, and the last number moves though no argument names it. In the third the
// virtual state falls from 2 to 1 on an unknown value. Switching the module off takes all four to
// 1, and the last case shows that a virtual state asked for in the same call does not survive
// this.
INSTANTIATE_TEST_SUITE_P(
    CacheSettings, PolicyWrites,
    ::testing::Values(PolicyCase{"start-up settings",
                                 {1, 1, 1, 1},
                                 {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                                  {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED},
                                  {MR::ATTR_NAME_VIRTUAL_STATE, MR::ATTR_VALUE_VIRTUAL_STATE_DISABLED}},
                                 "2 1 2 2"},
                      PolicyCase{"inheritance comes on though nobody asked",
                                 {2, 1, 1, 1},
                                 {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                                  {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED},
                                  {MR::ATTR_NAME_VIRTUAL_STATE, MR::ATTR_VALUE_VIRTUAL_STATE_ENABLED}},
                                 "2 2 1 2"},
                      PolicyCase{"an unknown value switches off",
                                 {2, 2, 1, 2},
                                 {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                                  {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED},
                                  {MR::ATTR_NAME_VIRTUAL_STATE, "SOMETHING_ELSE"}},
                                 "2 1 2 2"},
                      PolicyCase{"off needs only the module switch",
                                 {2, 2, 2, 2},
                                 {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_DISABLED}},
                                 "1 1 1 1"},
                      PolicyCase{"off with the other switches given",
                                 {2, 1, 2, 2},
                                 {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_DISABLED},
                                  {MR::ATTR_NAME_VIRTUAL_STATE, MR::ATTR_VALUE_VIRTUAL_STATE_ENABLED}},
                                 "1 1 1 1"}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return "case" + std::to_string(info.index); });

// An incomplete argument set for the root, with the name the operation has to report as missing.
struct MissingCase {
    Arguments arguments;
    const char* missing;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << "without " << c.missing; }

class MissingOnRoot : public WriteCacheSettingsTest, public ::testing::WithParamInterface<MissingCase> {};

// The arguments have to be checked before anything is stored. The third case, for example, holds a
// valid module switch and device cache default; storing them before noticing the missing virtual
// state would turn the third number of 2 2 1 1 into 2.
TEST_P(MissingOnRoot, NamesTheArgumentAndLeavesThePolicy) {
    setPolicy(2, 2, 1, 1);
    // The handle is a second witness beside the policy: its cache state would not survive the
    // module being switched.
    IMHANDLE known = enumerated(0x100);
    Core::OperationReturn result = perform(root, settings(), GetParam().arguments);
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(argumentNameOf(result), GetParam().missing);
    EXPECT_EQ(policyText(), "2 2 1 1");
    EXPECT_NE(cacheStateOf(known), nullptr) << "the module was not switched, so its handles are still known";
}

// With no arguments at all it is the module switch that is reported. The other two are required
// when the module is being enabled, one case for each; the policy cases above show that switching
// off does without them.
INSTANTIATE_TEST_SUITE_P(
    CacheSettings, MissingOnRoot,
    ::testing::Values(MissingCase{{}, MR::ATTR_NAME_CACHEMOD},
                      MissingCase{{{MR::ATTR_NAME_VIRTUAL_STATE, MR::ATTR_VALUE_VIRTUAL_STATE_DISABLED},
                                   {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED}},
                                  MR::ATTR_NAME_CACHEMOD},
                      MissingCase{{{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                                   {MR::ATTR_NAME_DEVICE_CACHE_DEFAULT, MR::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED}},
                                  MR::ATTR_NAME_VIRTUAL_STATE},
                      MissingCase{{{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_ENABLED},
                                   {MR::ATTR_NAME_VIRTUAL_STATE, MR::ATTR_VALUE_VIRTUAL_STATE_DISABLED}},
                                  MR::ATTR_NAME_DEVICE_CACHE_DEFAULT}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return "case" + std::to_string(info.index); });

// A controller with an inheriting child and a child set on its own, all holding reads.
class ControllerCache : public WriteCacheSettingsTest {
protected:
    // Builds the three handles in an order that matters: the module goes on first so that each
    // handle gets a cache state, and the parent exists before the children that name it.
    void SetUp() override {
        WriteCacheSettingsTest::SetUp();
        moduleOn();
        own = enumerated(0x200);
        inheriting = enumerated(0x201, own);
        separate = enumerated(0x202, own);
        // The state 2 means on, which the child would have had from its parent anyway. Setting it
        // explicitly is what cuts the child loose, so later changes to the parent pass it by.
        _INFOMGR_DEVICE_CACHE_STATE explicitOn{separate, 2, 0, 0};
        ASSERT_EQ(InfoMgrCacheState(&explicitOn), 0u);
        // Each cache gets an entry, so a test can tell an emptied cache from one that was left
        // alone.
        for (IMHANDLE h : {own, inheriting, separate}) holdRead(h);
        device = controller(own, "C0");
        root->receive(device);
    }
    IMHANDLE own = nullptr, inheriting = nullptr, separate = nullptr;
    DevicePtr device;
};

// Describes one call on the controller: whether its cache starts on, whether it is on afterwards,
// and whether the entries of the controller and of its inheriting child survive. The separate
// child has no column because its outcome is the same in each case.
struct StateCase {
    const char* what;
    Arguments arguments;
    bool startOn;
    bool onAfter;
    bool ownKept, inheritingKept;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.what; }

class ControllerStates : public ControllerCache, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ControllerStates, SwitchAndClearTheHandle) {
    const StateCase& c = GetParam();
    // The fixture leaves the controller on, so just the cases that start off need a step here.
    if (!c.startOn) {
        // The state 1 means off. Switching the parent off also empties the inheriting child, and
        // the next read refills the parent alone. This is why the case that starts off and stays
        // off expects the parent's entry kept but the child's gone.
        _INFOMGR_DEVICE_CACHE_STATE off{own, 1, 0, 0};
        ASSERT_EQ(InfoMgrCacheState(&off), 0u);
        holdRead(own);  // left over from before: an off cache is not read
    }
    Core::OperationReturn result = perform(device, settings(), c.arguments);
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_EQ(cacheOn(own), c.onAfter);
    EXPECT_EQ(holdsEntries(own), c.ownKept);
    EXPECT_EQ(holdsEntries(inheriting), c.inheritingKept);
    EXPECT_TRUE(holdsEntries(separate)) << "a handle set on its own is never reached from its parent";
    EXPECT_TRUE(cacheOn(separate));
}

// The clear counts only when the call enables the cache. Enabling with clear empties parent and
// inheriting child and leaves the cache on; disabling empties both by the switch itself. The case
// that is already off tells the two apart: there is no switch to do the emptying and the clear is
// ignored, so the old entry stays. Going from off to on with clear does remove such an entry.
INSTANTIATE_TEST_SUITE_P(
    CacheSettings, ControllerStates,
    ::testing::Values(StateCase{"on and clear empties the inheriting subtree",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
                                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}},
                                true,
                                true,
                                false,
                                false},
                      StateCase{"on without clear keeps the entries",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED}},
                                true,
                                true,
                                true,
                                true},
                      StateCase{"clear false keeps the entries",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
                                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE}},
                                true,
                                true,
                                true,
                                true},
                      StateCase{"off empties what switching off empties",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED}},
                                true,
                                false,
                                false,
                                false},
                      StateCase{"off with clear: the clear is not read",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED},
                                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}},
                                true,
                                false,
                                false,
                                false},
                      StateCase{"already off with clear leaves an off cache as it is",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED},
                                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}},
                                false,
                                false,
                                true,
                                false},
                      StateCase{"off to on with clear",
                                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
                                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}},
                                false,
                                true,
                                false,
                                false}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return "case" + std::to_string(info.index); });

// A clear given alone is refused and not carried out, so the required argument is checked before
// the clear is acted on. The entries of both parent and child prove it.
TEST_F(ControllerCache, WithoutTheDeviceCacheArgumentNothingChanges) {
    Core::OperationReturn result = perform(
        device, settings(), {{ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(argumentNameOf(result), ACNames::ATTR_NAME_DEVICE_CACHE);
    EXPECT_TRUE(cacheOn(own));
    EXPECT_TRUE(holdsEntries(own));
    EXPECT_TRUE(holdsEntries(inheriting));
}

// The module switch belongs to the root. Given to a controller it does not stand in for the
// missing device cache argument, and the policy stays at the 2 1 2 2 that the fixture set up.
TEST_F(ControllerCache, TheRootsSwitchesAreNotTheControllers) {
    // Module arguments given to a controller are not its argument.
    Core::OperationReturn result =
        perform(device, settings(), {{MR::ATTR_NAME_CACHEMOD, MR::ATTR_VALUE_CACHEMOD_DISABLED}});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(policyText(), "2 1 2 2");
}

// A box with two controllers below it and a local controller beside it.
class StorageSystemCaches : public WriteCacheSettingsTest {
protected:
    // The four handles are enumerated without a parent, so no cache setting can pass between them
    // by inheritance. The box is tied to its two controllers by the device tree alone, and
    // whatever reaches them has come by that way.
    void SetUp() override {
        WriteCacheSettingsTest::SetUp();
        moduleOn();
        boxHandle = enumerated(0x300);
        first = enumerated(0x310);
        second = enumerated(0x320);
        local = enumerated(0x330);
        for (IMHANDLE h : {boxHandle, first, second, local}) holdRead(h);
        box = storageSystem(boxHandle, "CHASSIS1");
        root->receive(box);
        box->receive(controller(first, "R1", true));
        box->receive(controller(second, "R2", true));
        // Received by the root and not by the box, so it is a sibling of the box and shows where
        // the operation stops.
        root->receive(controller(local, "L1"));
    }
    IMHANDLE boxHandle = nullptr, first = nullptr, second = nullptr, local = nullptr;
    DevicePtr box;
};

// Performed on a storage system, the operation works on the controllers below it. The handle of
// the box itself has a cache too, which stays on and keeps its entry.
TEST_F(StorageSystemCaches, BothControllersAreReachedAndTheBoxHandleIsNot) {
    Core::OperationReturn result =
        perform(box, settings(), {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED}});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_FALSE(cacheOn(first));
    EXPECT_FALSE(cacheOn(second));
    EXPECT_FALSE(holdsEntries(first));
    EXPECT_FALSE(holdsEntries(second));
    EXPECT_TRUE(cacheOn(boxHandle));
    EXPECT_TRUE(holdsEntries(boxHandle));
    EXPECT_TRUE(cacheOn(local)) << "a controller outside the box";
    EXPECT_TRUE(holdsEntries(local));
}

// The caches stay on and lose their entries, so the clear is passed to each controller below the
// box and not just to the first.
TEST_F(StorageSystemCaches, ClearReachesEveryControllerOfTheBox) {
    Core::OperationReturn result =
        perform(box, settings(),
                {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED},
                 {ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE}});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_TRUE(cacheOn(first));
    EXPECT_TRUE(cacheOn(second));
    EXPECT_FALSE(holdsEntries(first));
    EXPECT_FALSE(holdsEntries(second));
    EXPECT_TRUE(holdsEntries(boxHandle));
    EXPECT_TRUE(holdsEntries(local));
}

// The refusal comes back as the result for the whole box, with the argument named as it would be
// for a single controller.
TEST_F(StorageSystemCaches, AMissingArgumentIsTheReturnAndTouchesNoController) {
    Core::OperationReturn result = perform(box, settings(), {});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(argumentNameOf(result), ACNames::ATTR_NAME_DEVICE_CACHE);
    for (IMHANDLE h : {first, second}) {
        EXPECT_TRUE(cacheOn(h));
        EXPECT_TRUE(holdsEntries(h));
    }
}

// With no controller below the box there is nothing to switch and nothing that can fail, so the
// call succeeds. The box's own cache stays on, so it is not used as a substitute.
TEST_F(WriteCacheSettingsTest, ABoxWithoutControllersSucceedsAndChangesNothing) {
    moduleOn();
    IMHANDLE boxHandle = enumerated(0x400);
    // Gives the box's cache an entry, as in the fixture with controllers, although the check below
    // looks at the switch.
    holdRead(boxHandle);
    DevicePtr box = storageSystem(boxHandle, "EMPTY");
    root->receive(box);
    Core::OperationReturn result =
        perform(box, settings(), {{ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED}});
    EXPECT_EQ(statusOf(result), Status::ATTR_VALUE_STATUS_SUCCESS);
    EXPECT_TRUE(cacheOn(boxHandle));
}

// Capability trees.

struct RootTreeCase {
    uint8_t policy[4];
    const char* tree;
};

// The numbers are cast to int because a uint8_t is streamed as a character, which would put
// control codes into the output. The first case prints as "policy 2122".
void PrintTo(const RootTreeCase& c, std::ostream* os) {
    *os << "policy " << int(c.policy[0]) << int(c.policy[1]) << int(c.policy[2]) << int(c.policy[3]);
}

class RootCapability : public WriteCacheSettingsTest, public ::testing::WithParamInterface<RootTreeCase> {};

// The tree is built from the policy in force when it is asked for, so the switches are set first
// and no operation has to be performed.
TEST_P(RootCapability, DescribesTheSwitchesAsTheyStand) {
    const RootTreeCase& c = GetParam();
    setPolicy(c.policy[0], c.policy[1], c.policy[2], c.policy[3]);
    EXPECT_EQ(render(settings()->getCapabilityPtr(root)), c.tree);
}

// In the rendered tree the exclamation mark is on the current value and moves with the policy,
// while the star stays on the enabled value in each case. With 2 2 1 2 the marks fall on module
// enabled, virtual state enabled and device cache default disabled. The two inner switches hang
// below the enabled value, as they are needed just for enabling, and they are described even while
// the module is off. Inheritance has no entry in the tree, since no argument sets it.
INSTANTIATE_TEST_SUITE_P(
    CacheSettings, RootCapability,
    ::testing::Values(
        RootTreeCase{{2, 1, 2, 2},
                     "ATTR_NAME_CACHEMOD(closed)['ATTR_VALUE_CACHEMOD_DISABLED' 'ATTR_VALUE_CACHEMOD_ENABLED'*!{"
                     "ATTR_NAME_VIRTUAL_STATE(closed)['ATTR_VALUE_VIRTUAL_STATE_DISABLED'! "
                     "'ATTR_VALUE_VIRTUAL_STATE_ENABLED'*] "
                     "ATTR_NAME_DEVICE_CACHE_DEFAULT(closed)['ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED' "
                     "'ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED'*!]}]"},
        RootTreeCase{{2, 2, 1, 2},
                     "ATTR_NAME_CACHEMOD(closed)['ATTR_VALUE_CACHEMOD_DISABLED' 'ATTR_VALUE_CACHEMOD_ENABLED'*!{"
                     "ATTR_NAME_VIRTUAL_STATE(closed)['ATTR_VALUE_VIRTUAL_STATE_DISABLED' "
                     "'ATTR_VALUE_VIRTUAL_STATE_ENABLED'*!] "
                     "ATTR_NAME_DEVICE_CACHE_DEFAULT(closed)['ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED'! "
                     "'ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED'*]}]"},
        RootTreeCase{{1, 1, 1, 1},
                     "ATTR_NAME_CACHEMOD(closed)['ATTR_VALUE_CACHEMOD_DISABLED'! 'ATTR_VALUE_CACHEMOD_ENABLED'*{"
                     "ATTR_NAME_VIRTUAL_STATE(closed)['ATTR_VALUE_VIRTUAL_STATE_DISABLED'! "
                     "'ATTR_VALUE_VIRTUAL_STATE_ENABLED'*] "
                     "ATTR_NAME_DEVICE_CACHE_DEFAULT(closed)['ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED'! "
                     "'ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED'*]}]"}),
    [](const ::testing::TestParamInfo<RootTreeCase>& info) { return "case" + std::to_string(info.index); });

// Whether the cache is on and whether it holds entries are separate inputs, since an off cache can
// still hold old ones.
struct ControllerTreeCase {
    const char* what;
    bool on;
    bool holding;
    const char* tree;
};

void PrintTo(const ControllerTreeCase& c, std::ostream* os) { *os << c.what; }

class ControllerCapability : public WriteCacheSettingsTest, public ::testing::WithParamInterface<ControllerTreeCase> {};

// The two inputs show in different places: the switch moves the mark of the current value, and the
// entries decide whether the clear appears at all.
TEST_P(ControllerCapability, ClearIsOfferedOnlyWhenTheCacheHoldsEntries) {
    const ControllerTreeCase& c = GetParam();
    moduleOn();
    IMHANDLE h = enumerated(0x500);
    // The switching off must come before the read is held, because it empties the cache. The other
    // way round, the case of an off cache with entries would lose its entry and see a tree without
    // the clear.
    if (!c.on) {
        _INFOMGR_DEVICE_CACHE_STATE off{h, 1, 0, 0};
        ASSERT_EQ(InfoMgrCacheState(&off), 0u);
    }
    // The entry is placed in the cache state directly, which works on an off cache as well.
    if (c.holding) holdRead(h);
    DevicePtr device = controller(h, "C5");
    root->receive(device);
    EXPECT_EQ(render(settings()->getCapabilityPtr(device)), c.tree) << c.what;
}

// The four cases cover each pairing of on or off with empty or holding. Where the clear is offered
// it hangs below the enabled value, in line with the operation ignoring it when the cache is being
// disabled. Its star is on the false value, and it has no current value because it is an action
// and not a setting.
INSTANTIATE_TEST_SUITE_P(
    CacheSettings, ControllerCapability,
    ::testing::Values(
        ControllerTreeCase{"empty cache", true, false,
                           "ATTR_NAME_DEVICE_CACHE(closed)['ATTR_VALUE_DEVICE_CACHE_DISABLED' "
                           "'ATTR_VALUE_DEVICE_CACHE_ENABLED'*!]"},
        ControllerTreeCase{"cache holding a read", true, true,
                           "ATTR_NAME_DEVICE_CACHE(closed)['ATTR_VALUE_DEVICE_CACHE_DISABLED' "
                           "'ATTR_VALUE_DEVICE_CACHE_ENABLED'*!{ATTR_NAME_CLEAR_DEVICE_CACHE(closed)["
                           "'ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE'* 'ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE']}]"},
        ControllerTreeCase{"off and holding entries from before", false, true,
                           "ATTR_NAME_DEVICE_CACHE(closed)['ATTR_VALUE_DEVICE_CACHE_DISABLED'! "
                           "'ATTR_VALUE_DEVICE_CACHE_ENABLED'*{ATTR_NAME_CLEAR_DEVICE_CACHE(closed)["
                           "'ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE'* 'ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE']}]"},
        ControllerTreeCase{"off and empty", false, false,
                           "ATTR_NAME_DEVICE_CACHE(closed)['ATTR_VALUE_DEVICE_CACHE_DISABLED'! "
                           "'ATTR_VALUE_DEVICE_CACHE_ENABLED'*]"}),
    [](const ::testing::TestParamInfo<ControllerTreeCase>& info) { return "case" + std::to_string(info.index); });

// The handle was not enumerated, so there is no cache state to read a current value from. Neither
// choice gets the exclamation mark and no clear is offered, but both values are still listed and
// the star stays on enabled.
TEST_F(WriteCacheSettingsTest, AControllerNotYetCachedShowsNoCurrentValue) {
    moduleOn();
    DevicePtr device = controller(handle(0x600), "C6");
    root->receive(device);
    EXPECT_EQ(render(settings()->getCapabilityPtr(device)),
              "ATTR_NAME_DEVICE_CACHE(closed)['ATTR_VALUE_DEVICE_CACHE_DISABLED' 'ATTR_VALUE_DEVICE_CACHE_ENABLED'*]");
}

}  // namespace
