// The read of an array: the common size of its data drives, where the next logical drive would
// start, the free blocks, gaps, the last logical drive, transformation, fault tolerance,
// multi-path status and the array's status.
#pragma once

#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

class ReadArrayInfo : public Schema::VisitorArray,
                      public Core::CapabilityPublisher,
                      public Core::NamedOperation<Interface::StorageMod::Array::OPERATION_READ_ARRAY_INFO,
                                                  Core::DeviceOperation::TYPE_READ> {
public:
    ReadArrayInfo();
    ~ReadArrayInfo() override;

    // Fails when a logical-drive read fails; a drive that cannot be identified only fails the array.
    Core::OperationReturn visit(Schema::Array& array) override;

    // True when every data drive examined was identified and works.
    bool publishCommonDriveSize(Schema::Array& array, Core::OperationReturn& result);
    // False when a logical drive has failed; its command failures go into `result`.
    bool publishLogicalDriveInfo(Schema::Array& array, bool driveFailed, Core::OperationReturn& result);
};

}  // namespace Operations
