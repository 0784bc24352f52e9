/*
 * Asks a SCSI device for all its mode pages in one MODE SENSE(10) read and cuts the answer into a
 * header string and a map of pages. Each send discards the previous result first, so header(),
 * begin() and end() describe the latest attempt, even a failed one. The lengths inside the answer
 * steer the split, capped at the buffer's size.
 */
#include "commands/modesense10.h"

#include <algorithm>
#include <vector>

namespace {

const uint8_t kModeSense10 = 0x5A;
const uint8_t kAllPages = 0x3F;
const uint16_t kAllocationLength = 0xFC00;
const uint32_t kFixedHeaderLength = 8;
const uint8_t kPageCodeMask = 0x3F;

uint32_t word(const std::vector<uint8_t>& data, size_t at) { return (uint32_t(data[at]) << 8) | data[at + 1]; }

}  // namespace

ModeSense10::ModeSense10() {}

Common::string ModeSense10::header() const { return m_header; }
ModeSense10::const_iterator ModeSense10::begin() const { return m_pages.begin(); }
ModeSense10::const_iterator ModeSense10::end() const { return m_pages.end(); }

bool ModeSense10::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    m_header = "";
    m_pages.clear();
    std::vector<uint8_t> data(kAllocationLength, 0);
    uint8_t cdb[10] = {kModeSense10, 0, kAllPages, 0, 0, 0, 0, kAllocationLength >> 8, kAllocationLength & 0xFF, 0};
    request.transferType = DATA_FROM_DEVICE;
    request.cdb = cdb;
    request.cdbLength = sizeof(cdb);
    request.buffer = data.data();
    request.bufferLength = kAllocationLength;
    if (!exchange(device, request)) return false;

    const uint32_t modeDataLength = word(data, 0);
    const uint32_t blockDescriptorLength = word(data, 6);
    // Two zero lengths leave nothing to split, so the read counts as failed although the exchange
    // succeeded.
    if (modeDataLength == 0 && blockDescriptorLength == 0) return false;

    // The answer never reaches past the buffer, whatever its lengths claim.
    const uint32_t total = std::min<uint32_t>(modeDataLength + 2, kAllocationLength);
    const uint32_t headerLength = std::min<uint32_t>(blockDescriptorLength + kFixedHeaderLength, total);
    const char* bytes = reinterpret_cast<const char*>(data.data());
    m_header = Common::string(bytes, headerLength);
    uint32_t at = headerLength;
    while (at + 2 <= total) {
        // A page's length byte leaves out its own two header bytes: a value of 10 makes a 12-byte
        // page. A page that would run past the total ends the walk and is dropped.
        const uint32_t pageSize = uint32_t(data[at + 1]) + 2;
        if (at + pageSize > total) break;
        m_pages.insert(Pages::value_type(static_cast<unsigned char>(data[at] & kPageCodeMask),
                                         Common::string(bytes + at, pageSize)));
        at += pageSize;
    }
    return true;
}
