// Moves every logical drive of an array onto the drives of another, empty array of as many data
// drives under the same unit; the array takes over that array's data drives and spares.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteReplaceArray : public Schema::VisitorArray,
                          public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_REPLACE_ARRAY,
                                                      Core::DeviceOperation::TYPE_WRITE>,
                          public Core::CapabilityPublisher {
public:
    WriteReplaceArray();
    ~WriteReplaceArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The empty arrays of as many data drives with room for every logical drive of this one.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
