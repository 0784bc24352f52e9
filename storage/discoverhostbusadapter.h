// Discovery of the host's adapters: one host bus adapter under the root for every fibre adapter
// and every local array controller the library lists.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class DiscoverHostBusAdapter
    : public Schema::VisitorModRoot,
      public Core::NamedOperation<Interface::StorageMod::ModRoot::OPERATION_DISCOVER_HOST_BUS_ADAPTERS,
                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    DiscoverHostBusAdapter();
    ~DiscoverHostBusAdapter() override;

    // Fibre adapters first (only those that tell a port name), then the local controllers, each
    // with its names or addresses, bus type, PCI place, slot, subsystem id and status.
    Core::OperationReturn visit(Schema::ModRoot& root) override;

    static void PublishPCIInfo(Core::Device* device, const unsigned int& busType, const unsigned short& domain,
                               const unsigned char& bus, const unsigned char& deviceNumber,
                               const unsigned char& function);
    static void PublishSlotInformation(Core::Device* device, unsigned int form, unsigned short s1, unsigned short s2,
                                       unsigned short s3, unsigned short s4, unsigned short s5, unsigned short s6,
                                       unsigned short s7);
    static void PublishSubsystemID(Core::Device* device, unsigned int busType, unsigned int pciId, unsigned int eisaId);
};

}  // namespace Operations
