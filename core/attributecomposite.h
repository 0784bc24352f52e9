// Core::AttributeComposite: a named value with child values, the node of structured readouts.
#pragma once

#include "common/ctllist.h"
#include "common/ctlpair.h"
#include "common/ctlsharedptr.h"
#include "common/defaultallocator.h"
#include "core/attributevalue.h"

namespace Core {

// The interface below names this class in its typedefs, and the class derives from that interface,
// so the name has to be declared first.
class AttributeComposite;

class AttributeCompositeSubscriber {
public:
    typedef Common::list<Common::shared_ptr<AttributeComposite>, Common::DefaultAllocator> ChildList;
    // The modifiable iterator, not the const one: clear returns what erase yields, and a reader
    // can change a child through it.
    typedef Common::ListIterator<Common::shared_ptr<AttributeComposite>, Common::shared_ptr<AttributeComposite>&,
                                 Common::shared_ptr<AttributeComposite>*>
        ChildIterator;

    virtual ~AttributeCompositeSubscriber() {}
    virtual void Receive(Common::shared_ptr<AttributeComposite> child) = 0;
    virtual ChildIterator clear(Common::shared_ptr<AttributeComposite> child) = 0;
};

// A named value with child values: the node of structured readouts.
class AttributeComposite : public Common::pair<Common::string, AttributeValue>, public AttributeCompositeSubscriber {
public:
    AttributeComposite();
    AttributeComposite(const Common::string& name, const AttributeValue& value);
    // Explicit, so a plain pair never turns into a node unasked; the new node starts without
    // children.
    explicit AttributeComposite(const Common::pair<Common::string, AttributeValue>& attribute);
    AttributeComposite(const AttributeComposite& other);
    AttributeComposite& operator=(const AttributeComposite& other);
    virtual ~AttributeComposite();

    ChildIterator beginChild() const;
    ChildIterator endChild() const;

    virtual void Receive(Common::shared_ptr<AttributeComposite> child);
    virtual ChildIterator clear(Common::shared_ptr<AttributeComposite> child);

private:
    // Mutable because beginChild and endChild are const yet hand out modifiable iterators into
    // this list.
    mutable ChildList m_children;
};

}  // namespace Core
