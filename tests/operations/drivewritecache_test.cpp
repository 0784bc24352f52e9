// The drive write cache: one bit of the controller parameters, every other byte sent back as
// sensed; its capability marks and its availability rule.
#include "operations/writesetdrivewritecache.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
namespace SS = Interface::StorageMod::StorageSystem;

// A value other than enabled counts as disabled: the unknown one turns 0x81 into 0x80, and a
// missing argument turns 0xFF into 0xFE. Enabling what is already on, 0x07, still sends the write.
TEST(SetDriveWriteCache, OnlyBitZeroOfTheDriveFlagsChangesAndTheRecordIsAlwaysWrittenBack) {
    struct Case {
        const char* value;  // null: no argument
        unsigned int sensed, written;
    };
    const Case cases[] = {
        {SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, 0x06, 0x07},
        {SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, 0x07, 0x07},
        {SS::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, 0x07, 0x06},
        {"ATTR_VALUE_DRIVE_WRITE_CACHE_MAYBE", 0x81, 0x80},
        {nullptr, 0xFF, 0xFE},
    };
    for (const Case& c : cases) {
        ScriptedController controller;
        std::vector<unsigned char>& sensed = controller.record(0x64);
        // Gives neighbouring bytes different values so that a shifted or lost byte shows up below.
        // Byte 125 is set afterwards, since this loop would overwrite it.
        for (unsigned int i = 0; i < 512; ++i) sensed[i] = static_cast<unsigned char>(i ^ 0x5A);
        ScriptedController::namesAsText(sensed);
        sensed[125] = static_cast<unsigned char>(c.sensed);
        Operations::WriteSetDriveWriteCache operation;
        if (c.value) setArgument(operation, SS::ATTR_NAME_DRIVE_WRITE_CACHE, c.value);
        ASSERT_TRUE(operation.visit(*controller.unitPtr, controller.unit()));
        // One read, then one write that sends back the record the read delivered.
        EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x64, 0x63}));
        const std::vector<unsigned char>& written = controller.command(0x63).bytes;
        ASSERT_EQ(written.size(), 512u);
        EXPECT_EQ(written[125], c.written) << (c.value ? c.value : "none");
        for (unsigned int i = 0; i < 512; ++i)
            if (i != 125) {
                EXPECT_EQ(written[i], sensed[i]) << i;
            }
    }
}

TEST(SetDriveWriteCache, AFailedReadWritesNothing) {
    ScriptedController controller;
    // Writing without a good read would replace the other parameters with bytes that were never
    // sensed, so 0x64 must be the only command sent.
    controller.fail(0x64);
    Operations::WriteSetDriveWriteCache operation;
    setArgument(operation, SS::ATTR_NAME_DRIVE_WRITE_CACHE, SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED);
    EXPECT_FALSE(operation.visit(*controller.unitPtr, controller.unit()));
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0x64}));
}

TEST(SetDriveWriteCache, TheCurrentSettingIsMarkedAndDisabledIsTheDefault) {
    ScriptedController controller;
    Operations::WriteSetDriveWriteCache operation;
    // An asterisk marks the default and an exclamation mark the current setting. With no setting
    // published, disabled carries both; once enabled is published, only the current mark moves.
    const std::vector<std::string> off = {"ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED",
                                          "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED*!"};
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(controller.unitPtr), SS::ATTR_NAME_DRIVE_WRITE_CACHE)), off);
    set(controller.unitPtr, SS::ATTR_NAME_DRIVE_WRITE_CACHE, SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED);
    EXPECT_EQ(
        offered(classFor(operation.getCapabilityPtr(controller.unitPtr), SS::ATTR_NAME_DRIVE_WRITE_CACHE)),
        (std::vector<std::string>{"ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED!", "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED*"}));
}

TEST(SetDriveWriteCache, AControllerWithoutTheSettingIsNotApplicableOnlyOnceTheSharedRulesPass) {
    ScriptedController controller;
    const DevicePtr unit = controller.unitPtr;
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteSetDriveWriteCache().pFilter();
    set(unit, AC::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
    // The setting is missing here too, so both reasons would fit; the controller status is judged
    // first.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    // Puts the controller back in good order, which leaves the missing attribute as the ground for
    // refusal. Publishing the attribute, even as disabled, makes the operation available.
    configure(unit);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    set(unit, SS::ATTR_NAME_DRIVE_WRITE_CACHE, SS::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "available");
}

}  // namespace
