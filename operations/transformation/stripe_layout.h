// The arithmetic of laying logical drives out on an array's drives: data drives per RAID
// level, blocks per drive for a size and stripe, whole cylinders and per-drive extents.
#pragma once

#include "common/ctlstring.h"

namespace Operations {

// Drives' worth of user data that `driveCount` drives give at a RAID level; 0 where the
// level knows no count (RAID 1E, an unknown text, parity groups that do not divide the drives).
unsigned short dataDriveCount(const Common::string& raidLevel, const unsigned short& driveCount,
                              const unsigned char& parityGroups);

// Blocks each drive holds of a logical drive of `useableBlocks` striped `stripeSize` blocks
// wide over `dataDrives` data drives: whole rows of full stripes, one stripe more when the
// stripes do not fill the last row. False, with `blocksPerDrive` untouched, when the stripe
// size or the data-drive count is 0.
bool stripeFit(const unsigned long long& useableBlocks, const unsigned short& stripeSize,
               const unsigned short& dataDrives, unsigned long long& blocksPerDrive);

// A size below the boot boundary of its sectors per track (32 or 63) rounded down to whole
// cylinders of 255 heads; any other size as given.
unsigned long long wholeCylinders(const unsigned long long& size, const unsigned char& sectorsPerTrack);

// The last block of an extent (inclusive bounds).
inline unsigned long long extentEnd(const unsigned long long& offset, const unsigned long long& blocks) {
    return offset + blocks - 1;
}

// Whether the current extent [offset, end] starts or ends inside the original one, or encloses it.
bool extentOverlaps(const unsigned long long& offset, const unsigned long long& blocks,
                    const unsigned long long& originalOffset, const unsigned long long& originalBlocks);

}  // namespace Operations
