/*
 * Finds and invalidates the home blocks that mark a logical drive as a pool member. isPoolMember
 * looks at blocks 1 and 2 (area A) and, when neither carries the signature, probes computed
 * positions for area B. Findings go into a four-slot array in which 0 means nothing found, and
 * ClearMembership hands every slot to RemoveHomeBlock. All block access uses BMIC commands that
 * carry the drive's number and path indicator.
 */
#include "io/tolmarlogicaldrive.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "common/conversion.h"
#include "schema/logicaldrive.h"

namespace {

const unsigned int BLOCK_BYTES = 512;
const char HOME_BLOCK_SIGNATURE[] = "HBlk";
const unsigned int SIGNATURE_BYTES = 4;
// The invalidated signature is written with its terminating zero.
const char INVALID_HOME_BLOCK_SIGNATURE[] = "DBlk";
const unsigned int INVALID_SIGNATURE_BYTES = 5;
const unsigned int NT_BLOCKS_PER_CYLINDER = 64 * 32;
const unsigned int WIN2K_BLOCKS_PER_CYLINDER = 255 * 63;

const unsigned int PATH_THROUGH_STORAGE_SYSTEM = 0;
const unsigned int PATH_THROUGH_CONTROLLER = 1;

}  // namespace

// Listed in the order they are tried: the attempt number in getNextLikelyAreaBLocation indexes
// this table, so 64 comes first and 32 last.
const unsigned int TolmarLogicalDrive::validSegmentSizes[SEGMENT_SIZE_COUNT] = {64, 128, 256, 512, 16, 32};

TolmarLogicalDrive::TolmarLogicalDrive(Schema::LogicalDrive* drive) : m_drive(drive) {}

unsigned int TolmarLogicalDrive::usableBlocks() const {
    unsigned int blocks = 0;
    Conversion::toNumber(blocks, m_drive->getValueFor(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS));
    return blocks;
}

// The controller is told whether the drive is reached through a storage
// system or through a controller of the host.
unsigned int TolmarLogicalDrive::pathIndicator() const {
    // When no anchor is found, the answer is the controller path.
    Schema::DevicePtr anchor = Schema::anchorAtOrAbove(m_drive->pParent());
    if (anchor.get() != 0 && anchor->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) ==
                                 Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return PATH_THROUGH_STORAGE_SYSTEM;
    return PATH_THROUGH_CONTROLLER;
}

// The caller must supply room for BLOCK_BYTES bytes; on a failed read they are left untouched.
bool TolmarLogicalDrive::readBlock(const unsigned int& block, unsigned char* bytes) {
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(m_drive->logicalDriveNumber(), block, pathIndicator());
    BMICDevice& device = *m_drive;
    if (!read(device)) return false;
    std::memcpy(bytes, read.result().get(), BLOCK_BYTES);
    return true;
}

// A block that cannot be read counts as no home block.
bool TolmarLogicalDrive::isHomeBlock(const unsigned int& block) {
    unsigned char bytes[BLOCK_BYTES];
    return readBlock(block, bytes) && std::memcmp(bytes, HOME_BLOCK_SIGNATURE, SIGNATURE_BYTES) == 0;
}

void TolmarLogicalDrive::RemoveHomeBlock(const unsigned int& block) {
    // Block 0 is the value of an empty slot, never a home block position.
    if (block == 0) return;
    Common::copy_ptr<_READ_WRITE_BUFFER> buffer;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.get());
    // The signature is checked again because a slot may name a block that never matched: area B
    // records a pair when either block does.
    if (!readBlock(block, bytes) || std::memcmp(bytes, HOME_BLOCK_SIGNATURE, SIGNATURE_BYTES) != 0) return;
    // Only the first five bytes change; the rest of the block is written back as it was read.
    std::memcpy(bytes, INVALID_HOME_BLOCK_SIGNATURE, INVALID_SIGNATURE_BYTES);
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(m_drive->logicalDriveNumber(), buffer, block,
                                                         pathIndicator());
    BMICDevice& device = *m_drive;
    write(device);
}

bool TolmarLogicalDrive::hasAreaAHomeBlock(unsigned int* locations) {
    bool found = false;
    if (isHomeBlock(1)) {
        locations[0] = 1;
        found = true;
    }
    if (isHomeBlock(2)) {
        locations[1] = 2;
        found = true;
    }
    return found;
}

// Rounds down to whole cylinders of 2048 blocks: 10000 usable blocks give 4 cylinders, or 8192.
unsigned int TolmarLogicalDrive::getNTDiskCapacity() {
    return usableBlocks() / NT_BLOCKS_PER_CYLINDER * NT_BLOCKS_PER_CYLINDER;
}

// The same rounding with cylinders of 16065 blocks: 100000 usable blocks give 6 cylinders, or
// 96390.
unsigned int TolmarLogicalDrive::getWin2KDiskCapacity() {
    return usableBlocks() / WIN2K_BLOCKS_PER_CYLINDER * WIN2K_BLOCKS_PER_CYLINDER;
}

// Two copies of: two header blocks, two more, 36 and 24 blocks of pool
// records, and a segment table of one block pair per 39 segments.
unsigned int TolmarLogicalDrive::calculateMetaDataSize(const unsigned int& capacity, const unsigned int& segmentSize) {
    const unsigned int segments = capacity / segmentSize;
    // Adding 38 rounds the division up. A capacity of 1000000 with segments of 64 has 15625
    // segments, hence 401 pairs or 802 table blocks, and a total of 1732.
    const unsigned int tableBlocks = 2 * ((segments + 38) / 39);
    return 2 * (2 + 2 + 36 + 24 + tableBlocks);
}

unsigned int TolmarLogicalDrive::getNextLikelyAreaBLocation(const unsigned int& capacity, const unsigned int& attempt) {
    // Returning 0 tells the caller to stop probing this capacity.
    if (attempt >= SEGMENT_SIZE_COUNT) return 0;
    const unsigned int meta = calculateMetaDataSize(capacity, validSegmentSizes[attempt]);
    // Half the total is one copy. The first copy starts at block 1, so the second follows at half
    // plus one: a total of 1732 puts it at block 867.
    return meta < capacity ? meta / 2 + 1 : 0;
}

bool TolmarLogicalDrive::hasAreaBHomeBlock(unsigned int* locations) {
    const unsigned int capacities[] = {getWin2KDiskCapacity(), getNTDiskCapacity()};
    for (unsigned int rule = 0; rule < sizeof(capacities) / sizeof(capacities[0]); ++rule) {
        // The loop has no bound of its own; it ends because the candidate becomes 0 once the
        // segment sizes run out.
        for (unsigned int attempt = 0;; ++attempt) {
            const unsigned int candidate = getNextLikelyAreaBLocation(capacities[rule], attempt);
            if (candidate == 0) break;
            if (isHomeBlock(candidate) || isHomeBlock(candidate + 1)) {
                locations[2] = candidate;
                locations[3] = candidate + 1;
                return true;
            }
        }
    }
    return false;
}

bool TolmarLogicalDrive::isPoolMember(unsigned int* locations) {
    return hasAreaAHomeBlock(locations) || hasAreaBHomeBlock(locations);
}

bool TolmarLogicalDrive::isPoolMember() {
    unsigned int locations[LOCATION_COUNT] = {0, 0, 0, 0};
    return isPoolMember(locations);
}

void TolmarLogicalDrive::ClearMembership() {
    unsigned int locations[LOCATION_COUNT] = {0, 0, 0, 0};
    if (!isPoolMember(locations)) return;
    for (unsigned int i = 0; i < LOCATION_COUNT; ++i) RemoveHomeBlock(locations[i]);
}
