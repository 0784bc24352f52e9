// Discovery of the enclosure processors (SEPs) on a host controller's own bus or in an enclosure.
#pragma once

#include "commands/structures/physical_drive_structures.h"
#include "core/namedoperation.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Schema {
class SEP;
}

namespace Operations {

struct SepReading;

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
    // Hands the identified SEP, which the device holds, to the target when its box is the target's.
    Core::OperationReturn publishIdentified(Core::Device& target, const Common::shared_ptr<Core::Device>& device,
                                            Schema::SEP& sep, const _PHYSICAL_DRIVE_STATUS& identify,
                                            const unsigned char& boxIndex);
    // A new SEP at the address the report gave, with the identify reply read for it.
    Core::OperationReturn publishNew(Core::Device& target, const SepReading& reading, const unsigned char& boxIndex);
    // The SEPs the physical-LUN report names, each identified, placed under the target.
    Core::OperationReturn publishReportedSeps(Core::Device& target, Common::shared_ptr<Core::Device> owner,
                                              ConcreteBMICDevice& bmic, ConcreteSCSIDevice& scsi, void* const& handle,
                                              const unsigned char& boxIndex);
};

}  // namespace Operations
