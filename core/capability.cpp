/*
 * Builds the tree of argument values, in which each node has its own attributes and a list of
 * shared child pointers. An instance starts with its value under a generic key; Subscribe moves
 * that value to the key named by the class it joins. The class therefore needs its attribute name
 * before instances arrive, and its constructor sets it. Copying a node shares its children, while
 * clone duplicates the whole subtree.
 */
#include "core/capability.h"

#include "core/kelmmod.h"

namespace Core {

using namespace Interface::KELMMod::Capability;

Capability::Capability() : m_type(ATTR_NAME_CAPABILITY) {}

Capability::Capability(const char* type) : m_type(type) {}

Capability::Capability(const Common::string& type) : m_type(type) {}

Capability::Capability(const Capability& other)
    : AttributePublisher(),
      AttributeSource(other),
      CapabilitySubscriber(),
      Common::LocalStaticAllocator<Capability, MAX_CAPABILITIES, 8>(),
      m_type(other.m_type),
      m_children(other.m_children) {}

Capability& Capability::operator=(const Capability& other) {
    if (this != &other) {
        AttributeSource::operator=(other);
        m_type = other.m_type;
        m_children = other.m_children;
    }
    return *this;
}

Capability::~Capability() {}

Common::string Capability::type() const { return m_type; }

Capability::const_iterator Capability::beginChild() const { return m_children.begin(); }

Capability::const_iterator Capability::endChild() const { return m_children.end(); }

// The copy constructor brings the shared child pointers along, so they are dropped and replaced by
// clones, recursively. These are appended directly: Subscribe would look for the generic key,
// already cleared from attached instances, and overwrite their values with empty text.
Common::shared_ptr<Capability> Capability::clone() const {
    Common::shared_ptr<Capability> copy(new Capability(*this));
    copy->m_children.clear();
    for (const_iterator it = m_children.begin(); it != m_children.end(); ++it)
        copy->m_children.push_back((*it)->clone());
    return copy;
}

void Capability::Subscribe(Common::shared_ptr<Capability> child) {
    // Kinds are told apart by the type text, not the C++ class, so clones, which are plain
    // Capability objects, behave alike. Other pairings are just appended.
    if (m_type == ATTR_NAME_CAPABILITY_CLASS && child->type() == ATTR_NAME_CAPABILITY_INSTANCE) {
        // The value moves from the generic key to the argument's own name, and
        // an earlier instance with the same text gives way to this one.
        const Common::string name = getValueFor(ATTR_NAME_ATTRIBUTE_NAME);
        // Read as text, so a typed value is held as a string from here on. The child itself is
        // changed, which every holder of the pointer sees.
        const AttributeValue value(child->getValueFor(ATTR_NAME_CAPABILITY_INSTANCE));
        child->Receive(Attribute(name, value));
        child->Clear(Common::sharedText<ATTR_NAME_CAPABILITY_INSTANCE>());
        ChildList::iterator it = m_children.begin();
        // With children 64 and 128, attaching another 64 leaves 128, 64: the earlier one is erased
        // and the new one goes last. erase supplies the next position, so only the other branch
        // advances.
        while (it != m_children.end()) {
            if ((*it)->getValueFor(name) == value)
                it = m_children.erase(it);
            else
                ++it;
        }
    }
    m_children.push_back(child);
}

// Removes the first entry with the same pointer and stops, as the iterator is no longer usable
// after erase; an unknown child changes nothing.
void Capability::Unsubscribe(Common::shared_ptr<Capability> child) {
    for (ChildList::iterator it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it).get() == child.get()) {
            m_children.erase(it);
            return;
        }
    }
}

CapabilityClass::CapabilityClass(const AttributeValue& attributeName, const AttributeValue& instanceType,
                                 const AttributeValue& cardinality, const AttributeValue& action,
                                 const AttributeValue& instanceRange)
    : Capability(Common::sharedText<ATTR_NAME_CAPABILITY_CLASS>()) {
    Receive(Attribute(Common::sharedText<ATTR_NAME_ATTRIBUTE_NAME>(), attributeName));
    Receive(Attribute(Common::sharedText<ATTR_NAME_INSTANCE_TYPE>(), instanceType));
    Receive(Attribute(Common::sharedText<ATTR_NAME_CARDINALITY>(), cardinality));
    Receive(Attribute(Common::sharedText<ATTR_NAME_ACTION>(), action));
    Receive(Attribute(Common::sharedText<ATTR_NAME_INSTANCE_RANGE>(), instanceRange));
}

// A flag is recorded only when true, so a missing attribute stands for false.
CapabilityInstance::CapabilityInstance(const AttributeValue& value, const bool& isDefault, const bool& isCurrent)
    : Capability(Common::sharedText<ATTR_NAME_CAPABILITY_INSTANCE>()) {
    Receive(Attribute(Common::sharedText<ATTR_NAME_CAPABILITY_INSTANCE>(), value));
    if (isCurrent) Receive(fixedAttribute<ATTR_NAME_CURRENT_VALUE, ATTR_VALUE_CURRENT_VALUE_TRUE>());
    if (isDefault) Receive(fixedAttribute<ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE>());
}

}  // namespace Core
