// Schema::Initiator: a host port known to a storage system.
#pragma once

#include "io/bmicforwarddevice.h"
#include "io/scsiforwarddevice.h"
#include "schema/kindframe.h"

namespace Schema {

// An initiator (host port) known to a storage system; its requests go
// through the storage system.
class Initiator : public KindBase<Core::Device, Initiator, MAX_EMBEDDED_INITIATOR_OBJECTS>,
                  public BMICForwardDevice,
                  public SCSIForwardDevice {
public:
    explicit Initiator(const Common::string& id);
    Initiator(const Initiator& other);
    ~Initiator() override;

    bool operator==(const Core::Device& other) const override;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    Common::string m_initiatorId;
};

}  // namespace Schema
