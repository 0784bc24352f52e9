// SCSI pages and reports in a diagnostic report, built member by member: host attributes and
// host modes of a storage system, its access list, a drive's mode pages and the vital product
// data pages 80h and 83h of a device.
#include <algorithm>
#include <vector>

#include "commands/accesscontrolkey.h"
#include "commands/hostmodecommands.h"
#include "commands/modesense10.h"
#include "commands/structures/scsi_data_structures.h"
#include "commands/ssp2accesslist.h"
#include "commands/standardscsicommands.h"
#include "commands/typeproxy.h"
#include "commands/vpdpage83.h"
#include "common/conversion.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/readdevicediagnosticinfo.h"

namespace Operations {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
using DiagnosticTree::appendMember;
using DiagnosticTree::appendNode;
using DiagnosticTree::NodePtr;
using DiagnosticTree::ValueMap;

// These sizes are the distance between consecutive elements and serve only to work out the offset
// shown for each instance; the commands parse their replies without them.
const unsigned int kHostAttributeSize = 31;
const unsigned int kHostModeSize = 20;
const unsigned int kAccessListEntrySize = 28;
// One byte for the page number and 256 for the page data.
const unsigned int kModePageSize = 257;
// Four single-byte members followed by the 124 bytes of the identifier.
const unsigned int kIdentificationDescriptorSize = 128;
// Header and pages are each described as 256 bytes, whatever they hold.
const unsigned int kModeDataSize = 256;
const unsigned int kIdentifierSize = 124;
// Eight bytes in binary, shown as 16 characters, which is why the members holding such a name are
// described with a size of 16.
const unsigned int kWorldWideNameLength = 8;

// The list member of a page: its element structures follow as instances.
NodePtr appendList(const NodePtr& structure, const char* type, const char* name) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string(type));
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(name));
    return appendNode(structure, Composite::ATTR_NAME_MEMBER_STRUCTURE, values);
}

// The offset is relative to the start of the list: index 2 with an element size of 31 gives 62.
// Callers must number the instances from 0 without gaps.
NodePtr appendInstance(const NodePtr& list, unsigned int index, unsigned int elementSize) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(index * elementSize);
    return appendNode(list, Composite::ATTR_NAME_MEMBER_STRUCTURE_INSTANCE, values);
}

// Passes the size along with the pointer, so zero bytes inside the data do not end it early.
Common::string bytesText(const Common::string& bytes) {
    return toNumberTypeProxyWithSize(reinterpret_cast<const unsigned char*>(bytes.c_str()), bytes.size());
}

// Sends once with the access key and, after a failure, once more with the empty key.
template <class Command>
bool sendWithAccessKey(Command& command, SCSIDevice& device, void (Command::*keyIs)(const Common::string&)) {
    (command.*keyIs)(AccessControl::sspAccessKey());
    // A success ends it here, so the second key is tried only after a failure.
    if (command(device)) return true;
    (command.*keyIs)(Common::string());
    // The result of the second try is final. The same command object is used for both, so a caller
    // that reports an error does so after this last attempt.
    return command(device);
}

// Used to recognise unused records. A count of 0 would also give true.
bool allZero(const unsigned char* bytes, unsigned int count) {
    return std::all_of(bytes, bytes + count, [](unsigned char byte) { return byte == 0; });
}

}  // namespace

// The command fills the list it was given at construction, and the tree is built from that list
// only after a successful send. A failure leaves one error record and no structure node.
void ReadDeviceDiagnosticInfo::GetHostAttributes(SCSIDevice& device, NodePtr node) {
    HostAttributeList attributes;
    unsigned int generation = 0;
    ReportHostAttributes report(&attributes, &generation);
    if (!sendWithAccessKey(report, device, &ReportHostAttributes::HostModeKeyIs)) {
        CommandError(report, "HOST_MODE_ATTRIBUTES", node, nullptr);
        return;
    }
    const NodePtr list =
        appendList(DiagnosticTree::appendStructure(node, "HOST_MODE_ATTRIBUTES"), "HOST_MODE_ATTRIBUTE []", "array");
    // Counts the hosts reported, not the records read, because skipped records must leave no gap
    // in the instances.
    unsigned int shown = 0;
    for (HostAttributeList::const_iterator host = attributes.begin(); host != attributes.end(); ++host) {
        // A record without a port name stands for no host.
        if (allZero(host->bWWPN, kWorldWideNameLength)) continue;
        // With names in records 0 and 2 but none in record 1, the instances get offsets 0 and 31.
        // The offset therefore describes the list in the report, not the record's place in the
        // reply.
        const NodePtr instance = appendInstance(list, shown++, kHostAttributeSize);
        appendMember(instance, "BYTE", 1u, "bHostModeNumber", toNumberTypeProxy(host->bHostModeNumber));
        appendMember(instance, "BYTE", 1u, "bHostStatus", toNumberTypeProxy(host->bHostStatus));
        appendMember(instance, "char []", 16u, "bWWPN",
                     Conversion::arrayToString<unsigned char>(host->bWWPN, kWorldWideNameLength, ""));
        // The alias is a fixed-size field, so its full size is passed as the bound instead of
        // relying on a terminating zero.
        appendMember(instance, "char []", 16u, "bHostAlias",
                     toStringTypeProxy(host->bHostAlias, sizeof host->bHostAlias));
        appendMember(instance, "DWORD", 4u, "dwLUNOffset", toNumberTypeProxy(host->dwLUNOffset));
    }
}

// Works as GetHostAttributes does, except that every entry of the table is reported.
void ReadDeviceDiagnosticInfo::GetHostModes(SCSIDevice& device, NodePtr node) {
    HostModeTable modes;
    unsigned int generation = 0;
    ReportHostModes report(&modes, &generation);
    if (!sendWithAccessKey(report, device, &ReportHostModes::HostModeKeyIs)) {
        CommandError(report, "HOST_MODE_ELEMENTS", node, nullptr);
        return;
    }
    const NodePtr list =
        appendList(DiagnosticTree::appendStructure(node, "HOST_MODE_ELEMENTS"), "HOST_MODE_ELEMENT []", "array");
    unsigned int index = 0;
    // The table maps a mode number to its name, and the instances follow the table's order. Their
    // index is separate from the mode number, which may have gaps.
    for (HostModeTable::const_iterator mode = modes.begin(); mode != modes.end(); ++mode) {
        const NodePtr instance = appendInstance(list, index++, kHostModeSize);
        appendMember(instance, "BYTE", 1u, "bHostModeNumber", toNumberTypeProxy(mode->first));
        appendMember(instance, "char []", 16u, "bHostModeName", mode->second);
    }
}

// Sends the same report command up to three times: a probe, then the access key, then the empty
// key. The order matters, because the probe's outcome decides whether a list is shown.
void ReadDeviceDiagnosticInfo::GetSSP2(SCSIDevice& device, NodePtr node) {
    SSP2AccessList entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    // A storage system that takes a key other than the access key keeps no access list.
    report.SSPKeyIs(AccessControl::PROBE_KEY);
    // An accepted probe adds neither a list nor an error record. A rejected one is the normal way
    // forward and is not recorded either.
    if (report(device)) return;
    // Replaces the probe key in the same command before sending again.
    if (!sendWithAccessKey(report, device, &SSP2ReportACL::SSPKeyIs)) {
        CommandError(report, "SSP2_ACLENTRIES", node, nullptr);
        return;
    }
    const NodePtr list =
        appendList(DiagnosticTree::appendStructure(node, "SSP2_ACLENTRIES"), "SSP2_ACLENTRY []", "array");
    unsigned int index = 0;
    for (SSP2AccessList::const_iterator entry = entries.begin(); entry != entries.end(); ++entry) {
        const NodePtr instance = appendInstance(list, index++, kAccessListEntrySize);
        appendMember(instance, "BYTE", 1u, "bIdentifierType", toNumberTypeProxy(entry->bIdentifierType));
        // Type 1 holds a binary world wide name in its first eight bytes, which has to be
        // converted to text. Any other type is taken as characters over the whole field.
        const Common::string initiator =
            entry->bIdentifierType == 1
                ? Conversion::arrayToString<unsigned char>(entry->initiatorID, kWorldWideNameLength, "")
                : toStringTypeProxy(reinterpret_cast<const char*>(entry->initiatorID), sizeof entry->initiatorID);
        appendMember(instance, "char []", 16u, "initiatorID", initiator);
        // Turned into an explicit 1 or 0 so that the flag is shown as a number in a one-byte
        // member.
        appendMember(instance, "BYTE", 1u, "isGrantAll",
                     toNumberTypeProxy(static_cast<unsigned char>(entry->isGrantAll ? 1 : 0)));
        // Sizes in the tree are in bytes, while the list counts 16-bit drive numbers: three drives
        // give 2 * 3 = 6 bytes.
        const std::vector<unsigned short> drives = DiagnosticTree::wordsOf(entry->wLogicalDriveList);
        const unsigned int bytes = static_cast<unsigned int>(2 * drives.size());
        appendMember(instance, "WORD []", bytes, "wLogicalDriveList", toNumberTypeProxyWithSize(drives.data(), bytes));
    }
}

// One command brings back the header and all the pages, so a failure costs the whole structure and
// not a single page.
void ReadDeviceDiagnosticInfo::GetModeSense(SCSIDevice& device, NodePtr node) {
    ModeSense10 sense;
    if (!sense(device)) {
        CommandError(sense, "MODE_SENSE_10", node, nullptr);
        return;
    }
    const NodePtr structure = DiagnosticTree::appendStructure(node, "MODE_SENSE_10");
    appendMember(structure, "BYTE []", kModeDataSize, "bHeader", bytesText(sense.header()));
    // The header is a plain member beside this list, so the page offsets start at 0 and do not
    // include it: the second page is at 257.
    const NodePtr list = appendList(structure, "MODE_SENSE_PAGE []", "ModePage");
    unsigned int index = 0;
    for (ModeSense10::const_iterator page = sense.begin(); page != sense.end(); ++page) {
        const NodePtr instance = appendInstance(list, index++, kModePageSize);
        // The pages are keyed by number, so the number comes from the key and the data from the
        // value.
        appendMember(instance, "BYTE", 1u, "bPageNumber", toNumberTypeProxy(page->first));
        appendMember(instance, "BYTE []", kModeDataSize, "bPageData", bytesText(page->second));
    }
}

void ReadDeviceDiagnosticInfo::GetVPDPage80(SCSIDevice& device, NodePtr node) {
    // Zeroed first, so a field the command leaves alone reads as 0. The command is tied to this
    // record at construction, so the record must come first and outlive it.
    _VPD_PAGE_80 page{};
    VPDPage80 inquiry(page);
    if (!inquiry(device)) {
        CommandError(inquiry, "VPD_PAGE_80", node, nullptr);
        return;
    }
    // The page length may claim more than the record holds.
    const unsigned char length =
        static_cast<unsigned char>(std::min<unsigned int>(page.bPageLength, sizeof page.sSerialNumber));
    // The bounded length serves as both the size shown and the number of characters taken, so the
    // two agree. A page that claims 5 characters gives a size of 5, and a claim beyond the field
    // gives the field's size.
    appendMember(DiagnosticTree::appendStructure(node, "VPD_PAGE_80"), "char []", length, "bProductSerialNumber",
                 toStringTypeProxy(page.sSerialNumber, length));
}

// A device can return several identification descriptors in this page, so they become a list,
// unlike the single serial number of page 80h.
void ReadDeviceDiagnosticInfo::GetVPDPage83(SCSIDevice& device, NodePtr node) {
    VPDPage83 inquiry;
    if (!inquiry(device)) {
        CommandError(inquiry, "VPD_PAGE_83", node, nullptr);
        return;
    }
    const NodePtr list =
        appendList(DiagnosticTree::appendStructure(node, "VPD_PAGE_83"), "DEVICE_IDENTIFICATION []", "array");
    unsigned int index = 0;
    for (VPDPage83::const_iterator descriptor = inquiry.begin(); descriptor != inquiry.end(); ++descriptor) {
        // Descriptors are spaced at a fixed 128 bytes here, so the third is shown at offset 256
        // whatever the lengths of the identifiers before it.
        const NodePtr instance = appendInstance(list, index++, kIdentificationDescriptorSize);
        appendMember(instance, "BYTE", 1u, "bCodeSet", toNumberTypeProxy(descriptor->bCodeSet));
        appendMember(instance, "BYTE", 1u, "bIdentifierType", toNumberTypeProxy(descriptor->bIdentifierType));
        appendMember(instance, "BYTE", 1u, "bAssociation", toNumberTypeProxy(descriptor->bAssociation));
        // This is the length the device gave. The identifier below is always described as 124
        // bytes, so the reader needs this member to know how many of them count.
        appendMember(instance, "BYTE", 1u, "bIdentifierLength", toNumberTypeProxy(descriptor->bIdentifierLength));
        appendMember(instance, "BYTE []", kIdentifierSize, "bIdentifier", bytesText(descriptor->bIdentifier));
    }
}

}  // namespace Operations
