// The read of a storage system's serial output buffer: the ring of console text its controller
// firmware writes, reported with its header and put back into the order it was written.
#pragma once

#include "core/deviceoperation.h"
#include "core/publishers.h"
#include "schema/visitors.h"

namespace Operations {

class ReadSerialOutputBuffer : public Schema::VisitorStorageSystem,
                               public Core::DeviceOperation,
                               public Core::AttributeCompositePublisher {
public:
    ReadSerialOutputBuffer();
    ~ReadSerialOutputBuffer() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;

protected:
    Common::string nameImpl() const override;
    EnOperationType eTypeImpl() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
