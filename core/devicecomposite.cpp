/*
 * Holds the children of a device in a list and keeps each child's m_listed aimed at the list slot
 * that holds it: set on adding, cleared on removal and destruction.
 */
#include "core/devicecomposite.h"

namespace Core {

DeviceComposite::DeviceComposite() {}

DeviceComposite::DeviceComposite(const DeviceComposite& other) : Device(other), m_children(other.m_children) {}

DeviceComposite::~DeviceComposite() {
    // A child that outlives its parent must not point back at it.
    for (DeviceIterator it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it)->m_parent == this) (*it)->m_parent = 0;
        // The test matters because a copied composite lists the same children, whose back pointers
        // may name another list's slot.
        if ((*it)->m_listed == &*it) (*it)->m_listed = nullptr;
    }
    m_children.clear();
}

DeviceIterator DeviceComposite::beginChild() const { return m_children.begin(); }

DeviceIterator DeviceComposite::endChild() const { return m_children.end(); }

bool DeviceComposite::isInvariant() const { return Device::isInvariant(); }

bool DeviceComposite::addChildImpl(Common::shared_ptr<Device> child) {
    m_children.push_back(child);
    // Point at the pointer stored in the list, since the parameter is gone after return.
    child->m_listed = &*--m_children.end();
    return true;
}

DeviceIterator DeviceComposite::removeChildImpl(Common::shared_ptr<Device> child) {
    for (DeviceIterator it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it).get() != child.get()) continue;
        if (child->m_listed == &*it) child->m_listed = nullptr;
        return m_children.erase(it);
    }
    return m_children.end();
}

}  // namespace Core
