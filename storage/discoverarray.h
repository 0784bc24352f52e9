// Discovery of a controller's arrays: its logical drives grouped by the data drives they share.
#pragma once

#include <vector>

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

// The arrays gathered so far, in the order found, with the first of them that holds each data
// drive, so that adding one looks at its own drives only.
class ArrayInfoList {
public:
    typedef Common::list<_ArrayInfo, Common::DefaultAllocator> Entries;
    typedef Entries::iterator iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    unsigned int size() const { return m_count; }

    // Merges `info` into the first entry that shares a data drive with it, or appends it. An
    // entry kept apart (an array only the tree knows) is dropped when it shares a drive.
    void add(const _ArrayInfo& info, bool keepApart);

private:
    // The place of the first entry holding each data drive (kNone when none does).
    static constexpr unsigned int kNone = ~0u;
    unsigned int firstHolder(const PhysicalDriveMap& drives) const;
    void hold(const PhysicalDriveMap& drives, unsigned int place);

    Entries m_entries;
    std::vector<_ArrayInfo*> m_places;
    std::vector<unsigned int> m_firstHolders;
    unsigned int m_count = 0;
};

class DiscoverArray : public Schema::VisitorStorageSystem,
                      public Schema::VisitorArrayController,
                      public Core::NamedOperation<Interface::StorageMod::ArrayController::OPERATION_DISCOVER_ARRAYS,
                                                  Core::DeviceOperation::TYPE_DISCOVER> {
public:
    typedef Operations::ArrayInfoList ArrayInfoList;

    DiscoverArray();
    ~DiscoverArray() override;

    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    // Publishes the arrays of `device`, numbered from 0; nothing when a command fails.
    Core::OperationReturn discover(Core::Device& device, BMICDevice& bmic);

    // The list's add.
    static void AddArrayInfoToList(const _ArrayInfo& info, ArrayInfoList& list, const bool& keepApart);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
