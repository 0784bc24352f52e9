// The tests that link a controller or storage system to its host bus adapters, the logical drives
// on its preferred path and its unassigned drives.
#pragma once

#include "core/deviceassociationoperation.h"

typedef Core::DeviceAssociationOperation::AssociationPredicate AssociationPredicateBase;

// A host bus adapter through which the storage system has a path to this very controller.
class ArrayControllerToHostBusAdapterInterconnectPathPredicate : public AssociationPredicateBase {
public:
    ArrayControllerToHostBusAdapterInterconnectPathPredicate(const Common::string& name, EnDirection direction);
    bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override;
};

// A logical drive the controller presents on its preferred path, by the redundancy mode of the
// scope (the controller's storage system, or the host controller itself).
class PreferredPathPredicate : public AssociationPredicateBase {
public:
    PreferredPathPredicate(const Common::string& name, EnDirection direction, Common::shared_ptr<Core::Device> scope);
    ~PreferredPathPredicate() override;
    bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override;

private:
    Common::shared_ptr<Core::Device> m_scope;
};

// Any unassigned physical drive of the scope.
class ArrayControllerUnassignedDrivePredicate : public AssociationPredicateBase {
public:
    ArrayControllerUnassignedDrivePredicate(const Common::string& name, EnDirection direction);
    bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override;
};

class StorageSystemUnassignedDrivePredicate : public AssociationPredicateBase {
public:
    StorageSystemUnassignedDrivePredicate(const Common::string& name, EnDirection direction);
    bool operator()(Common::shared_ptr<Core::Device> from, Common::shared_ptr<Core::Device> to) const override;
};
