/*
 * Prints the short status report for physical drives, logical drives, arrays and controllers. The
 * call operator passes a device to the display matching its type, and that display builds its text
 * from the device alone, so the order of devices does not affect the wording. Raw values are used
 * for comparisons and addresses, while catalogue text is used for most of what the user reads. A
 * drive whose identify failed still gets a line, with an unknown mark in place of the address
 * parts it lacks.
 */
#include "cli/show/statusop.h"

#include <string>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/show/drive_place.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

// The catalogue's display text of a raw value, for the device type given (empty for none).
std::string displayText(const char* name, const std::string& raw, const char* type = "") {
    return CLI_HELPERS::textOf(Common::GUITranslator::getDisplayValue(name, Common::string(raw.c_str()), type));
}

// The display text of the device's value, read without asking whether the device has it.
std::string displayOf(const DevicePtr& device, const char* name) {
    // Callers for which the attribute is optional must test for it first.
    return displayText(name, attributeText(device, name));
}

// The drive's raw value; for a drive whose identify failed, the unknown mark where it lacks one.
std::string rawOrUnknown(const DevicePtr& drive, const CDrivePlace& place, const char* name) {
    // A value the drive does hold is used even when its identify failed; the mark only fills gaps.
    // On a drive that was read, a missing value is passed on as attributeText gives it.
    return place.unread && !drive->hasAttribute(name) ? std::string(kUnknownValue) : attributeText(drive, name);
}

// Returns the start of the status line with its parenthesis still open; the caller adds the size
// and closes it. Port 1I, box 1 and bay 3 give "physicaldrive 1I:1:3 (port 1I:box 1:bay 3" after
// the indent.
std::string driveAddress(const DevicePtr& drive) {
    const CDrivePlace place = drivePlaceOf(drive);
    if (place.boxBay) {
        const std::string box = rawOrUnknown(drive, place, ATTR_NAME_BOX);
        const std::string bay = rawOrUnknown(drive, place, ATTR_NAME_BAY);
        std::string portPrefix;
        std::string portLabel;
        const std::string port = rawOrUnknown(drive, place, ATTR_NAME_PORT);
        // A port that is not part of the address, or is recorded as unknown, drops out of both
        // halves together: box 1 and bay 3 then read "1:3 (box 1:bay 3".
        if (place.port && port != ATTR_VALUE_PORT_UNKNOWN) {
            portPrefix = port + ":";
            portLabel = "port " + port + ":";
        }
        return "   physicaldrive " + portPrefix + box + ":" + bay + " (" + portLabel + "box " + box + ":bay " + bay;
    }
    // The bus is shown counted from 1; the id as the drive holds it.
    const std::string bus = place.unread && !drive->hasAttribute(ATTR_NAME_SCSI_BUS)
                                ? std::string(kUnknownValue)
                                : CMFacade::toOneIndex(attributeText(drive, ATTR_NAME_SCSI_BUS));
    const std::string id = rawOrUnknown(drive, place, ATTR_NAME_SCSI_ID);
    // A stored bus of 0 and id of 4 give "1:4 (port 1:id 4". The unknown mark is chosen before the
    // conversion to counting from 1, so it is never treated as a number.
    return "   physicaldrive " + bus + ":" + id + " (port " + bus + ":id " + id;
}

}  // namespace

CStatusOp::CStatusOp(std::ostream* out) : m_printer(out, CLIPrinter::Flushing::LineEnds) {}

void CStatusOp::operator()(const DevicePtr& device) {
    Common::shared_ptr<Core::DeviceOperation> operation;
    getDeviceOp(device, operation);
}

// Answers false in each case, because the status is printed here and no operation is handed out.
bool CStatusOp::getDeviceOp(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation>&) {
    if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        ShowPhysicalDriveStatus(device);
    else if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        ShowLogicalDriveStatus(device);
    else if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY))
        ShowArrayStatus(device);
    else if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        ShowControllerStatus(device);
    else
        CError::log("Cannot show status for this device.", "", 1);
    return false;
}

// Completes the address with size, spare role and status, in that order, for example "..., 300 GB,
// spare): OK".
void CStatusOp::ShowPhysicalDriveStatus(const DevicePtr& drive) {
    std::string line = driveAddress(drive);
    // The size text is looked up for the physical drive type, which displayOf cannot pass on; a
    // drive without a block count gets a placeholder so the line keeps its shape.
    if (drive->hasAttribute(ATTR_NAME_TOTAL_BLOCKS))
        line += ", " + displayText(ATTR_NAME_TOTAL_BLOCKS, attributeText(drive, ATTR_NAME_TOTAL_BLOCKS),
                                   ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    else
        line += ", ??? GB";
    // The active flag is consulted only for a drive associated as a spare, so the flag alone does
    // not make a drive read as one.
    if (drive->hasAssociation(ASSOCIATION_SPARE_DRIVE))
        line += hasAttributeValue(drive, ATTR_NAME_IS_ACTIVE_SPARE, ATTR_VALUE_IS_ACTIVE_SPARE_TRUE) ? ", active spare"
                                                                                                     : ", spare";
    // The line ends with a status: one not read is shown as not known.
    const std::string status = CMFacade::attrVal(drive, ATTR_NAME_STATUS);
    m_printer.print_ln(line + "): " + (status.empty() ? std::string(kUnknownValue) : status));
}

void CStatusOp::ShowLogicalDriveStatus(const DevicePtr& logicalDrive) {
    const std::string head = "   logicaldrive " + displayOf(logicalDrive, ATTR_NAME_DRIVE_NUMBER) + " (" +
                             displayOf(logicalDrive, ATTR_NAME_USEABLE_BLOCKS) + ", " +
                             displayOf(logicalDrive, ATTR_NAME_RAID) + "):";
    // Kept raw because the tests below compare it with raw values; display text would not be a
    // reliable match.
    const std::string status = attributeText(logicalDrive, ATTR_NAME_STATUS);
    std::string shown;
    // An expanding drive is worded with the transforming text instead of its own status text,
    // followed by the expand progress. A recovering drive keeps its own status text and adds the
    // rebuild progress; other states stand alone.
    if (status == ATTR_VALUE_STATUS_EXPANDING)
        shown = CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(ATTR_VALUE_STATUS_TRANSFORMING)) + ", " +
                displayOf(logicalDrive, ATTR_NAME_EXPAND_PERCENT_COMPLETE) + " complete";
    else if (status == ATTR_VALUE_STATUS_RECOVERING)
        shown = displayOf(logicalDrive, ATTR_NAME_STATUS) + ", " +
                displayOf(logicalDrive, ATTR_NAME_REBUILD_PERCENT_COMPLETE) + " complete";
    else
        shown = displayOf(logicalDrive, ATTR_NAME_STATUS);
    m_printer.print_ln(head + " " + shown);
}

void CStatusOp::ShowArrayStatus(const DevicePtr& array) {
    // The label is printed as stored, while the status goes through its display text.
    m_printer.print_ln("   array " + attributeText(array, ATTR_NAME_ARRAY_LABEL) + ": " +
                       CMFacade::attrVal(array, ATTR_NAME_STATUS));
}

void CStatusOp::ShowControllerStatus(const DevicePtr& controller) {
    m_printer(CLI_HELPERS::textOf(Common::GUITranslator::ctrlName(controller)));
    m_printer("\n");
    m_printer.attr_print(displayOf(controller, ATTR_NAME_STATUS), "   Controller Status: ", "\n");
    // Cache and battery are optional, and displayOf does not check for presence, so each is tested
    // before it is read.
    if (controller->hasAttribute(ATTR_NAME_CACHE_STATUS))
        m_printer.attr_print(displayOf(controller, ATTR_NAME_CACHE_STATUS), "   Cache Status: ", "\n");
    if (controller->hasAttribute(ATTR_NAME_BATTERY_STATUS))
        m_printer.attr_print(displayOf(controller, ATTR_NAME_BATTERY_STATUS), "   Battery Status: ", "\n");
    // Leaves a blank line after the controller's block, setting it apart from whatever is printed
    // next.
    m_printer.print_ln("");
}
