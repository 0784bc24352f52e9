/*
 * Fetches the device identification page and turns each descriptor reported by forEachDescriptor
 * into an _IdentifierData entry that callers reach through begin and end. Each run empties the
 * list before the exchange, so a failed run leaves no entries and iterators from an earlier run
 * must not be used afterwards.
 */
#include "commands/vpdpage83.h"

#include "commands/deviceidentificationpage.h"

VPDPage83::_IdentifierData::_IdentifierData()
    : bCodeSet(0), bIdentifierType(0), bAssociation(0), bIdentifierLength(0) {}

VPDPage83::_IdentifierData::_IdentifierData(const _IdentifierData& other)
    : bCodeSet(other.bCodeSet),
      bIdentifierType(other.bIdentifierType),
      bAssociation(other.bAssociation),
      bIdentifierLength(other.bIdentifierLength),
      bIdentifier(other.bIdentifier) {}

VPDPage83::_IdentifierData& VPDPage83::_IdentifierData::operator=(const _IdentifierData& other) {
    bCodeSet = other.bCodeSet;
    bIdentifierType = other.bIdentifierType;
    bAssociation = other.bAssociation;
    bIdentifierLength = other.bIdentifierLength;
    bIdentifier = other.bIdentifier;
    return *this;
}

VPDPage83::_IdentifierData::~_IdentifierData() {}

VPDPage83::VPDPage83() {}

VPDPage83::const_iterator VPDPage83::begin() const { return m_identifiers.begin(); }
VPDPage83::const_iterator VPDPage83::end() const { return m_identifiers.end(); }

bool VPDPage83::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    m_identifiers.clear();
    DeviceIdentificationPage::Query query;
    query.describe(request);
    if (!exchange(device, request)) return false;
    DeviceIdentificationPage::forEachDescriptor(
        query.page, sizeof(query.page), [this](const DeviceIdentificationPage::Descriptor& d) {
            _IdentifierData data;
            // Each header byte packs several values, hence the masks. A second byte of 0x13 gives
            // type 3 from the low four bits and association 1 from the two bits above them.
            data.bCodeSet = d.header[0] & 0x0F;
            data.bIdentifierType = d.header[1] & 0x0F;
            data.bAssociation = (d.header[1] >> 4) & 0x03;
            data.bIdentifierLength = d.identifierLength;
            // Identifiers can be binary and contain zero bytes, so the length is passed
            // explicitly.
            data.bIdentifier = Common::string(reinterpret_cast<const char*>(d.identifier), d.identifierLength);
            m_identifiers.push_back(data);
        });
    return true;
}
