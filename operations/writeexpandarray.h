// Adds unassigned drives to an array: its logical drives are laid out again over the larger
// set of data drives, spreading every parity group or adding whole new ones.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteExpandArray : public Schema::VisitorArray,
                         public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY,
                                                     Core::DeviceOperation::TYPE_WRITE>,
                         public Core::CapabilityPublisher {
public:
    WriteExpandArray();
    ~WriteExpandArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The ways of expanding possible now, each with the drives that may be added and how many:
    // at least one, at most what the array and the full-stripe limit allow, in steps that keep
    // every parity group whole.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
