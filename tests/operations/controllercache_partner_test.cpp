// Flushing or disabling the cache, and disabling the partner of a redundant pair: the request
// sent, a missing argument, and the availability rules.
#include "operations/writedisableothercontroller.h"
#include "operations/writeflushdisablecache.h"
#include "schema/storagesystem.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
namespace CAC = Interface::ConfigMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// Each case gets its own controller and operation, so opcodes() lists just that case's request and
// no argument carries over from the case before.
TEST(FlushDisableCache, OnlyTheDisableFlagDisablesAndAMissingFlagSendsNothing) {
    // Expected value of the leading two-byte field. The last entry is a value the operation does
    // not know: it is not refused but sent with 0, the same as a flush, so 1 goes out for the
    // exact disable value alone.
    const std::pair<const char*, unsigned int> cases[] = {{CAC::ATTR_VALUE_CACHE_FLAG_DISABLE, 1},
                                                          {CAC::ATTR_VALUE_CACHE_FLAG_FLUSH, 0},
                                                          {"ATTR_VALUE_CACHE_FLAG_DROP", 0}};
    for (const auto& c : cases) {
        ScriptedController controller;
        Operations::WriteFlushDisableCache operation;
        setArgument(operation, CAC::ATTR_NAME_CACHE_FLAG, c.first);
        ASSERT_TRUE(operation.visit(*controller.unitPtr, controller.unit()));
        ASSERT_EQ(controller.opcodes(), std::vector<unsigned int>{0xC2});
        const std::vector<unsigned char>& sent = controller.command(0xC2).bytes;
        ASSERT_EQ(sent.size(), 512u);
        EXPECT_EQ(field(sent, 0, 2), c.second) << c.first;
        // The other 510 bytes of the block must stay zero, so a stray write past the two-byte
        // field fails here.
        for (unsigned int i = 2; i < 512; ++i) EXPECT_EQ(sent[i], 0);
    }
    // A fresh controller again, since the closing check needs a request log that was empty before
    // the visit. The operation is given no argument at all, and the result has to name the one
    // that is missing.
    ScriptedController controller;
    Operations::WriteFlushDisableCache operation;
    const Core::OperationReturn result = operation.visit(*controller.unitPtr, controller.unit());
    EXPECT_EQ(status(result), OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), CAC::ATTR_NAME_CACHE_FLAG);
    EXPECT_TRUE(controller.sent().empty());
}

// In the offered() lists a trailing * marks the default value and ! the current one. The
// controller is used as scripted, with no attribute set first, so the two choices depend on no
// cache board or role; those rules belong to the filter.
TEST(FlushDisableCache, TheTreeOffersDisableThenTheDefaultFlushForEveryController) {
    ScriptedController controller;
    EXPECT_EQ(offered(classFor(Operations::WriteFlushDisableCache().getCapabilityPtr(controller.unitPtr),
                               CAC::ATTR_NAME_CACHE_FLAG)),
              (std::vector<std::string>{"ATTR_VALUE_CACHE_FLAG_DISABLE", "ATTR_VALUE_CACHE_FLAG_FLUSH*"}));
}

TEST(FlushDisableCache, TheCacheBoardAndAnActiveOrPrimaryRoleAreRequired) {
    ScriptedController controller;
    const DevicePtr unit = controller.unitPtr;
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteFlushDisableCache().pFilter();
    set(unit, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_STANDBY);
    // Both conditions fail at this point, no board and a standby role, and the board is the reason
    // reported: it is checked before the role.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT");
    set(unit, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    // The role is still standby, so adding the board merely uncovers the second reason.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER");
    set(unit, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_PRIMARY);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "available");
}

// The command carries no data, hence the transfer type NONE. One operation object serves both
// controllers, which works because visit() is handed its target each time; a command failure
// scripted on the second comes back as a false result.
TEST(DisableOtherController, TheCommandGoesOutAndARefusalIsTheResult) {
    ScriptedController controller;
    Operations::WriteDisableOtherController operation;
    ASSERT_TRUE(operation.visit(*controller.unitPtr, controller.unit()));
    ASSERT_EQ(controller.opcodes(), std::vector<unsigned int>{0x89});
    EXPECT_EQ(controller.command(0x89).transferType, BMICDevice::BMICRequest::NONE);
    ScriptedController refusing;
    refusing.fail(0x89);
    EXPECT_FALSE(operation.visit(*refusing.unitPtr, refusing.unit()));
}

// A remote controller of a box, in a redundant pair.
struct Pair {
    // The scripted controller's own device plays the box, and the partner is hung below it. That
    // parent link matters: the firmware cases set the storage system name on the box but ask about
    // the partner, and the unidentified-controller test climbs from the partner to the top.
    Pair() {
        box = controller.unitPtr;
        partner = DevicePtr(new Schema::ArrayController(nullptr, true, 32, 128, "KDXC00077"));
        box->receive(partner);
        set(partner, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    }
    // Builds the filter and applies it anew on each call, so a test can change one attribute and
    // ask again.
    std::string offer() { return reasonOf(Operations::WriteDisableOtherController().pFilter()->apply(partner)); }
    // Declared before the two pointers, so it exists when the constructor body reads unitPtr and
    // outlives both of them on destruction.
    ScriptedController controller{SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM};
    DevicePtr box, partner;
};

// Each step cures the reason just reported and expects the next one, which pins the order of the
// checks: redundancy, then role, then support for the command. Reordering them in the filter
// changes the reasons seen here.
TEST(DisableOtherController, OnlyARemoteActiveOrPrimaryControllerOfAPairIsOffered) {
    Pair pair;
    // No redundant state has been set yet, and a missing state counts as not redundant.
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT");
    set(pair.partner, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_STANDBY);
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER");
    set(pair.partner, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE);
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED");
    set(pair.partner, AC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
        AC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE);
    // The support attribute is enough by itself: this pair has no box name, controller name or
    // firmware version set by the test.
    EXPECT_EQ(pair.offer(), "available");
    set(pair.partner, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    // Everything else still qualifies, so the local location alone withdraws the offer.
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

// While discovery could not identify every remote controller, the partner this one would disable
// is not known to be the one the user means; a controller in the host is still told apart first.
TEST(DisableOtherController, IsNotOfferedWhileARemoteControllerIsUnidentified) {
    Pair pair;
    set(pair.partner, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE);
    set(pair.partner, AC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
        AC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE);
    // Baseline: the pair must qualify first, or the refusal below could have some other cause than
    // the flag.
    ASSERT_EQ(pair.offer(), "available");
    DevicePtr top = pair.partner;
    while (top->hasParent()) top = top->pParent();
    // The flag goes on the topmost device while offer() asks about the partner, so the filter has
    // to look beyond the device it is applied to.
    Core::PrivateAttributePublisher::PublishPrivateAttribute(
        *top, Core::PrivateAttribute(Schema::kRemoteControllersNotAllRead, Common::Any(true)));
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED");
    set(pair.partner, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    // The flag is still set, yet the location supplies the reason, so the location check must stay
    // ahead of the flag check.
    EXPECT_EQ(pair.offer(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

// The support attribute is left unset throughout, so the offer rests on the box name, controller
// name and firmware version.
TEST(DisableOtherController, FirmwareFromEachModelsThresholdUpIsEnough) {
    struct Case {
        const char* box;  // null: the box reports no name
        const char* controllerName;
        const char* firmware;
        bool offered;
    };
    // With the WESKIL box 4.42 passes and 4.41 does not; with the DESSOR box 4.86 passes and 4.85
    // does not. 5.10 passes although its second part, 10, is below 85, so the minor number is not
    // judged alone. Without a box name even 9.99 is refused.
    const Case cases[] = {
        {"ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "4.42", true},
        {"ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL", AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "4.41", false},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "4.86", true},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, "4.85", false},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, "5.10", true},
        {nullptr, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "9.99", false},
    };
    for (const Case& c : cases) {
        // A new pair for each case keeps a box name from leaking into the last one, which needs
        // the attribute absent rather than empty.
        Pair pair;
        set(pair.partner, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_PRIMARY);
        if (c.box) set(pair.box, SS::ATTR_NAME_STORAGE_SYSTEM_NAME, c.box);
        set(pair.partner, AC::ATTR_NAME_CONTROLLER_NAME, c.controllerName);
        set(pair.partner, AC::ATTR_NAME_FIRMWARE_VERSION, c.firmware);
        EXPECT_EQ(pair.offer(), c.offered ? "available" : "ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED")
            << c.controllerName << " " << c.firmware;
    }
}

}  // namespace
