// Sets the configuration mode an enclosure processor keeps in its non-volatile memory.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Joins a visitor for enclosure processors with a named write operation and a capability
// publisher. The filter from pFilterImpl decides availability, getCapabilityPtr lists the modes to
// choose from with the stored one marked, and visit sends the chosen mode to the processor.
class WriteSetSEPConfigurationMode
    : public Schema::VisitorSEP,
      public Core::NamedOperation<Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteSetSEPConfigurationMode();
    ~WriteSetSEPConfigurationMode() override;

    Core::OperationReturn visit(Schema::SEP& sep) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
