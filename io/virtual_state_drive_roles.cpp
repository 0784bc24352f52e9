// Which physical drives hold data or stand by as spares after a logical-drive
// configuration change, marked in their cached identify data.
#include "commands/structures/layout_limits.h"
#include "io/internal/virtual_state_simulations.h"

#include "commands/packbmicdetail.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"
#include "common/byteorder.h"
#include "io/bounded_wire_fields.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kDataDriveFlag = 0x20;
constexpr uint8_t kSpareFlag = 0x40;

// sizeof does not evaluate its operand, so the null pointer is never followed.
constexpr uint32_t kBaseMapBytes = sizeof(static_cast<_LOGICAL_DRIVE_CONFIG*>(nullptr)->pbBigDriveAssignmentMap);

typedef std::vector<uint8_t> DriveMap;

// One bit per drive in each map, both of the same size and all clear at first.
struct DriveRoles {
    DriveMap data, spare;
    explicit DriveRoles(uint32_t bytes) : data(bytes, 0), spare(bytes, 0) {}
};

// Lowest bit first: drive 13 is bit 5 of byte 1. The caller must keep drive below 8 times the
// map's size.
bool bitOf(const DriveMap& map, uint32_t drive) { return (map[drive / 8] >> (drive % 8)) & 1; }

// The extended map at the offset the configuration gives, when it has one
// that lies inside its bytes.
void fillFromExtendedMap(DriveMap& map, const uint8_t* configuration, uint32_t length, uint32_t offsetField) {
    // Offset 0 stands for no extended map and leaves the map clear.
    uint16_t offset = 0;
    if (BoundedWireFields::load(configuration, length, offsetField, offset) && offset)
        BoundedWireFields::copy(map.data(), map.size(), 0, configuration, length, offset, map.size());
}

void orBaseMap(DriveMap& map, const uint8_t* configuration, uint32_t length, uint32_t mapOffset) {
    // The smaller size keeps the loop inside both the map and the configuration's base field.
    const uint32_t bytes = std::min<uint32_t>(map.size(), kBaseMapBytes);
    if (!BoundedWireFields::reaches(length, mapOffset, bytes)) return;
    for (uint32_t i = 0; i < bytes; ++i) map[i] |= configuration[mapOffset + i];
}

// The extended maps go in first because they are copied over the map, while the base maps are
// OR-ed in and so keep the bits already there.
DriveRoles rolesIn(const uint8_t* configuration, uint32_t length, uint32_t mapBytes, bool extended) {
    DriveRoles roles(mapBytes);
    if (extended) {
        fillFromExtendedMap(roles.data, configuration, length,
                            WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap));
        fillFromExtendedMap(roles.spare, configuration, length,
                            WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedSpareAssignmentMap));
    }
    orBaseMap(roles.data, configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap));
    orBaseMap(roles.spare, configuration, length, WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap));
    return roles;
}

void markDrive(_CACHE_STATE& state, uint32_t drive, bool data, bool spare, bool sas, bool external) {
    const uint32_t index = drive + LayoutLimits::driveNumberOffset(sas);
    // The drive number is split across the key: index 300 (0x12C) puts 0x2C into the detail and
    // 0x0100 into the unit. The key must equal the one the identify read was cached under, or the
    // drive is skipped.
    uint32_t detail = PACK_BMIC_DETAIL(static_cast<unsigned char>(index & 0xFF), 0, 0, 0);
    if (external) detail = ChangeDWordOrder(detail);
    const uint16_t unit = static_cast<uint16_t>(index & 0xFF00);
    _BMIC_READ_CACHE* identify = cachedRead(state, kIdentifyPhysicalDrive, detail, unit);
    uint8_t flags = 0;
    const uint32_t flagsOffset = WIRE_OFFSET(_PHYSICAL_DRIVE_STATUS, bMoreDeviceFlags);
    if (!identify || !BoundedWireFields::load(identify->data.c_str(), identify->data.size(), flagsOffset, flags))
        return;
    // Both role bits are cleared first so that a drive loses its former role; other flags survive.
    // A data drive with 0xA1 that becomes a spare ends at 0xC1.
    flags &= static_cast<uint8_t>(~(kDataDriveFlag | kSpareFlag));
    if (data) flags |= kDataDriveFlag;
    if (spare) flags |= kSpareFlag;
    BoundedWireFields::store(identify->data.rawData(), identify->data.size(), flagsOffset, flags);
}

}  // namespace

// Compares the roles before and after the change and touches only drives whose role differs. It
// needs the old configuration's bytes, so it must run before the cached configuration is replaced.
void UpdatePhysicalDriveDataSpareBits(_CACHE_STATE& state, const Common::string& oldConfiguration,
                                      const uint8_t* newConfiguration, uint32_t newLength) {
    uint16_t driveCount = 0;
    BoundedWireFields::load(newConfiguration, newLength,
                            WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wMaximumPhysicalDevicesSupported), driveCount);
    const uint32_t drives = driveCount ? driveCount : LayoutLimits::FIXED_PHYSICAL_DRIVES;
    // Rounded up to whole bytes: 130 drives take 17.
    const uint32_t mapBytes = (drives + 7) / 8;

    uint16_t extendedDriveOffset = 0, extendedSpareOffset = 0;
    BoundedWireFields::load(newConfiguration, newLength,
                            WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap),
                            extendedDriveOffset);
    BoundedWireFields::load(newConfiguration, newLength,
                            WIRE_OFFSET(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedSpareAssignmentMap),
                            extendedSpareOffset);
    const bool extended = drives > LayoutLimits::FIXED_PHYSICAL_DRIVES && extendedDriveOffset && extendedSpareOffset;

    const uint8_t* oldBytes = reinterpret_cast<const uint8_t*>(oldConfiguration.c_str());
    const DriveRoles now = rolesIn(newConfiguration, newLength, mapBytes, extended);
    // Read with the new configuration's map size, so that both sets of maps can be compared bit by
    // bit; its extended offsets still come from its own bytes.
    const DriveRoles before = rolesIn(oldBytes, oldConfiguration.size(), mapBytes, extended);

    const bool sas = isSASController(state);
    const bool external = isExternalController(state);
    // Runs over the padding bits of the last byte as well, which stays within the maps.
    for (uint32_t drive = 0; drive < 8 * mapBytes; ++drive) {
        const bool data = bitOf(now.data, drive), spare = bitOf(now.spare, drive);
        if (data == bitOf(before.data, drive) && spare == bitOf(before.spare, drive)) continue;
        markDrive(state, drive, data, spare, sas, external);
    }
}
