// Joins every RAID 0 logical drive of an array with the RAID 0 logical drive at the same place
// on a partner array of the same shape: each pair becomes one mirror over both arrays' drives.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteJoinArray : public Schema::VisitorArray,
                       public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY,
                                                   Core::DeviceOperation::TYPE_WRITE>,
                       public Core::CapabilityPublisher {
public:
    WriteJoinArray();
    ~WriteJoinArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The partner arrays, the first the default, and under each the logical-drive pairs: which
    // drive of a pair receives the command (this array's by default).
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
