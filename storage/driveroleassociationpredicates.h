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

// A test that holds only for physical drives whose numbers the device names: the candidates are
// numbered by their drive numbers.
class DriveNumberPredicate : public AssociationPredicateBase {
public:
    DriveNumberPredicate(const Common::string& name, EnDirection direction);
    const char* numbering() const override;
    bool numberOf(const Core::Device& candidate, unsigned int& number) const override;
};

#define KDX_DRIVE_NUMBER_PREDICATE(Name)                                                                            \
    class Name : public DriveNumberPredicate {                                                                      \
    public:                                                                                                         \
        Name(const Common::string& name, EnDirection direction) : DriveNumberPredicate(name, direction) {}          \
        bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override; \
        void numbersFor(const Core::Device& device, std::vector<unsigned int>& numbers) const override;             \
    };

// A physical drive that the array's data, spare or transient map holds.
KDX_DRIVE_NUMBER_PREDICATE(DataDrivePredicate)
KDX_DRIVE_NUMBER_PREDICATE(SpareDrivePredicate)
KDX_DRIVE_NUMBER_PREDICATE(TransientDataDrivePredicate)
// A physical drive that the group's drive list holds.
KDX_DRIVE_NUMBER_PREDICATE(DataDriveMirrorGroupPredicate)
KDX_DRIVE_NUMBER_PREDICATE(DataDriveParityGroupPredicate)

#undef KDX_DRIVE_NUMBER_PREDICATE
// An initiator the storage system's access list names for this logical drive.
KDX_DRIVE_ROLE_PREDICATE(LunInitiatorWithAccessPredicate)
// An initiator the storage system's access list grants every logical drive.
KDX_DRIVE_ROLE_PREDICATE(InitiatorWithAccessPredicate)
// A data drive some logical drive of the unit reports this spare standing in for.
KDX_DRIVE_ROLE_PREDICATE(ActiveSparePredicate)

#undef KDX_DRIVE_ROLE_PREDICATE
