// The array lines of the show listings and the headings that group drives by array.
#include "cli/clihelpers.h"
#include "cli/clisort.h"
#include "cli/showop.h"
#include "cli/target_search.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

// The first device of the association; an empty pointer when it holds none.
DevicePtr firstAssociated(const DevicePtr& device, const char* name) {
    const std::vector<DevicePtr> devices = TargetSearch::associated(device, name);
    return devices.empty() ? DevicePtr() : devices.front();
}

// A spare counts as assigned, since any type but unassigned will do. A drive with no type
// attribute does not, and arrayTitle then climbs by its parent.
bool isAssignedPhysicalDrive(const DevicePtr& device) {
    return CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE) &&
           device->hasAttribute(ATTR_NAME_DRIVE_TYPE) &&
           attributeText(device, ATTR_NAME_DRIVE_TYPE) != ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
}

}  // namespace

void CShowOp::ShowArray(const DevicePtr& array) {
    if (m_config && !m_arrayBreakDone) {
        m_printer.print_ln("");
        m_arrayBreakDone = true;
    }
    // controllerTitle records a new title in m_lastControllerTitle, so the copy must be taken
    // before the call; a difference afterwards means a heading was printed and needs a blank line
    // below it.
    const std::string lastTitle = m_lastControllerTitle;
    m_printer.print(controllerTitle(CLI_HELPERS::textOf(Common::GUITranslator::ctrlName(array)), array));
    if (m_lastControllerTitle != lastTitle) m_printer.print_ln("");

    if (m_detail) {
        Show(array, ATTR_NAME_ARRAY_LABEL, "Array: ", "\n", 1, 0);
        Show(array, ATTR_NAME_INTERFACE, "Interface Type: ", "\n", 2, 0);
        Show(array, ATTR_NAME_FREE_BLOCKS, "Unused Space: ", "\n", 2, 0);
        Show(array, ATTR_NAME_STATUS, "Status: ", "\n", 2, 0);
        Show(array, ATTR_NAME_MULTI_DOMAIN_STATUS, "MultiDomain Status: ", "\n", 2, 0);
    } else {
        // Three calls build one line, such as "   array A (SATA, Unused Space: 0 MB)". The
        // interface's label opens the parenthesis and the suffix of the free space closes it, so
        // the order is fixed.
        Show(array, ATTR_NAME_ARRAY_LABEL, "   array ", CLI_NULL, 0, 0);
        Show(array, ATTR_NAME_INTERFACE, " (", CLI_COMMA + " ", 0, 0);
        Show(array, ATTR_NAME_FREE_BLOCKS, "Unused Space: ", ")\n", 0, 0);
    }

    if (m_config) {
        m_ldBreakDone = false;
        m_pdBreakDone = false;
    }
}

// Returns the heading due before this device, or an empty string when the group has not changed.
// m_lastArrayTitle holds either an array number or the unassigned marker, so outside the
// configuration listing a drive of array 1, an unassigned one and another of array 1 get three
// headings.
std::string CShowOp::arrayTitle(const DevicePtr& device) {
    std::string result;
    if (hasAttributeValue(device, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) &&
        m_lastArrayTitle != ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) {
        m_lastArrayTitle = ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
        result = "\n   unassigned\n\n";
    }
    // The configuration listing prints each array's own line ahead of its drives.
    if (m_config) return result;

    DevicePtr current = device;
    while (current->hasParent()) {
        DevicePtr next;
        // An assigned drive is led to its array by association and not by parent, with the data
        // role tried first, then the transient one, then the spare one.
        if (isAssignedPhysicalDrive(current)) {
            if (current->hasAssociation(ASSOCIATION_DATA_DRIVE)) {
                next = firstAssociated(current, ASSOCIATION_DATA_DRIVE);
            } else if (current->hasAssociation(ASSOCIATION_TRANSIENT_DATA_DRIVE)) {
                next = firstAssociated(current, ASSOCIATION_TRANSIENT_DATA_DRIVE);
            } else if (current->hasAssociation(ASSOCIATION_SPARE_DRIVE)) {
                next = CLI_SORT::GetSparesArray(current, false);
                // Every array this spare serves has had its turn: it is listed under none.
                if (attributeText(next, ATTR_NAME_UNIQUE_ID) == attributeText(current, ATTR_NAME_UNIQUE_ID))
                    return std::string();
            }
        }
        // Covers devices other than assigned drives, and data or transient drives whose
        // association holds no device.
        if (!next.get()) next = current->pParent();

        if (CMFacade::isTargetType(next, ATTR_VALUE_TYPE_ARRAY) && next->hasAttribute(ATTR_NAME_ARRAY_NUMBER) &&
            attributeText(next, ATTR_NAME_ARRAY_NUMBER) != m_lastArrayTitle) {
            m_lastArrayTitle = attributeText(next, ATTR_NAME_ARRAY_NUMBER);
            // The number decides whether the array is new, while the label is what gets printed.
            // The text is assigned, not appended, so another array met higher up would replace
            // this heading.
            result = "\n   array " + attributeText(next, ATTR_NAME_ARRAY_LABEL);
            if (hasAttributeValue(next, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED)) result += " (Failed)";
            result += "\n\n";
        }
        current = next;
    }
    return result;
}
