// The publisher mix-ins that hand attributes, devices and associations to subscribers.
#pragma once

#include "core/attributecomposite.h"
#include "core/attributesource.h"
#include "core/privateattributesource.h"
#include "core/subscribers.h"

// Mix-ins of the classes that produce attributes, devices and associations.
// They hold nothing and only hand things to a subscriber, so their calls are
// static and may be made through the class name as well.
namespace Core {

class AttributePublisher {
public:
    virtual ~AttributePublisher() {}
    // With the flag false an attribute whose text is empty is not handed on,
    // so an empty reading never overwrites an earlier value.
    static void Publish(AttributeSubscriber& subscriber, const Attribute& attribute, bool publishEmpty) {
        if (!publishEmpty && attribute.second.hasText("", 0)) return;
        subscriber.Receive(attribute);
    }
    static void PublishAttribute(AttributeSubscriber& subscriber, const Attribute& attribute) {
        subscriber.Receive(attribute);
    }
    static void Revoke(AttributeSubscriber& subscriber, const Common::string& name) { subscriber.Clear(name); }
};

class PrivateAttributePublisher {
public:
    virtual ~PrivateAttributePublisher() {}
    static void PublishPrivateAttribute(PrivateAttributeSubscriber& subscriber, const PrivateAttribute& attribute) {
        subscriber.ReceivePrivateAttribute(attribute);
    }
    static void RevokePrivateAttribute(PrivateAttributeSubscriber& subscriber, const Common::string& name) {
        subscriber.ClearPrivateAttribute(name);
    }
};

class AttributeCompositePublisher {
public:
    virtual ~AttributeCompositePublisher() {}
    static void PublishAttributeComposite(AttributeCompositeSubscriber& subscriber,
                                          Common::shared_ptr<AttributeComposite> composite) {
        subscriber.Receive(composite);
    }
};

class DevicePublisher {
public:
    virtual ~DevicePublisher() {}
    static bool publish(DeviceSubscriber& subscriber, Common::shared_ptr<Device> device);
    static DeviceIterator revoke(DeviceSubscriber& subscriber, Common::shared_ptr<Device> device);
};

class DeviceAssociationPublisher {
public:
    virtual ~DeviceAssociationPublisher() {}
    static bool publish(DeviceAssociationSubscriber& subscriber, Common::shared_ptr<DeviceAssociation> association);
};

}  // namespace Core
