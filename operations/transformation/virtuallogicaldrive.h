// One logical drive of the in-memory array model: its geometry as the controller reported it
// and as a transformation changes it, the rules the change must keep, and the record it writes.
#pragma once

#include "commands/drivemap.h"
#include "commands/ports/bmicdevice.h"
#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/device.h"

namespace Operations {

class VirtualArray;

// A plain value: copies share the device and copy everything else. Only the transformations
// of VirtualArray change the current geometry; the original one never changes after
// construction except where VirtualArray::scheduledLogicalDrives records a drive as written.
class VirtualLogicalDrive {
public:
    // The largest cylinder count a logical drive's drive parameter table can express.
    static const unsigned short MAX_CYLINDERS;

    // Reads the logical drive's attributes; the drive maps stay empty until VirtualArray fills
    // them. An empty pointer gives an image with nothing read (the list's placeholder).
    explicit VirtualLogicalDrive(Common::shared_ptr<Core::Device> logicalDrive = Common::shared_ptr<Core::Device>());

    // Whether the current geometry may be written; a refusal is logged.
    bool isValid() const;
    // Writes the current geometry into `config`, a record sensed from the controller for this
    // logical drive. False, with the record no longer fit to send, when the record cannot
    // hold the drive or spare map where the controller says it keeps them.
    bool UpdateConfigBuffer(BMICDevice& device, Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config,
                            const PhysicalDriveMap& spares) const;
    bool wasModified() const;
    // Equal logical-drive numbers; nothing else is compared.
    bool operator==(const VirtualLogicalDrive& other) const;

    bool hasOverlapWithOriginalConfiguration() const;
    // False only when the drive starts later on its drives while still overlapping its old
    // extent and spreads over more data drives at the same time.
    bool isValidIncreaseInOffsetToData() const;

    Common::shared_ptr<Core::Device> device() const { return m_device; }
    unsigned short logicalDriveNumber() const { return m_logicalDriveNumber; }
    unsigned short physicalDriveCount() const { return m_physicalDriveCount; }
    unsigned char sectorsPerTrack() const { return m_sectorsPerTrack; }

    // The current geometry.
    unsigned char parityGroupCount() const { return m_parityGroupCount; }
    unsigned short blockSize() const { return m_blockSize; }
    unsigned long long blocksPerDrive() const { return m_blocksPerDrive; }
    unsigned long long offsetToData() const { return m_offsetToData; }
    unsigned char drivesForFaultTolerance() const { return m_drivesForFaultTolerance; }
    unsigned short stripeSize() const { return m_stripeSize; }
    unsigned long long useableBlocks() const { return m_useableBlocks; }
    const Common::string& raidLevel() const { return m_raidLevel; }
    const PhysicalDriveMap& driveMap() const { return m_driveMap; }

    // Where the drive lies on its drives as the controller still has it.
    unsigned long long originalBlocksPerDrive() const { return m_originalBlocksPerDrive; }
    unsigned long long originalOffsetToData() const { return m_originalOffsetToData; }

private:
    friend class VirtualArray;

    unsigned short originalDataDrives() const;
    unsigned short currentDataDrives() const;
    // The data drives of the current level and parity groups over `driveCount` drives.
    unsigned short dataDrivesOver(const unsigned short& driveCount) const;
    // The data drives over `driveCount` drives; the rest of them carry redundancy.
    unsigned short faultToleranceOver(const unsigned short& driveCount);
    // Parity groups grown or shrunk by whole groups of the drives in `changed`, then the
    // data drives and redundancy over `driveCount` drives.
    unsigned short regroup(const PhysicalDriveMap& changed, const bool& grow, const unsigned short& driveCount);
    // Blocks per drive for the current size, stripe and `dataDrives`; a geometry that gives
    // none leaves the layout undefined, which isValid refuses.
    void fitStripes(const unsigned short& dataDrives);
    // A drive the transformation could not compute stays invalid.
    void layoutUndefined() { m_layoutDefined = false; }
    // Records the drive as written: its original extent becomes its current one.
    void extentWritten();

    Common::shared_ptr<Core::Device> m_device;
    unsigned short m_logicalDriveNumber;
    unsigned short m_physicalDriveCount;
    unsigned char m_heads;
    unsigned char m_sectorsPerTrack;
    unsigned char m_parityGroupCount;
    unsigned short m_blockSize;
    unsigned long long m_blocksPerDrive;
    unsigned long long m_offsetToData;
    unsigned char m_drivesForFaultTolerance;
    unsigned short m_stripeSize;
    unsigned long long m_useableBlocks;
    Common::string m_raidLevel;
    PhysicalDriveMap m_driveMap;
    unsigned char m_originalParityGroupCount;
    unsigned short m_originalBlockSize;
    unsigned long long m_originalBlocksPerDrive;
    unsigned long long m_originalOffsetToData;
    unsigned char m_originalDrivesForFaultTolerance;
    unsigned short m_originalStripeSize;
    unsigned long long m_originalUseableBlocks;
    Common::string m_originalRaidLevel;
    PhysicalDriveMap m_originalDriveMap;
    bool m_layoutDefined;
};

}  // namespace Operations
