// The in-memory model of one array: its drives, its logical drives and the controller's
// RAID offers; the transformations change it, isValid checks it and save writes it back.
#pragma once

#include "commands/drivemap.h"
#include "common/ctllist.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "common/defaultallocator.h"
#include "common/localstaticallocator.h"
#include "core/device.h"
#include "core/operationreturn.h"
#include "operations/transformation/virtuallogicaldrive.h"

namespace Operations {

// Built by VirtualArrayFactory and shared through Common::shared_ptr, never copied.
class VirtualArray : public Common::LocalStaticAllocator<VirtualArray, 33, 8> {
public:
    typedef Common::list<VirtualLogicalDrive, Common::DefaultAllocator> LogicalDriveList;

    // Reads the array device, its logical drives (in ascending order of their data offset)
    // and the RAID 5 and RAID 6 offers of the controller's supported-layout tree.
    explicit VirtualArray(Common::shared_ptr<Core::Device> array);
    VirtualArray(const VirtualArray&) = delete;
    VirtualArray& operator=(const VirtualArray&) = delete;

    // Every logical drive valid, and the last one ending inside the drives' usable blocks.
    bool isValid() const;
    // The changed logical drives in an order in which none is written onto space a
    // neighbour still uses; each one taken is recorded as written in the model. Stops early
    // when every remaining drive is blocked.
    LogicalDriveList scheduledLogicalDrives();
    // Validates the model, then senses and changes the configuration of every changed logical
    // drive in schedule order, stopping at the first failure. A model that is not valid, or
    // cannot be scheduled whole, fails with nothing sent.
    Core::OperationReturn save();
    // save for a change that moves the logical drives onto other drives: when the writes stop
    // after some logical drives moved, those left are sensed and written once more, since until
    // every one has moved the array lies split across the old drives and the new.
    Core::OperationReturn saveWhole();
    // The address of the array device as decimal text: the model's key in the factory's cache.
    Common::string signature() const;
    bool hasValidDevicePtr() const;

    // The transformations: each computes the new geometry of the affected logical drives and
    // lays all of them out again from block 0, in list order. None checks anything.
    void Expand(const PhysicalDriveMap& added, const bool& growParityGroups);
    void Replace(const PhysicalDriveMap& dataDrives, const PhysicalDriveMap& spareDrives);
    void Shrink(const PhysicalDriveMap& removed, const bool& shrinkParityGroups);
    void Migrate(const unsigned short& logicalDriveNumber, const Common::string& raidLevel,
                 const unsigned char& parityGroups, const unsigned short& stripeSize);
    void Extend(const unsigned short& logicalDriveNumber, const unsigned long long& size);

    Common::shared_ptr<Core::Device> device() const { return m_device; }
    const PhysicalDriveMap& dataDriveMap() const { return m_dataDriveMap; }
    const PhysicalDriveMap& spareDriveMap() const { return m_spareDriveMap; }
    unsigned long long totalBlocksPerPhysicalDrive() const { return m_totalBlocksPerPhysicalDrive; }
    unsigned int risBlocksPerPhysicalDrive() const { return m_risBlocksPerPhysicalDrive; }
    const LogicalDriveList& logicalDrives() const { return m_logicalDrives; }
    bool raid5Supported() const { return m_raid5Supported; }
    bool raid6Supported() const { return m_raid6Supported; }
    unsigned short raid5DefaultStripeSize() const { return m_raid5DefaultStripeSize; }
    unsigned short raid6DefaultStripeSize() const { return m_raid6DefaultStripeSize; }

private:
    void readRaidOffers(Common::shared_ptr<Core::Device> unit);
    void readLogicalDrives(Common::shared_ptr<Core::Device> unit);
    unsigned short dataDriveCount() const;
    // Packs every logical drive from block 0 in list order.
    void layOut();
    // Whether the changed drive at `entry` would overwrite space a neighbour still holds.
    bool isBlocked(LogicalDriveList::iterator entry);
    // Validates, schedules and writes the model; with `finish`, a stop after some logical drives
    // were written is followed by one more pass over those left.
    Core::OperationReturn write(bool finish);
    // The logical drives save writes, in order; a failure when the model may not be written.
    Core::OperationReturn scheduleWrites(LogicalDriveList& order);
    // Senses and changes the configuration of each logical drive of `order` from the `written`th
    // on, stopping at the first failure; `written` counts the logical drives written.
    Core::OperationReturn writeFrom(const LogicalDriveList& order, size_t& written);

    Common::shared_ptr<Core::Device> m_device;
    PhysicalDriveMap m_dataDriveMap;
    PhysicalDriveMap m_spareDriveMap;
    unsigned long long m_totalBlocksPerPhysicalDrive;
    unsigned int m_risBlocksPerPhysicalDrive;
    LogicalDriveList m_logicalDrives;
    bool m_raid5Supported;
    bool m_raid6Supported;
    unsigned short m_raid5DefaultStripeSize;
    unsigned short m_raid6DefaultStripeSize;
};

}  // namespace Operations
