/*
 * Reads, replaces and disables the second-generation access list, whose entries vary in length
 * with the logical drives they name. A report runs in two exchanges: the first fetches the header
 * to learn the list's length and generation, the second fetches the list, which is checked entry
 * by entry while it is parsed into the caller's list. The manage command does the reverse, laying
 * out entries in a buffer sized for the worst case and sending the generation it was given with
 * them. The caller owns the list and the report's generation variable, and both must stay alive
 * while a command uses them.
 */
#include "commands/ssp2accesslist.h"

#include "commands/accesscontrolkey.h"
#include "commands/structures/layout_limits.h"
#include "common/byteorder.h"
#include "commands/ports/bmicdevice.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t kReportAccessList = 0x00;
const uint8_t kManageAccessList = 0x00;
const uint8_t kDisableAccessControl = 0x01;
const uint32_t kEntryHeaderLength = 32;  // kind, length, identifier
// An entry's length field leaves out the entry's first 4 bytes, hence 32 - 4 = 28; an entry with
// two drives states 28 + 2 * 20 = 68 and takes 72 bytes.
const uint32_t kEntryLengthWithoutLuns = 28;
const uint32_t kLunDescriptorLength = 20;
const uint32_t kIdentifierLength = 24;
const uint32_t kDisableLength = 12;
const uint8_t kTransportIdentifier = 1;
const uint8_t kFibreChannel = 0;
const uint8_t kSas = 6;
const uint8_t kGrantAll = 1;
const uint8_t kNotTransportIdentifier = 0x80;
const uint8_t kFlatSpaceLun = 0x40;

// Counted from the start of the entry, not of the identifier. 0 stands for a protocol without a
// known place, and both callers then copy nothing.
size_t identifierOffset(uint8_t protocol) { return protocol == kFibreChannel ? 16 : protocol == kSas ? 12 : 0; }

// A device that is not also a BMICDevice has no limit to ask for, so the fixed number is used.
uint16_t mostLogicalDrives(SCSIDevice& device) {
    const BMICDevice* controller = dynamic_cast<const BMICDevice*>(&device);
    return controller ? controller->maxLogicalUnits() : LayoutLimits::FIXED_LOGICAL_DRIVES;
}

// Room for the largest list the storage system can hold: every entry naming every logical drive.
uint64_t largestList(uint16_t mostDrives) {
    return AccessControl::ANSWER_HEADER_LENGTH +
           uint64_t(SSP2ReportACL::MOST_ENTRIES) * (kEntryHeaderLength + uint64_t(kLunDescriptorLength) * mostDrives);
}

// Does no bounds checks: the caller must have made sure that the entry with its descriptors lies
// within the answer.
SSP2_ACLENTRY parseEntry(const uint8_t* entry, uint32_t descriptors) {
    SSP2_ACLENTRY parsed;
    parsed.bIdentifierType = entry[5];
    if (parsed.bIdentifierType == kTransportIdentifier) {
        parsed.bProtocolIdentifier = entry[8] & 0x0F;
        const size_t at = identifierOffset(parsed.bProtocolIdentifier);
        if (at) std::memcpy(parsed.initiatorID, entry + at, 8);
    } else {
        std::memcpy(parsed.initiatorID, entry + 8, sizeof(parsed.initiatorID));
    }
    parsed.isGrantAll = entry[0] == kGrantAll;
    for (uint32_t i = 0; i < descriptors; ++i) {
        const uint8_t* lun = entry + kEntryHeaderLength + i * kLunDescriptorLength;
        // Drops the top two bits and joins the other 14: bytes 0x41 and 0x2C give 1 * 256 + 44 =
        // drive 300.
        parsed.wLogicalDriveList.push_back(static_cast<uint16_t>((lun[4] & 0x3F) * 256 + lun[5]));
    }
    return parsed;
}

bool grants(const SSP2_ACLENTRY& entry, uint16_t drive) {
    for (auto it = entry.wLogicalDriveList.begin(); it != entry.wLogicalDriveList.end(); ++it)
        if (*it == drive) return true;
    return false;
}

// Writes one entry at `out` and returns its size.
uint32_t putEntry(uint8_t* out, const SSP2_ACLENTRY& entry, uint16_t mostDrives) {
    // Relies on a zeroed buffer, since the bytes not set here are sent as they are.
    if (entry.bIdentifierType == kTransportIdentifier) {
        out[5] = kTransportIdentifier;
        out[8] = entry.bProtocolIdentifier & 0x0F;
        const size_t at = identifierOffset(entry.bProtocolIdentifier);
        if (at) std::memcpy(out + at, entry.initiatorID, 8);
    } else {
        out[4] = kNotTransportIdentifier;
        std::memcpy(out + 8, entry.initiatorID, sizeof(entry.initiatorID));
    }
    ConvertValueToBigEndianByteArray<uint16_t>(&out[6], 2, kIdentifierLength);
    uint32_t descriptors = 0;
    // An entry that grants everything names no drives and stays at 32 bytes.
    if (entry.isGrantAll) {
        out[0] = kGrantAll;
    } else {
        // Walking drive numbers rather than the entry's list writes each drive once and in
        // ascending order, drops numbers from mostDrives up, and so keeps the entry within the
        // room reserved for it.
        for (uint32_t drive = 0; drive < mostDrives; ++drive) {
            if (!grants(entry, static_cast<uint16_t>(drive))) continue;
            uint8_t* lun = out + kEntryHeaderLength + descriptors * kLunDescriptorLength;
            lun[4] = lun[12] = static_cast<uint8_t>(kFlatSpaceLun | ((drive >> 8) & 0x3F));
            lun[5] = lun[13] = static_cast<uint8_t>(drive);
            ++descriptors;
        }
    }
    ConvertValueToBigEndianByteArray<uint16_t>(
        &out[2], 2, static_cast<uint16_t>(kEntryLengthWithoutLuns + descriptors * kLunDescriptorLength));
    return kEntryHeaderLength + descriptors * kLunDescriptorLength;
}

}  // namespace

SSP2_ACLENTRY::SSP2_ACLENTRY()
    : bIdentifierType(0), bProtocolIdentifier(0), initiatorID(), isGrantAll(false), isUpdated(false) {}

SSP2ReportACL::SSP2ReportACL(SSP2AccessList* entries, unsigned int* generation)
    : m_pEntries(entries), m_pGeneration(generation) {}

void SSP2ReportACL::SSPKeyIs(const Common::string& key) { m_key = key; }

bool SSP2ReportACL::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    m_pEntries->clear();
    uint8_t header[AccessControl::ANSWER_HEADER_LENGTH] = {};
    uint8_t cdb[AccessControl::CDB_LENGTH];
    AccessControl::buildCdb(cdb, AccessControl::IN, kReportAccessList, &m_key, sizeof(header));
    AccessControl::describeRequest(request, DATA_FROM_DEVICE, cdb, header, sizeof(header));
    if (!AccessControl::exchangeReport(device, request)) return false;

    const uint32_t generation = AccessControl::bigEndian32(&header[4]);
    *m_pGeneration = generation;
    // The stated length leaves out its own 4 bytes; the 64-bit sum keeps a length near 0xFFFFFFFF
    // from wrapping to a small one.
    uint64_t full = uint64_t(AccessControl::bigEndian32(header)) + 4;
    const uint64_t largest = largestList(mostLogicalDrives(device));
    if (full > largest) full = largest;
    const uint32_t limit = device.bufferSizeLimit();
    // A limit of 0 means the device sets none.
    if (limit != 0 && limit < full) full = limit;
    // Even an empty list is asked for with its whole header, which the generation check below
    // reads.
    if (full < AccessControl::ANSWER_HEADER_LENGTH) full = AccessControl::ANSWER_HEADER_LENGTH;

    std::vector<uint8_t> list(static_cast<size_t>(full), 0);
    AccessControl::buildCdb(cdb, AccessControl::IN, kReportAccessList, &m_key, static_cast<uint32_t>(full));
    AccessControl::describeRequest(request, DATA_FROM_DEVICE, cdb, list.data(), static_cast<uint32_t>(full));
    if (!AccessControl::exchangeReport(device, request)) return false;
    // Entries already parsed are dropped too, so a refused answer does not leave half a list
    // behind.
    const auto unsound = [&] {
        m_pEntries->clear();
        return ScsiCommand::unsoundAnswer(device, request);
    };
    // The list is the one its header described: another generation, and it changed in between or
    // one of the two answers is not the storage system's.
    if (AccessControl::bigEndian32(&list[4]) != generation) return unsound();

    // Walk only what arrived: the list may have grown, or the allocation been cut; then the last
    // entry may be cut too. Within what arrived, every entry is whole and laid out as the box lays
    // out its entries.
    const uint64_t stated = uint64_t(AccessControl::bigEndian32(list.data())) + 4;
    const bool cut = stated > full;
    const uint64_t total = cut ? full : stated;
    uint64_t at = AccessControl::ANSWER_HEADER_LENGTH;
    // A tail of 12 bytes or fewer ends the walk without an error; a longer one must hold a whole
    // entry unless the list was cut.
    for (unsigned int count = 0; count < MOST_ENTRIES && at + 12 < total; ++count) {
        const uint8_t* entry = &list[at];
        if (at + kEntryHeaderLength > total) {
            if (cut) break;
            return unsound();
        }
        const uint32_t length = (uint32_t(entry[2]) << 8) | entry[3];
        const uint32_t identifierLength = (uint32_t(entry[6]) << 8) | entry[7];
        // The minimum is tested before the subtraction, which would wrap for a shorter length. A
        // length of 48 passes with one descriptor; 50 fails because 22 is no multiple of 20.
        if (entry[0] > kGrantAll || entry[1] != 0 || identifierLength != kIdentifierLength ||
            length < kEntryLengthWithoutLuns || (length - kEntryLengthWithoutLuns) % kLunDescriptorLength != 0)
            return unsound();
        const uint32_t descriptors = (length - kEntryLengthWithoutLuns) / kLunDescriptorLength;
        const uint64_t size = kEntryHeaderLength + uint64_t(descriptors) * kLunDescriptorLength;
        if (at + size > total) {
            if (cut) break;
            return unsound();
        }
        m_pEntries->push_back(parseEntry(entry, descriptors));
        at += size;
    }
    return true;
}

SSP2DisableACL::SSP2DisableACL() {}

void SSP2DisableACL::SSPKeyIs(const Common::string& key) { m_key = key; }

bool SSP2DisableACL::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint8_t data[kDisableLength] = {};
    AccessControl::putKey(&data[4], m_key);
    uint8_t cdb[AccessControl::CDB_LENGTH];
    // The key goes in the data, so none goes into the CDB.
    AccessControl::buildCdb(cdb, AccessControl::OUT, kDisableAccessControl, nullptr, sizeof(data));
    AccessControl::describeRequest(request, DATA_TO_DEVICE, cdb, data, sizeof(data));
    return exchange(device, request);
}

SSP2ManageACL::SSP2ManageACL(SSP2AccessList* entries, Common::string const& newKey, unsigned int const& generation)
    : m_newKey(newKey), m_dwGeneration(generation), m_pEntries(entries) {}

void SSP2ManageACL::SSPKeyIs(const Common::string& key) { m_key = key; }

bool SSP2ManageACL::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    const uint16_t mostDrives = mostLogicalDrives(device);
    unsigned int entries = 0;
    // Entries past MOST_ENTRIES are left out of the write; the same count bounds the fill loop
    // below, so it stays within the buffer.
    for (auto it = m_pEntries->begin(); it != m_pEntries->end() && entries < SSP2ReportACL::MOST_ENTRIES; ++it)
        ++entries;
    // Reserves room for every drive in each entry, as putEntry writes without checking for space.
    const size_t room = AccessControl::PARAMETER_HEADER_LENGTH +
                        size_t(entries) * (kEntryHeaderLength + size_t(kLunDescriptorLength) * mostDrives);
    std::vector<uint8_t> data(room, 0);
    AccessControl::putParameterHeader(data.data(), m_key, m_newKey, m_dwGeneration);
    size_t filled = AccessControl::PARAMETER_HEADER_LENGTH;
    unsigned int written = 0;
    for (auto it = m_pEntries->begin(); it != m_pEntries->end() && written < entries; ++it, ++written)
        filled += putEntry(&data[filled], *it, mostDrives);

    uint8_t cdb[AccessControl::CDB_LENGTH];
    AccessControl::buildCdb(cdb, AccessControl::OUT, kManageAccessList, nullptr, static_cast<uint32_t>(filled));
    AccessControl::describeRequest(request, DATA_TO_DEVICE, cdb, data.data(), static_cast<uint32_t>(data.size()));
    return exchange(device, request);
}
