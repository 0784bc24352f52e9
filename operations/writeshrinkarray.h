// Removes physical drives from an array while every logical drive stays on the drives that
// remain: either each parity group gives up drives, or RAID 50 and RAID 60 logical drives lose
// whole parity groups.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteShrinkArray : public Schema::VisitorArray,
                         public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY,
                                                     Core::DeviceOperation::TYPE_WRITE>,
                         public Core::CapabilityPublisher {
public:
    WriteShrinkArray();
    ~WriteShrinkArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The ways of shrinking the array's logical drives allow now and, for each, its data drives
    // with how many of them may go: at least, at most and in which steps.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
