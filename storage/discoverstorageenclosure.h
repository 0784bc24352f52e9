// Discovery of the drive enclosures a host controller or storage system reports, one device per
// enclosure however many locations it answers at; enclosures no longer reported are removed.
#pragma once

#include <vector>

#include "commands/structures/controller_identity_structures.h"
#include "common/ctllist.h"
#include "core/namedoperation.h"
#include "core/publishers.h"
#include "io/concretebmicdevice.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class DiscoverStorageEnclosure
    : public Schema::VisitorArrayController,
      public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES,
                                  Core::DeviceOperation::TYPE_DISCOVER>,
      public Core::PrivateAttributePublisher {
public:
    DiscoverStorageEnclosure();
    ~DiscoverStorageEnclosure() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    // Probes every location (box index on SAS, bus and target otherwise) and removes the
    // enclosures that none answered for; a controller whose identify fails keeps them all.
    Core::OperationReturn visit(Core::Device& device, ConcreteBMICDevice& bmic);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    struct Walk;
    // Whether location (first, second) holds an enclosure, found new or merged into one seen
    // earlier in the same walk.
    bool discover(Walk& walk, unsigned char first, unsigned char second);
    // A box whose read failed has no enclosure: a host controller lists the processors the
    // physical-LUN report places in it itself.
    void listSepsOfUnreadBoxes(Walk& walk, const std::vector<unsigned char>& boxes);
};

}  // namespace Operations
