/*
 * Works out values a logical drive configuration needs: a time-based signature, the data drive
 * count, the largest size, the geometry table and the version stamp. The functions are static and
 * keep no state between calls; results go out through reference parameters or into the record.
 * Stamp reads the block count, geometry and spares, so those must be in the record before it runs.
 */
#include <ctime>

#include "commands/drive_map_bindings.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"

namespace Schema {

void LogicalDrive::GenerateSignature(unsigned int& signature) {
    std::time_t now = std::time(0);
    std::tm local;
    localtime_r(&now, &local);
    signature = signatureAt(local);
}

unsigned int LogicalDrive::signatureAt(const std::tm& local) {
    // tm_mon counts from 0, so January adds nothing. For 15 March 2024, 10:20:30, date is 44 * 512
    // + 2 * 32 + 15 = 0x584F and time is 0x529E.
    const unsigned short date = static_cast<unsigned short>((local.tm_year + 1900 - 1980) * 512 +
                                                            (local.tm_mon & 0x0F) * 32 + (local.tm_mday & 0x1F));
    const unsigned short time =
        static_cast<unsigned short>(local.tm_hour * 2048 + (local.tm_min & 0x3F) * 32 + (local.tm_sec & 0x1F));
    // The top four bits become 0xA, so the signature is never zero: 0x584F529E from above gives
    // 0xA84F529F.
    return ((((static_cast<unsigned int>(date) << 16) + time) + 1) & 0x0FFFFFFFu) | 0xA0000000u;
}

// Use dataDrives only when this returns true: the striped and mirrored cases write it even for a
// refused count, the other refusals leave it alone.
bool LogicalDrive::isDriveCountValidFor(const Common::string& raid, const unsigned short& driveCount,
                                        const unsigned char& groups, unsigned short& dataDrives) {
    const RaidLevel* level = raidLevelNamed(raid);
    if (level == nullptr) return false;
    const unsigned int n = driveCount;
    const unsigned int parity = level->parityDrives;
    // A maximumDrives of 0 means no upper limit.
    const bool counted = n >= level->minimumDrives && (level->maximumDrives == 0 || n <= level->maximumDrives);
    switch (level->layout) {
        case DriveLayout::Striped:
            dataDrives = static_cast<unsigned short>(n - parity);
            return counted;
        case DriveLayout::Mirrored:
            dataDrives = static_cast<unsigned short>(n / 2 - parity);
            return counted && n % 2 == 0;
        // Testing groups >= 2 first keeps 0 out of the divisions. With one parity drive per group,
        // 12 drives in 2 groups leave 12 - 2 = 10 for data.
        case DriveLayout::ParityGroups: {
            // Groups that do not divide the drives give no count at all.
            const bool valid = counted && groups >= 2 && n % groups == 0 && n / groups >= parity + 2;
            if (valid) dataDrives = static_cast<unsigned short>(n - parity * groups);
            return valid;
        }
        case DriveLayout::Unmeasured:
            break;
    }
    return false;
}

void LogicalDrive::MaxUserSize(const bool& over2TB, const bool& bootLimits, const unsigned long long& freeBlocks,
                               const unsigned char& sectorsPerTrack, const unsigned short& stripeSize,
                               const unsigned short& driveCount, const unsigned short& dataDrives,
                               unsigned long long& size, const bool& clampToBootBoundary) {
    // Without drives or without a stripe nothing fits.
    if (driveCount == 0 || stripeSize == 0) {
        size = 0;
        return;
    }
    const unsigned long long perDrive = freeBlocks / driveCount;
    const unsigned long long partial = perDrive % stripeSize;
    // The remainder short of a full stripe counts once, not per data drive. With 1000 free blocks,
    // 4 drives, 3 for data and a stripe of 128, each drive has 250, 122 of them left over: 128 * 3
    // + 122 = 506.
    size = (perDrive - partial) * dataDrives + partial;

    const unsigned long long cylinder = static_cast<unsigned long long>(sectorsPerTrack) * 255;
    // Rounds down to whole cylinders, 8160 blocks at 32 sectors: 100000 becomes 97920. The tests
    // for 32 and 63 also keep a zero cylinder out of the modulo.
    if ((sectorsPerTrack == 32 && size < MAX_BOOT_BOUNDARY_32) ||
        (sectorsPerTrack == 63 && size < MAX_BOOT_BOUNDARY_63))
        size -= size % cylinder;

    if (over2TB) return;
    if (size > MAX_LOGICAL_DRIVE_BOUNDARY) size = MAX_LOGICAL_DRIVE_BOUNDARY;
    if (!bootLimits) {
        // At 32 or 63 sectors this equals the matching boot boundary; with 0 sectors the size
        // becomes 0.
        const unsigned long long geometryLimit = cylinder * MAX_CYLINDERS;
        if (size > geometryLimit) size = geometryLimit;
        return;
    }
    if (clampToBootBoundary) {
        if (sectorsPerTrack == 32 && size > MAX_BOOT_BOUNDARY_32) size = MAX_BOOT_BOUNDARY_32;
        if (sectorsPerTrack == 63 && size > MAX_BOOT_BOUNDARY_63) size = MAX_BOOT_BOUNDARY_63;
    }
}

void LogicalDrive::SetDriveParameterTable(_DRIVE_PARAM_TABLE& table, const unsigned char& heads,
                                          const unsigned char& sectorsPerTrack, const unsigned short& cylinders) {
    table.wMaxCylinders = cylinders;
    table.bMaxHeads = heads;
    table.bSectorsPerTrack = sectorsPerTrack;
    table.wLandingZone = cylinders;
    table.bDriveControl = heads > 8 ? 8 : 0;
    table.wPreCompCylinder = 0xFFFF;
    // The checksum byte lies in the summed range, so it must be zero before the loop.
    table.bChecksum = 0;
    // The checksum covers the table and the configuration bytes after it.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&table);
    unsigned char sum = 0;
    for (unsigned int i = 0; i < 241; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
    // Makes the covered bytes add up to 0 modulo 256: a sum of 0x34 gives 0xCC. Changing a covered
    // byte later calls for a new checksum.
    table.bChecksum = static_cast<unsigned char>(0x100 - sum);
}

void LogicalDrive::Stamp(BMICDevice& device, Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config) {
    _LOGICAL_DRIVE_CONFIG& record = *config.get();
    record.bGUIMajorVer = 0;
    record.bGUIMinorVer = 0;
    record.bGUIOptions = 8;
    record.bConfigModMajorVer = 4;
    // The spares as the controller keeps them: an extended map that does not lie inside the record
    // past its fixed part reads as empty.
    const unsigned int spares = SpareDriveMap(device, config).count();
    const unsigned long long blocks = record.qwBigBlocksInLogicalDrive;
    const _DRIVE_PARAM_TABLE& geometry = record.logicalDriveParamTable;
    // The first match wins, so a drive above the boundary gets 9 whatever its spares. At 63
    // sectors, 1000000 blocks give 5 with one spare and 7 with two; no blocks and fewer than two
    // spares keep the 4 set above.
    if (blocks > MAX_LOGICAL_DRIVE_BOUNDARY)
        record.bConfigModMajorVer = 9;
    else if (geometry.bSectorsPerTrack == 32 && geometry.wMaxCylinders == MAX_CYLINDERS && blocks != 0)
        record.bConfigModMajorVer = 8;
    else if (spares >= 2)
        record.bConfigModMajorVer = 7;
    else if (blocks != 0)
        record.bConfigModMajorVer = 5;
}

}  // namespace Schema
