// The transformations of the array model: new geometry for the affected logical drives, then
// every logical drive packed again from the first block of the drives.
#include "operations/transformation/stripe_layout.h"
#include "operations/transformation/virtualarray.h"
#include "schema/raid_levels.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

}  // namespace

unsigned short VirtualArray::dataDriveCount() const { return static_cast<unsigned short>(m_dataDriveMap.count()); }

// Needs every blocks-per-drive value settled first, since each offset is the sum of those before
// it: 100, 50 and 70 blocks give offsets 0, 100 and 150.
void VirtualArray::layOut() {
    unsigned long long next = 0;
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        it->m_offsetToData = next;
        next += it->m_blocksPerDrive;
    }
}

void VirtualArray::Expand(const PhysicalDriveMap& added, const bool& growParityGroups) {
    // Merged before counting, so that `n` includes the added drives.
    m_dataDriveMap |= added;
    const unsigned short n = dataDriveCount();
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        VirtualLogicalDrive& drive = *it;
        unsigned short dataDrives = growParityGroups && Schema::hasParityGroups(drive.m_raidLevel)
                                        ? drive.regroup(added, true, n)
                                        : drive.dataDrivesOver(n);
        // A mirror cannot take an odd drive count: it becomes a parity level where the
        // controller offers one.
        if (Schema::isPlainMirror(drive.m_raidLevel) && n % 2 == 1) {
            // Five drives with RAID 6 offered give RAID 6; three drives, or no RAID 6, give RAID 5
            // if that is offered. With neither, level and stripe size stay as they were.
            if (n > 3 && m_raid6Supported) {
                drive.m_raidLevel = LD::ATTR_VALUE_RAID_6;
                drive.m_stripeSize = m_raid6DefaultStripeSize;
            } else if (m_raid5Supported) {
                drive.m_raidLevel = LD::ATTR_VALUE_RAID_5;
                drive.m_stripeSize = m_raid5DefaultStripeSize;
            }
            // The count taken above was for the old level, so it is worked out again before the
            // stripes are fitted.
            dataDrives = drive.faultToleranceOver(n);
        }
        drive.m_driveMap = m_dataDriveMap;
        drive.fitStripes(dataDrives);
    }
    layOut();
}

void VirtualArray::Replace(const PhysicalDriveMap& dataDrives, const PhysicalDriveMap& spareDrives) {
    m_dataDriveMap = dataDrives;
    // writeFrom passes this map to every record it updates, which is how new spares reach the
    // controller.
    m_spareDriveMap = spareDrives;
    const unsigned short n = dataDriveCount();
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        const unsigned short count = it->dataDrivesOver(n);
        it->m_driveMap = m_dataDriveMap;
        it->fitStripes(count);
    }
    layOut();
}

void VirtualArray::Shrink(const PhysicalDriveMap& removed, const bool& shrinkParityGroups) {
    PhysicalDriveMap kept(removed);
    // The complement is taken in place, hence the copy: `removed` is still needed as given by
    // regroup. Taking drive 4 from drives 1 to 4 leaves 1 to 3.
    ~kept;
    m_dataDriveMap &= kept;
    const unsigned short n = dataDriveCount();
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        VirtualLogicalDrive& drive = *it;
        const unsigned short dataDrives = shrinkParityGroups && Schema::hasParityGroups(drive.m_raidLevel)
                                              ? drive.regroup(removed, false, n)
                                              : drive.dataDrivesOver(n);
        drive.m_driveMap = m_dataDriveMap;
        drive.fitStripes(dataDrives);
    }
    layOut();
}

void VirtualArray::Migrate(const unsigned short& logicalDriveNumber, const Common::string& raidLevel,
                           const unsigned char& parityGroups, const unsigned short& stripeSize) {
    const unsigned short n = dataDriveCount();
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        VirtualLogicalDrive& drive = *it;
        if (drive.m_logicalDriveNumber != logicalDriveNumber) continue;
        // Level, parity groups and stripe size are set first because the two calls below receive
        // only counts and depend on the drive's own fields for the rest.
        drive.m_parityGroupCount = parityGroups;
        drive.m_stripeSize = stripeSize;
        drive.m_raidLevel = raidLevel;
        drive.fitStripes(drive.faultToleranceOver(n));
    }
    // Drives that were not migrated keep their size but may get a new offset, and then have to be
    // written too.
    layOut();
}

void VirtualArray::Extend(const unsigned short& logicalDriveNumber, const unsigned long long& size) {
    const unsigned short n = dataDriveCount();
    for (LogicalDriveList::iterator it = m_logicalDrives.begin(); it != m_logicalDrives.end(); ++it) {
        VirtualLogicalDrive& drive = *it;
        if (drive.m_logicalDriveNumber != logicalDriveNumber) continue;
        // Rounding comes before the fit, so the drive can end up just under a cylinder smaller
        // than asked.
        drive.m_useableBlocks = wholeCylinders(size, drive.m_sectorsPerTrack);
        drive.fitStripes(drive.dataDrivesOver(n));
    }
    // Growing a drive at offset 0 from 100 to 150 blocks per drive moves the next one from 100 to
    // 150.
    layOut();
}

}  // namespace Operations
