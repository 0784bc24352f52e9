/*
 * Requests the device identification page and copies matching NAA and vendor-specific identifiers
 * into the caller's record. Success is judged from the record's NAA bytes, not from the exchange.
 */
#include "commands/volumeidentification.h"

#include "commands/deviceidentificationpage.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t kTypeVendorSpecific = 0;
const uint8_t kTypeNaa = 3;
const uint8_t kNaaRegisteredExtended = 6;

}  // namespace

VolumeIdentification::VolumeIdentification(_VolumeIdentifier& identifier) : m_pIdentifier(&identifier) {}

bool VolumeIdentification::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    DeviceIdentificationPage::Query query;
    query.describe(request);
    if (exchange(device, request)) {
        DeviceIdentificationPage::forEachDescriptor(
            query.page, sizeof(query.page), [this](const DeviceIdentificationPage::Descriptor& d) {
                const uint8_t type = d.header[1] & 0x0F;
                // The exact length match makes the copy fit its field. The top four bits of the
                // first byte give the NAA format: 0x60 yields 6 and is taken, 0x50 yields 5 and is
                // skipped. A later match overwrites an earlier one.
                if (type == kTypeNaa && d.identifierLength == sizeof(m_pIdentifier->pbNaaIdentifier) &&
                    (d.identifier[0] >> 4) == kNaaRegisteredExtended)
                    std::memcpy(m_pIdentifier->pbNaaIdentifier, d.identifier, d.identifierLength);
                else if (type == kTypeVendorSpecific && d.identifierLength == sizeof(m_pIdentifier->pbVendorIdentifier))
                    std::memcpy(m_pIdentifier->pbVendorIdentifier, d.identifier, d.identifierLength);
            });
    }
    // Also reached after a failed exchange, which stores nothing here; NAA bytes left from before
    // would then count as found.
    const uint8_t* naa = m_pIdentifier->pbNaaIdentifier;
    return std::any_of(naa, naa + sizeof(m_pIdentifier->pbNaaIdentifier), [](uint8_t b) { return b != 0; });
}
