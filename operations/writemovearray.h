// Moves an array with its logical drives onto another set of as many physical drives, laid out
// again on them; the array leaves the move without spares.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteMoveArray : public Schema::VisitorArray,
                       public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY,
                                                   Core::DeviceOperation::TYPE_WRITE>,
                       public Core::CapabilityPublisher {
public:
    WriteMoveArray();
    ~WriteMoveArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The array's own drives and the unassigned ones of its interface and size; exactly as many as
    // it has data drives are to be chosen.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
