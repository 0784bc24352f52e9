// Grants and revokes host initiators' access to the logical drives of a storage system whose
// selective storage presentation is on: on a logical drive for that drive, on the storage system
// for all of its drives at once.
#pragma once

#include "commands/ssp2accesslist.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Schema {
class StorageSystem;
}

namespace Operations {

class WriteManageSSPACL
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorLogicalDrive,
      public Core::NamedOperation<Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    // The logical-drive number that stands for every drive of the box.
    static const unsigned short ALL_LOGICAL_DRIVES = 0xFFFF;

    WriteManageSSPACL();
    ~WriteManageSSPACL() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // Read the box's list, change a copy by the arguments, write back only what changed.
    bool manageSSP2ACL(Schema::StorageSystem& storageSystem, unsigned short number);

    // The changes to the copy; each marks the entries it changed. Removing one drive from an
    // initiator that may reach every drive leaves it the storage system's other logical drives.
    static void AddSSP2Entries(const Common::string& id, SSP2AccessList& list, unsigned short number,
                               const Common::shared_ptr<Core::Device>& storageSystem);
    static void RemoveSSP2Entries(const Common::string& id, SSP2AccessList& list, unsigned short number,
                                  const Common::shared_ptr<Core::Device>& storageSystem);
    static void UpdatedSSP2Entries(const SSP2AccessList& list, SSP2AccessList& updated);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
