// An enclosure's condition from bus replies: each location decoded on its own, and further
// locations merged in worst-first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "schema/storageenclosure.h"
#include "storage/enclosure_condition.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;

// Zeroes the whole structure first, because a local one starts with indeterminate contents and
// publishing also reads path maps from it. Tests that need more fields set them on the returned
// copy.
_SENSE_BUS_PARAMETERS reply(unsigned char valid, unsigned char alarm, unsigned char temperature) {
    _SENSE_BUS_PARAMETERS bus;
    std::memset(&bus, 0, sizeof(bus));
    bus.alarmData.bValidAlarmBits = valid;
    bus.alarmData.bAlarmStatus = alarm;
    bus.alarmData.bTempStatus = temperature;
    return bus;
}

// Answers "(none)" for an absent attribute, so that a test can tell one that was not published
// from one published with an empty text.
std::string attribute(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? text(device->getValueFor(name)) : "(none)";
}

struct ConditionCase {
    const char* what;
    // Handed to reply() in this order. In the cases below, valid bit 0x01 goes with a fan result,
    // 0x02 with a temperature and 0x08 with a redundant supply; with its bit clear, a fan or
    // temperature text is expected empty.
    unsigned char valid, alarm, temperature;
    const char* fan;
    const char* power;
    const char* temp;
    const char* status;
};

// Two cases set two bits for one component to fix which wins: alarm 0x11 holds 0x10 and 0x01 and
// must read as degraded, temperature 0x03 holds 1 and 2 and must read as a warning. In the fourth,
// valid 0x03 lets fan and temperature both count, and the worse one becomes the overall status.
const ConditionCase kConditionCases[] = {
    {"nothing reported", 0x00, 0x00, 0x00, "", "ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT", "",
     "ATTR_VALUE_STATUS_OK"},
    {"a degraded fan is tested before a failed one", 0x01, 0x11, 0x00, "ATTR_VALUE_FAN_STATUS_DEGRADED",
     "ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT", "", "ATTR_VALUE_STATUS_DEGRADED"},
    {"a warning is tested before a critical temperature", 0x02, 0x00, 0x03, "",
     "ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT", "ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION",
     "ATTR_VALUE_STATUS_DEGRADED"},
    {"a degraded fan and a critical temperature are critical", 0x03, 0x10, 0x02, "ATTR_VALUE_FAN_STATUS_DEGRADED",
     "ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT", "ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION",
     "ATTR_VALUE_STATUS_CRITICAL"},
    {"a redundant supply that lost one half", 0x08, 0x08, 0x00, "", "ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED",
     "", "ATTR_VALUE_STATUS_DEGRADED"},
};

class EnclosureConditionOfOneLocation : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(EnclosureConditionOfOneLocation, DecodesEachComponentAndTheOverallStatus) {
    const ConditionCase& c = GetParam();
    const EnclosureCondition::Condition got = EnclosureCondition::conditionOf(reply(c.valid, c.alarm, c.temperature));
    EXPECT_EQ(text(got.fan), c.fan);
    EXPECT_EQ(text(got.powerSupply), c.power);
    EXPECT_EQ(text(got.temperature), c.temp);
    EXPECT_EQ(text(got.status), c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnclosureConditionOfOneLocation, ::testing::ValuesIn(kConditionCases),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) {
                             // The index names the case because GoogleTest allows only letters,
                             // digits and underscores in a parameterized test's name, and the
                             // descriptions contain spaces.
                             return std::to_string(info.index);
                         });

// Publishes the first location on a fresh enclosure, which is the state mergeFurtherLocation then
// builds on. The identify data stay zero, so no controller flag plays a part in the merge tests.
DevicePtr enclosureFrom(const _SENSE_BUS_PARAMETERS& first) {
    DevicePtr enclosure(new Schema::StorageEnclosure(1, "KDXE00900", "KDXE00900", 0x16));
    _IDENTIFY_CONTROLLER identify;
    std::memset(&identify, 0, sizeof(identify));
    EnclosureCondition::publishForNewEnclosure(*enclosure, first, identify, false);
    return enclosure;
}

// The first reply, valid 0x01 with alarm 0x01, is a failed fan and so critical. The second, 0x08
// with 0x08, would be only degraded by itself and has the fan's valid bit clear, so it must
// neither lower the overall status nor wipe the fan's failure.
TEST(EnclosureConditionMerge, AFailedFanStaysCriticalWhenAFurtherLocationOnlyReportsADegradedSupply) {
    const DevicePtr enclosure = enclosureFrom(reply(0x01, 0x01, 0x00));
    ASSERT_EQ(attribute(enclosure, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_CRITICAL");
    EnclosureCondition::mergeFurtherLocation(*enclosure, reply(0x08, 0x08, 0x00));
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_FAN_STATUS"), "ATTR_VALUE_FAN_STATUS_FAILURE");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_POWER_SUPPLY_STATUS"),
              "ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_CRITICAL");
}

// Here the worse reply comes second, so a merge that kept the first value it found would fail:
// alarm 0x00 gives a good fan, then alarm 0x01 a failed one.
TEST(EnclosureConditionMerge, AFanFailureAtAFurtherLocationIsNotHiddenByAnEarlierGoodFan) {
    const DevicePtr enclosure = enclosureFrom(reply(0x01, 0x00, 0x00));
    ASSERT_EQ(attribute(enclosure, "ATTR_NAME_FAN_STATUS"), "ATTR_VALUE_FAN_STATUS_OK");
    EnclosureCondition::mergeFurtherLocation(*enclosure, reply(0x01, 0x01, 0x00));
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_FAN_STATUS"), "ATTR_VALUE_FAN_STATUS_FAILURE");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_CRITICAL");
}

TEST(EnclosureConditionMerge, AGoodFurtherLocationDoesNotImproveAnEarlierWarning) {
    const DevicePtr enclosure = enclosureFrom(reply(0x02, 0x00, 0x01));
    // 0x0B is 0x01, 0x02 and 0x08 together, so this reply reports a good fan, temperature and
    // supply. Fan and supply take their values from it, while the earlier warning keeps the
    // overall status at degraded.
    EnclosureCondition::mergeFurtherLocation(*enclosure, reply(0x0B, 0x00, 0x00));
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_TEMPERATURE_STATUS"), "ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_FAN_STATUS"), "ATTR_VALUE_FAN_STATUS_OK");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_POWER_SUPPLY_STATUS"), "ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_DEGRADED");
}

TEST(EnclosureConditionPaths, EachPresentOrFailedPathIsListedWithItsStatusAndWhetherItIsActive) {
    _SENSE_BUS_PARAMETERS bus = reply(0x00, 0x00, 0x00);
    // Paths count from zero in both maps and in the active number: 0x03 makes two paths present,
    // 0x02 marks the second as failed, and 1 makes that same path the active one. A failed path
    // can thus still be listed as active.
    bus.bRedundantPathPresentMap = 0x03;
    bus.bRedundantPathFailureMap = 0x02;
    bus.bActivePathNumber = 1;
    std::memcpy(bus.sMultiPathPort1, "1E", 2);
    std::memcpy(bus.sMultiPathPort2, "2E", 2);
    bus.bMultiPathBox1 = 3;
    bus.bMultiPathBox2 = 3;
    _IDENTIFY_CONTROLLER identify;
    std::memset(&identify, 0, sizeof(identify));
    identify.dwYetMoreControllerFlags = 0x20000;
    DevicePtr enclosure(new Schema::StorageEnclosure(3, "", "30", 0));
    EnclosureCondition::publishForNewEnclosure(*enclosure, bus, identify, true);
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_MULTI_DOMAIN_STATUS"), "ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE");
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> PathList;
    typedef Common::map<Common::string, Core::AttributeValue, Common::DefaultAllocator> PathEntry;
    const PathList paths = enclosure->getPublicValueFor("ATTR_NAME_MULTI_DOMAIN_PATHS");
    std::vector<std::string> seen;
    for (PathList::const_iterator it = paths.begin(); it != paths.end(); ++it) {
        const PathEntry entry = *it;
        seen.push_back(text(Common::string(entry.find("ATTR_NAME_PORT")->second)) + " " +
                       text(Common::string(entry.find("ATTR_NAME_BOX")->second)) + " " +
                       text(Common::string(entry.find("ATTR_NAME_MULTI_DOMAIN_STATUS")->second)) + " " +
                       text(Common::string(entry.find("ATTR_NAME_IS_PATH_ACTIVE")->second)));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "1E 3 ATTR_VALUE_MULTI_DOMAIN_STATUS_OK ATTR_VALUE_IS_PATH_ACTIVE_FALSE",
                        "2E 3 ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE ATTR_VALUE_IS_PATH_ACTIVE_TRUE"}));
}

TEST(EnclosureConditionPaths, NoMapSetMeansNoMultiDomainStatusWhateverTheCablingFlags) {
    _SENSE_BUS_PARAMETERS bus = reply(0x00, 0x00, 0x00);
    // With both path maps left at zero, neither this flag nor the controller flag below may bring
    // up a status or a path list.
    bus.wConnectionFlags = 0x2000;
    _IDENTIFY_CONTROLLER identify;
    std::memset(&identify, 0, sizeof(identify));
    identify.dwYetMoreControllerFlags = 0x20000;
    DevicePtr enclosure(new Schema::StorageEnclosure(1, "", "10", 0));
    EnclosureCondition::publishForNewEnclosure(*enclosure, bus, identify, false);
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_MULTI_DOMAIN_STATUS"), "(none)");
    EXPECT_EQ(attribute(enclosure, "ATTR_NAME_MULTI_DOMAIN_PATHS"), "(none)");
}

}  // namespace
