// The tape-drive lines of the show listing: a summary line under its array heading, or a heading,
// the address and labelled properties followed by the drive's paths. A tape drive is addressed by
// port, box and bay, by box and bay, or by SCSI bus and ID.
#include "cli/words/clihelpers.h"
#include "cli/show/showop.h"
#include "storage/discovery_support.h"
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
const Segment kScsiSummary[] = {
    {ATTR_NAME_SCSI_BUS, kName, ":", 1, 0},
    {ATTR_NAME_SCSI_ID, "", "", 0, 3},
    {ATTR_NAME_SCSI_BUS, " (port ", "", 0, 0},
    {ATTR_NAME_SCSI_ID, ":id ", "", 0, 5},
};

const Segment kPortAddress[] = {
    {ATTR_NAME_PORT, "Port: ", "\n", 2, 0},
};
const Segment kBoxBayAddress[] = {
    {ATTR_NAME_BOX, "Box: ", "\n", 2, 0},
    {ATTR_NAME_BAY, "Bay: ", "\n", 2, 0},
};
const Segment kScsiAddress[] = {
    {ATTR_NAME_SCSI_BUS, "SCSI Bus: ", "\n", 2, 0},
    {ATTR_NAME_SCSI_ID, "SCSI ID: ", "\n", 2, 0},
};
// The labelled properties; those the inquiry tells are not known for a tape drive whose inquiry
// failed.
struct Property {
    ShowLine line;
    bool fromInquiry;
};
const Property kProperties[] = {
    {{"Status: ", ATTR_NAME_STATUS, "\n"}, true},
    {{"Serial Number: ", ATTR_NAME_SERIAL_NUMBER, "\n"}, true},
    {{"Device Number: ", ATTR_NAME_DEVICE_NUMBER, "\n"}, false},
    {{"Firmware Revision: ", ATTR_NAME_REVISION_LEVEL, "\n"}, true},
    {{"Vendor ID: ", ATTR_NAME_VENDOR_ID, "\n"}, true},
    {{"Product ID: ", ATTR_NAME_TESSAL_PRODUCT_ID, "\n"}, true},
};

// A run of segments of one table.
struct Segments {
    const Segment* begin;
    const Segment* end;
};

template <std::size_t N>
Segments all(const Segment (&segments)[N]) {
    return {segments, segments + N};
}

// How the drive is addressed: its summary and heading segments, and whether by box and bay and
// with a port.
struct Addressing {
    bool boxBay;
    bool port;
    Segments summary;
    Segments heading;
};

// A tape drive whose drive status failed is addressed as its controller places tape drives: by
// port, box and bay, or by SCSI bus and ID.
Addressing addressingOf(const DevicePtr& tapeDrive, bool placeUnread) {
    bool boxBay = CMFacade::isBoxBay(tapeDrive, true);
    bool port = tapeDrive->hasAttribute(ATTR_NAME_PORT);
    if (placeUnread) {
        boxBay = tapeDrive->getPrivateValueFor(DiscoverySupport::kTapeIdentifyFailed).value<bool>();
        port = boxBay;
    }
    if (!boxBay) return {false, false, all(kScsiSummary), all(kScsiHeading)};
    if (port) return {true, true, all(kPortBoxBaySummary), all(kPortBoxBayHeading)};
    return {true, false, all(kBoxBaySummary), all(kBoxBayHeading)};
}

}  // namespace

void CShowOp::ShowTD(const DevicePtr& tapeDrive) {
    m_printer.print(controllerTitleOf(tapeDrive));
    const bool placeUnread = tapeDrive->hasPrivateAttribute(DiscoverySupport::kTapeIdentifyFailed);
    const bool inquiryFailed = tapeDrive->hasPrivateAttribute(DiscoverySupport::kTapeInquiryFailed);
    const Addressing addressing = addressingOf(tapeDrive, placeUnread);
    const auto show = [&](const Segments& segments, bool unknown) {
        for (const Segment* segment = segments.begin; segment != segments.end; ++segment)
            ShowOrUnknown(tapeDrive, unknown, segment->name, segment->label, segment->suffix, segment->indent,
                          segment->width);
    };
    if (!m_detail) {
        m_printer.print(arrayTitle(tapeDrive));
        show(addressing.summary, placeUnread);
        ShowOrUnknown(tapeDrive, inquiryFailed, ATTR_NAME_STATUS, CLI_COMMA + " ", CLI_NULL, 0, 0);
        m_printer.print_ln(")");
        return;
    }
    show(addressing.heading, placeUnread);
    if (addressing.boxBay) {
        show(all(kPortAddress), placeUnread && addressing.port);
        show(all(kBoxBayAddress), placeUnread);
    } else {
        show(all(kScsiAddress), placeUnread);
    }
    for (const Property& property : kProperties)
        ShowOrUnknown(tapeDrive, inquiryFailed && property.fromInquiry, property.line.name, property.line.label,
                      property.line.suffix, 2, 0);
    ShowMultiPaths(tapeDrive);
}
