/*
 * Stateless block arithmetic: data drives for a RAID level, blocks per drive for a size, cylinder
 * rounding and extent comparison. The data-drive count is a divisor in the stripe fit, which
 * therefore refuses 0 before dividing.
 */
#include "operations/transformation/stripe_layout.h"

#include "schema/logicaldrive.h"

namespace Operations {

unsigned short dataDriveCount(const Common::string& raidLevel, const unsigned short& driveCount,
                              const unsigned char& parityGroups) {
    unsigned short dataDrives = 0;
    Schema::LogicalDrive::isDriveCountValidFor(raidLevel, driveCount, parityGroups, dataDrives);
    return dataDrives;
}

bool stripeFit(const unsigned long long& useableBlocks, const unsigned short& stripeSize,
               const unsigned short& dataDrives, unsigned long long& blocksPerDrive) {
    if (stripeSize == 0 || dataDrives == 0) return false;
    // Widened first, since the product of two unsigned shorts can overflow a signed int.
    const unsigned int fullStripe = static_cast<unsigned int>(stripeSize) * dataDrives;
    const unsigned long long rows = useableBlocks / stripeSize;
    const unsigned long long wholeRows = useableBlocks / fullStripe;
    // With 128-block stripes over 3 data drives, 1000 blocks make 7 stripes, so a third row is
    // opened: 384 per drive. 800 blocks make 6 stripes, exactly 2 rows, plus 32 blocks over: 288.
    if (rows % dataDrives != 0)
        blocksPerDrive = stripeSize * (wholeRows + 1);
    else
        blocksPerDrive = stripeSize * wholeRows + useableBlocks % stripeSize;
    return true;
}

unsigned long long wholeCylinders(const unsigned long long& size, const unsigned char& sectorsPerTrack) {
    const bool belowBoundary = (sectorsPerTrack == 32 && size < Schema::LogicalDrive::MAX_BOOT_BOUNDARY_32) ||
                               (sectorsPerTrack == 63 && size < Schema::LogicalDrive::MAX_BOOT_BOUNDARY_63);
    if (!belowBoundary) return size;
    const unsigned long long cylinder = 255ull * sectorsPerTrack;
    // At 32 sectors a cylinder is 8160 blocks: 20000 becomes 16320, and anything under 8160
    // becomes 0.
    return size / cylinder * cylinder;
}

bool extentOverlaps(const unsigned long long& offset, const unsigned long long& blocks,
                    const unsigned long long& originalOffset, const unsigned long long& originalBlocks) {
    const unsigned long long end = extentEnd(offset, blocks);
    const unsigned long long originalEnd = extentEnd(originalOffset, originalBlocks);
    // Both ends are inclusive, so blocks 0 to 99 and 100 to 199 do not overlap.
    const bool startInside = offset >= originalOffset && offset <= originalEnd;
    const bool endInside = end >= originalOffset && end <= originalEnd;
    const bool encloses = offset <= originalOffset && end >= originalEnd;
    return startInside || endInside || encloses;
}

}  // namespace Operations
