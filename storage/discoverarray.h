// Discovery of a controller's arrays: its logical drives grouped by the data drives they share.
#pragma once

#include "commands/drivemap.h"
#include "common/ctllist.h"
#include "core/namedoperation.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// What discovery gathers about one array before it becomes a device.
struct _ArrayInfo {
    _ArrayInfo();
    LogicalDriveMap logicalDrives;
    PhysicalDriveMap dataDrives;
    PhysicalDriveMap transientDataDrives;
    PhysicalDriveMap spareDrives;
    PhysicalDriveMap activeSpares;
    PhysicalDriveMap failedDrives;
};

class DiscoverArray : public Schema::VisitorStorageSystem,
                      public Schema::VisitorArrayController,
                      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_ARRAYS,
                                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    typedef Common::list<_ArrayInfo, Common::DefaultAllocator> ArrayInfoList;

    DiscoverArray();
    ~DiscoverArray() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // Publishes the arrays of `device`, numbered from 0; nothing when a command fails.
    Core::OperationReturn discover(Core::Device& device, BMICDevice& bmic);

    // Merges `info` into the first entry that shares a data drive with it, or appends it. An
    // entry kept apart (an array only the tree knows) is dropped when it shares a drive.
    static void AddArrayInfoToList(const _ArrayInfo& info, ArrayInfoList& list, const bool& keepApart);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
