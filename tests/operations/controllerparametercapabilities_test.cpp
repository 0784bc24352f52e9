// The values offered for the controller parameters: cache ratios from the battery-backed share
// of the cache (steps by location and cache algorithm), priorities, the prompt timeout and the
// surface-analysis priority with its delay and weekly schedule.
#include "operations/writemanagecontrollerparameters.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
using Strings = std::vector<std::string>;

// Every test starts from a controller with a cache board, one battery pack and a fully backed
// cache of 512, the state in which the whole ratio list is offered, and then changes the
// attributes it is about.
class ControllerParameterCapabilities : public ::testing::Test {
protected:
    void SetUp() override {
        set(unit, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
        set(unit, AC::ATTR_NAME_BATTERY_PACK_COUNT, "1");
        cacheSizes(512, "0");
    }
    // The total is delivered as a private attribute holding a number, the unbacked part as an
    // ordinary attribute holding text. Both are overwritten on each call, so the table of cases
    // can reuse one device.
    void cacheSizes(uint32_t total, const char* unbacked) {
        unit->ReceivePrivateAttribute(Core::PrivateAttribute(AC::ATTR_NAME_CACHE_SIZE_TOTAL, Common::Any(total)));
        set(unit, AC::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, unbacked);
    }
    // Built again on every call, so the result reflects the attributes as they stand at that
    // moment; a tree kept in a variable does not serve to check a later change.
    Common::shared_ptr<Core::Capability> tree() { return operation.getCapabilityPtr(unit); }
    Strings ratios() { return offered(classFor(tree(), AC::ATTR_NAME_CACHE_RATIO)); }

    ScriptedController controller;
    // Initialised from controller, so it has to stay declared after it.
    DevicePtr unit = controller.unitPtr;
    Operations::WriteManageControllerParameters operation;
};

// A ratio reads as read share, then write share, and the write share may not exceed the backed
// part of the cache. For 512 with 320 unbacked, 192 is backed, 37.5 percent, cut to 37: the list
// opens with 0_37 and 63_37, where reads take the remaining 63, and then come the steps with a
// smaller write share, 75_25 and 100_0.
TEST_F(ControllerParameterCapabilities, TheRatiosAreThoseTheBatteryBackedShareAllowsInStepsOfTwentyFive) {
    struct Case {
        uint32_t total;
        const char* unbacked;
        Strings ratios;
    };
    // The * falls on 50_50 while that is in the list and otherwise on 100_0. A total of 0 offers
    // no ratio when the unbacked size is 0 too, but the full list when the unbacked size is 256.
    const Case cases[] = {
        {512, "0", {"0_100", "25_75", "50_50*", "75_25", "100_0"}},
        // Half backed: read 0 write 50 first; 50/50 comes twice and keeps the later place.
        {512, "256", {"0_50", "50_50*", "75_25", "100_0"}},
        {512, "320", {"0_37", "63_37", "75_25", "100_0*"}},
        {512, "512", {"100_0*"}},
        {0, "0", {}},
        {0, "256", {"0_100", "25_75", "50_50*", "75_25", "100_0"}},
    };
    for (const Case& c : cases) {
        cacheSizes(c.total, c.unbacked);
        Strings expected;
        for (const std::string& ratio : c.ratios) expected.push_back("ATTR_VALUE_CACHE_RATIO_" + ratio);
        EXPECT_EQ(ratios(), expected) << c.total << " " << c.unbacked;
    }
}

TEST_F(ControllerParameterCapabilities, ARemoteControllerStepsByTenAndTheAlternateAlgorithmByFifty) {
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    // Steps of ten from 0 to 100 make eleven entries, so index 3 is read 30, write 70.
    EXPECT_EQ(ratios().size(), 11u);
    EXPECT_EQ(ratios().front(), "ATTR_VALUE_CACHE_RATIO_0_100");
    EXPECT_EQ(ratios()[3], "ATTR_VALUE_CACHE_RATIO_30_70");
    unit->ReceivePrivateAttribute(
        Core::PrivateAttribute(AC::ATTR_NAME_ALTERNATE_GBX_CACHE_ALGORITHM,
                               Common::Any(Common::string(AC::ATTR_VALUE_ALTERNATE_GBX_CACHE_ALGORITHM_TRUE))));
    // The location is still remote here, so the alternate algorithm's step of fifty takes
    // precedence over the remote step of ten, leaving 0, 50 and 100.
    EXPECT_EQ(ratios(), (Strings{"ATTR_VALUE_CACHE_RATIO_0_100", "ATTR_VALUE_CACHE_RATIO_50_50*",
                                 "ATTR_VALUE_CACHE_RATIO_100_0"}));
}

TEST_F(ControllerParameterCapabilities, TheControllersDefaultAndCurrentRatiosAreMarked) {
    // A default reported by the controller moves the * from 50_50 to 75_25, while the current
    // ratio gets the ! independently of it.
    unit->ReceivePrivateAttribute(Core::PrivateAttribute(
        AC::ATTR_NAME_DEFAULT_CACHE_RATIO, Common::Any(Common::string(AC::ATTR_VALUE_CACHE_RATIO_75_25))));
    set(unit, AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_VALUE_CACHE_RATIO_25_75);
    EXPECT_EQ(ratios(),
              (Strings{"ATTR_VALUE_CACHE_RATIO_0_100", "ATTR_VALUE_CACHE_RATIO_25_75!", "ATTR_VALUE_CACHE_RATIO_50_50",
                       "ATTR_VALUE_CACHE_RATIO_75_25*", "ATTR_VALUE_CACHE_RATIO_100_0"}));
    set(unit, AC::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_33_67");
    // 33_67 is not one of the steps. It is not added to the list, and no neighbouring ratio is
    // marked current in its place.
    for (const std::string& ratio : ratios()) EXPECT_EQ(ratio.find('!'), std::string::npos) << ratio;
}

TEST_F(ControllerParameterCapabilities, NoCacheBoardOrNoBatteryOffersNoRatio) {
    set(unit, AC::ATTR_NAME_BATTERY_PACK_COUNT, "0");
    // The whole class is absent from the tree, which is a null pointer here and not a class with
    // an empty list.
    EXPECT_EQ(classFor(tree(), AC::ATTR_NAME_CACHE_RATIO).get(), nullptr);
    set(unit, AC::ATTR_NAME_BATTERY_PACK_COUNT, "2");
    set(unit, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE);
    // The battery count was restored first, so the missing board alone removes the ratios. Rebuild
    // priority and prompt timeout do not depend on the cache and remain.
    EXPECT_EQ(classNames(tree()), (Strings{AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_NAME_POST_PROMPT_TIMEOUT}));
}

TEST_F(ControllerParameterCapabilities, ExpansionPriorityNeedsATransformationOrBatteryBackedCache) {
    EXPECT_EQ(classFor(tree(), AC::ATTR_NAME_EXPAND_PRIORITY).get(), nullptr);
    set(unit, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "0");
    set(unit, AC::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, "0");
    // Sizes reported as 0 count the same as sizes not reported at all.
    EXPECT_EQ(classFor(tree(), AC::ATTR_NAME_EXPAND_PRIORITY).get(), nullptr);
    set(unit, AC::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, "256");
    set(unit, AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_LOW);
    // The transformation cache size is still 0, so the battery-backed 256 is sufficient without
    // it.
    EXPECT_EQ(offered(classFor(tree(), AC::ATTR_NAME_EXPAND_PRIORITY)),
              (Strings{"ATTR_VALUE_EXPAND_PRIORITY_HIGH", "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM*",
                       "ATTR_VALUE_EXPAND_PRIORITY_LOW!"}));
    // Order counts in this comparison: expansion priority belongs between the cache ratio and the
    // rebuild priority.
    EXPECT_EQ(classNames(tree()), (Strings{AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_NAME_EXPAND_PRIORITY,
                                           AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_NAME_POST_PROMPT_TIMEOUT}));
}

TEST_F(ControllerParameterCapabilities, ThePromptTimeoutOffersTheCurrentValueThenTheDefaultWithItsBounds) {
    // With no timeout reported, the current value is still offered first, as an entry with empty
    // text, ahead of the default 15.
    EXPECT_EQ(offered(classFor(tree(), AC::ATTR_NAME_POST_PROMPT_TIMEOUT)), (Strings{"!", "15*"}));
    set(unit, AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "30");
    const Common::shared_ptr<Core::Capability> timeout = classFor(tree(), AC::ATTR_NAME_POST_PROMPT_TIMEOUT);
    EXPECT_EQ(offered(timeout), (Strings{"30!", "15*"}));
    // The bounds and the instance type sit on the class itself, not on the single values below it.
    EXPECT_EQ(text(timeout->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)), "255");
    EXPECT_EQ(text(timeout->getValueFor(CAP::ATTR_NAME_MINIMUM_VALUE)), "0");
    EXPECT_EQ(text(timeout->getValueFor(CAP::ATTR_NAME_INSTANCE_TYPE)), CAP::ATTR_VALUE_INSTANCE_TYPE_TIME);
    set(unit, AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "15");
    // When the current value equals the default, one entry remains and it carries only the *,
    // unlike the analysis delay, which shows both marks as 3*!.
    EXPECT_EQ(offered(classFor(tree(), AC::ATTR_NAME_POST_PROMPT_TIMEOUT)), (Strings{"15*"}));
}

// Only Tuesday gets a schedule, so the other days show what is offered for attributes never set.
TEST_F(ControllerParameterCapabilities, TheSurfacePriorityCarriesTheDelayUnderFourValuesAndTheScheduleUnderThree) {
    set(unit, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM);
    set(unit, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "10");
    set(unit, AC::ATTR_NAME_TUESDAY_SCHEDULE_START, "4");
    set(unit, AC::ATTR_NAME_TUESDAY_SCHEDULE_DURATION, "24");
    const Common::shared_ptr<Core::Capability> priority = classFor(tree(), AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    // Default and current are separate marks: idle stays the default while medium is in force.
    EXPECT_EQ(offered(priority),
              (Strings{"ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH", "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM!",
                       "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW", "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE*",
                       "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"}));
    // Monday to Sunday, start before duration, in the order the tree must list them; the delay
    // follows the whole week.
    const Strings week = {AC::ATTR_NAME_MONDAY_SCHEDULE_START,    AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_TUESDAY_SCHEDULE_START,   AC::ATTR_NAME_TUESDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_WEDNESDAY_SCHEDULE_START, AC::ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_THURSDAY_SCHEDULE_START,  AC::ATTR_NAME_THURSDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_FRIDAY_SCHEDULE_START,    AC::ATTR_NAME_FRIDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_SATURDAY_SCHEDULE_START,  AC::ATTR_NAME_SATURDAY_SCHEDULE_DURATION,
                          AC::ATTR_NAME_SUNDAY_SCHEDULE_START,    AC::ATTR_NAME_SUNDAY_SCHEDULE_DURATION};
    Strings withDelay = week;
    withDelay.push_back(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY);
    for (const char* value :
         {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM,
          AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW}) {
        // The dependent classes hang below each priority value, not just the current one, so all
        // three are checked for the same contents.
        const Common::shared_ptr<Core::Capability> chosen = instanceFor(priority, value);
        EXPECT_EQ(classNames(chosen), withDelay) << value;
        // An unset day reads as start 0, duration 0. Start 0 is also the default, while the
        // default duration is 24, as Tuesday's 24*! shows. A schedule class offers just its
        // current value: Tuesday's start 4 brings no extra entry for the default 0.
        EXPECT_EQ(offered(classFor(chosen, AC::ATTR_NAME_MONDAY_SCHEDULE_START)), (Strings{"0*!"}));
        EXPECT_EQ(offered(classFor(chosen, AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION)), (Strings{"0!"}));
        EXPECT_EQ(offered(classFor(chosen, AC::ATTR_NAME_TUESDAY_SCHEDULE_START)), (Strings{"4!"}));
        EXPECT_EQ(offered(classFor(chosen, AC::ATTR_NAME_TUESDAY_SCHEDULE_DURATION)), (Strings{"24*!"}));
        EXPECT_EQ(
            text(classFor(chosen, AC::ATTR_NAME_TUESDAY_SCHEDULE_START)->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)),
            "24");
        // The delay, by contrast, lists its default 3 beside a differing current value.
        EXPECT_EQ(offered(classFor(chosen, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)), (Strings{"10!", "3*"}));
    }
    // Idle takes the delay but no schedule; disabled takes neither.
    EXPECT_EQ(classNames(instanceFor(priority, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE)),
              (Strings{AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY}));
    EXPECT_EQ(classNames(instanceFor(priority, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED)), Strings{});
    const Common::shared_ptr<Core::Capability> delay = classFor(
        instanceFor(priority, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE), AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY);
    EXPECT_EQ(text(delay->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)), "30");
    EXPECT_EQ(text(delay->getValueFor(CAP::ATTR_NAME_MINIMUM_VALUE)), "1");
}

// No surface-analysis priority is set here, so there is no priority class to hang the delay under
// and it appears directly on the root. The current 3 is also the default, which gives one entry
// with both marks instead of two entries.
TEST_F(ControllerParameterCapabilities, TheDelayAloneSitsOnTheRootAndTheDefaultDelayIsOneValue) {
    set(unit, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "3");
    EXPECT_EQ(offered(classFor(tree(), AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)), (Strings{"3*!"}));
    EXPECT_EQ(classFor(tree(), AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY).get(), nullptr);
}

}  // namespace
