/*
 * Represents a SAS expander by its pass-through address, from which everything else follows.
 * Equality compares the bus address itself, while the published device number and the key use the
 * index derived from it.
 */
#include "schema/expander.h"

#include <cstring>

#include "common/conversion.h"
#include "schema/sep.h"

namespace Schema {

namespace E = Interface::StorageMod::Expander;

Expander::Expander(const ConcretePassThruDevice::_DEVICE_ADDRESS& address) : ConcretePassThruDevice(address) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, E::ATTR_VALUE_TYPE_EXPANDER));
    // The index can be computed here because the pass-through base, which holds the address, is
    // constructed before this body runs.
    Receive(Core::Attribute(E::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(bmicIndex())));
}

Expander::Expander(const Expander& other) : KindBase(other), BMICForwardDevice(other), ConcretePassThruDevice(other) {}

Expander::~Expander() {}

// Derived on each call instead of stored, so it cannot drift from the address.
unsigned short Expander::bmicIndex() const { return bmicIndexOfAddress(address()); }

bool Expander::operator==(const Core::Device& other) const {
    const Expander* expander = dynamic_cast<const Expander*>(&other);
    return expander != 0 &&
           std::memcmp(address().busAddress, expander->address().busAddress, sizeof(address().busAddress)) == 0;
}

Common::string Expander::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",E:", Conversion::toString(bmicIndex())});
}

Core::OperationReturn Expander::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorExpander>(*this, visitor);
}

}  // namespace Schema
