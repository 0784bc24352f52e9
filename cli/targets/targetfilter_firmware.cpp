// The firmware check of target loading: controllers that must not be configured are shown and
// explained on the console and left out.
#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/base/climessages.h"
#include "cli/show/device_printers.h"
#include "cli/targets/targetfilter.h"
#include "cli/model/target_search.h"
#include "core/deviceoperation.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

namespace {

constexpr char kUpgradeText[] =
    "The firmware running on this controller has a known potential for data loss that can occur while executing a "
    "surface analysis scan. This controller cannot be configured until the firmware is upgraded to version 2.08 or "
    "later. This issue affects all Strevan TAVREL/TAVRELi/MOSKIN controllers running version 2.04 firmware.";
constexpr char kUnsupportedText[] =
    "There are one or more unsupported drives that must be removed before you can use this controller.";

void explain(CLIPrinter& printer, const std::string& text, const std::string& prefix) {
    printer.print("\n" + CFormatter().format(text, prefix, 79) + "\n\n");
}

}  // namespace

bool TargetFilter::isFirmwareOK(DevicePtr controller) {
    std::ostream& out = *m_stream;
    const auto showController = [&] {
        m_printer.print("\n");
        showDevice(controller, CShowFlags(), out);
    };
    if (hasAttributeValue(controller, ATTR_NAME_CONTROLLER_STATE,
                          ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE)) {
        showController();
        explain(m_printer, kUpgradeText, "FIRMWARE UPGRADE REQUIRED: ");
        return false;
    }
    if (!hasAttributeValue(controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS)) return true;

    DevicePtr start = controller;
    if (controller->hasParent() && CMFacade::isTargetType(controller->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        start = controller->pParent();
        if (start->hasOperation(OPERATION_DISCOVER_STORAGE_ENCLOSURES)) {
            start->perform(start->getOperation(OPERATION_DISCOVER_STORAGE_ENCLOSURES));
            for (Core::DeviceIterator it = start->beginChild(); it != start->endChild(); ++it) {
                if (CMFacade::isTargetType(*it, ATTR_VALUE_TYPE_STORAGE_ENCLOSURE))
                    (*it)->Reenumerate(Core::Device::ReenumeratePredicate());
            }
            // A box that could not be read holds no cage: its drives are listed under the storage
            // system, which is then read whole to find them.
            if (DiscoverySupport::drivesNotAllRead(*start)) refresh(start);
        }
    } else {
        refresh(controller);
    }
    const std::vector<DevicePtr> unsupported = TargetSearch::find(
        start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE}, {ATTR_NAME_STATUS, ATTR_VALUE_STATUS_NOT_SUPPORTED}});
    if (unsupported.empty()) {
        // A drive that could not be identified again may be one the controller does not support:
        // the controller cannot be let through unchecked.
        if (!DiscoverySupport::drivesNotAllIdentified(*start)) return true;
        CError::log(CliMessage::communicationError(m_controllerWord), "", 1);
        return false;
    }
    std::string listing = "Unsupported drives:\n";
    for (const DevicePtr& drive : unsupported)
        listing +=
            "   Box " + attributeText(drive, ATTR_NAME_BOX) + "   Bay " + attributeText(drive, ATTR_NAME_BAY) + "\n";
    showController();
    explain(m_printer, kUnsupportedText, "");
    // Each line is far narrower than the console; written as it is, its indent stays. The
    // listing's own last line end is followed by the two that close every explanation.
    m_printer.print("\n" + listing + "\n\n");
    return false;
}
