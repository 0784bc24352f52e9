/*
 * Reads the host mode and host attribute tables of a storage system and writes the attributes
 * back. Both reports use a fixed-size answer buffer, take the number of descriptors from its
 * length field and decode them into the caller's container, along with a generation number. The
 * write packs the caller's list into descriptors behind a header that carries the current key, the
 * new key and a generation. The key has to be set through HostModeKeyIs before a command runs, as
 * it is read when the request is built.
 */
#include "commands/hostmodecommands.h"

#include "commands/accesscontrolkey.h"
#include "commands/reply_checks.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t kHostModes = 0x18;
const uint8_t kHostAttributes = 0x19;
const uint32_t kHostModesLength = 2588;
const uint32_t kHostAttributesLength = 5088;
const uint32_t kModeDescriptorLength = 20;
const uint32_t kModeNameLength = 16;
const uint32_t kAttributeDescriptorLength = 40;
// Goes into byte 1 of a written descriptor when the low bit of the entry's control flag is set.
const uint8_t kMarkedEntry = 0x80;

// Descriptors announced by the length field, no more than the answer holds.
uint32_t descriptorCount(const uint8_t* answer, uint32_t answerLength, uint32_t descriptorLength) {
    const uint32_t announced = AccessControl::bigEndian32(answer);
    // The announced length also covers the four generation bytes that follow it, hence the 4 taken
    // off. With 20-byte descriptors, 44 announces (44 - 4) / 20 = 2. Below 4 the subtraction would
    // wrap to a huge count, so that reads as none.
    const uint32_t count = announced < 4 ? 0 : (announced - 4) / descriptorLength;
    // Caps the device's own figure, so that the decoding loops cannot run past the end of the
    // answer buffer.
    const uint32_t fits = (answerLength - AccessControl::ANSWER_HEADER_LENGTH) / descriptorLength;
    return count < fits ? count : fits;
}

// Reads one report into `answer`; true when it arrived whole. The request points at `cdb` until
// the caller is done with it (a report that fails its checks is forgotten by its CDB).
bool report(SCSIDevice& device, SCSIDevice::SCSIRequest& request, uint8_t (&cdb)[AccessControl::CDB_LENGTH],
            uint8_t serviceAction, const Common::string& key, std::vector<uint8_t>& answer) {
    // The size of the answer vector serves both as the allocation length in the CDB and as the
    // transfer length, so the caller sets both by sizing it.
    AccessControl::buildCdb(cdb, AccessControl::IN, serviceAction, &key, static_cast<uint32_t>(answer.size()));
    AccessControl::describeRequest(request, ScsiCommand::DATA_FROM_DEVICE, cdb, answer.data(),
                                   static_cast<uint32_t>(answer.size()));
    return AccessControl::exchangeReport(device, request);
}

}  // namespace

// Both pointers are kept and written through without a null check, so they must be valid until the
// command has run.
ReportHostModes::ReportHostModes(HostModeTable* modes, unsigned int* generation)
    : m_pModes(modes), m_pGeneration(generation) {}

void ReportHostModes::HostModeKeyIs(const Common::string& key) { m_key = key; }

bool ReportHostModes::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Cleared before anything is sent, so that a failed report leaves an empty table rather than
    // the previous one. The generation is written only on success.
    m_pModes->clear();
    std::vector<uint8_t> answer(kHostModesLength, 0);
    uint8_t cdb[AccessControl::CDB_LENGTH];
    if (!report(device, request, cdb, kHostModes, m_key, answer)) return false;
    const uint32_t count = descriptorCount(answer.data(), kHostModesLength, kModeDescriptorLength);
    for (uint32_t i = 0; i < count; ++i) {
        // Byte 0 holds the mode number and bytes 4 to 19 its name.
        const uint8_t* descriptor = &answer[AccessControl::ANSWER_HEADER_LENGTH + i * kModeDescriptorLength];
        // One bad name rejects the whole report, and the modes already decoded are dropped with
        // it.
        if (!ReplyChecks::textOrZeros(descriptor + 4, kModeNameLength)) {
            m_pModes->clear();
            return ScsiCommand::unsoundAnswer(device, request);
        }
        const char* name = reinterpret_cast<const char*>(descriptor + 4);
        // A name may fill all 16 bytes and then has no terminator, so the search is bounded. A
        // five-letter name padded with zeros gives length 5; without any zero the length is 16.
        const void* end = std::memchr(name, 0, kModeNameLength);
        const unsigned int length = end ? static_cast<const char*>(end) - name : kModeNameLength;
        m_pModes->insert(Common::pair<unsigned char, Common::string>(descriptor[0], Common::string(name, length)));
    }
    *m_pGeneration = AccessControl::bigEndian32(&answer[4]);
    return true;
}

ReportHostAttributes::ReportHostAttributes(HostAttributeList* attributes, unsigned int* generation)
    : m_pAttributes(attributes), m_pGeneration(generation) {}

void ReportHostAttributes::HostModeKeyIs(const Common::string& key) { m_key = key; }

bool ReportHostAttributes::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    m_pAttributes->clear();
    std::vector<uint8_t> answer(kHostAttributesLength, 0);
    uint8_t cdb[AccessControl::CDB_LENGTH];
    if (!report(device, request, cdb, kHostAttributes, m_key, answer)) return false;
    uint32_t count = descriptorCount(answer.data(), kHostAttributesLength, kAttributeDescriptorLength);
    // The write refuses a longer list, so this cap keeps whatever was read within what can be
    // written back.
    if (count > MOST_ENTRIES) count = MOST_ENTRIES;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* descriptor = &answer[AccessControl::ANSWER_HEADER_LENGTH + i * kAttributeDescriptorLength];
        // The alias goes back in the write as read: one that is not text is no alias of the box's.
        if (!ReplyChecks::textOrZeros(descriptor + 16, sizeof(HOST_MODE_ATTRIBUTE::bHostAlias))) {
            m_pAttributes->clear();
            return ScsiCommand::unsoundAnswer(device, request);
        }
        HOST_MODE_ATTRIBUTE attribute;
        attribute.bHostModeNumber = descriptor[0];
        attribute.bHostStatus = descriptor[1];
        // Fixed positions in the 40-byte descriptor: the port name at 8, the alias at 16 and the
        // LUN offset at 32. memcpy carries the alias over without needing a terminator and leaves
        // the LUN offset in the byte order of the answer.
        std::memcpy(attribute.bWWPN, descriptor + 8, sizeof(attribute.bWWPN));
        std::memcpy(attribute.bHostAlias, descriptor + 16, sizeof(attribute.bHostAlias));
        std::memcpy(&attribute.dwLUNOffset, descriptor + 32, sizeof(attribute.dwLUNOffset));
        // Not part of the answer. Zero means that an entry written back as read goes out unmarked;
        // the caller sets bit 0 to mark it.
        attribute.bControlFlag = 0;
        m_pAttributes->push_back(attribute);
    }
    *m_pGeneration = AccessControl::bigEndian32(&answer[4]);
    return true;
}

// The list is kept by pointer and read when the command runs, so changes made up to then are sent.
MaintainHostAttributes::MaintainHostAttributes(HostAttributeList* attributes, Common::string const& newKey,
                                               unsigned int const& generation)
    : m_newKey(newKey), m_pAttributes(attributes), m_dwGeneration(generation) {}

void MaintainHostAttributes::HostModeKeyIs(const Common::string& key) { m_key = key; }

bool MaintainHostAttributes::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // A first pass counts the entries, because the data must be sized before it is filled. It also
    // refuses a list that is too long before anything goes to the device.
    uint32_t entries = 0;
    for (auto it = m_pAttributes->begin(); it != m_pAttributes->end(); ++it) {
        // Entries past what the storage system reports would go out empty and overwrite real hosts.
        if (++entries > ReportHostAttributes::MOST_ENTRIES) return false;
    }
    // Starts as zeros, so descriptor bytes that the loop below does not set go out as zero. Three
    // entries add 3 * 40 = 120 bytes to the header.
    std::vector<uint8_t> data(AccessControl::PARAMETER_HEADER_LENGTH + entries * kAttributeDescriptorLength, 0);
    AccessControl::putParameterHeader(data.data(), m_key, m_newKey, m_dwGeneration);
    uint8_t* descriptor = &data[AccessControl::PARAMETER_HEADER_LENGTH];
    for (auto it = m_pAttributes->begin(); it != m_pAttributes->end(); ++it, descriptor += kAttributeDescriptorLength) {
        descriptor[0] = it->bHostModeNumber;
        // Only bit 0 of the control flag counts, and the status byte read by the report is not
        // sent back.
        descriptor[1] = (it->bControlFlag & 1) ? kMarkedEntry : 0;
        std::memcpy(descriptor + 8, it->bWWPN, sizeof(it->bWWPN));
        std::memcpy(descriptor + 16, it->bHostAlias, sizeof(it->bHostAlias));
    }
    uint8_t cdb[AccessControl::CDB_LENGTH];
    // No key goes into the CDB here, unlike in the reports: the parameter header already carries
    // it.
    AccessControl::buildCdb(cdb, AccessControl::OUT, kHostAttributes, nullptr, static_cast<uint32_t>(data.size()));
    AccessControl::describeRequest(request, DATA_TO_DEVICE, cdb, data.data(), static_cast<uint32_t>(data.size()));
    return exchange(device, request);
}
