#include "schema/phy.h"

#include "common/conversion.h"

namespace Schema {

namespace PY = Interface::StorageMod::Phy;

Phy::Phy(const unsigned short& phyIndexValue) : index(phyIndexValue) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PY::ATTR_VALUE_TYPE_PHY));
    Receive(Core::Attribute(PY::ATTR_NAME_PHY_NUMBER, Core::AttributeValue(index)));
}

Phy::Phy(const Phy& other) : KindBase(other), BMICForwardDevice(other), index(other.index) {}

Phy::~Phy() {}

bool Phy::operator==(const Core::Device& other) const {
    const Phy* phy = dynamic_cast<const Phy*>(&other);
    return phy != 0 && phy->index == index;
}

Common::string Phy::toStringImpl() const {
    DevicePtr parent = pParent();
    Common::string parentKey = parent.get() != 0 ? parent->toString() : Common::string("");
    return parentKey + ",PY:" + Conversion::toString(index);
}

Core::OperationReturn Phy::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorPhy>(*this, visitor);
}

}  // namespace Schema
