// The discovery mask: which controller and storage-system models discovery keeps, and the
// model tables that name what the library and the controllers report.
#pragma once

#include "core/capability.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// Performed on the mod root, it replaces the mask as a whole: its type (enabled: only the
// listed names; disabled: all but the listed names) and the listed controller and
// storage-system model names. The new mask applies from the next discovery on.
class WriteAllowedControllerDiscovery
    : public Schema::VisitorModRoot,
      public Core::NamedOperation<Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteAllowedControllerDiscovery();
    ~WriteAllowedControllerDiscovery() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // Whether the mask lets discovery keep a model of that name (whole texts compared).
    static bool isControllerEnabled(const Common::string& name);
    static bool isStorageSystemEnabled(const Common::string& name);

    // The bus-type text of a library bus-type number; empty for an unknown number.
    static Common::string busTypeToString(const unsigned int& busType);
    // A controller's model name by the decimal text of its PCI subsystem id or by its box's
    // product identification; a storage system's by its product identification. Empty when
    // the key is not one of the table's exactly.
    static Common::string controllerIDTostring(const Common::string& key);
    static Common::string storageSystemIDTostring(const Common::string& key);
};

}  // namespace Operations
