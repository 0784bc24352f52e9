// The frame every device kind is built on: its bases, its visit dispatch and its anchor.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <typeinfo>

#include "common/cloneableinherit.h"
#include "common/ctlsharedptr.h"
#include "common/localstaticallocator.h"
#include "core/device.h"
#include "core/devicecomposite.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/operationregistry.h"
#include "core/visitordevice.h"
#include "schema/capacities.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Schema {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// Bases every kind derives from, in order: cloning over the device base,
// the kind's operation registry and its class allocator.
template <class Base, class Kind, int Capacity>
class KindBase : public Common::CloneableInherit<Base, DevicePtr, Kind>,
                 public DeviceOperationRegistry<Kind>,
                 public Common::LocalStaticAllocator<Kind, Capacity, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP> {
public:
    using Common::LocalStaticAllocator<Kind, Capacity, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP>::operator new;
    using Common::LocalStaticAllocator<Kind, Capacity, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP>::operator delete;
    const std::type_info& kindType() const override { return typeid(Kind); }
};

// The device as this kind, or null. Every child a new device is compared with when it is received
// is asked so: its kind tells it without the walk of the kinds' class graph that a cast makes.
template <class Kind>
const Kind* asKind(const Core::Device& device) {
    return device.kindType() == typeid(Kind) ? static_cast<const Kind*>(&device) : nullptr;
}

// The dispatch of every kind: an operation that does not visit the kind
// does nothing and says so.
template <class Visitor, class Kind>
Core::OperationReturn dispatchVisit(Kind& device, Core::VisitorDevice& visitor) {
    Visitor* kindVisitor = dynamic_cast<Visitor*>(&visitor);
    if (kindVisitor != 0) return kindVisitor->visit(device);
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
}

// The nearest storage system at or above `device`, failing that the nearest
// array controller; empty when neither is there.
DevicePtr anchorAtOrAbove(DevicePtr device);

// The key of the anchor of `device`'s parent, or the empty text when the
// device is not (or no longer) inside a controller's or storage system's
// subtree.
Common::string anchorKeyOf(const Core::Device& device);

// One piece of a device key, borrowed for the call that joins it.
class KeyPiece {
public:
    KeyPiece(const char* text) : m_text(text), m_size(std::strlen(text)) {}
    KeyPiece(const Common::string& text) : m_text(text.c_str()), m_size(text.size()) {}
    const char* text() const { return m_text; }
    std::size_t size() const { return m_size; }

private:
    const char* m_text;
    std::size_t m_size;
};

// The pieces one after the other, made as one text at once.
Common::string joinedKey(std::initializer_list<KeyPiece> pieces);

// Whether `other` carries `typeValue` as its type and both carry the same
// text under `numberName`.
bool sameTypedNumber(const Core::Device& self, const Core::Device& other, const char* typeValue,
                     const char* numberName);

}  // namespace Schema
