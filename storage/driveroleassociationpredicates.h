// The tests that link arrays and drive groups to their drives, spares to the drives they stand in
// for, and initiators to what they may reach.
#pragma once

#include "core/deviceassociationoperation.h"

typedef Core::DeviceAssociationOperation::AssociationPredicate AssociationPredicateBase;

#define KDX_DRIVE_ROLE_PREDICATE(Name)                                                                              \
    class Name : public AssociationPredicateBase {                                                                  \
    public:                                                                                                         \
        Name(const Common::string& name, EnDirection direction) : AssociationPredicateBase(name, direction) {}      \
        bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override; \
    };

// A physical drive that the array's data, spare or transient map holds.
KDX_DRIVE_ROLE_PREDICATE(DataDrivePredicate)
KDX_DRIVE_ROLE_PREDICATE(SpareDrivePredicate)
KDX_DRIVE_ROLE_PREDICATE(TransientDataDrivePredicate)
// A physical drive that the group's drive list holds.
KDX_DRIVE_ROLE_PREDICATE(DataDriveMirrorGroupPredicate)
KDX_DRIVE_ROLE_PREDICATE(DataDriveParityGroupPredicate)
// An initiator the storage system's access list names for this logical drive.
KDX_DRIVE_ROLE_PREDICATE(LunInitiatorWithAccessPredicate)
// An initiator the storage system's access list grants every logical drive.
KDX_DRIVE_ROLE_PREDICATE(InitiatorWithAccessPredicate)
// A data drive some logical drive of the unit reports this spare standing in for.
KDX_DRIVE_ROLE_PREDICATE(ActiveSparePredicate)

#undef KDX_DRIVE_ROLE_PREDICATE
