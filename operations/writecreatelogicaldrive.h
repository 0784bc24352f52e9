// Creates one logical drive on an array: the controller's first free logical-drive number, its
// configuration record filled from the arguments and the array's drives, and, when asked, the
// array accelerator switched for it.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteCreateLogicalDrive
    : public Schema::VisitorArray,
      public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteCreateLogicalDrive();
    ~WriteCreateLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The RAID levels the controller and the array's drives allow, each with its parity groups,
    // stripe sizes, geometries and size range, and the accelerator choice.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
