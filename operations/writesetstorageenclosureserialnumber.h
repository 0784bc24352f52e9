// Writes a new serial number into the chassis serial-number page of an enclosure of an external
// storage system, through the box's pass-through path to the enclosure.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteSetStorageEnclosureSerialNumber
    : public Schema::VisitorStorageEnclosure,
      public Core::NamedOperation<
          Interface::ConfigMod::StorageEnclosure::OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER,
          Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    static const unsigned int MINIMUM_LENGTH = 10;
    static const unsigned int MAXIMUM_LENGTH = 12;

    WriteSetStorageEnclosureSerialNumber();
    ~WriteSetStorageEnclosureSerialNumber() override;

    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
