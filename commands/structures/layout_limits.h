// The drive counts a controller structure's fixed part holds. Controllers beyond them answer with
// longer structures whose extended areas lie at the offsets the structure gives.
#pragma once

#include <cstdint>

namespace LayoutLimits {

constexpr std::uint16_t FIXED_LOGICAL_DRIVES = 32;
constexpr std::uint16_t FIXED_PHYSICAL_DRIVES = 128;
// The oldest form of a physical map or array, only ever cleared, has a place for 32 drives.
constexpr std::uint16_t OLDEST_FORM_DRIVES = 32;

// No controller structure is longer, nor a list it returns; a reported total length above this is
// not believed.
constexpr std::uint32_t LARGEST_TOTAL_LENGTH = 64 * 1024;

// Controllers without SAS features number their drives past the 128 places of their parallel buses.
constexpr std::uint16_t PARALLEL_DRIVE_OFFSET = 128;

// What the controller adds to a drive's number where it names the drive.
constexpr std::uint16_t driveNumberOffset(bool sasFeatures) { return sasFeatures ? 0 : PARALLEL_DRIVE_OFFSET; }

// The number a command addresses a drive by, in 16 bits.
constexpr std::uint16_t commandDriveNumber(std::uint16_t number, bool sasFeatures) {
    return static_cast<std::uint16_t>(number + driveNumberOffset(sasFeatures));
}

}  // namespace LayoutLimits
