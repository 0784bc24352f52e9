// Core::ReenumeratePredicate: the questions that steer a re-enumeration.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"

namespace Core {

class Device;

// The questions that steer a re-enumeration; the base allows everything.
class ReenumeratePredicate {
public:
    ReenumeratePredicate() {}
    virtual ~ReenumeratePredicate() {}
    virtual bool canPerformAssociateFor(Common::shared_ptr<Device> device, const Common::string& operation) const;
    virtual bool canPerformDiscoverFor(Common::shared_ptr<Device> device, const Common::string& operation) const;
    virtual bool canPerformReadFor(Common::shared_ptr<Device> device, const Common::string& operation) const;
    virtual bool canReenumerateChildrenFor(Common::shared_ptr<Device> device) const;
    virtual bool canRegisterWriteOperationsFor(Common::shared_ptr<Device> device,
                                               const Common::string& operation) const;
    virtual bool canRemoveStaleChildrenFor(Common::shared_ptr<Device> device) const;
    // Whether the write operations this predicate leaves out are registered at each device when
    // its operations are first asked for, rather than only by Device::RegisterLeftOutWriteOperations.
    virtual bool registersLeftOutWritesWhenAskedFor() const;
};

}  // namespace Core
