// The association operations: each links the device it runs on to the candidates of one kind,
// within its unit, for which its predicates hold.
#pragma once

#include "core/deviceassociationoperation.h"
#include "schema/storagemodnames.h"

namespace Operations {

// The part every association operation shares: its name and its candidates' kind.
template <const char* Name, const char* Candidates>
class NamedAssociation : public Core::DeviceAssociationOperation {
public:
    // The base gets the kind of device to look for, while the name reaches it later through
    // nameImpl. Both are template arguments, so each pair makes a distinct base class with no data
    // members of its own, and a string literal cannot stand in for either: the language wants a
    // named array with static storage.
    NamedAssociation() : Core::DeviceAssociationOperation(Candidates) {}

protected:
    // Builds the string from the template argument on each call, so an operation's name is fixed
    // at compile time and cannot differ between two objects of one class.
    Common::string nameImpl() const override { return Name; }
};

namespace AssociationNames = Interface::StorageMod;

// Kind is the scope under StorageMod in which Operation is looked up, whereas Candidates is passed
// fully qualified because its constant may sit in another scope. So Array with
// OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE takes its name from AssociationNames::Array and its
// candidates from AssociationNames::PhysicalDrive. The macro only declares visit and pFilterImpl,
// so each class needs its own definition of both, and override stops the build if the base
// signatures change. The closing semicolon is part of the macro, which is why its uses have none.
#define KDX_ASSOCIATION_OPERATION(Class, Kind, Operation, Candidates)                      \
    class Class : public NamedAssociation<AssociationNames::Kind::Operation, Candidates> { \
    public:                                                                                \
        Core::OperationReturn visit(Core::Device& device) override;                        \
        Common::shared_ptr<Core::Filter> pFilterImpl() const override;                     \
    };

// Host bus adapters through which a controller of a storage system is reached (not offered on a
// host controller).
KDX_ASSOCIATION_OPERATION(AssociationArrayControllerHostBusAdapter, ArrayController,
                          OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER,
                          AssociationNames::HostBusAdapter::ATTR_VALUE_TYPE_HBA)
KDX_ASSOCIATION_OPERATION(AssociationArrayControllerLogicalDrive, ArrayController,
                          OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE,
                          AssociationNames::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationArrayControllerPhysicalDrive, ArrayController,
                          OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationArrayPhysicalDrive, Array, OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationLogicalDriveInitiator, LogicalDrive, OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR,
                          AssociationNames::Initiator::ATTR_VALUE_TYPE_INITIATOR)
KDX_ASSOCIATION_OPERATION(AssociationMirrorGroupPhysicalDrive, MirrorGroup,
                          OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationParityGroupPhysicalDrive, ParityGroup,
                          OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationPhysicalDrivePhysicalDrive, PhysicalDrive,
                          OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
KDX_ASSOCIATION_OPERATION(AssociationStorageSystemInitiator, StorageSystem,
                          OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR,
                          AssociationNames::Initiator::ATTR_VALUE_TYPE_INITIATOR)
KDX_ASSOCIATION_OPERATION(AssociationStorageSystemPhysicalDrive, StorageSystem,
                          OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE,
                          AssociationNames::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)

#undef KDX_ASSOCIATION_OPERATION

}  // namespace Operations
