/*
 * Represents a host bus adapter whose identity rests on whichever identifiers discovery has
 * published. The key picks the first available source in a fixed order, and equality compares
 * those keys, so both can change as attributes arrive. Adapters should be compared only after
 * their identifiers are in place.
 */
#include "schema/hostbusadapter.h"

#include "common/ctllist.h"

namespace Schema {

namespace HBA = Interface::StorageMod::HostBusAdapter;

HostBusAdapter::HostBusAdapter(void* const& handle) : ConcreteSCSIDevice(handle) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, HBA::ATTR_VALUE_TYPE_HBA));
}

HostBusAdapter::HostBusAdapter(const HostBusAdapter& other) : KindBase(other), ConcreteSCSIDevice(other) {}

HostBusAdapter::~HostBusAdapter() {}

bool HostBusAdapter::operator==(const Core::Device& other) const {
    // The kind is tested first, which spares building two keys for an unrelated device.
    return dynamic_cast<const HostBusAdapter*>(&other) != 0 && other.toString() == toString();
}

Common::string HostBusAdapter::toStringImpl() const {
    Common::string key("HBA:");
    if (hasAttribute(HBA::ATTR_NAME_WWN_PORT)) return key + getValueFor(HBA::ATTR_NAME_WWN_PORT);
    // Slot and access id count only as a pair; with one of them missing the next source is tried.
    if (hasAttribute(HBA::ATTR_NAME_ACCESS_ID) && hasAttribute(HBA::ATTR_NAME_SLOT))
        return key + getValueFor(HBA::ATTR_NAME_SLOT) + "_" + getValueFor(HBA::ATTR_NAME_ACCESS_ID);
    if (hasAttribute(HBA::ATTR_NAME_SAS_ADDRESS)) {
        typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> AddressList;
        AddressList addresses = getPublicValueFor(HBA::ATTR_NAME_SAS_ADDRESS);
        // Only the first address enters the key, so the order of the list matters when an adapter
        // has several.
        if (addresses.begin() != addresses.end()) return key + Common::string(*addresses.begin());
        return key;
    }
    // Last resort, the PCI location: domain 0, bus 3, device 0 and function 1 give "HBA:0_3_0_1".
    // With no identifier at all the key is just "HBA:".
    const char* const pciParts[] = {HBA::ATTR_NAME_PCI_DOMAIN, HBA::ATTR_NAME_PCI_BUS, HBA::ATTR_NAME_PCI_DEVICE,
                                    HBA::ATTR_NAME_PCI_FUNCTION};
    for (unsigned int i = 0; i < 4; ++i) {
        if (!hasAttribute(pciParts[i])) continue;
        key = key + getValueFor(pciParts[i]);
        if (i < 3) key = key + "_";
    }
    return key;
}

Core::OperationReturn HostBusAdapter::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorHostBusAdapter>(*this, visitor);
}

}  // namespace Schema
