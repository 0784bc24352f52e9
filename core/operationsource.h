// Core::OperationSource: operations offered by name and the visit dispatch of a kind.
#pragma once

#include "core/devicelists.h"
#include "core/operationreturn.h"

namespace Core {

class VisitorDevice;

// Offers operations by name; each kind dispatches a visit through performImpl.
class OperationSource {
public:
    virtual OperationIterator beginOperation() const = 0;
    virtual OperationIterator endOperation() const = 0;
    virtual bool hasOperation(const Common::string& name) const = 0;
    virtual Common::shared_ptr<DeviceOperation> getOperation(const Common::string& name) const = 0;
    virtual ~OperationSource() {}

protected:
    friend class VisitorDevice;
    virtual OperationReturn performImpl(VisitorDevice& visitor) = 0;
};

}  // namespace Core
