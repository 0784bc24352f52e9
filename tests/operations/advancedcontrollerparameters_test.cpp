// Advanced controller parameters: the fields each argument changes in the controller
// parameters, the MNP delay in its own record with its clamp, the capability tree and the
// availability rule.
#include "operations/writemanageadvancedcontrollerparameters.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
using Strings = std::vector<std::string>;

// One row of the table: the argument to set, the place and size in bytes of its field in the
// parameters, the field's value as read and the value expected in the write.
struct Edit {
    const char* name;
    const char* value;
    unsigned int offset, width, sensed, written;
};

// Runs the operation once per row and compares the whole written block with the block that was
// read.
TEST(ManageAdvancedControllerParameters, EachArgumentChangesItsFieldAndNothingElse) {
    // Two settings share byte 5: 0xF3 to 0xFB sets bit 0x08, and 0x01 to 0x05 sets bit 0x04, with
    // the other bits kept. Elevator sort is stored inverted, so disabling it writes 1. An unknown
    // repair value clears the bit as disabling does, and an unknown queue depth gives 0xFFFF as
    // automatic does.
    const Edit cases[] = {
        {AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_DISABLED, 10, 1, 0, 1},
        {AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_ENABLED, 10, 1, 1, 0},
        {AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED, 5,
         1, 0xF3, 0xFB},
        {AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED, 5,
         1, 0xFF, 0xF7},
        {AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED, 5, 1, 0x01,
         0x05},
        {AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, "ATTR_VALUE_ANYTHING", 5, 1, 0x0D, 0x09},
        {AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_8, 6, 2, 0xFFFF, 8},
        {AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_32, 6, 2, 0xFFFF, 32},
        {AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC, 6, 2, 4, 0xFFFF},
        {AC::ATTR_NAME_QUEUE_DEPTH, "ATTR_VALUE_QUEUE_DEPTH_64", 6, 2, 4, 0xFFFF},
    };
    for (const Edit& c : cases) {
        // A new controller for each row starts with no recorded commands, so the opcode list below
        // belongs to this row alone.
        ScriptedController controller;
        // A reference, not a copy: the edits below change the very record the controller answers
        // with.
        std::vector<unsigned char>& sensed = controller.record(0x64);
        // Gives neighbouring bytes different values, for example 1, 14 and 27 for the first three,
        // so a shifted byte shows up. The cast wraps at 256, so byte 20 holds 5.
        for (unsigned int i = 0; i < 512; ++i) sensed[i] = static_cast<unsigned char>(i * 13 + 1);
        ScriptedController::namesAsText(sensed);
        // Comes after the pattern, which would otherwise overwrite the row's starting value.
        put(sensed.data(), c.offset, c.sensed, c.width);
        Operations::WriteManageAdvancedControllerParameters operation;
        setArgument(operation, c.name, c.value);
        ASSERT_TRUE(operation.visitBMICDevice(controller.unit()));
        // Exactly one read and one write are expected. The delay record 0x62 must not go out when
        // no delay was given.
        EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x64, 0x63})) << c.value;
        const std::vector<unsigned char>& written = controller.command(0x63).bytes;
        EXPECT_EQ(field(written, c.offset, c.width), c.written) << c.value;
        // Everything outside the field must come back as it was read, since the write replaces the
        // full block.
        for (unsigned int i = 0; i < 512; ++i)
            if (i < c.offset || i >= c.offset + c.width) {
                EXPECT_EQ(written[i], sensed[i]) << c.value << " byte " << i;
            }
    }
}

// The delay lives in a record of its own, so setting it alone must not write the parameters back.
TEST(ManageAdvancedControllerParameters, TheMnpDelayAloneReadsTheParametersAndSendsOnlyItsRecordClampedToAnHour) {
    // Values above 60 are cut to 60, so "75" gives 60. Leading blanks are skipped, text without a
    // number gives 0, and "-1" ends at the upper limit, not at 0.
    const std::pair<const char*, unsigned int> cases[] = {
        {"75", 60}, {"60", 60}, {"  15", 15}, {"soon", 0}, {"-1", 60}};
    for (const auto& c : cases) {
        ScriptedController controller;
        Operations::WriteManageAdvancedControllerParameters operation;
        setArgument(operation, AC::ATTR_NAME_MNP_DELAY, c.first);
        ASSERT_TRUE(operation.visitBMICDevice(controller.unit()));
        // The parameters are still read first, but 0x63 is absent because no field in them
        // changed.
        EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x64, 0x62})) << c.first;
        const std::vector<unsigned char>& written = controller.command(0x62).bytes;
        ASSERT_EQ(written.size(), 512u);
        EXPECT_EQ(field(written, 0, 2), c.second) << c.first;
        // The delay fills the first two bytes, and the rest of the record is sent as zeros.
        for (unsigned int i = 2; i < 512; ++i) EXPECT_EQ(written[i], 0);
    }
}

// With both kinds of argument set, the parameters are written before the delay, and a failure
// there ends the operation.
TEST(ManageAdvancedControllerParameters, AFailedParametersWriteKeepsTheMnpDelayUnsent) {
    ScriptedController controller;
    controller.fail(0x63);
    Operations::WriteManageAdvancedControllerParameters operation;
    setArgument(operation, AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_ENABLED);
    setArgument(operation, AC::ATTR_NAME_MNP_DELAY, "30");
    EXPECT_FALSE(operation.visitBMICDevice(controller.unit()));
    // The failed 0x63 is the last command, so the controller is not left with a new delay beside
    // old parameters.
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x64, 0x63}));
}

// Asks for the tree with nothing reported, with all the settings reported, and with the delay at
// its maximum.
TEST(ManageAdvancedControllerParameters, TheTreeOffersEveryReportedSettingAndAlwaysTheElevatorSort) {
    ScriptedController controller;
    const DevicePtr unit = controller.unitPtr;
    Operations::WriteManageAdvancedControllerParameters operation;
    EXPECT_EQ(classNames(operation.getCapabilityPtr(unit)), (Strings{AC::ATTR_NAME_ELEVATOR_SORT}));
    // The "!" follows the value the unit reports, and the "*" stays on the same value whatever is
    // reported. With no elevator sort reported, "!" falls on disabled.
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(unit), AC::ATTR_NAME_ELEVATOR_SORT)),
              (Strings{"ATTR_VALUE_ELEVATOR_SORT_ENABLED*", "ATTR_VALUE_ELEVATOR_SORT_DISABLED!"}));
    set(unit, AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
        AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED);
    set(unit, AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED);
    set(unit, AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_VALUE_QUEUE_DEPTH_16);
    set(unit, AC::ATTR_NAME_MNP_DELAY, "10");
    // Asked for again after the attributes were set, because the tree reflects what the unit
    // reports at the time of the call.
    const Common::shared_ptr<Core::Capability> tree = operation.getCapabilityPtr(unit);
    // Elevator sort comes second here, so it keeps its fixed place among the reported settings
    // instead of leading the list.
    EXPECT_EQ(classNames(tree),
              (Strings{AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, AC::ATTR_NAME_ELEVATOR_SORT,
                       AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, AC::ATTR_NAME_QUEUE_DEPTH, AC::ATTR_NAME_MNP_DELAY}));
    EXPECT_EQ(offered(classFor(tree, AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION)),
              (Strings{"ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED!",
                       "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED*"}));
    EXPECT_EQ(offered(classFor(tree, AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY)),
              (Strings{"ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED",
                       "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED*!"}));
    EXPECT_EQ(offered(classFor(tree, AC::ATTR_NAME_QUEUE_DEPTH)),
              (Strings{"ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC*", "ATTR_VALUE_QUEUE_DEPTH_32", "ATTR_VALUE_QUEUE_DEPTH_16!",
                       "ATTR_VALUE_QUEUE_DEPTH_8", "ATTR_VALUE_QUEUE_DEPTH_4", "ATTR_VALUE_QUEUE_DEPTH_2"}));
    const Common::shared_ptr<Core::Capability> mnp = classFor(tree, AC::ATTR_NAME_MNP_DELAY);
    // The delay offers the current value and 60 as choices, while the minimum and maximum below
    // give the whole range.
    EXPECT_EQ(offered(mnp), (Strings{"10!", "60*"}));
    EXPECT_EQ(text(mnp->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)), "60");
    EXPECT_EQ(text(mnp->getValueFor(CAP::ATTR_NAME_MINIMUM_VALUE)), "0");
    set(unit, AC::ATTR_NAME_MNP_DELAY, "60");
    // When the current value is already 60, the two choices become one entry carrying both marks.
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(unit), AC::ATTR_NAME_MNP_DELAY)), (Strings{"60*!"}));
}

// Removes one obstacle at a time. Each answer names the next unmet condition, which fixes the
// order of the checks.
TEST(ManageAdvancedControllerParameters, ARemoteControllerIsRefusedFirstAndAControllerWithoutTheFeatureLast) {
    ScriptedController controller;
    const DevicePtr unit = controller.unitPtr;
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteManageAdvancedControllerParameters().pFilter();
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    // The unit also lacks a good status and the feature at this point, so this answer shows that
    // the location is tested before both.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    // Clears the status obstacle and leaves the missing feature as the only one.
    configure(unit);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_VOD_NOT_SUPPORTED");
    // The feature is reported as a private attribute, and with it the last condition is met.
    unit->ReceivePrivateAttribute(Core::PrivateAttribute(
        AC::ATTR_NAME_VOD_SUPPORTED, Common::Any(Common::string(AC::ATTR_VALUE_VOD_SUPPORTED_TRUE))));
    EXPECT_EQ(reasonOf(filter->apply(unit)), "available");
}

}  // namespace
