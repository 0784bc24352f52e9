/*
 * Default answers for a re-enumeration: each permission is granted whatever the device or
 * operation, so a derived predicate overrides just the steps it wants to hold back.
 */
#include "core/reenumeratepredicate.h"

namespace Core {

bool ReenumeratePredicate::canPerformAssociateFor(Common::shared_ptr<Device>, const Common::string&) const {
    return true;
}

bool ReenumeratePredicate::canPerformDiscoverFor(Common::shared_ptr<Device>, const Common::string&) const {
    return true;
}

bool ReenumeratePredicate::canPerformReadFor(Common::shared_ptr<Device>, const Common::string&) const { return true; }

bool ReenumeratePredicate::canReenumerateChildrenFor(Common::shared_ptr<Device>) const { return true; }

bool ReenumeratePredicate::canRegisterWriteOperationsFor(Common::shared_ptr<Device>, const Common::string&) const {
    return true;
}

bool ReenumeratePredicate::canRemoveStaleChildrenFor(Common::shared_ptr<Device>) const { return true; }

// With nothing refused above, the base leaves out no write operation that would need registering
// later.
bool ReenumeratePredicate::registersLeftOutWritesWhenAskedFor() const { return false; }

}  // namespace Core
