/*
 * Represents an enclosure processor that is known either by a pass-through address or by a drive
 * index alone. Both constructors end in publish(), and bmicIndex() hides the difference by
 * deriving the index from the address when there is one. The published number, the key and the
 * comparison by index all rest on it.
 */
#include "schema/sep.h"

#include <cstring>

#include "common/conversion.h"

namespace Schema {

namespace S = Interface::StorageMod::SEP;

unsigned short bmicIndexOfAddress(const ConcretePassThruDevice::_DEVICE_ADDRESS& address) {
    // The low six bits of byte 7 are a bus number counted from 1, and byte 6 is added within that
    // bus. Byte 7 of 0x42 and byte 6 of 5 give bus 2 and index 261.
    const unsigned int bus = address.busAddress[7] & 0x3F;
    return static_cast<unsigned short>((bus - 1) * 256 + address.busAddress[6]);
}

SEP::SEP(const ConcretePassThruDevice::_DEVICE_ADDRESS& address)
    : ConcretePassThruDevice(address), m_deviceIndex(NO_DEVICE_INDEX) {
    publish();
}

SEP::SEP(unsigned short index) : ConcretePassThruDevice(), m_deviceIndex(index) { publish(); }

SEP::SEP(const SEP& other)
    : KindBase(other), BMICForwardDevice(other), ConcretePassThruDevice(other), m_deviceIndex(other.m_deviceIndex) {}

SEP::~SEP() {}

void SEP::publish() {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, S::ATTR_VALUE_TYPE_SEP));
    // Needs the address and m_deviceIndex to be set, since bmicIndex() reads both.
    Receive(Core::Attribute(S::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(bmicIndex())));
}

unsigned short SEP::bmicIndex() const {
    // A zero controller marks a SEP built from an index, with no address to compute from.
    if (address().controller == 0) return m_deviceIndex;
    return bmicIndexOfAddress(address());
}

bool SEP::operator==(const Core::Device& other) const {
    const SEP* sep = dynamic_cast<const SEP*>(&other);
    if (sep == 0) return false;
    if (m_deviceIndex == NO_DEVICE_INDEX)
        return std::memcmp(address().busAddress, sep->address().busAddress, sizeof(address().busAddress)) == 0;
    // Taking the other's index through bmicIndex() lets a SEP built from index 261 match one whose
    // address works out to 261.
    return m_deviceIndex == sep->bmicIndex();
}

void SEP::UpdateWith(DevicePtr other) {
    // Only the attributes and marks of the new reading remain after the merge: a mode this reading
    // did not give is not known.
    if (dynamic_cast<const SEP*>(other.get()) == 0) return;
    Clear();
    ClearPrivateAttribute();
}

Common::string SEP::sepType(const unsigned char& code) {
    switch (code) {
        case 1:
            return S::ATTR_VALUE_SEP_TYPE_DIRECT_SGPIO;
        case 2:
            return S::ATTR_VALUE_SEP_TYPE_SGPIO_OVER_SMP;
        case 3:
            return S::ATTR_VALUE_SEP_TYPE_SSP;
        case 4:
            return S::ATTR_VALUE_SEP_TYPE_DIRECT_I2C;
        // Code 0 and any code above 4 end up here.
        default:
            return S::ATTR_VALUE_SEP_TYPE_SIMPLE;
    }
}

Common::string SEP::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",S:", Conversion::toString(bmicIndex())});
}

Core::OperationReturn SEP::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorSEP>(*this, visitor);
}

}  // namespace Schema
