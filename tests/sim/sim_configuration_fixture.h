// Configuration writes of a logical drive as the configuration operations send them: a record
// sensed for the number, filled with a layout, written back; and the state such a write may
// change, for the comparison after a refusal.
#pragma once

#include "tests/sim/sim_fixture.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/logical_drive_structures.h"

#include <cstddef>

namespace SimConfiguration {

constexpr uint8_t kIdentifyLogicalDrive = 0x10;
constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kSenseStatus = 0x12;
constexpr uint8_t kSenseConfiguration = 0x50;
constexpr uint8_t kSetConfiguration = 0x51;
// 255 heads of 32 sectors make a cylinder of 8,160 blocks, the same geometry record() writes, so
// the default layout size of 1000 cylinders is 8,160,000 blocks.
constexpr uint64_t kCylinder32 = 255 * 32;
constexpr uint32_t kReservedBlocks = 16;
// Drive numbers in config.json.
constexpr unsigned kSmallDrive = 12;  // 286,749,488 blocks
constexpr unsigned kBigDrive = 13;
constexpr unsigned kSpareOfB = 14;
constexpr unsigned kFailedDrive = 15;
constexpr uint64_t kSmallDriveBlocks = 286749488;

// A layout as the create and change operations write it into the record they sensed.
struct Layout {
    uint16_t mode = 0;
    std::vector<unsigned> drives;
    uint8_t groups = 0;  // parity groups (distribution 7) when not 0
    // Use whole multiples of kCylinder32 unless the size goes beyond 65535 cylinders: record()
    // divides by the cylinder and drops the remainder, so 10,000 blocks would be sent as one
    // cylinder.
    uint64_t blocks = 1000 * kCylinder32;
    uint32_t offset = 0;
    std::vector<unsigned> spares;
    uint16_t stripe = 128;
};

// The braces fill Layout by position, so the order of its members and the order of the return list
// have to change together. Mind that groups comes before blocks in the arguments.
inline Layout layout(uint16_t mode, std::vector<unsigned> drives, uint8_t groups = 0,
                     uint64_t blocks = 1000 * kCylinder32, uint32_t offset = 0, std::vector<unsigned> spares = {},
                     uint16_t stripe = 128) {
    return {mode, std::move(drives), groups, blocks, offset, std::move(spares), stripe};
}

// The put helpers copy the value in host byte order, and memcpy lets the offset be unaligned.
// Nothing checks the range, so r must already reach past at plus the width.
inline void put16(std::vector<uint8_t>& r, size_t at, uint16_t v) { std::memcpy(r.data() + at, &v, sizeof v); }
inline void put32(std::vector<uint8_t>& r, size_t at, uint32_t v) { std::memcpy(r.data() + at, &v, sizeof v); }
inline void put64(std::vector<uint8_t>& r, size_t at, uint64_t v) { std::memcpy(r.data() + at, &v, sizeof v); }

class ConfigurationFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("config");
        m_controller = firstLocalController();
        ASSERT_NE(m_controller, nullptr);
    }

    BmicAnswer send(uint8_t opcode, uint16_t unit, const std::vector<uint8_t>& bytes) {
        return bmicWrite(m_controller, opcode, 0, unit, bytes);
    }

    std::vector<uint8_t> configuration(uint16_t unit) {
        return bmic(m_controller, kSenseConfiguration, 0, unit, sizeof(_LOGICAL_DRIVE_CONFIG)).data;
    }

    // Starts from the sensed record, so fields that are not overwritten here go back as the
    // controller reported them. The result can be edited by a test and passed to send(), while
    // create() does both steps at once.
    std::vector<uint8_t> record(uint16_t unit, const Layout& l) {
        std::vector<uint8_t> r = configuration(unit);
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wCPCPort), 2);
        r[offsetof(_LOGICAL_DRIVE_CONFIG, bDataDistributionMode)] = l.groups ? 7 : 2;
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), static_cast<uint16_t>(l.drives.size()));
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wFaultToleranceMode), l.mode);
        r[offsetof(_LOGICAL_DRIVE_CONFIG, bNumberOfParityGroups)] = l.groups;
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wBlockSize), 512);
        put16(r, offsetof(_LOGICAL_DRIVE_CONFIG, wDistribution), l.stripe);
        put32(r, offsetof(_LOGICAL_DRIVE_CONFIG, dwDataOffset), l.offset);
        const size_t table = offsetof(_LOGICAL_DRIVE_CONFIG, logicalDriveParamTable);
        const uint64_t cylinders = l.blocks / kCylinder32;
        // The cylinder field has 16 bits. From 65536 * 8160 = 534,773,760 blocks on, it is pinned
        // at 65535 and the exact size goes into the 64-bit field, which is zero for smaller
        // drives.
        const bool big = cylinders > 65535;
        put16(r, table + offsetof(_DRIVE_PARAM_TABLE, wMaxCylinders), big ? 65535 : static_cast<uint16_t>(cylinders));
        r[table + offsetof(_DRIVE_PARAM_TABLE, bMaxHeads)] = 255;
        r[table + offsetof(_DRIVE_PARAM_TABLE, bSectorsPerTrack)] = 32;
        // The big-drive flag is set for a size beyond the cylinders and otherwise left as sensed.
        if (big) r[offsetof(_LOGICAL_DRIVE_CONFIG, bLogicalDriveProperty)] |= 1;
        put64(r, offsetof(_LOGICAL_DRIVE_CONFIG, qwBigBlocksInLogicalDrive), big ? l.blocks : 0);
        setMap(r, offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap), l.drives);
        setMap(r, offsetof(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap), l.spares);
        return r;
    }

    static void setMap(std::vector<uint8_t>& r, size_t at, const std::vector<unsigned>& drives) {
        // The sensed record may already name drives, so the 16 bytes are cleared before the new
        // bits go in. They hold 128 bits, so a drive number must stay below 128.
        std::memset(r.data() + at, 0, 16);
        // Drive 12 lands in byte 1 as bit 4, which is 0x10.
        for (unsigned d : drives) r[at + d / 8] |= static_cast<uint8_t>(1u << (d % 8));
    }

    BmicAnswer create(uint16_t unit, const Layout& l) { return send(kSetConfiguration, unit, record(unit, l)); }

    uint8_t configuredCount() {
        return bmic(m_controller, kIdentifyController, 0, 0, sizeof(_IDENTIFY_CONTROLLER))
            .data[offsetof(_IDENTIFY_CONTROLLER, bConfiguredLogicalDrives)];
    }

    // Everything a configuration write may change, as the state keeps it.
    std::vector<std::string> state() {
        // Joining text with NULL gives NULL in SQL, so nullable columns pass through ifnull to
        // keep the row readable. The original record counts by its length alone; a change of its
        // bytes at the same length does not show.
        std::vector<std::string> rows = query(
            "SELECT id||'|'||array_id||'|'||number||'|'||fault_tolerance||'|'||blocks||'|'||data_offset||'|'||"
            "stripe_blocks||'|'||boot_disabled||'|'||ifnull(data_drives,'')||'|'||ifnull(transformation_reads,'')||'|'|"
            "|"
            "ifnull(length(original_record),'') FROM logical_drives ORDER BY id");
        // Sorting by the joined text gives a fixed order, so two snapshots can be compared as
        // plain vectors.
        for (const std::string& row :
             query("SELECT array_id||'|'||drive_id||'|'||role||'|'||ifnull(replaces,'') FROM array_drives ORDER BY 1"))
            rows.push_back(row);
        for (const std::string& row : query("SELECT id||'|'||position FROM arrays ORDER BY id")) rows.push_back(row);
        return rows;
    }

    // A refused command can still return call status 0, so the SCSI status has to be checked as
    // well.
    static bool accepted(const BmicAnswer& a) { return a.status == 0 && a.record.bScsiStatus == 0; }

    // Reads back what setMap() wrote, in ascending order: drives given as {14, 12} return as {12,
    // 14}, and a duplicate appears once.
    static std::vector<unsigned> mapped(const std::vector<uint8_t>& r, size_t at) {
        std::vector<unsigned> drives;
        for (unsigned d = 0; d < 128; ++d)
            if (bitSet(r, at, d)) drives.push_back(d);
        return drives;
    }

    IMHANDLE m_controller = nullptr;
};

}  // namespace SimConfiguration
