// The operations bound to a device kind, in binding order.
#pragma once

#include "core/devicelists.h"

namespace Core {

// The operations bound to a device kind, in binding order.
class OperationRegistry {
public:
    virtual OperationIterator beginRegisteredOperation() const = 0;
    virtual OperationIterator endRegisteredOperation() const = 0;
    virtual void RegisterOperation(Common::shared_ptr<DeviceOperation> operation) = 0;
    virtual ~OperationRegistry() {}
};

}  // namespace Core

// One operation list per device kind, shared by every device of the kind.
template <class Kind>
class DeviceOperationRegistry : public Core::OperationRegistry {
public:
    virtual Core::OperationIterator beginRegisteredOperation() const { return sm_operations.begin(); }
    virtual Core::OperationIterator endRegisteredOperation() const { return sm_operations.end(); }
    virtual void RegisterOperation(Common::shared_ptr<Core::DeviceOperation> operation) {
        sm_operations.push_back(operation);
    }
    static Core::OperationList* DeviceOperationListPtr() { return &sm_operations; }

private:
    static Core::OperationList sm_operations;
};

template <class Kind>
Core::OperationList DeviceOperationRegistry<Kind>::sm_operations;
