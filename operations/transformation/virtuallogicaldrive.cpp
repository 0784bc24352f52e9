/*
 * Keeps two sets of geometry for one logical drive: the original, read from the device's
 * attributes, and the current one, which starts as its copy. VirtualArray, a friend, can change
 * the current set through the private helpers, where regroup and faultToleranceOver work out
 * parity groups and redundancy and fitStripes derives the blocks per drive. isValid weighs the
 * current set against the original, and UpdateConfigBuffer writes it into a configuration record.
 * A helper that cannot compute a layout clears m_layoutDefined, which nothing here sets again, so
 * isValid has to be asked before a record is written.
 */
#include "operations/transformation/virtuallogicaldrive.h"

#include "commands/drive_map_bindings.h"
#include "commands/structures/layout_limits.h"
#include "common/clog.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "operations/transformation/stripe_layout.h"
#include "schema/kindframe.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
namespace AC = Interface::StorageMod::ArrayController;

typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> ConfigBuffer;

const unsigned char kHeads = 255;
// dwDataOffset holds 32 bits; the model never sends a cut offset.
const unsigned long long kLargestDataOffset = 0xFFFFFFFFull;

template <class T>
T numberOf(const Core::Device& device, const char* name) {
    T value = 0;
    Conversion::toNumber(value, device.getValueFor(name));
    return value;
}

// The transformation cache of the first array controller of the drive's unit; 0 without one.
unsigned int transformationCacheSize(Common::shared_ptr<Core::Device> logicalDrive) {
    Common::shared_ptr<Core::Device> unit = Schema::anchorAtOrAbove(logicalDrive);
    // Both returns of 0 make isValid refuse a changed stripe size, because 0 is less than any
    // non-zero multiple.
    if (unit.get() == 0) return 0;
    Core::DeviceFinder finder(unit);
    finder.Add(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    Common::shared_ptr<Core::Device> controller = finder.find(Core::DeviceFinder::DOWN);
    if (controller.get() == 0) return 0;
    return numberOf<unsigned int>(*controller, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE);
}

// Logs and answers false in one call, so a check in isValid can refuse with a single return.
bool refuse(const char* reason) {
    Common::Logger().Log("%s", reason);
    return false;
}

}  // namespace

const unsigned short VirtualLogicalDrive::MAX_CYLINDERS = 65535;

// The attributes go into the original fields first and are then copied, so the two sets start out
// equal. m_physicalDriveCount is not read here and stays 0; UpdateConfigBuffer writes it as it
// stands, so it has to be set before that.
VirtualLogicalDrive::VirtualLogicalDrive(Common::shared_ptr<Core::Device> logicalDrive)
    : m_logicalDriveNumber(0),
      m_physicalDriveCount(0),
      m_heads(kHeads),
      m_sectorsPerTrack(0),
      m_parityGroupCount(0),
      m_blockSize(0),
      m_blocksPerDrive(0),
      m_offsetToData(0),
      m_drivesForFaultTolerance(0),
      m_stripeSize(0),
      m_useableBlocks(0),
      m_driveMap(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      m_originalParityGroupCount(0),
      m_originalBlockSize(0),
      m_originalBlocksPerDrive(0),
      m_originalOffsetToData(0),
      m_originalDrivesForFaultTolerance(0),
      m_originalStripeSize(0),
      m_originalUseableBlocks(0),
      m_originalDriveMap(LayoutLimits::FIXED_PHYSICAL_DRIVES),
      m_layoutDefined(true) {
    // isValid and UpdateConfigBuffer both refuse such an image, since its sectors per track are 0.
    if (logicalDrive.get() == 0) return;
    const Core::Device& drive = *logicalDrive;
    if (const BMICDevice* controller = dynamic_cast<const BMICDevice*>(logicalDrive.get())) {
        m_driveMap = PhysicalDriveMap(*controller);
        m_originalDriveMap = PhysicalDriveMap(*controller);
    }
    m_device = logicalDrive;
    m_logicalDriveNumber = numberOf<unsigned short>(drive, LD::ATTR_NAME_DRIVE_NUMBER);
    m_sectorsPerTrack = numberOf<unsigned char>(drive, LD::ATTR_NAME_SECTORS);

    // Without the attribute the count stays 0, which isValid refuses only for a level that has
    // parity groups.
    if (drive.hasAttribute(LD::ATTR_NAME_PARITY_GROUP_COUNT))
        m_originalParityGroupCount = numberOf<unsigned char>(drive, LD::ATTR_NAME_PARITY_GROUP_COUNT);
    m_originalBlockSize = numberOf<unsigned short>(drive, LD::ATTR_NAME_BLOCK_SIZE);
    m_originalBlocksPerDrive = numberOf<unsigned long long>(drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE);
    m_originalOffsetToData = numberOf<unsigned long long>(drive, LD::ATTR_NAME_DATA_OFFSET);
    m_originalDrivesForFaultTolerance = numberOf<unsigned char>(drive, LD::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE);
    m_originalStripeSize = numberOf<unsigned short>(drive, LD::ATTR_NAME_STRIPE_SIZE);
    m_originalUseableBlocks = numberOf<unsigned long long>(drive, LD::ATTR_NAME_USEABLE_BLOCKS);
    m_originalRaidLevel = drive.getValueFor(LD::ATTR_NAME_RAID);

    // A new geometry field needs its copy here and its pair in wasModified, or a change to it goes
    // unseen.
    m_parityGroupCount = m_originalParityGroupCount;
    m_blockSize = m_originalBlockSize;
    m_blocksPerDrive = m_originalBlocksPerDrive;
    m_offsetToData = m_originalOffsetToData;
    m_drivesForFaultTolerance = m_originalDrivesForFaultTolerance;
    m_stripeSize = m_originalStripeSize;
    m_useableBlocks = m_originalUseableBlocks;
    m_raidLevel = m_originalRaidLevel;
}

bool VirtualLogicalDrive::isValid() const {
    if (Schema::hasParityGroups(m_raidLevel)) {
        unsigned short dataDrives = 0;
        // Zero groups are caught first, so isDriveCountValidFor is not asked about them. Only its
        // verdict counts; dataDrives is not used afterwards.
        if (m_parityGroupCount == 0 || !Schema::LogicalDrive::isDriveCountValidFor(m_raidLevel, m_driveMap.count(),
                                                                                   m_parityGroupCount, dataDrives))
            return refuse("The parity group count is not valid for this volume");
    }

    // Geometries the layout cannot be computed for, or written with.
    if (!m_layoutDefined) return refuse("The stripe size or data drive count of this volume is zero");
    if (m_sectorsPerTrack == 0) return refuse("The sectors per track of this volume are zero");
    // 0xFFFFFFFF itself still passes; 0x100000000 would become 0 in the cast to 32 bits.
    if (m_offsetToData > kLargestDataOffset) return refuse("The offset to data of this volume does not fit");

    // A changed stripe size needs a cache that holds the least common multiple of the old and new
    // full stripes. Going from a stripe of 128 over 3 data drives to 256 over 4 gives full stripes
    // of 384 and 1024 and a multiple of 3072: a cache of 3072 passes, one of 3071 is refused.
    if (m_stripeSize != m_originalStripeSize) {
        // Two unsigned shorts multiply as int, which 65535 * 65535 would overflow; as unsigned
        // 32-bit values the product fits.
        const unsigned int originalFullStripe = static_cast<unsigned int>(m_originalStripeSize) * originalDataDrives();
        const unsigned int fullStripe = static_cast<unsigned int>(m_stripeSize) * currentDataDrives();
        if (originalFullStripe == 0 || fullStripe == 0)
            return refuse("The stripe size or data drive count of this volume is zero");
        // 0 for two non-zero stripes: their multiple is beyond any 32-bit cache.
        const unsigned int multiple = Conversion::leastCommonMultiple(originalFullStripe, fullStripe);
        if (multiple == 0 || transformationCacheSize(m_device) < multiple)
            return refuse("Stripe size migration not possible due to cache size");
    }

    if (!isValidIncreaseInOffsetToData()) return refuse("Not a valid increase in offset");
    return true;
}

// Repeats two checks of isValid because it does not call it. They come before any write, so config
// is untouched when they fail, whereas a failing WriteTo may leave it partly changed.
bool VirtualLogicalDrive::UpdateConfigBuffer(BMICDevice& device, Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config,
                                             const PhysicalDriveMap& spares) const {
    // A cut offset or an undefined cylinder count never reaches the controller.
    if (m_offsetToData > kLargestDataOffset || m_sectorsPerTrack == 0) return false;

    // A RAID 0 logical drive is written without spares.
    PhysicalDriveMap spareMap(device);
    if (m_raidLevel != LD::ATTR_VALUE_RAID_0) spareMap |= spares;
    if (!AssignedDriveMap(device, m_driveMap).WriteTo(config)) return false;
    if (!SpareDriveMap(device, spareMap).WriteTo(config)) return false;

    _LOGICAL_DRIVE_CONFIG& record = *config.get();
    record.wAssignedDrives = static_cast<unsigned short>(m_driveMap.count());
    record.wDistribution = m_stripeSize;
    record.dwDataOffset = static_cast<unsigned int>(m_offsetToData);
    record.wPhysicalDrives = m_physicalDriveCount;
    record.wDrivesConsumedForFaultTolerance = m_drivesForFaultTolerance;
    // Set for every level first, because the sensed record may still carry the values of the level
    // before a migration, such as the group count of a RAID 50 drive that becomes RAID 5.
    record.bNumberOfParityGroups = 0;
    record.bDataDistributionMode = 2;
    // A level without a mode of its own keeps the mode the controller reported.
    unsigned short mode = 0;
    if (Schema::faultToleranceModeOf(m_raidLevel, mode)) record.wFaultToleranceMode = mode;
    if (Schema::hasParityGroups(m_raidLevel)) {
        record.bDataDistributionMode = 7;
        record.bNumberOfParityGroups = m_parityGroupCount;
    }

    // Rounded down. With 255 heads and 32 sectors per track a cylinder holds 8160 blocks, so
    // 1,000,000 blocks give 122 cylinders. From 534,773,760 blocks on, the count exceeds 65535 and
    // the size goes into qwBigBlocksInLogicalDrive.
    const unsigned long long cylinders =
        m_useableBlocks / (static_cast<unsigned long long>(m_heads) * m_sectorsPerTrack);
    if (cylinders > MAX_CYLINDERS) {
        record.qwBigBlocksInLogicalDrive = m_useableBlocks;
        record.logicalDriveParamTable.wMaxCylinders = MAX_CYLINDERS;
        record.logicalDriveParamTable.wLandingZone = MAX_CYLINDERS;
    } else {
        // Clears a size that the sensed record may hold from when the drive was larger.
        record.qwBigBlocksInLogicalDrive = 0;
        Schema::LogicalDrive::SetDriveParameterTable(record.logicalDriveParamTable, m_heads, m_sectorsPerTrack,
                                                     static_cast<unsigned short>(cylinders));
    }
    Schema::LogicalDrive::Stamp(device, config);
    return true;
}

// The sectors per track and physical drive count have no original and are not compared. After
// extentWritten the offset and blocks per drive match again, but another changed value, such as
// the stripe size, still makes this true.
bool VirtualLogicalDrive::wasModified() const {
    return m_parityGroupCount != m_originalParityGroupCount || m_blockSize != m_originalBlockSize ||
           m_blocksPerDrive != m_originalBlocksPerDrive || m_offsetToData != m_originalOffsetToData ||
           m_drivesForFaultTolerance != m_originalDrivesForFaultTolerance || m_stripeSize != m_originalStripeSize ||
           m_useableBlocks != m_originalUseableBlocks || !(m_raidLevel == m_originalRaidLevel) ||
           !(m_driveMap == m_originalDriveMap);
}

bool VirtualLogicalDrive::operator==(const VirtualLogicalDrive& other) const {
    return m_logicalDriveNumber == other.m_logicalDriveNumber;
}

bool VirtualLogicalDrive::hasOverlapWithOriginalConfiguration() const {
    return extentOverlaps(m_offsetToData, m_blocksPerDrive, m_originalOffsetToData, m_originalBlocksPerDrive);
}

// An extent at offset 1000 with 500 blocks per drive that moves to 1200 still overlaps its old
// place: going from 4 to 5 data drives is then refused, while keeping 4 is allowed. Moved to 1600
// it has left the old extent, and more data drives are allowed too.
bool VirtualLogicalDrive::isValidIncreaseInOffsetToData() const {
    const bool increased = m_offsetToData > m_originalOffsetToData && hasOverlapWithOriginalConfiguration();
    const bool grows = originalDataDrives() < currentDataDrives();
    return !(increased && grows);
}

unsigned short VirtualLogicalDrive::originalDataDrives() const {
    return dataDriveCount(m_originalRaidLevel, static_cast<unsigned short>(m_originalDriveMap.count()),
                          m_originalParityGroupCount);
}

unsigned short VirtualLogicalDrive::currentDataDrives() const {
    return dataDrivesOver(static_cast<unsigned short>(m_driveMap.count()));
}

unsigned short VirtualLogicalDrive::dataDrivesOver(const unsigned short& driveCount) const {
    return dataDriveCount(m_raidLevel, driveCount, m_parityGroupCount);
}

// m_useableBlocks and m_stripeSize must already have their new values. A later fit that succeeds
// does not lift an earlier failure.
void VirtualLogicalDrive::fitStripes(const unsigned short& dataDrives) {
    if (!stripeFit(m_useableBlocks, m_stripeSize, dataDrives, m_blocksPerDrive)) layoutUndefined();
}

// Uses the current level and group count, so both must be set before the call. If 5 of 6 drives
// carry data, 1 is recorded for fault tolerance and 5 is returned.
unsigned short VirtualLogicalDrive::faultToleranceOver(const unsigned short& driveCount) {
    const unsigned short dataDrives = dataDrivesOver(driveCount);
    m_drivesForFaultTolerance = static_cast<unsigned char>(driveCount - dataDrives);
    return dataDrives;
}

// m_driveMap and m_parityGroupCount must both still describe the drives before the change, as the
// group size is their quotient. With 12 drives in 2 groups the size is 6, so 6 changed drives make
// 3 groups when growing and 1 when shrinking.
unsigned short VirtualLogicalDrive::regroup(const PhysicalDriveMap& changed, const bool& grow,
                                            const unsigned short& driveCount) {
    const unsigned short perGroup =
        m_parityGroupCount == 0 ? 0 : static_cast<unsigned short>(m_driveMap.count() / m_parityGroupCount);
    if (perGroup == 0) {
        // No whole groups to count: the layout stays undefined rather than divide by 0.
        layoutUndefined();
    } else {
        // The division drops a remainder: 7 drives at 6 per group count as one group.
        const unsigned char groups = static_cast<unsigned char>(changed.count() / perGroup);
        m_parityGroupCount =
            static_cast<unsigned char>(grow ? m_parityGroupCount + groups : m_parityGroupCount - groups);
    }
    // Runs after the group count is updated, because the data drive count depends on it.
    return faultToleranceOver(driveCount);
}

// Only the extent is taken over; the level, stripe size and drive map keep their originals.
void VirtualLogicalDrive::extentWritten() {
    m_originalOffsetToData = m_offsetToData;
    m_originalBlocksPerDrive = m_blocksPerDrive;
}

}  // namespace Operations
