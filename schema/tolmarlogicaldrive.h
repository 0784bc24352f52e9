// The host storage-pool view of one logical drive. The host's pooling
// software marks each member disk with home blocks that begin "HBlk": in
// area A (blocks 1 and 2) or in area B, after the pool's metadata, whose size
// depends on the disk capacity the host's disk driver saw and on the pool's
// segment size. Neither is known here, so every supported combination is
// tried. Invalidating a home block rewrites its signature as "DBlk".
#pragma once

namespace Schema {
class LogicalDrive;
}

class TolmarLogicalDrive {
public:
    static constexpr unsigned int SEGMENT_SIZE_COUNT = 6;
    // In blocks, in the order they are tried.
    static const unsigned int validSegmentSizes[SEGMENT_SIZE_COUNT];
    // Entries of a location list: the two area-A blocks, then the area-B
    // candidate and the block after it; 0 means none.
    static constexpr unsigned int LOCATION_COUNT = 4;

    // Borrows the drive for the object's lifetime.
    explicit TolmarLogicalDrive(Schema::LogicalDrive* drive);

    bool isPoolMember();
    bool isPoolMember(unsigned int* locations);
    // Invalidates the home blocks that isPoolMember finds.
    void ClearMembership();

    bool hasAreaAHomeBlock(unsigned int* locations);
    bool hasAreaBHomeBlock(unsigned int* locations);
    // A block that cannot be read is no home block.
    bool isHomeBlock(const unsigned int& block);
    // Block 0 stands for "none" and is never touched.
    void RemoveHomeBlock(const unsigned int& block);

    // 0 when there is no further candidate for this capacity.
    unsigned int getNextLikelyAreaBLocation(const unsigned int& capacity, const unsigned int& attempt);
    // The usable block count rounded down to whole cylinders of 64 heads of
    // 32 sectors, and of 255 heads of 63 sectors.
    unsigned int getNTDiskCapacity();
    unsigned int getWin2KDiskCapacity();
    static unsigned int calculateMetaDataSize(const unsigned int& capacity, const unsigned int& segmentSize);

private:
    unsigned int usableBlocks() const;

    Schema::LogicalDrive* m_drive;
};
