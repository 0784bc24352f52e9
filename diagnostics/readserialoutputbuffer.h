// The read of a storage system's serial output buffer: the ring of console text its controller
// firmware writes, reported with its header and put back into the order it was written.
#pragma once

#include "core/namedoperation.h"
#include "core/publishers.h"
#include "diagnostics/diagnosticmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class ReadSerialOutputBuffer
    : public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::DiagnosticMod::StorageSystem::OPERATION_READ_SERIAL_OUTPUT_BUFFER,
                                  Core::DeviceOperation::TYPE_READ>,
      public Core::AttributeCompositePublisher {
public:
    ReadSerialOutputBuffer();
    ~ReadSerialOutputBuffer() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
