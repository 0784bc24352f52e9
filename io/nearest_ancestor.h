// Finds, above the device that an adapter is part of, the nearest device that
// implements the same adapter interface. The holder keeps that device alive
// while the caller uses it.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

template <class Interface>
Interface* nearestAncestorImplementing(const Interface* adapter, Common::shared_ptr<Core::Device>& holder) {
    const Core::Device* device = dynamic_cast<const Core::Device*>(adapter);
    if (!device || !device->hasParent()) return nullptr;
    holder = device->pParent();
    while (holder.get()) {
        if (Interface* found = dynamic_cast<Interface*>(holder.get())) return found;
        if (!holder->hasParent()) return nullptr;
        holder = holder->pParent();
    }
    return nullptr;
}
