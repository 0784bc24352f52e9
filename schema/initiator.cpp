/*
 * Represents a host port by its id, which is held in a field and published as an attribute.
 * Equality and key read the attribute, and the key is placed behind that of the nearest storage
 * system or controller.
 */
#include "schema/initiator.h"

namespace Schema {

namespace I = Interface::StorageMod::Initiator;

Initiator::Initiator(const Common::string& id) : m_initiatorId(id) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, I::ATTR_VALUE_TYPE_INITIATOR));
    Receive(Core::Attribute(I::ATTR_NAME_INITIATOR_ID, m_initiatorId));
}

Initiator::Initiator(const Initiator& other)
    : KindBase(other), BMICForwardDevice(other), SCSIForwardDevice(other), m_initiatorId(other.m_initiatorId) {}

Initiator::~Initiator() {}

bool Initiator::operator==(const Core::Device& other) const {
    // The id is compared as text, despite the helper's name, and the parent is not considered.
    return sameTypedNumber(*this, other, I::ATTR_VALUE_TYPE_INITIATOR, I::ATTR_NAME_INITIATOR_ID);
}

Common::string Initiator::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",I:", getValueFor(I::ATTR_NAME_INITIATOR_ID)});
}

Core::OperationReturn Initiator::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorInitiator>(*this, visitor);
}

}  // namespace Schema
