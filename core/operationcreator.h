// Creators that make operation objects by class.
#pragma once

#include "core/deviceoperation.h"

// Makes operation objects by class; creators carry no name of their own.
class DeviceOperationCreatorBase {
public:
    virtual ~DeviceOperationCreatorBase() {}
    virtual Common::shared_ptr<Core::DeviceOperation> createOperationPtr() = 0;
};

template <class Operation>
class DeviceOperationCreator : public DeviceOperationCreatorBase {
public:
    virtual Common::shared_ptr<Core::DeviceOperation> createOperationPtr() {
        return Common::shared_ptr<Core::DeviceOperation>(new Operation());
    }
};
