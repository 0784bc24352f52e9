/*
 * Builds a phy node that publishes its type and number as attributes, is compared by that number
 * alone, and forms its key from its parent's key.
 */
#include "schema/phy.h"

#include "common/conversion.h"

namespace Schema {

namespace PY = Interface::StorageMod::Phy;

Phy::Phy(const unsigned short& phyIndexValue) : m_index(phyIndexValue) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PY::ATTR_VALUE_TYPE_PHY));
    Receive(Core::Attribute(PY::ATTR_NAME_PHY_NUMBER, Core::AttributeValue(m_index)));
}

Phy::Phy(const Phy& other) : KindBase(other), BMICForwardDevice(other), m_index(other.m_index) {}

Phy::~Phy() {}

bool Phy::operator==(const Core::Device& other) const {
    const Phy* phy = dynamic_cast<const Phy*>(&other);
    // The parent is not looked at, so phys with the same number under two different parents
    // compare equal.
    return phy != 0 && phy->m_index == m_index;
}

Common::string Phy::toStringImpl() const {
    DevicePtr parent = pParent();
    // A phy without a parent gets an empty first key part, which avoids a null dereference.
    Common::string parentKey = parent.get() != 0 ? parent->toString() : Common::string("");
    return joinedKey({parentKey, ",PY:", Conversion::toString(m_index)});
}

Core::OperationReturn Phy::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorPhy>(*this, visitor);
}

}  // namespace Schema
