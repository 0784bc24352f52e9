// Erasing the disk labels a host may still recognise on a logical drive that
// is about to be deleted.
#include <cstring>

#include "common/conversion.h"
#include "schema/tolmarlogicaldrive.h"
#include "schema/logicaldrive.h"
#include "schema/logicaldriveblocks.h"

namespace Schema {

namespace {

const unsigned int kMbrBlock = 0;
const unsigned int kMbrMarkOffset = 510;
const unsigned int kPrimaryGptHeaderBlock = 1;
const char kGptSignature[] = "EFI PART";
const unsigned int kGptSignatureBytes = 8;
const unsigned int kGptAlternateHeaderOffset = 32;
// Written with its terminating zero over the signature.
const char kErasedGptSignature[] = "DEADDEAD";
const unsigned int kErasedGptSignatureBytes = 9;
// Blocks are addressed by a 32-bit number.
const unsigned long long kLastAddressableBlock = 0xFFFFFFFFULL;

unsigned char* bytesOf(Common::copy_ptr<_READ_WRITE_BUFFER>& block) {
    return reinterpret_cast<unsigned char*>(block.get());
}

unsigned long long littleEndianQword(const unsigned char* p) {
    unsigned long long value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Erases the GPT header in `block` if there is one there; the header read
// is left in `header`.
bool eraseGptHeader(LogicalDrive& drive, const unsigned int& block, Common::copy_ptr<_READ_WRITE_BUFFER>& header) {
    if (!readLogicalDriveBlock(drive, block, header)) return false;
    if (std::memcmp(bytesOf(header), kGptSignature, kGptSignatureBytes) != 0) return false;
    Common::copy_ptr<_READ_WRITE_BUFFER> erased = header;
    std::memcpy(bytesOf(erased), kErasedGptSignature, kErasedGptSignatureBytes);
    writeLogicalDriveBlock(drive, block, erased);
    return true;
}

}  // namespace

void DeleteMBR(LogicalDrive& drive) {
    Common::copy_ptr<_READ_WRITE_BUFFER> block;
    if (!readLogicalDriveBlock(drive, kMbrBlock, block)) return;
    unsigned char* mark = bytesOf(block) + kMbrMarkOffset;
    if (mark[0] != 0x55 || mark[1] != 0xAA) return;
    mark[0] = 0xDE;
    mark[1] = 0xAD;
    writeLogicalDriveBlock(drive, kMbrBlock, block);
}

// The backup header lies where the primary header says, else in the
// drive's last block. A position beyond the 32-bit block numbers, or an
// unknown drive size, leaves the backup alone rather than erase some other
// block.
void DeleteEFI(LogicalDrive& drive) {
    unsigned long long usable = 0;
    Conversion::toNumber(usable, drive.getValueFor(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS));
    unsigned long long backup = usable - 1;
    bool backupKnown = usable != 0;

    Common::copy_ptr<_READ_WRITE_BUFFER> primary;
    if (eraseGptHeader(drive, kPrimaryGptHeaderBlock, primary)) {
        backup = littleEndianQword(bytesOf(primary) + kGptAlternateHeaderOffset);
        backupKnown = true;
    }
    if (!backupKnown || backup > kLastAddressableBlock) return;
    Common::copy_ptr<_READ_WRITE_BUFFER> header;
    eraseGptHeader(drive, static_cast<unsigned int>(backup), header);
}

void DeleteTolmar(LogicalDrive& drive) { TolmarLogicalDrive(&drive).ClearMembership(); }

}  // namespace Schema
