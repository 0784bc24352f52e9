// An array's free space: what is left on each data drive, past its reserved blocks and what its
// logical drives use, over all its data drives.
#pragma once

namespace ArraySpace {

// Counted in blocks; never below 0 on a drive.
inline unsigned long long freeBlocks(unsigned long long blocksPerDrive, unsigned long long reservedPerDrive,
                                     unsigned long long usedPerDrive, unsigned long long dataDrives) {
    const unsigned long long taken = usedPerDrive + reservedPerDrive;
    return (blocksPerDrive > taken ? blocksPerDrive - taken : 0) * dataDrives;
}

}  // namespace ArraySpace
