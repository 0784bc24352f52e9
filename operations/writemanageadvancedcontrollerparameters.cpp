/*
 * Publishes and writes a controller's advanced settings. Both visit overloads lead to
 * visitBMICDevice, which reads the current parameter block, changes the fields that have an
 * argument and writes the whole block back; the MNP delay travels in a command of its own
 * afterwards. getCapabilityPtr offers the values with the current and default ones marked, and the
 * filter admits a device by its controller's state and its VOD support.
 */
#include "operations/writemanageadvancedcontrollerparameters.h"

#include <cstdint>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "common/conversion.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/readarraycontrollerinfo.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace CAP = Interface::KELMMod::Capability;
using Settings::CapabilityPtr;
using Settings::DevicePtr;

constexpr uint8_t kInconsistencyRepair = 0x04;
constexpr uint8_t kDegradedPerformance = 0x08;
// Serves both as the stored form of the automatic choice and as the fallback of queueDepthOf.
constexpr uint16_t kAutomaticQueueDepth = 0xFFFF;
// Upper limit applied when the delay is written; getCapabilityPtr states the same limit as the
// text "60", so the two must change together.
constexpr uint16_t kLongestMnpDelay = 60;

struct QueueDepth {
    const char* text;
    uint16_t depth;
};

constexpr QueueDepth kQueueDepths[] = {
    {AC::ATTR_VALUE_QUEUE_DEPTH_2, 2},   {AC::ATTR_VALUE_QUEUE_DEPTH_4, 4},
    {AC::ATTR_VALUE_QUEUE_DEPTH_8, 8},   {AC::ATTR_VALUE_QUEUE_DEPTH_16, 16},
    {AC::ATTR_VALUE_QUEUE_DEPTH_32, 32}, {AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC, kAutomaticQueueDepth},
};

// A depth the table does not know is left to the controller.
uint16_t queueDepthOf(const Common::string& text) {
    // Compares by text, so "known" means one of the six rows; the matching row's number is what
    // goes into the parameter block.
    for (const QueueDepth& row : kQueueDepths)
        if (text == row.text) return row.depth;
    return kAutomaticQueueDepth;
}

// Sets or clears one bit and keeps the others, which matters because two settings share the same
// flag byte. With flags 0x04, switching 0x08 on gives 0x0C, and switching it off again gives 0x04.
// The cast is there because the bit operators work on int.
uint8_t withFlag(uint8_t flags, uint8_t flag, bool on) {
    return static_cast<uint8_t>(on ? (flags | flag) : (flags & ~flag));
}

// Enabled or disabled, the enabled value first; the disabled one is the default unless stated.
CapabilityPtr switchClass(const DevicePtr& device, const char* name, const char* enabled, const char* disabled,
                          bool enabledIsDefault) {
    // The current mark has two outcomes: whatever is not the enabled text marks the disabled value
    // as current.
    const bool on = Settings::hasText(device, name, enabled);
    CapabilityPtr node = Settings::closedTextClass(name);
    Settings::add(node, Settings::instance(enabled, enabledIsDefault, on));
    Settings::add(node, Settings::instance(disabled, !enabledIsDefault, !on));
    return node;
}

}  // namespace

WriteManageAdvancedControllerParameters::WriteManageAdvancedControllerParameters()
    : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageAdvancedControllerParameters::~WriteManageAdvancedControllerParameters() {}

// Settings whose attribute the device does not carry are left out, apart from elevator sort, which
// is published without such a test. A null device gives an empty root.
Common::shared_ptr<Core::Capability> WriteManageAdvancedControllerParameters::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    CapabilityPtr root(new Core::Capability());
    if (device.get() == nullptr) return root;
    if (device->hasAttribute(AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION))
        Settings::add(root, switchClass(device, AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
                                        AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED,
                                        AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED, false));
    Settings::add(root, switchClass(device, AC::ATTR_NAME_ELEVATOR_SORT, AC::ATTR_VALUE_ELEVATOR_SORT_ENABLED,
                                    AC::ATTR_VALUE_ELEVATOR_SORT_DISABLED, true));
    if (device->hasAttribute(AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY))
        Settings::add(root, switchClass(device, AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
                                        AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED,
                                        AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED, false));
    if (device->hasAttribute(AC::ATTR_NAME_QUEUE_DEPTH)) {
        CapabilityPtr depths = Settings::closedTextClass(AC::ATTR_NAME_QUEUE_DEPTH);
        const Common::string current = device->getValueFor(AC::ATTR_NAME_QUEUE_DEPTH);
        // Automatic comes first and is the default; the current mark goes to the value whose text
        // equals the device's attribute, and to none if no text matches.
        for (const char* value :
             {AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC, AC::ATTR_VALUE_QUEUE_DEPTH_32, AC::ATTR_VALUE_QUEUE_DEPTH_16,
              AC::ATTR_VALUE_QUEUE_DEPTH_8, AC::ATTR_VALUE_QUEUE_DEPTH_4, AC::ATTR_VALUE_QUEUE_DEPTH_2})
            Settings::add(depths,
                          Settings::instance(value, value == AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC, current == value));
        Settings::add(root, depths);
    }
    if (device->hasAttribute(AC::ATTR_NAME_MNP_DELAY)) {
        // An open class: a range from 0 to 60 rather than a fixed list, with the instances below
        // marking the current and default values in it.
        CapabilityPtr delays =
            Settings::openClass(AC::ATTR_NAME_MNP_DELAY, CAP::ATTR_VALUE_INSTANCE_TYPE_TIME, "60", "0");
        const Common::string preferred = Conversion::toString(ReadArrayControllerInfo::MNP_DEFAULT);
        const Common::string current = device->getValueFor(AC::ATTR_NAME_MNP_DELAY);
        // The current delay gets its own instance just when it differs from the default. Otherwise
        // one instance carries both marks, and the same value is not listed twice.
        if (current != preferred) Settings::add(delays, Settings::instance(current, false, true));
        Settings::add(delays, Settings::instance(preferred, true, current == preferred));
        Settings::add(root, delays);
    }
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageAdvancedControllerParameters::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        return Core::firstRefusal(
            [&] { return Settings::localConfiguredController(device); },
            [&] {
                const DevicePtr controller = Settings::unitController(device);
                // VOD support is a private value of the controller, so it is looked up there even
                // if the filter was given another device. A controller that cannot be found is
                // refused with the same reason as one without support.
                const bool supported = controller.get() != nullptr &&
                                       controller->getPrivateValueFor(AC::ATTR_NAME_VOD_SUPPORTED).toString() ==
                                           AC::ATTR_VALUE_VOD_SUPPORTED_TRUE;
                return supported ? Core::FilterReturn()
                                 : Core::FilterReturn(Interface::ConfigMod::UnavailableOperationReason::
                                                          ATTR_VALUE_UNAVAILABLE_REASON_VOD_NOT_SUPPORTED);
            });
    });
}

Core::OperationReturn WriteManageAdvancedControllerParameters::visit(Schema::StorageSystem& storageSystem) {
    return visitBMICDevice(storageSystem);
}

Core::OperationReturn WriteManageAdvancedControllerParameters::visit(Schema::ArrayController& controller) {
    return visitBMICDevice(controller);
}

// A read-modify-write on the parameter block, followed by the separate delay command. The block
// has to be sensed first, because the set command sends it whole and the fields without an
// argument must keep the controller's present values.
Core::OperationReturn WriteManageAdvancedControllerParameters::visitBMICDevice(BMICDevice& device) {
    Core::OperationReturn result = Settings::success();
    Settings::FreshSense<SenseControllerParametersTrait> sense;
    // Without a sensed block there is nothing to base a write on, so a failure ends the operation
    // here, even if the MNP delay was the sole argument.
    if (!DeviceCommandReturn::executeCommand(sense, device, result)) return result;
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters = sense.result();
    // Records that an argument was given, not that a value differs: asking for the present setting
    // still sends the block.
    bool changed = false;
    if (hasArgument(AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION)) {
        changed = true;
        parameters->bControllerConfigurationFlags =
            withFlag(parameters->bControllerConfigurationFlags, kDegradedPerformance,
                     getArgValue(AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION) ==
                         AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED);
    }
    if (hasArgument(AC::ATTR_NAME_ELEVATOR_SORT)) {
        changed = true;
        // The field works the other way round from the setting's name: 0 stands for enabled, and
        // any text other than the enabled one stores 1.
        parameters->bElevatorState =
            getArgValue(AC::ATTR_NAME_ELEVATOR_SORT) == AC::ATTR_VALUE_ELEVATOR_SORT_ENABLED ? 0 : 1;
    }
    if (hasArgument(AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY)) {
        changed = true;
        parameters->bControllerConfigurationFlags =
            withFlag(parameters->bControllerConfigurationFlags, kInconsistencyRepair,
                     getArgValue(AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY) ==
                         AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED);
    }
    if (hasArgument(AC::ATTR_NAME_QUEUE_DEPTH)) {
        changed = true;
        parameters->wQueueDepth = queueDepthOf(getArgValue(AC::ATTR_NAME_QUEUE_DEPTH));
    }
    // With the delay as the sole argument, the parameter block is not rewritten. If the write
    // fails, the return below also keeps the delay command from being sent.
    if (changed) {
        SetControllerCommand<SetControllerParametersTrait> set(parameters, 0, 0);
        if (!DeviceCommandReturn::executeCommand(set, device, result)) return result;
    }
    if (hasArgument(AC::ATTR_NAME_MNP_DELAY)) {
        Common::copy_ptr<_MNP_DELAY> delay;
        uint16_t minutes = Conversion::toNumber<uint16_t>(getArgValue(AC::ATTR_NAME_MNP_DELAY));
        // Larger requests are cut to the limit instead of refused: 90 is sent as 60, while 45
        // stays 45.
        delay->wDelay = minutes > kLongestMnpDelay ? kLongestMnpDelay : minutes;
        SetControllerCommand<SetMNPDelayTrait> set(delay, 0, 0);
        // The return value is not needed because nothing follows; a failure reaches the caller
        // through result.
        DeviceCommandReturn::executeCommand(set, device, result);
    }
    return result;
}

}  // namespace Operations
