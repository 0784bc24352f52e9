// The enclosure-processor lines of the show listing: a summary line naming the SEP by its device
// number with its WWID and place, or a heading and its labelled properties.
#include "cli/words/clihelpers.h"
#include "cli/show/showop.h"
#include "text/guitranslator.h"
#include "text/keys.h"

void CShowOp::ShowSEP(const DevicePtr& sep) {
    // The raw number names the SEP, whatever the catalogue would make of it.
    const std::string number = CLI_HELPERS::textOf(sep->getValueFor(ATTR_NAME_DEVICE_NUMBER));
    m_printer.print(controllerTitleOf(sep));
    if (m_detail) {
        static const ShowLine properties[] = {
            {"Device Number: ", ATTR_NAME_DEVICE_NUMBER, "\n"},
            {"Status: ", ATTR_NAME_STATUS, "\n"},
            {"Firmware Version: ", ATTR_NAME_FIRMWARE_REVISION, "\n"},
            {"WWID: ", ATTR_NAME_WWID, "\n"},
            {"Port: ", ATTR_NAME_PORT, "\n"},
            {"Box: ", ATTR_NAME_BOX, "\n"},
            {"Vendor ID: ", ATTR_NAME_VENDOR_ID, "\n"},
            {"Product ID: ", ATTR_NAME_PRODUCT_ID, "\n"},
            {"Current Configuration Mode: ", ATTR_NAME_CURRENT_CONFIGURATION_MODE, "\n"},
            {"Saved Configuration Mode: ", ATTR_NAME_NVRAM_CONFIGURATION_MODE, "\n"},
        };
        m_printer.print_ln("");
        m_printer.print_ln("   sep " + number);
        Show(sep, properties, 2);
        return;
    }
    m_printer.print("   sep " + number + " (WWID: ");
    Show(sep, ATTR_NAME_WWID, CLI_NULL, CLI_NULL, 0, 0);
    if (sep->hasAttribute(ATTR_NAME_PORT)) Show(sep, ATTR_NAME_PORT, ", Port: ", CLI_NULL, 0, 0);
    if (sep->hasAttribute(ATTR_NAME_BOX)) Show(sep, ATTR_NAME_BOX, ", Box: ", CLI_NULL, 0, 0);
    m_printer.print_ln(")");
}
