// The stand-in printers of the kinds whose listings are still to come: each device by its display
// name alone, a controller or storage system by the name the shell gives it, any other device
// by its identity.
#include "cli/device_printers.h"

#include "text/guitranslator.h"
#include "text/keys.h"

void printDeviceName(const DevicePtr& device, std::ostream& out) {
    if (!device.get()) return;
    const bool named = CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
                       CMFacade::isTargetType(device, ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const Common::string name = named ? Common::GUITranslator::ctrlName(device) : device->toString();
    out << std::string(name.c_str(), name.size()) << "\n" << std::flush;
}
