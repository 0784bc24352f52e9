/*
 * Writes the configuration of one controller from its JSON object into the database: physical
 * drives, arrays with their logical drives and extents, enclosures and tape drives. The loader
 * first takes the controller's limits from its row, which must exist already, then inserts the
 * drives and remembers them by location text. Arrays, spares and original drives are resolved
 * through that map, so drives have to be loaded before arrays. Numbers that are not given come
 * from counters kept in the loader for the whole controller. A broken rule throws in the middle of
 * the work, and no transaction is opened here, so undoing the rows already written is up to the
 * caller.
 */
#include "sim/topology_configuration.h"

#include "sim/enclosure_state.h"
#include "sim/fixed_forms.h"
#include "sim/object_handles.h"
#include "sim/physical_drive_blocks.h"
#include "sim/raid_layout.h"
#include "sim/state_rows.h"
#include "sim/topology_values.h"
#include "sim/wire_text.h"

#include "commands/structures/drive_monitoring_structures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace Sim {

using nlohmann::json;

namespace {

// Two blocks to a KiB, that is blocks of 512 bytes; it turns a stripe size in KiB into blocks.
constexpr unsigned kBlocksPerKiB = 2;
// Taken when a logical drive names no stripe size; it comes to 256 blocks.
constexpr unsigned kDefaultStripeKiB = 128;
// 12000 hours in minutes, 720000, put into the reference time of a drive's statistics record.
constexpr int64_t kServiceMinutes = 12000 * 60;
// A block count whose bytes a 64-bit count still holds, as the host reads sizes and extents.
constexpr int64_t kMostBlocks = static_cast<int64_t>(UINT64_MAX / kSimulatedBlockLength);
// A logical drive's stripe is kept in blocks in 16 bits.
constexpr int64_t kMostStripeKiB = kMostInWord / kBlocksPerKiB;

// What later steps need of a drive already inserted: row is its database key, number its device
// number on the controller, and blocks its full size, configuration area included. The first two
// are easily confused: array_drives links by row, while replaced and original drives are kept by
// number.
struct DriveSeed {
    int64_t row = 0;
    int64_t number = 0;
    int64_t blocks = 0;
};

// A state's index here is the code eraseWord stores, so the order must not change. Index 0 stands
// for no erase.
const char* const kEraseStates[] = {"", "queued", "erasing", "completed", "failed", "aborted"};

// The controller's erase word: state in bits 0-2, pattern (1-4) in bits 5-7, percent in 8-14.
int64_t eraseWord(const json& holder) {
    // A holder without an "erase" object has the word 0; an empty object instead means erasing,
    // with pattern 1 at 0 percent.
    auto it = holder.find("erase");
    if (it == holder.end()) return 0;
    const std::string state = text(*it, "state", "erasing");
    // The search starts at index 1, so an empty state text is refused instead of matching the
    // placeholder at 0.
    const auto found = std::find(std::begin(kEraseStates) + 1, std::end(kEraseStates), state);
    if (found == std::end(kEraseStates))
        throw TopologyError("an erase state is queued, erasing, completed, failed or aborted");
    const int64_t pattern = number(*it, "pattern", 1);
    const int64_t percent = number(*it, "percent", 0);
    if (pattern < 1 || pattern > 4 || percent < 0 || percent > 100)
        throw TopologyError("an erase pattern is 1 to 4 and its percentage 0 to 100");
    // The pattern is stored less one, 1 to 4 becoming 0 to 3. State erasing (2), pattern 1 and 50
    // percent give 2 | 0 << 5 | 50 << 8, which is 0x3202.
    return (found - std::begin(kEraseStates)) | (pattern - 1) << 5 | percent << 8;
}

// A member of the statistics record set by its wire name; "absent" sets all ones, as a
// controller reports a counter it does not keep.
void setStatistic(_SENSE_MNP_STATISTICS& record, const json& counters, const std::string& name) {
    const json& value = counters.at(name);
    for (const auto& member : ControllerStructures::LayoutOf<_SENSE_MNP_STATISTICS>::layout) {
        if (name != member.name) continue;
        // Text, reserved members and members with several elements are no single counter; leaving
        // the loop sends them to the same error as an unknown name.
        if (member.kind == ControllerStructures::MemberKind::Char ||
            member.kind == ControllerStructures::MemberKind::Reserved || member.elementCount() != 1)
            break;
        const bool absent = value.is_string() && value.get<std::string>() == "absent";
        // The largest value the member's bytes hold, 65535 for two bytes. Eight bytes are handled
        // apart, because shifting by 64 is undefined and the counter is read as a signed number.
        const int64_t most = member.size < 8 ? (int64_t{1} << (8 * member.size)) - 1 : INT64_MAX;
        // All 64 bits are set for an absent counter; the loop below copies as many bytes as the
        // member has, so it comes out as all ones at any width.
        const uint64_t counter =
            absent ? ~uint64_t{0} : static_cast<uint64_t>(bounded(counters, name.c_str(), 0, most));
        uint8_t* at = reinterpret_cast<uint8_t*>(&record) + member.offset;
        // Stores the low byte first whatever the host's byte order, and needs no alignment of the
        // member: 0x1234 in two bytes becomes 34 12.
        for (uint32_t i = 0; i < member.size; ++i) at[i] = static_cast<uint8_t>(counter >> (8 * i));
        return;
    }
    throw TopologyError("no statistics counter " + name);
}

// Starts from a zeroed record, so a counter the topology does not name reads 0. The named counters
// go in last, over what was set before them.
std::vector<uint8_t> statisticsRecord(const json& d) {
    _SENSE_MNP_STATISTICS record{};
    copyText(record.bSerialNumber, sizeof(record.bSerialNumber), text(d, "serial"));
    copyText(record.bFirmwareRevision, sizeof(record.bFirmwareRevision), text(d, "firmware"));
    copyText(record.bProductRevision, sizeof(record.bProductRevision), text(d, "model"));
    record.dwReferenceTime = kServiceMinutes;
    const json& counters = child(d, "mnp");
    for (auto it = counters.begin(); it != counters.end(); ++it) setStatistic(record, counters, it.key());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(record));
}

// Codes the word for the ncq column: 0 when none is given, 1 for capable, 2 for enabled.
int64_t ncqOf(const json& d) {
    const std::string ncq = text(d, "ncq");
    if (ncq.empty()) return 0;
    if (ncq == "capable") return 1;
    if (ncq == "enabled") return 2;
    throw TopologyError("ncq is capable or enabled");
}

// Returns the word itself, which is what the status column keeps, unlike a logical drive's status,
// which is stored as a code.
std::string driveStatus(const json& d) {
    const std::string status = text(d, "status", "ok");
    if (status != "ok" && status != "failed" && status != "predictive" && status != "replaced")
        throw TopologyError("a drive's status is ok, failed, predictive or replaced");
    return status;
}

// The unit status a topology names; NULL lets it follow from the drives.
int64_t unitStatus(const std::string& name) {
    // The codes have gaps, so a name is looked up in a map and not by its place in a list, as the
    // erase states are.
    static const std::map<std::string, int64_t> codes{
        {"ok", 0},         {"failed", 1},     {"interim_recovery", 3},      {"ready_for_recovery", 4},
        {"rebuilding", 5}, {"expanding", 10}, {"queued_for_expansion", 12}, {"erasing", 15},
    };
    auto it = codes.find(name);
    if (it == codes.end()) throw TopologyError("unknown logical-drive status " + name);
    return it->second;
}

// Takes the low four bits alone, so 16 would give 0; a caller with larger values has to cap them
// first.
char hexDigit(int64_t value) { return "0123456789ABCDEF"[value & 0x0F]; }

// An enclosure's inquiry product: the family name, a model, the bay count digit and the
// external mark; a duplex half adds its own two letters when it answers.
std::string enclosureProduct(int64_t bays, bool external) {
    // The text comes to 16 characters: 11 of name, the bay digit, the external mark and three
    // blanks. 12 external bays give "SERVENTA KXCE" and the blanks.
    std::string product = "SERVENTA KX";
    // One digit cannot show more than 15, so 16 bays and up are shown as F, the same as 15.
    product += hexDigit(bays >= 16 ? 15 : bays);
    product += external ? 'E' : ' ';
    product += "   ";
    return product;
}

// Serves one controller and one call of load(): the maps and counters fill up as it goes and are
// never reset, which is what makes drive locations and logical-drive numbers unique across the
// controller's arrays.
class ConfigurationLoader {
public:
    ConfigurationLoader(Database& db, int64_t controller) : m_db(db), m_controller(controller) {
        Statement q(db, "SELECT max_physical, max_logical, sas FROM controllers WHERE id = ?");
        q.bind(1, controller).step();
        m_maxPhysical = q.integer(0);
        m_maxLogical = q.integer(1);
        m_sas = q.integer(2) != 0;
        // Enclosure processors are numbered from the drive limit on, so their numbers cannot meet
        // those of physical drives, which stay below it.
        m_nextProcessor = m_maxPhysical;
    }

    void load(const json& holder) {
        for (const json& d : list(holder, "physical_drives")) loadDrive(d);
        int64_t position = 0;
        for (const json& a : list(holder, "arrays")) loadArray(a, position++);
        // Passed by reference to loadEnclosure, which moves it on for boxes and leaves it alone
        // for backplanes.
        int64_t boxIndex = 0;
        for (const json& e : list(holder, "enclosures")) loadEnclosure(e, boxIndex);
        int64_t tape = static_cast<int64_t>(m_drives.size());  // tapes share the device numbers with disks
        for (const json& t : list(holder, "tape_drives")) loadTape(t, tape++);
    }

private:
    void loadDrive(const json& d) {
        const std::string where = text(d, "location");
        const DriveLocation location = parseLocation(where);
        // The location text as written is the key, so an array must spell a drive's location the
        // way the drive itself does.
        if (m_drives.count(where)) throw TopologyError("two drives at " + where);
        // Device numbers follow the order of the list, from 0, as the map grows by one with each
        // drive.
        const auto driveNumber = static_cast<int64_t>(m_drives.size());
        if (driveNumber >= m_maxPhysical) throw TopologyError("more drives than the controller supports");
        const int64_t blocks = bounded(d, "blocks", 0, kMostBlocks);
        // A drive must be larger than the configuration area, which loadArray subtracts before
        // placing logical drives; what remains is then at least one block.
        if (blocks <= kConfigurationAreaBlocks) throw TopologyError("drive " + where + " needs a block count");
        Statement(m_db,
                  "INSERT INTO physical_drives(controller_id, number, port, box, bay, blocks, model, serial,"
                  " firmware, interface, rpm, link_rate, status, gbx_unsupported, erase_word, ncq, stamped,"
                  " active_path) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind(1, m_controller)
            .bind(2, driveNumber)
            .bind(3, location.port)
            .bind(4, location.box)
            .bind(5, location.bay)
            .bind(6, blocks)
            .bind(7, text(d, "model"))
            .bind(8, text(d, "serial"))
            .bind(9, text(d, "firmware"))
            .bind(10, text(d, "interface", m_sas ? "SAS" : "SCSI"))
            .bind(11, number(d, "rpm", 0))
            .bind(12, number(d, "link_rate", 0))
            .bind(13, driveStatus(d))
            .bind(14, flag(d, "gbx_unsupported", false) ? 1 : 0)
            .bind(15, eraseWord(d))
            .bind(16, ncqOf(d))
            .bind(17, flag(d, "stamped", true) ? 1 : 0)
            .bind(18, number(d, "active_path", 0))
            .run();
        // Taken before the path and record inserts below, which would change the last inserted id.
        const int64_t row = m_db.lastInsertId();
        m_drives[where] = {row, driveNumber, blocks};
        int64_t path = 0;
        for (const json& p : list(d, "paths")) {
            // Path numbers follow the list and run from 0 to 7, so a ninth entry is refused. A
            // path that names no box gets the drive's own.
            if (path == 8) throw TopologyError("a drive has at most eight paths");
            Statement(m_db, "INSERT INTO drive_paths(drive_id, path, port, box, failed) VALUES(?,?,?,?,?)")
                .bind(1, row)
                .bind(2, path++)
                .bind(3, text(p, "port"))
                .bind(4, number(p, "box", location.box))
                .bind(5, flag(p, "failed", false) ? 1 : 0)
                .run();
        }
        // Written for every drive, even one without any "mnp" counters; its record then holds the
        // texts, the reference time and zeros.
        Statement(m_db, "INSERT INTO drive_records(drive_id, kind, bytes) VALUES(?, 'mnp', ?)")
            .bind(1, row)
            .bindBlob(2, statisticsRecord(d))
            .run();
    }

    // Also resolves replaced and original drives. The reference stays valid while the map grows,
    // as std::map does not move its entries.
    const DriveSeed& drive(const std::string& where) const {
        auto it = m_drives.find(where);
        if (it == m_drives.end()) throw TopologyError("array names an unknown drive " + where);
        return it->second;
    }

    // The value for replaces is a device number, and 0 is a real one, so a negative value stands
    // for none and is stored as NULL.
    void addMember(int64_t array, const std::string& where, const char* role, int64_t replaces) {
        Statement insert(m_db, "INSERT INTO array_drives(array_id, drive_id, role, replaces) VALUES(?,?,?,?)");
        insert.bind(1, array).bind(2, drive(where).row).bind(3, std::string(role));
        replaces < 0 ? insert.bindNull(4) : insert.bind(4, replaces);
        insert.run();
    }

    void loadArray(const json& a, int64_t position) {
        Statement(m_db, "INSERT INTO arrays(controller_id, position) VALUES(?,?)")
            .bind(1, m_controller)
            .bind(2, position)
            .run();
        // Read at once, because the members inserted below change the last inserted id.
        const int64_t array = m_db.lastInsertId();
        // Starts at the largest value so that the first drive replaces it. It has no meaning until
        // the check for data drives below has passed.
        int64_t smallest = INT64_MAX;
        unsigned dataDrives = 0;
        for (const json& where : list(a, "drives")) {
            const std::string location = where.get<std::string>();
            // The map belongs to the loader, so this also catches a drive listed twice in one
            // array. Spares are not entered and not held to this check.
            if (m_dataDrives.count(location))
                throw TopologyError("drive " + location + " is a data drive of two arrays");
            m_dataDrives[location] = true;
            addMember(array, location, "data", -1);
            // Each drive contributes the same number of blocks, so the smallest one sets the room
            // for the whole array.
            smallest = std::min(smallest, drive(location).blocks);
            ++dataDrives;
        }
        for (const json& spare : list(a, "spares")) {
            // A spare is either a location text or an object with "drive" and, when it stands in
            // for a failed member, "replaces".
            const bool plain = spare.is_string();
            const std::string location = plain ? spare.get<std::string>() : text(spare, "drive");
            const std::string replaced = plain ? "" : text(spare, "replaces");
            addMember(array, location, "spare", replaced.empty() ? -1 : drive(replaced).number);
        }
        // Must come before the logical drives, whose room is computed from the smallest data
        // drive. Spares do not count.
        if (dataDrives == 0) throw TopologyError("an array needs data drives");
        // Blocks already used on each data drive. It starts at 0 for every array, and
        // insertLogicalDrive returns the value for the next logical drive.
        int64_t offset = 0;
        for (const json& ld : list(a, "logical_drives")) {
            // The default follows the last number loaded, across arrays: after an explicit 5 the
            // next unnumbered logical drive is 6.
            const int64_t ldNumber = number(ld, "number", m_nextLogical);
            if (ldNumber < 0 || ldNumber >= m_maxLogical)
                throw TopologyError("more logical drives than the controller supports");
            // The set covers the controller, so a number used in another array is refused as well.
            if (!m_logicalNumbers.insert(ldNumber).second)
                throw TopologyError("two logical drives numbered " + std::to_string(ldNumber));
            offset = insertLogicalDrive(array, ldNumber, ld, dataDrives, smallest - kConfigurationAreaBlocks, offset);
            m_nextLogical = ldNumber + 1;
        }
    }

    // Turns locations into device numbers, joined into one text for the column. A location that is
    // no drive of this controller is refused.
    std::string originalDrives(const json& ld) const {
        std::vector<int64_t> numbers;
        for (const json& where : list(ld, "original_drives")) numbers.push_back(drive(where.get<std::string>()).number);
        return joinNumbers(numbers);
    }

    // Returns the per-drive offset after this logical drive.
    int64_t insertLogicalDrive(int64_t array, int64_t ldNumber, const json& ld, unsigned assigned, int64_t driveBlocks,
                               int64_t offset) {
        RaidLayout layout;
        const std::string level = text(ld, "raid", "0");
        // The layout code reports a level it cannot build with invalid_argument; it is rethrown so
        // that it reaches callers as a topology error like the rest.
        try {
            layout =
                raidLayoutFor(level, assigned, static_cast<unsigned>(bounded(ld, "parity_groups", 0, kMostInByte)));
        } catch (const std::invalid_argument& e) {
            throw TopologyError(e.what());
        }
        // The largest stripe accepted, 32767 KiB, gives 65534 blocks, which still fits 16 bits.
        const int64_t stripe = bounded(ld, "stripe_kb", kDefaultStripeKiB, kMostStripeKiB) * kBlocksPerKiB;
        if (stripe <= 0) throw TopologyError("logical drive " + std::to_string(ldNumber) + " needs a stripe size");
        // Drives left for data once the layout has taken its share: four drives with one consumed
        // leave 3.
        const int64_t data = assigned - layout.consumedDrives;
        // Free blocks on each drive, rounded down to whole stripes: 1000 blocks with a stripe of
        // 256 leave 768.
        const int64_t free = (driveBlocks - offset) / stripe * stripe;
        // Without a size it takes the free space, which must itself be a size the host can read.
        if (!ld.contains("blocks") && data > 0 && free > kMostBlocks / data)
            throw TopologyError("logical drive " + std::to_string(ldNumber) +
                                " needs \"blocks\": its free space is more than " + std::to_string(kMostBlocks) +
                                " blocks");
        // Without a size the logical drive takes the free space of its data drives, 3 times 768 or
        // 2304 blocks. The check above keeps this product from overflowing.
        const int64_t blocks = bounded(ld, "blocks", free * data, kMostBlocks);
        // The blocks it takes on each drive, compared with the free ones and added to the offset.
        // A size of zero or less skips the computation and is refused next.
        const int64_t perDrive =
            blocks > 0 ? static_cast<int64_t>(stripeFit(static_cast<uint64_t>(blocks), static_cast<uint64_t>(stripe),
                                                        static_cast<uint64_t>(data)))
                       : 0;
        if (blocks <= 0 || perDrive > free)
            throw TopologyError("logical drive " + std::to_string(ldNumber) + " does not fit its array");
        const json& surface = child(ld, "surface");
        const std::string status = text(ld, "status");
        // The 27 columns are bound by position over several statements below, so adding a column
        // means moving the numbers after it.
        Statement insert(m_db,
                         "INSERT INTO logical_drives(controller_id, array_id, number, fault_tolerance, distribution,"
                         " parity_groups, consumed_drives, stripe_blocks, blocks, data_offset, label, access_name,"
                         " in_use, unit_status, blocks_left, media_exchanged, expand_failure, path_failure, erase_word,"
                         " cache_disabled, surface_status, surface_pass_time, surface_pass_count, surface_reassigned,"
                         " config_version, boot_disabled, original_drives)"
                         " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, m_controller)
            .bind(2, array)
            .bind(3, ldNumber)
            .bind(4, layout.faultTolerance)
            .bind(5, layout.distribution)
            .bind(6, layout.parityGroups)
            .bind(7, layout.consumedDrives)
            .bind(8, stripe)
            .bind(9, blocks)
            .bind(10, offset)
            .bind(11, text(ld, "label"))
            .bind(12, text(ld, "access_name"))
            .bind(13, flag(ld, "in_use", false) ? 1 : 0);
        // NULL has to stay apart from 0, since 0 is the code for ok: a named "ok" fixes the
        // status, while no name leaves it to the drives.
        status.empty() ? insert.bindNull(14) : insert.bind(14, unitStatus(status));
        // NULL means no count was given, which differs from a given 0.
        ld.contains("blocks_left") ? insert.bind(15, bounded(ld, "blocks_left", 0, kMostBlocks)) : insert.bindNull(15);
        // "accelerator" and "bootable" say what works, while their columns say what is off, so
        // both are stored inverted; leaving them out gives 0 in each.
        insert.bind(16, flag(ld, "media_exchanged", false) ? 1 : 0)
            .bind(17, flag(ld, "expand_failure", false) ? 1 : 0)
            .bind(18, flag(ld, "path_failure", false) ? 1 : 0)
            .bind(19, eraseWord(ld))
            .bind(20, flag(ld, "accelerator", true) ? 0 : 1)
            .bind(21, number(surface, "status", 1))
            .bind(22, bounded(surface, "pass_time", 0, kMostInDoubleWord))
            .bind(23, bounded(surface, "pass_count", 0, kMostInDoubleWord))
            .bind(24, bounded(surface, "reassigned", 0, kMostInDoubleWord))
            .bind(25, number(ld, "config_version", 0))
            .bind(26, flag(ld, "bootable", true) ? 0 : 1)
            .bind(27, originalDrives(ld))
            .run();
        // The id is read before loadExtents inserts rows of its own, so it is still the logical
        // drive's.
        loadExtents(m_db.lastInsertId(), ld, blocks);
        // The next logical drive of the array starts right after this one on every data drive.
        return offset + perDrive;
    }

    // Extents are given in blocks from the start of the logical drive and numbered from 0 in list
    // order.
    void loadExtents(int64_t volume, const json& ld, int64_t volumeBlocks) {
        int64_t extent = 0;
        for (const json& e : list(ld, "extents")) {
            const int64_t start = bounded(e, "start", 0, kMostBlocks), blocks = bounded(e, "blocks", 0, kMostBlocks);
            // An extent may end exactly at the end of the logical drive; one block more is
            // refused, and so is an empty one. Overlaps between extents are not checked.
            if (start < 0 || blocks <= 0 || start + blocks > volumeBlocks)
                throw TopologyError("a disk extent lies inside its logical drive");
            // The table keeps bytes, so both block counts are multiplied by the block length.
            Statement(m_db,
                      "INSERT INTO disk_extents(logical_drive_id, number, offset_bytes, size_bytes, mount_point)"
                      " VALUES(?,?,?,?,?)")
                .bind(1, volume)
                .bind(2, extent++)
                .bind(3, start * kSimulatedBlockLength)
                .bind(4, blocks * kSimulatedBlockLength)
                .bind(5, text(e, "mount"))
                .run();
        }
    }

    // Enclosures the controller reports as boxes take the box indexes in their order; a
    // backplane belongs to the controller's own bus and has none.
    void loadEnclosure(const json& e, int64_t& nextBoxIndex) {
        const std::string kind = text(e, "kind", "cage");
        const bool box = kind != "backplane";
        const int64_t boxNumber = number(e, "box", 0);
        const std::string port = text(e, "port");
        // Unless the flag is given, the port's last letter decides: "2E" is external, "1I" is not.
        // The test for an empty port comes first because an empty text has no last character.
        const bool external = flag(e, "external", !port.empty() && port.back() == 'E');
        const int64_t bays = bounded(e, "bays", 0, kMostInByte);
        const bool sep = flag(e, "sep", false), expander = flag(e, "expander", false);
        // A backplane gets 0xFF and uses up no index. A box with an explicit index of 4 makes the
        // next box default to 5.
        const int64_t boxIndex = box ? number(e, "box_index", nextBoxIndex) : 0xFF;
        if (box) nextBoxIndex = boxIndex + 1;
        const json& paths = list(e, "paths");
        int64_t present = 0, failed = 0;
        std::string ports, boxes;
        // One bit for each path, eight at most; entries past the eighth are not read. Two paths on
        // 1I and 2I with the second failed give present 3, failed 2 and ports "1I,2I".
        for (size_t i = 0; i < paths.size() && i < 8; ++i) {
            present |= int64_t{1} << i;
            if (flag(paths[i], "failed", false)) failed |= int64_t{1} << i;
            ports += (i ? "," : "") + text(paths[i], "port");
            boxes += (i ? "," : "") + std::to_string(number(paths[i], "box", boxNumber));
        }
        Statement insert(m_db,
                         "INSERT INTO enclosures(controller_id, box, kind, port, bays, serial, sep, sep_number,"
                         " sep_product, expander_number, box_index, product, revision, external, alarm_status,"
                         " temp_status, valid_alarm_bits, connection_flags, path_present, path_failed, active_path,"
                         " path_ports, path_boxes) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, m_controller)
            .bind(2, boxNumber)
            .bind(3, kind)
            .bind(4, port)
            .bind(5, bays)
            .bind(6, text(e, "serial"))
            .bind(7, sep ? 1 : 0);
        // SEP and expander draw on one counter that runs through all enclosures, the SEP first. If
        // the drive limit is 128, a first enclosure with both gets 128 and 129. A missing one is
        // NULL and takes no number.
        sep ? insert.bind(8, m_nextProcessor++) : insert.bindNull(8);
        insert.bind(9, text(e, "sep_product", "KDX SEP"));
        expander ? insert.bind(10, m_nextProcessor++) : insert.bindNull(10);
        const Condition condition = conditionOf(e);
        insert.bind(11, boxIndex)
            .bind(12, text(e, "product", enclosureProduct(bays, external)))
            .bind(13, text(e, "revision", "1.10"))
            .bind(14, external ? 1 : 0)
            .bind(15, condition.alarm)
            .bind(16, condition.temperature)
            .bind(17, condition.valid)
            .bind(18, flag(e, "cabling_not_recommended", false) ? 0x2000 : 0)
            .bind(19, present)
            .bind(20, failed)
            .bind(21, number(e, "active_path", 0))
            .bind(22, ports)
            .bind(23, boxes)
            .run();
        // Kept before the locations are inserted, since those rows would change the last inserted
        // id.
        const int64_t enclosure = m_db.lastInsertId();
        loadLocations(enclosure, e, box, boxIndex, boxNumber);
        // The seed brings its own defaults for firmware and auto revision, passed back as
        // fallbacks so that an absent key leaves them as they are.
        EnclosureSeed seed;
        seed.serial = text(e, "serial");
        seed.configurationMode = static_cast<uint8_t>(number(e, "configuration_mode", 0));
        seed.firmware = text(e, "firmware", seed.firmware);
        seed.autoRevision = static_cast<uint8_t>(number(e, "auto_revision", seed.autoRevision));
        if (seed.configurationMode > 7) throw TopologyError("an enclosure's configuration mode is 0 to 7");
        seedEnclosureState(m_db, enclosure, seed);
    }

    // Where the controller reports the enclosure: its box index on a SAS controller, else the
    // bus and target of each half (a duplex enclosure answers on two buses).
    void loadLocations(int64_t enclosure, const json& e, bool box, int64_t boxIndex, int64_t boxNumber) {
        // A backplane is no box, so it gets no location rows, whatever the topology lists for it.
        if (!box) return;
        // A copy, because an empty list is replaced by a single default below: bus equal to the
        // box index on SAS, else the box number less one, so box 1 is on bus 0.
        json locations = list(e, "locations");
        if (locations.empty())
            locations = m_sas ? json::array({{{"bus", boxIndex}}}) : json::array({{{"bus", boxNumber - 1}}});
        for (const json& l : locations) {
            // An empty half stands for an enclosure that is not duplex; a duplex one lists a
            // location for each half.
            const std::string half = text(l, "half");
            if (!half.empty() && half != "top" && half != "bottom")
                throw TopologyError("a duplex half is top or bottom");
            Statement(m_db, "INSERT INTO enclosure_locations(enclosure_id, bus, target, half) VALUES(?,?,?,?)")
                .bind(1, enclosure)
                .bind(2, number(l, "bus", 0))
                .bind(3, number(l, "target", 0))
                .bind(4, half)
                .run();
        }
    }

    // The values of the alarm_status, temp_status and valid_alarm_bits columns.
    struct Condition {
        int64_t alarm = 0, temperature = 0, valid = 0;
    };

    // Fans, power supplies and temperature as the enclosure's alarm record reports them.
    static Condition conditionOf(const json& e) {
        // With nothing given, all three parts are present and well: valid is 0x0B and both status
        // values are 0. Degraded fans and a critical temperature give alarm 0x10 and temperature
        // 0x02.
        Condition c;
        const std::string fans = text(e, "fans", "ok"), power = text(e, "power", "redundant"),
                          temperature = text(e, "temperature", "ok");
        // A valid bit says that the enclosure reports this part at all; "none" leaves it clear,
        // which differs from a part that is present and ok.
        if (fans != "none") c.valid |= 0x01;
        if (fans == "degraded") c.alarm |= 0x10;
        if (fans == "failed") c.alarm |= 0x01;
        if (temperature != "none") c.valid |= 0x02;
        if (temperature == "warning") c.temperature |= 0x01;
        if (temperature == "critical") c.temperature |= 0x02;
        // For power the valid bit depends on redundancy: supplies that are not redundant leave it
        // clear, and degraded ones keep it and raise the alarm bit of the same value.
        if (power != "not_redundant") c.valid |= 0x08;
        if (power == "degraded") c.alarm |= 0x08;
        return c;
    }

    void loadTape(const json& t, int64_t tapeNumber) {
        const std::string where = text(t, "location");
        // A tape may have no location, unlike a disk, and then gets an empty port with box and bay
        // 0.
        const DriveLocation location = where.empty() ? DriveLocation{"", 0, 0} : parseLocation(where);
        Statement(m_db,
                  "INSERT INTO tape_drives(controller_id, number, model, serial, port, box, bay, boot_recovery)"
                  " VALUES(?,?,?,?,?,?,?,?)")
            .bind(1, m_controller)
            .bind(2, tapeNumber)
            .bind(3, text(t, "model"))
            .bind(4, text(t, "serial"))
            .bind(5, location.port)
            .bind(6, location.box)
            .bind(7, location.bay)
            .bind(8, flag(t, "boot_recovery", true) ? 1 : 0)
            .run();
        // Boot recovery being on is kept as a stored mode page and not as a column, so the flag
        // writes a second row, and is refused for a tape that does not support it.
        if (flag(t, "boot_recovery_on", false)) {
            if (!flag(t, "boot_recovery", true)) throw TopologyError("a tape without boot recovery cannot have it on");
            // The page code 0x3E, then the length 2 of what follows, then the two bytes
            // themselves.
            const std::vector<uint8_t> page{0x3E, 2, 1, 0};
            // The tape's row id is bound before this insert runs, so the last inserted id is still
            // the tape's. The first byte of the page is also stored by itself as its code.
            Statement(m_db, "INSERT INTO mode_pages(object_kind, object_row, page, bytes) VALUES(?, ?, ?, ?)")
                .bind(1, static_cast<int64_t>(ObjectKind::TapeDrive))
                .bind(2, m_db.lastInsertId())
                .bind(3, page[0])
                .bindBlob(4, page)
                .run();
        }
    }

    Database& m_db;
    int64_t m_controller;
    // Starting values; the constructor replaces them with those in the controller's row.
    int64_t m_maxPhysical = kFixedPhysicalDrives, m_maxLogical = kFixedLogicalDrives;
    // Decides the default drive interface and where an enclosure without locations is reported.
    bool m_sas = true;
    // The number the next logical drive takes when it names none; one past the last one loaded.
    int64_t m_nextLogical = 0;
    int64_t m_nextProcessor = 0;
    // Filled by loadDrive, keyed by location text; its size is also the next drive number and the
    // first tape number.
    std::map<std::string, DriveSeed> m_drives;
    // Used as a set: a location has an entry once an array holds it as a data drive.
    std::map<std::string, bool> m_dataDrives;
    std::set<int64_t> m_logicalNumbers;
};

}  // namespace

// A new loader for each call, so drive numbers, box indexes and logical-drive numbers start afresh
// for every controller.
void loadConfiguration(Database& db, int64_t controller, const json& holder) {
    ConfigurationLoader(db, controller).load(holder);
}

}  // namespace Sim
