// Schema::SEP: an enclosure's storage enclosure processor.
#pragma once

#include "io/bmicforwarddevice.h"
#include "io/concretepassthrudevice.h"
#include "schema/kindframe.h"

namespace Schema {

// An enclosure's storage enclosure processor, reached through pass-through
// requests at its bus address, or known by its drive index alone.
class SEP : public KindBase<Core::DeviceComposite, SEP, MAX_EMBEDDED_SEP_OBJECTS>,
            public BMICForwardDevice,
            public ConcretePassThruDevice {
public:
    static const unsigned short NO_DEVICE_INDEX = 0xFFFF;

    explicit SEP(const ConcretePassThruDevice::_DEVICE_ADDRESS& address);
    explicit SEP(unsigned short deviceIndex);
    SEP(const SEP& other);
    ~SEP() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;
    unsigned short bmicIndex() const;

    static Common::string sepType(const unsigned char& code);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    void publish();

    unsigned short m_deviceIndex;
};

// The drive index at the controller of the device at a pass-through address.
unsigned short bmicIndexOfAddress(const ConcretePassThruDevice::_DEVICE_ADDRESS& address);

}  // namespace Schema
