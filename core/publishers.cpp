/*
 * Forwards a device or an association to the subscriber's receive or clear and returns the answer
 * unchanged, so acceptance and the iterator after a removal are the subscriber's to decide.
 */
#include "core/publishers.h"

#include "core/device.h"
#include "core/deviceassociation.h"

namespace Core {

bool DevicePublisher::publish(DeviceSubscriber& subscriber, Common::shared_ptr<Device> device) {
    return subscriber.receive(device);
}

DeviceIterator DevicePublisher::revoke(DeviceSubscriber& subscriber, Common::shared_ptr<Device> device) {
    return subscriber.clear(device);
}

bool DeviceAssociationPublisher::publish(DeviceAssociationSubscriber& subscriber,
                                         Common::shared_ptr<DeviceAssociation> association) {
    return subscriber.receive(association);
}

}  // namespace Core
