// The physical-drive lines of the show listings: one summary line, or the drive's labelled
// properties, addressed by port, box and bay or by SCSI bus and ID.
#include "cli/words/clihelpers.h"
#include "cli/show/drive_place.h"
#include "cli/show/showop.h"
#include "cli/model/target_search.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

// Nine spaces, the same as indent 3 at three spaces a level, so lines printed directly align with
// the labelled ones.
const char kPrefix[] = "         ";

}  // namespace

// Headings come first, because controllerTitleOf and arrayTitle return text only when the
// controller or array changes; the drive's place is then worked out once and handed to whichever
// form m_detail selects.
void CShowOp::ShowPD(const DevicePtr& drive) {
    m_printer.print(controllerTitleOf(drive));
    // ShowArray clears m_pdBreakDone, so each array's first drive gets one blank line ahead of it.
    // Clearing m_arrayBreakDone in turn makes the next ShowArray print its own blank line.
    if (m_config && !m_pdBreakDone) {
        m_printer.print_ln("");
        m_pdBreakDone = true;
        m_arrayBreakDone = false;
    }
    // Call this once per listed drive: it moves m_lastArrayTitle on, and for a shared spare it
    // picks the array of this occurrence.
    m_printer.print(arrayTitle(drive));

    const CDrivePlace place = drivePlaceOf(drive);
    if (m_detail)
        showPhysicalDriveDetail(drive, place);
    else
        showPhysicalDriveSummary(drive, place);
}

void CShowOp::ShowOrUnknown(const DevicePtr& drive, bool unknown, const char* name, const std::string& label,
                            const std::string& suffix, unsigned indent, unsigned width) {
    const std::string value = CMFacade::attrVal(drive, name);
    if (!unknown || !value.empty()) {
        showItems(value, label, suffix, indent, width);
        return;
    }
    std::string line(3 * indent, ' ');
    m_printer.print(line + label + kUnknownValue + suffix, width);
}

// Builds the heading from consecutive pieces, only the last of which ends the line, then repeats
// each piece on a labelled line. Reordering the calls would break the heading.
void CShowOp::showPhysicalDriveAddress(const DevicePtr& drive, const CDrivePlace& place) {
    const bool unread = place.unread;
    // A drive placed by bus and id ends here, so its paths are not listed.
    if (!place.boxBay) {
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_BUS, "physicaldrive ", CLI_COLON, 2, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_ID, CLI_NULL, "\n", 0, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_BUS, "SCSI Bus: ", "\n", 3, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_ID, "SCSI ID: ", "\n", 3, 0);
        return;
    }
    if (place.port) {
        ShowOrUnknown(drive, unread, ATTR_NAME_PORT, "physicaldrive ", CLI_COLON, 2, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_BOX, CLI_NULL, CLI_COLON, 0, 0);
    } else {
        ShowOrUnknown(drive, unread, ATTR_NAME_BOX, "physicaldrive ", CLI_COLON, 2, 0);
    }
    ShowOrUnknown(drive, unread, ATTR_NAME_BAY, CLI_NULL, "\n", 0, 0);
    ShowOrUnknown(drive, unread && place.port, ATTR_NAME_PORT, "Port: ", "\n", 3, 0);
    ShowOrUnknown(drive, unread, ATTR_NAME_BOX, "Box: ", "\n", 3, 0);
    ShowOrUnknown(drive, unread, ATTR_NAME_BAY, "Bay: ", "\n", 3, 0);
    ShowMultiPaths(drive);
}

void CShowOp::showPhysicalDriveDetail(const DevicePtr& drive, const CDrivePlace& place) {
    showPhysicalDriveAddress(drive, place);

    static const ShowLine status[] = {
        {"Status: ", ATTR_NAME_STATUS, "\n"},
        {"Drive Type: ", ATTR_NAME_DRIVE_TYPE, " Drive\n"},
    };
    static const ShowLine after[] = {
        {"Transfer Speed: ", ATTR_NAME_TRANSFER_RATE, "\n"},
        {"Rotational Speed: ", ATTR_NAME_ROTATIONAL_SPEED, "\n"},
        {"Firmware Revision: ", ATTR_NAME_FIRMWARE_REVISION, "\n"},
        {"Serial Number: ", ATTR_NAME_SERIAL_NUMBER, "\n"},
        {"Model: ", ATTR_NAME_DRIVE_MODEL, "\n"},
        {"SATA NCQ Capable: ", ATTR_NAME_NCQ_CAPABLE, "\n"},
        {"SATA NCQ Enabled: ", ATTR_NAME_NCQ_ENABLED, "\n"},
        {"Erase Pattern: ", ATTR_NAME_ERASE_PATTERN, "\n"},
        {"Erase Percent Complete: ", ATTR_NAME_ERASE_PERCENT_COMPLETE, "%\n"},
    };
    Show(drive, status, 3);
    // Kept out of the tables because, unlike their rows, it needs the unknown mark on an unread
    // drive.
    ShowOrUnknown(drive, place.unread, ATTR_NAME_INTERFACE, "Interface Type: ", "\n", 3, 0);
    Show(drive, ATTR_NAME_TRANSFER_MODE, "Transfer Mode: ", "\n", 3, 0);
    // The size mark depends on the missing attribute alone, not on place.unread.
    if (drive->hasAttribute(ATTR_NAME_TOTAL_BLOCKS))
        Show(drive, ATTR_NAME_TOTAL_BLOCKS, "Size: ", "\n", 3, 0);
    else
        m_printer.print_ln(std::string(kPrefix) + "Size: ??? GB");
    Show(drive, after, 3);

    // A drive with no PHY below it gets neither PHY line; one with two shows a count of 2 and two
    // rates separated by a comma.
    const std::vector<DevicePtr> phys = TargetSearch::find(drive, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHY}});
    if (phys.empty()) return;
    std::string rates;
    for (const DevicePtr& phy : phys) {
        if (!rates.empty()) rates += ", ";
        rates += CLI_HELPERS::textOf(
            Common::GUITranslator::getDisplayName(phy->getValueFor(ATTR_NAME_NEGOTIATED_LINK_RATE), ""));
    }
    m_printer.print_ln(std::string(kPrefix) + "PHY Count: " + std::to_string(phys.size()));
    m_printer.print_ln(std::string(kPrefix) + "PHY Transfer Rate: " + rates);
}

// Assembles one line from pieces, such as "physicaldrive 1I:1:5 (port 1I:box 1:bay 5, SAS, 300 GB,
// OK, spare)". The bracket opened with the port or box is closed by the last print, so no path may
// return early.
void CShowOp::showPhysicalDriveSummary(const DevicePtr& drive, const CDrivePlace& place) {
    const bool unread = place.unread;
    if (place.boxBay) {
        m_printer.print("      physicaldrive ");
        ShowOrUnknown(drive, unread && place.port, ATTR_NAME_PORT, CLI_NULL, CLI_COLON, 0, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_BOX, CLI_NULL, CLI_COLON, 0, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_BAY, CLI_NULL, CLI_NULL, 0, 0);
        if (place.port) {
            ShowOrUnknown(drive, unread, ATTR_NAME_PORT, " (port ", CLI_NULL, 0, 0);
            ShowOrUnknown(drive, unread, ATTR_NAME_BOX, ":box ", CLI_NULL, 0, 6);
        } else {
            ShowOrUnknown(drive, unread, ATTR_NAME_BOX, " (box ", CLI_NULL, 0, 0);
        }
        ShowOrUnknown(drive, unread, ATTR_NAME_BAY, ":bay ", CLI_NULL, 0, 6);
    } else {
        // One indent level plus the label's three spaces matches the six spaces of the box and bay
        // form.
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_BUS, "   physicaldrive ", CLI_COLON, 1, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_ID, CLI_NULL, CLI_NULL, 0, 3);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_BUS, " (port ", CLI_NULL, 0, 0);
        ShowOrUnknown(drive, unread, ATTR_NAME_SCSI_ID, ":id ", CLI_NULL, 0, 6);
    }
    const std::string comma = CLI_COMMA + " ";
    ShowOrUnknown(drive, unread, ATTR_NAME_INTERFACE, comma, CLI_NULL, 0, 0);
    if (drive->hasAttribute(ATTR_NAME_TOTAL_BLOCKS))
        Show(drive, ATTR_NAME_TOTAL_BLOCKS, comma, CLI_NULL, 0, 0);
    else
        m_printer.print(", ??? GB");
    Show(drive, ATTR_NAME_STATUS, comma, CLI_NULL, 0, 0);
    // Spare and transient are tested independently, so a drive holding both associations shows
    // both words.
    if (drive->hasAssociation(ASSOCIATION_SPARE_DRIVE))
        m_printer.print(hasAttributeValue(drive, ATTR_NAME_IS_ACTIVE_SPARE, ATTR_VALUE_IS_ACTIVE_SPARE_TRUE)
                            ? ", active spare"
                            : ", spare");
    if (drive->hasAssociation(ASSOCIATION_TRANSIENT_DATA_DRIVE)) m_printer.print(", transient");
    m_printer.print_ln(")");
}
