// Core::CapabilityFinder: a search of one capability node's children by attribute texts.
#pragma once

#include "core/capability.h"

namespace Core {

// Searches the direct children of one capability node by attribute texts.
class CapabilityFinder {
public:
    explicit CapabilityFinder(Common::shared_ptr<Capability> parent);
    ~CapabilityFinder();

    void Add(const Attribute& criterion);
    Common::shared_ptr<Capability> find();
    void find(Capability::ChildList& found);
    bool isMatchFound(Common::shared_ptr<Capability> node);

private:
    Common::shared_ptr<Capability> m_parent;
    AttributeMap m_criteria;
};

}  // namespace Core
