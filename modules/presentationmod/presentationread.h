// The shape every presentation read shares: one kind visited, one text published, never a
// failure.
#pragma once

#include "core/attributevalue.h"
#include "core/device.h"
#include "core/kelmmod.h"
#include "core/namedoperation.h"

namespace Operations {

// A read of one kind (its visitor `Visitor`) named `Name`; the kind's visit publishes what
// `valueFor` computes under `Attribute`. An empty value is not published, so the device keeps
// what it had.
template <class Visitor, class Kind, const char* Name, const char* Attribute,
          Common::string (*valueFor)(const Core::Device&)>
class PresentationRead : public Visitor, public Core::NamedOperation<Name, Core::DeviceOperation::TYPE_READ> {
public:
    PresentationRead()
        : Core::NamedOperation<Name, Core::DeviceOperation::TYPE_READ>(Core::DeviceOperation::TYPE_MODIFIER_ALL) {}

    Core::OperationReturn visit(Kind& device) override {
        Core::AttributePublisher::Publish(device, Core::Attribute(Attribute, Core::AttributeValue(valueFor(device))),
                                          false);
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
};

}  // namespace Operations
