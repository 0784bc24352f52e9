// Schema::HostBusAdapter: a host bus adapter of this server.
#pragma once

#include "io/concretescsidevice.h"
#include "schema/kindframe.h"

namespace Schema {

// A host bus adapter of this server, identified by the identifiers that
// discovery publishes on it.
class HostBusAdapter : public KindBase<Core::Device, HostBusAdapter, MAX_EMBEDDED_HOSTBUSADAPTER_OBJECTS>,
                       public ConcreteSCSIDevice {
public:
    explicit HostBusAdapter(void* const& handle);
    HostBusAdapter(const HostBusAdapter& other);
    ~HostBusAdapter() override;

    bool operator==(const Core::Device& other) const override;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;
};

}  // namespace Schema
