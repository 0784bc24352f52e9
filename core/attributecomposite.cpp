/*
 * Builds trees from name-and-value pairs whose children are held by shared pointer. Receive
 * appends a child, clear unlinks one, and beginChild with endChild walks them in arrival order.
 * Copying is shallow: the copy gets its own child list, but the entries point at the same child
 * nodes.
 */
#include "core/attributecomposite.h"

namespace Core {

AttributeComposite::AttributeComposite() {}

AttributeComposite::AttributeComposite(const Common::string& name, const AttributeValue& value)
    : Common::pair<Common::string, AttributeValue>(name, value) {}

AttributeComposite::AttributeComposite(const Common::pair<Common::string, AttributeValue>& attribute)
    : Common::pair<Common::string, AttributeValue>(attribute) {}

AttributeComposite::AttributeComposite(const AttributeComposite& other)
    : Common::pair<Common::string, AttributeValue>(other),
      AttributeCompositeSubscriber(),
      m_children(other.m_children) {}

AttributeComposite& AttributeComposite::operator=(const AttributeComposite& other) {
    if (this != &other) {
        first = other.first;
        second = other.second;
        m_children = other.m_children;
    }
    return *this;
}

AttributeComposite::~AttributeComposite() {}

AttributeComposite::ChildIterator AttributeComposite::beginChild() const { return m_children.begin(); }

AttributeComposite::ChildIterator AttributeComposite::endChild() const { return m_children.end(); }

void AttributeComposite::Receive(Common::shared_ptr<AttributeComposite> child) { m_children.push_back(child); }

// Matches by pointer, so a different node with an equal name and value stays. The first match is
// unlinked and the position after it returned; with no match the list is unchanged and the end
// comes back.
AttributeComposite::ChildIterator AttributeComposite::clear(Common::shared_ptr<AttributeComposite> child) {
    for (ChildIterator it = m_children.begin(); it != m_children.end(); ++it)
        if ((*it).get() == child.get()) return m_children.erase(it);
    return m_children.end();
}

}  // namespace Core
