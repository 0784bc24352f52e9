// Finds, above the device that an adapter is part of, the nearest device that
// implements the same adapter interface. The holder keeps that device alive
// while the caller uses it.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "common/ctlsharedptr.h"
#include "core/device.h"

namespace NearestAncestor {

// Where the To part of an object lies from its From part, or kAbsent. Within one most-derived
// type that distance never changes, so each type's cross-cast is worked out once per thread
// (a cross-cast searches the whole class graph, and every request of a device below its
// controller makes several). The types are told apart by their descriptors' addresses, which
// costs no hashing of their names; a type with two descriptors is only worked out twice.
constexpr std::ptrdiff_t kAbsent = PTRDIFF_MAX;

template <class To, class From>
To* crossCast(From* object) {
    if (object == nullptr) return nullptr;
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> distances;
    const std::type_info* type = &typeid(*object);
    auto known = distances.find(type);
    if (known == distances.end()) {
        To* cast = dynamic_cast<To*>(object);
        const std::ptrdiff_t distance =
            cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(object) : kAbsent;
        known = distances.emplace(type, distance).first;
    }
    if (known->second == kAbsent) return nullptr;
    return reinterpret_cast<To*>(reinterpret_cast<char*>(const_cast<typename std::remove_const<From>::type*>(object)) +
                                 known->second);
}

}  // namespace NearestAncestor

template <class Interface>
Interface* nearestAncestorImplementing(const Interface* adapter, Common::shared_ptr<Core::Device>& holder) {
    const Core::Device* device = NearestAncestor::crossCast<const Core::Device>(adapter);
    if (!device) return nullptr;
    // A device without a parent has an empty one.
    for (Core::Device* above = device->parentInTree(); above != nullptr; above = above->parentInTree()) {
        if (Interface* found = NearestAncestor::crossCast<Interface>(above)) {
            holder = above->getDevicePtr();
            return found;
        }
    }
    holder = Common::shared_ptr<Core::Device>();
    return nullptr;
}
