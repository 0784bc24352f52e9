// Schema::Expander: a SAS expander reached through pass-through requests.
#pragma once

#include "io/bmicforwarddevice.h"
#include "io/concretepassthrudevice.h"
#include "schema/kindframe.h"

namespace Schema {

// A SAS expander, reached through pass-through requests at its bus address.
class Expander : public KindBase<Core::DeviceComposite, Expander, MAX_EMBEDDED_EXPANDER_OBJECTS>,
                 public BMICForwardDevice,
                 public ConcretePassThruDevice {
public:
    explicit Expander(const ConcretePassThruDevice::_DEVICE_ADDRESS& address);
    Expander(const Expander& other);
    ~Expander() override;

    bool operator==(const Core::Device& other) const override;
    unsigned short bmicIndex() const;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;
};

}  // namespace Schema
