// Discovery of the SAS phys of a physical drive, expander or SEP from its identify data.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/namedoperation.h"
#include "core/publishers.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// One phy per phy the identify data counts (at most as many as its tables hold), with its status,
// negotiated link rate and, privately, what is attached to it.
class DiscoverPhy : public Schema::VisitorExpander,
                    public Schema::VisitorPhysicalDrive,
                    public Schema::VisitorSEP,
                    public Core::NamedOperation<Interface::StorageMod::PhysicalDrive::OPERATION_DISCOVER_PHYS,
                                                Core::DeviceOperation::TYPE_DISCOVER>,
                    public Core::PrivateAttributePublisher {
public:
    DiscoverPhy();
    ~DiscoverPhy() override;

    Core::OperationReturn visit(Schema::Expander& expander) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& drive) override;
    Core::OperationReturn visit(Schema::SEP& sep) override;
    Core::OperationReturn discover(Core::Device& device, BMICDevice& bmic, const unsigned short& number);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
