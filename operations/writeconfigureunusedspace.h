// Fills the free space of an array with logical drives as large as creation allows, of the RAID
// level asked for where the array can take it and of creation's default level elsewhere.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteConfigureUnusedSpace
    : public Schema::VisitorArray,
      public Core::NamedOperation<Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteConfigureUnusedSpace();
    ~WriteConfigureUnusedSpace() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    // The RAID levels creating a logical drive offers on the array, with the same default.
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
