/*
 * Detects pool membership by reading candidate blocks of the logical drive and checking their
 * signature, and ends it by overwriting that signature. Detection fills a four-entry location
 * list, which ClearMembership then walks. Area A has fixed positions, while area B candidates are
 * computed from a rounded capacity and a segment size. Only hits are written to the list, so its
 * creator must zero it first.
 */
#include "schema/tolmarlogicaldrive.h"

#include <cstring>

#include "common/conversion.h"
#include "schema/logicaldrive.h"
#include "schema/logicaldriveblocks.h"

namespace {

const char kHomeBlockSignature[] = "HBlk";
const unsigned int kSignatureBytes = 4;
// The invalidated signature is written with its terminating zero.
const char kInvalidHomeBlockSignature[] = "DBlk";
const unsigned int kInvalidSignatureBytes = 5;
const unsigned int kNtBlocksPerCylinder = 64 * 32;
const unsigned int kWin2kBlocksPerCylinder = 255 * 63;

bool startsWithHomeBlockSignature(const Common::copy_ptr<_READ_WRITE_BUFFER>& bytes) {
    return std::memcmp(bytes.get(), kHomeBlockSignature, kSignatureBytes) == 0;
}

}  // namespace

const unsigned int TolmarLogicalDrive::validSegmentSizes[SEGMENT_SIZE_COUNT] = {64, 128, 256, 512, 16, 32};

TolmarLogicalDrive::TolmarLogicalDrive(Schema::LogicalDrive* drive) : m_drive(drive) {}

unsigned int TolmarLogicalDrive::usableBlocks() const {
    unsigned int blocks = 0;
    Conversion::toNumber(blocks, m_drive->getValueFor(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS));
    return blocks;
}

bool TolmarLogicalDrive::isHomeBlock(const unsigned int& block) {
    Common::copy_ptr<_READ_WRITE_BUFFER> bytes;
    return Schema::readLogicalDriveBlock(*m_drive, block, bytes) && startsWithHomeBlockSignature(bytes);
}

void TolmarLogicalDrive::RemoveHomeBlock(const unsigned int& block) {
    if (block == 0) return;
    Common::copy_ptr<_READ_WRITE_BUFFER> bytes;
    // The signature is checked again because hasAreaBHomeBlock records a candidate and the block
    // after it when just one of them matches; the other may hold ordinary data and must stay as it
    // is.
    if (!Schema::readLogicalDriveBlock(*m_drive, block, bytes) || !startsWithHomeBlockSignature(bytes)) return;
    std::memcpy(bytes.get(), kInvalidHomeBlockSignature, kInvalidSignatureBytes);
    Schema::writeLogicalDriveBlock(*m_drive, block, bytes);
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

unsigned int TolmarLogicalDrive::getNTDiskCapacity() {
    // Integer division drops the partial cylinder: 10000 blocks hold 4 cylinders of 2048, giving
    // 8192.
    return usableBlocks() / kNtBlocksPerCylinder * kNtBlocksPerCylinder;
}

unsigned int TolmarLogicalDrive::getWin2KDiskCapacity() {
    return usableBlocks() / kWin2kBlocksPerCylinder * kWin2kBlocksPerCylinder;
}

// Two copies of: two header blocks, two more, 36 and 24 blocks of pool
// records, and a segment table of one block pair per 39 segments.
unsigned int TolmarLogicalDrive::calculateMetaDataSize(const unsigned int& capacity, const unsigned int& segmentSize) {
    const unsigned int segments = capacity / segmentSize;
    // Adding 38 rounds the division by 39 up. A capacity of 8192 with segments of 64 has 128
    // segments, which need 4 block pairs, so 8 table blocks and 2 * (64 + 8) = 144 in total.
    const unsigned int tableBlocks = 2 * ((segments + 38) / 39);
    return 2 * (2 + 2 + 36 + 24 + tableBlocks);
}

unsigned int TolmarLogicalDrive::getNextLikelyAreaBLocation(const unsigned int& capacity, const unsigned int& attempt) {
    if (attempt >= SEGMENT_SIZE_COUNT) return 0;
    const unsigned int meta = calculateMetaDataSize(capacity, validSegmentSizes[attempt]);
    // Half the metadata is one copy, and the copy is counted from block 1, so 144 blocks put the
    // candidate at 73. A drive smaller than one cylinder has capacity 0, which is below the
    // minimum of 128, and so gets no candidate.
    return meta < capacity ? meta / 2 + 1 : 0;
}

bool TolmarLogicalDrive::hasAreaBHomeBlock(unsigned int* locations) {
    const unsigned int capacities[] = {getWin2KDiskCapacity(), getNTDiskCapacity()};
    for (unsigned int rule = 0; rule < sizeof(capacities) / sizeof(capacities[0]); ++rule) {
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
    // Area B is searched only when area A has no home block; otherwise entries 2 and 3 keep the
    // caller's values.
    return hasAreaAHomeBlock(locations) || hasAreaBHomeBlock(locations);
}

bool TolmarLogicalDrive::isPoolMember() {
    unsigned int locations[LOCATION_COUNT] = {0, 0, 0, 0};
    return isPoolMember(locations);
}

void TolmarLogicalDrive::ClearMembership() {
    unsigned int locations[LOCATION_COUNT] = {0, 0, 0, 0};
    if (!isPoolMember(locations)) return;
    // Entries without a hit are still 0, which RemoveHomeBlock skips.
    for (unsigned int i = 0; i < LOCATION_COUNT; ++i) RemoveHomeBlock(locations[i]);
}
