// Deletes an array: every logical drive on it, then the array itself from the tree, which an
// array known only to the tree needs as well.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteDeleteArray : public Schema::VisitorArray,
                         public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY,
                                                     Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteDeleteArray();
    ~WriteDeleteArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
