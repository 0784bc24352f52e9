// Core::Capability: the tree of values an operation's arguments may take.
#pragma once

#include "common/ctllist.h"
#include "common/ctlsharedptr.h"
#include "common/defaultallocator.h"
#include "common/localstaticallocator.h"
#include "core/attributesource.h"
#include "core/publishers.h"

namespace Core {

class Capability;

const int MAX_CAPABILITIES = 10000;

class CapabilitySubscriber {
public:
    virtual ~CapabilitySubscriber() {}
    virtual void Subscribe(Common::shared_ptr<Capability> child) = 0;
    virtual void Unsubscribe(Common::shared_ptr<Capability> child) = 0;
};

class CapabilityPublisher {
public:
    virtual ~CapabilityPublisher() {}
    static void Publish(CapabilitySubscriber& parent, Common::shared_ptr<Capability> child) { parent.Subscribe(child); }
};

// A node of the tree of values that an operation's arguments may take: the
// root, a class (one argument) or an instance (one value).
class Capability : public AttributePublisher,
                   public AttributeSource,
                   public CapabilitySubscriber,
                   public Common::LocalStaticAllocator<Capability, MAX_CAPABILITIES, 8> {
public:
    typedef Common::list<Common::shared_ptr<Capability>, Common::DefaultAllocator> ChildList;
    typedef ChildList::const_iterator const_iterator;

    Capability();
    Capability(const Capability& other);
    Capability& operator=(const Capability& other);
    virtual ~Capability();

    Common::string type() const;
    const_iterator beginChild() const;
    const_iterator endChild() const;
    Common::shared_ptr<Capability> clone() const;

    virtual void Subscribe(Common::shared_ptr<Capability> child);
    virtual void Unsubscribe(Common::shared_ptr<Capability> child);

protected:
    explicit Capability(const char* type);
    explicit Capability(const Common::string& type);

private:
    Common::string m_type;
    ChildList m_children;
};

// One argument of an operation.
class CapabilityClass : public Capability {
public:
    CapabilityClass(const AttributeValue& attributeName, const AttributeValue& instanceType,
                    const AttributeValue& cardinality, const AttributeValue& action,
                    const AttributeValue& instanceRange);
};

// One value an argument may take.
class CapabilityInstance : public Capability {
public:
    CapabilityInstance(const AttributeValue& value, const bool& isDefault, const bool& isCurrent);
};

}  // namespace Core
