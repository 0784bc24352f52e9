// Blocks of a recognisable pattern written to a logical drive the way a host would, and read
// back: the data a configuration change must keep.
#pragma once

#include <cstring>

#include "common/ctlsharedptr.h"
#include "core/device.h"
#include "schema/logicaldrive.h"
#include "schema/logicaldriveblocks.h"

namespace LogicalDrivePattern {

inline Common::copy_ptr<_READ_WRITE_BUFFER> pattern(unsigned char seed) {
    Common::copy_ptr<_READ_WRITE_BUFFER> block;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(block.get());
    for (size_t i = 0; i < sizeof(_READ_WRITE_BUFFER); ++i) bytes[i] = static_cast<unsigned char>(seed * 29 + i);
    return block;
}

inline bool writePattern(const Common::shared_ptr<Core::Device>& logicalDrive, unsigned int block, unsigned char seed) {
    Schema::LogicalDrive* drive = dynamic_cast<Schema::LogicalDrive*>(logicalDrive.get());
    return drive != nullptr && Schema::writeLogicalDriveBlock(*drive, block, pattern(seed));
}

inline bool holdsPattern(const Common::shared_ptr<Core::Device>& logicalDrive, unsigned int block, unsigned char seed) {
    Schema::LogicalDrive* drive = dynamic_cast<Schema::LogicalDrive*>(logicalDrive.get());
    Common::copy_ptr<_READ_WRITE_BUFFER> read;
    if (drive == nullptr || !Schema::readLogicalDriveBlock(*drive, block, read)) return false;
    return std::memcmp(read.get(), pattern(seed).get(), sizeof(_READ_WRITE_BUFFER)) == 0;
}

}  // namespace LogicalDrivePattern
