// The list and position types that the device model hands around.
#pragma once

#include "common/ctllist.h"
#include "common/ctlsharedptr.h"
#include "common/defaultallocator.h"

// The list and position types that the device model hands around.
namespace Core {

class Device;
class DeviceAssociation;
class DeviceOperation;
class AttributeSource;
class OperationReturn;

template <class T>
struct ListOf {
    typedef Common::list<T, Common::DefaultAllocator> type;
    typedef Common::ListIterator<T, T&, T*> iterator;
};

typedef ListOf<Common::shared_ptr<Device> >::type DeviceList;
typedef ListOf<Common::shared_ptr<Device> >::iterator DeviceIterator;
typedef ListOf<Common::shared_ptr<DeviceAssociation> >::type AssociationList;
typedef ListOf<Common::shared_ptr<DeviceAssociation> >::iterator AssociationIterator;
typedef ListOf<Common::shared_ptr<DeviceOperation> >::type OperationList;
typedef ListOf<Common::shared_ptr<DeviceOperation> >::iterator OperationIterator;
typedef ListOf<Common::shared_ptr<AttributeSource> >::type ReasonList;
typedef ListOf<Common::shared_ptr<AttributeSource> >::iterator ReasonIterator;
typedef Common::list<OperationReturn, Common::DefaultAllocator> OperationReturnList;

}  // namespace Core
