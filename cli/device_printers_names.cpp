// The device printers until the full listings come: each device by its display name alone, a
// controller or storage system by the name the shell gives it, any other device by its
// identity.
#include "cli/device_printers.h"

#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

void printName(const DevicePtr& device, std::ostream& out) {
    if (!device.get()) return;
    const bool named = CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
                       CMFacade::isTargetType(device, ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const Common::string name = named ? Common::GUITranslator::ctrlName(device) : device->toString();
    out << std::string(name.c_str(), name.size()) << "\n" << std::flush;
}

}  // namespace

void showDevice(const DevicePtr& device, const CShowFlags&, std::ostream& out) { printName(device, out); }

void showStatus(const DevicePtr& device, std::ostream& out) { printName(device, out); }
