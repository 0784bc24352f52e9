// Splits every mirrored logical drive of an array: each keeps one named drive of every mirror
// pair as RAID 0, and the controller gives the other drives, with a copy of the data, to a second
// logical drive under a fresh number and signature.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSplitArray : public Schema::VisitorArray,
                        public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY,
                                                    Core::DeviceOperation::TYPE_WRITE>,
                        public Core::CapabilityPublisher {
public:
    WriteSplitArray();
    ~WriteSplitArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // One choice per mirror pair of the array's drives, the pair's lower-numbered drive the
    // default; empty when the controller does not report the pairs.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
