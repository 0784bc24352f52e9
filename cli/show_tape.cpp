// The tape-drive lines of the show listing: a summary line under its array heading, or a heading,
// the address and labelled properties followed by the drive's paths. A tape drive is addressed by
// port, box and bay, by box and bay, or by SCSI bus and ID.
#include "cli/clihelpers.h"
#include "cli/showop.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

// One labelled value of a composed line, as the labelled-line routine takes it.
struct Segment {
    const char* name;
    const char* label;
    const char* suffix;
    unsigned indent;
    unsigned width;
};

// Serves as the label of the first segment in a table. Show prints nothing for an empty value, so
// a table must open with an attribute the drive has, or this word would be lost with it; hence the
// separate tables with and without a port.
const char kName[] = "tapedrive ";

const Segment kPortBoxBayHeading[] = {
    {ATTR_NAME_PORT, kName, ":", 1, 0},
    {ATTR_NAME_BOX, "", ":", 0, 0},
    {ATTR_NAME_BAY, "", "\n", 0, 0},
};
const Segment kBoxBayHeading[] = {
    {ATTR_NAME_BOX, kName, ":", 1, 0},
    {ATTR_NAME_BAY, "", "\n", 0, 0},
};
const Segment kScsiHeading[] = {
    {ATTR_NAME_SCSI_BUS, kName, ":", 1, 0},
    {ATTR_NAME_SCSI_ID, "", "\n", 0, 0},
};

// Port 1, box 2 and bay 3 give "tapedrive 1:2:3 (port 1:box 2:bay 3", padding aside. The
// parenthesis stays open for ShowTD to add the status and close it.
const Segment kPortBoxBaySummary[] = {
    {ATTR_NAME_PORT, kName, ":", 1, 0},    {ATTR_NAME_BOX, "", ":", 0, 0},     {ATTR_NAME_BAY, "", "", 0, 0},
    {ATTR_NAME_PORT, " (port ", "", 0, 0}, {ATTR_NAME_BOX, ":box ", "", 0, 6}, {ATTR_NAME_BAY, ":bay ", "", 0, 6},
};
const Segment kBoxBaySummary[] = {
    {ATTR_NAME_BOX, kName, ":", 1, 0},
    {ATTR_NAME_BAY, "", "", 0, 0},
    {ATTR_NAME_BOX, " (box ", "", 0, 0},
    {ATTR_NAME_BAY, ":bay ", "", 0, 6},
};
// The bus is labelled as a port here, though the detailed form calls it SCSI Bus: bus 2 and ID 4
// give "tapedrive 2:4 (port 2:id 4", padding aside.
const Segment kScsiSummary[] = {
    {ATTR_NAME_SCSI_BUS, kName, ":", 1, 0},
    {ATTR_NAME_SCSI_ID, "", "", 0, 3},
    {ATTR_NAME_SCSI_BUS, " (port ", "", 0, 0},
    {ATTR_NAME_SCSI_ID, ":id ", "", 0, 5},
};

}  // namespace

void CShowOp::ShowTD(const DevicePtr& tapeDrive) {
    m_printer.print(controllerTitle(CLI_HELPERS::textOf(Common::GUITranslator::ctrlName(tapeDrive)), tapeDrive));
    const bool boxBay = CMFacade::isBoxBay(tapeDrive, true);
    // The port counts only together with box and bay; a drive with a port but no box and bay is
    // addressed by SCSI bus and ID.
    const bool withPort = boxBay && tapeDrive->hasAttribute(ATTR_NAME_PORT);
    const auto show = [&](const Segment* begin, const Segment* end) {
        for (const Segment* segment = begin; segment != end; ++segment)
            Show(tapeDrive, segment->name, segment->label, segment->suffix, segment->indent, segment->width);
    };

    if (!m_detail) {
        // The array heading belongs to the summary form alone and must precede the drive's own
        // line, because arrayTitle supplies the line breaks around it.
        m_printer.print(arrayTitle(tapeDrive));
        if (withPort)
            show(std::begin(kPortBoxBaySummary), std::end(kPortBoxBaySummary));
        else if (boxBay)
            show(std::begin(kBoxBaySummary), std::end(kBoxBaySummary));
        else
            show(std::begin(kScsiSummary), std::end(kScsiSummary));
        Show(tapeDrive, ATTR_NAME_STATUS, CLI_COMMA + " ", CLI_NULL, 0, 0);
        // The closing parenthesis is printed on its own and not as the status's suffix, so the
        // line ends properly even when there is no status to show.
        m_printer.print_ln(")");
        return;
    }

    // One table serves box and bay addresses with or without a port, because here the port has a
    // label of its own and does not carry the opening word.
    static const ShowLine boxBayAddress[] = {
        {"Port: ", ATTR_NAME_PORT, "\n"},
        {"Box: ", ATTR_NAME_BOX, "\n"},
        {"Bay: ", ATTR_NAME_BAY, "\n"},
    };
    static const ShowLine scsiAddress[] = {
        {"SCSI Bus: ", ATTR_NAME_SCSI_BUS, "\n"},
        {"SCSI ID: ", ATTR_NAME_SCSI_ID, "\n"},
    };
    static const ShowLine properties[] = {
        {"Status: ", ATTR_NAME_STATUS, "\n"},
        {"Serial Number: ", ATTR_NAME_SERIAL_NUMBER, "\n"},
        {"Device Number: ", ATTR_NAME_DEVICE_NUMBER, "\n"},
        {"Firmware Revision: ", ATTR_NAME_REVISION_LEVEL, "\n"},
        {"Vendor ID: ", ATTR_NAME_VENDOR_ID, "\n"},
        {"Product ID: ", ATTR_NAME_TESSAL_PRODUCT_ID, "\n"},
    };
    if (withPort)
        show(std::begin(kPortBoxBayHeading), std::end(kPortBoxBayHeading));
    else if (boxBay)
        show(std::begin(kBoxBayHeading), std::end(kBoxBayHeading));
    else
        show(std::begin(kScsiHeading), std::end(kScsiHeading));
    if (boxBay)
        Show(tapeDrive, boxBayAddress, 2);
    else
        Show(tapeDrive, scsiAddress, 2);
    Show(tapeDrive, properties, 2);
    ShowMultiPaths(tapeDrive);
}
