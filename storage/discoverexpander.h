// Discovery of the SAS expanders on a host controller's own bus or in an enclosure.
#pragma once

#include "core/namedoperation.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// The expanders of the physical-LUN report whose identify data places them on the visited
// controller's bus (no enclosure) or in the visited enclosure. A failed identify ends the walk.
class DiscoverExpander
    : public Schema::VisitorArrayController,
      public Schema::VisitorStorageEnclosure,
      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_EXPANDERS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverExpander();
    ~DiscoverExpander() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
    Core::OperationReturn discover(Core::Device& target, ConcreteBMICDevice& bmic, ConcreteSCSIDevice& scsi,
                                   void* const& handle, const unsigned char& boxIndex);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
