/*
 * Chooses the stripe size limit for a device by asking its array controller. The search starts
 * from an anchor at or above the device and goes down to a controller, whose identify data
 * supplies the limit. When that yields none, the controller's name decides between the caller's
 * default and 512.
 */
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "core/devicefinder.h"
#include "schema/logicaldrive.h"

namespace Schema {

namespace AC = Interface::StorageMod::ArrayController;

namespace {

// Models whose firmware reports no stripe limit but takes the stripe size
// chosen so far.
bool takesDefaultAlignment(const Common::string& name) {
    const char* const models[] = {
        AC::ATTR_VALUE_CONTROLLER_NAME_ORVATH,  AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE,
        AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE, AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL,
        AC::ATTR_VALUE_CONTROLLER_NAME_ORVENTH, AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL,
        AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND, AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
        AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC,  AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL,
        AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL,
    };
    for (unsigned int i = 0; i < sizeof(models) / sizeof(models[0]); ++i)
        if (name == models[i]) return true;
    return false;
}

}  // namespace

unsigned short LogicalDrive::maxStripeAlignment(const Core::Device& device, const unsigned short& defaultAlignment) {
    DevicePtr anchor = anchorAtOrAbove(device.getDevicePtr());
    if (anchor.get() == 0) return defaultAlignment;
    Core::DeviceFinder finder(anchor);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    DevicePtr controller = finder.find(Core::DeviceFinder::DOWN);
    BMICDevice* bmic = dynamic_cast<BMICDevice*>(controller.get());
    // A search without a result leaves controller null, and the cast of null is null too, so this
    // test also covers the use of controller in the last line.
    if (bmic == 0) return defaultAlignment;

    // A failed identify counts as one that reports no limit.
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    unsigned short limit = 0;
    if (identify(*bmic)) {
        const unsigned short raid45 = identify.result()->wMaximumRAID45StripeSize;
        const unsigned short raid6 = identify.result()->wMaximumRAID6StripeSize;
        // The larger limit wins, so 256 and 128 give 256; limit stays 0 only when both are 0 or
        // the identify failed.
        limit = raid45 > raid6 ? raid45 : raid6;
    }
    if (limit != 0) return limit;
    // With no reported limit and a default of 256, a listed model gives 256 and any other gives
    // 512.
    return takesDefaultAlignment(controller->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME)) ? defaultAlignment : 512;
}

}  // namespace Schema
