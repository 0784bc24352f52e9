// Discovery of the enclosure processors (SEPs) on a host controller's own bus or in an enclosure.
#pragma once

#include "core/namedoperation.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Schema {
class SEP;
}

namespace Operations {

// A controller keeps the SEPs its identify data places on no enclosure, an enclosure those of its
// own box index. Inside a storage system the bus report names them; otherwise the physical-LUN
// report does. A SEP whose identify fails is left out and the next one is looked at; its failure
// stays in the return.
class DiscoverSEP : public Schema::VisitorArrayController,
                    public Schema::VisitorStorageEnclosure,
                    public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_SEPS,
                                                Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverSEP();
    ~DiscoverSEP() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
    Core::OperationReturn discover(Core::Device& target, ConcreteBMICDevice& bmic, ConcreteSCSIDevice& scsi,
                                   void* const& handle, const unsigned char& boxIndex);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    // Identifies the SEP and hands it to the target when it belongs there; takes ownership.
    Core::OperationReturn publishSepInfo(Core::Device& target, Common::shared_ptr<Core::Device> owner,
                                         ConcreteBMICDevice& bmic, Schema::SEP* sep, const unsigned char& boxIndex);
};

}  // namespace Operations
