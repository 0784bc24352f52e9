/*
 * Turns the description of what a controller owns into database rows, checking ranges, field
 * widths and cross-references on the way. One loader object serves one controller: it reads that
 * controller's limits, then walks drives, arrays, enclosures and tapes in that order. Drives come
 * first because arrays and spares name them by location text, which the loader resolves through a
 * map filled as each drive is inserted. Running counters hand out device, logical drive, processor
 * and box numbers, so the order of the lists decides the numbering. Parents are inserted before
 * children, and the new row id is carried down to the rows that refer to it.
 */
#include "sim/topology/topology_configuration.h"

#include "sim/base/configuration_area.h"
#include "sim/state/enclosure_state.h"
#include "sim/base/fixed_forms.h"
#include "sim/base/object_handles.h"
#include "sim/base/raid_layout.h"
#include "sim/state/state_rows.h"
#include "sim/base/wire_text.h"

#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "io/infomgr_abi.h"

#include <algorithm>
#include <map>
#include <set>

namespace Sim {

using nlohmann::json;

namespace {

// Turns stripe sizes, which a topology gives in KiB, into the blocks the tables keep: the default
// of 128 KiB becomes 256 blocks.
constexpr unsigned kBlocksPerKiB = 2;
constexpr unsigned kDefaultStripeKiB = 128;
// 12,000 hours in minutes, the reference time each drive's monitoring record starts with.
constexpr int64_t kServiceMinutes = 12000 * 60;
// A block count whose bytes a 64-bit count still holds, as the host reads sizes and extents.
constexpr int64_t kMostBlocks = static_cast<int64_t>(UINT64_MAX / kSimulatedBlockLength);
// A logical drive's stripe is kept in blocks in 16 bits.
constexpr int64_t kMostStripeKiB = kMostInWord / kBlocksPerKiB;
// The paths a drive's or an enclosure's record names.
constexpr size_t kMostPaths = 8;
// Patterns 1 to 4 are stored less one, so they always fit the three bits the erase word gives
// them.
constexpr int64_t kMostErasePattern = 4;
constexpr int64_t kMostPercent = 100;
// Bounds the value before it is narrowed to a byte in the enclosure's seed.
constexpr int64_t kMostConfigurationMode = 7;

// The texts the controller reports of a device in fixed fields. A model reads as the inquiry's
// vendor and product; a drive's serial number fills its monitoring record too.
constexpr size_t kModelLength =
    sizeof(_SCSI_STANDARD_INQUIRY_DATA::sVendorID) + sizeof(_SCSI_STANDARD_INQUIRY_DATA::sProductID);
constexpr size_t kRevisionLength = sizeof(_SCSI_STANDARD_INQUIRY_DATA::sProductRevisionLevel);
constexpr size_t kProductLength = sizeof(_SCSI_STANDARD_INQUIRY_DATA::sProductID);
constexpr size_t kDriveSerialLength = sizeof(_SENSE_MNP_STATISTICS::bSerialNumber);
constexpr size_t kDeviceSerialLength = sizeof(_PHYSICAL_DRIVE_STATUS::sDriveSerialNumber);
constexpr size_t kLabelLength = sizeof(_IDENTIFY_LOGICAL_DRIVE::sVolumeLabel);
// The host's names end in a zero byte within their fields.
constexpr size_t kAccessNameLength = sizeof(_INFOMGR_LOGICAL_DRIVE_HOST_ACCESS::sAccessName) - 1;
constexpr size_t kMountLength = sizeof(_INFOMGR_DISK_EXTENT_INFO::sName) - 1;

// What arrays need of a drive already loaded. The row is its database id, used for foreign keys;
// the number is its device number on the controller, counted from 0; the blocks are its whole
// size, configuration area included.
struct DriveSeed {
    int64_t row = 0;
    int64_t number = 0;
    int64_t blocks = 0;
};

// The controller's erase word: state in bits 0-2, pattern (1-4) in bits 5-7, percent in 8-14.
int64_t eraseWord(const TopologyValue& holder) {
    // An erase word of 0 means no erase was described, which differs from every named state, as
    // those start at 1.
    if (!holder.has("erase")) return 0;
    static const WordTable<int64_t> states{
        {"queued", 1}, {"erasing", 2}, {"completed", 3}, {"failed", 4}, {"aborted", 5}};
    const TopologyValue erase = holder.child("erase");
    const int64_t state = meaningOf(erase.member("state"), states, "erasing");
    const int64_t pattern = erase.integer("pattern", 1, 1, kMostErasePattern);
    const int64_t percent = erase.integer("percent", 0, 0, kMostPercent);
    // The range checks above keep each part within its bits, so the parts can simply be joined.
    // State "erasing" (2) with pattern 3 and 50 percent gives 2 | 2 << 5 | 50 << 8 = 0x3242.
    return state | (pattern - 1) << 5 | percent << 8;
}

// A counter of the statistics record set by its member name, in the member's width; "absent"
// sets all ones, as a controller reports a counter it does not keep.
void setStatistic(_SENSE_MNP_STATISTICS& record, const TopologyValue& counters, const std::string& name) {
    const TopologyValue value = counters.member(name.c_str());
    for (const auto& member : ControllerStructures::LayoutOf<_SENSE_MNP_STATISTICS>::layout) {
        if (name != member.name) continue;
        // Text, reserved and array members are not single counters. Leaving the loop here sends
        // them to the same failure as a name the layout does not know.
        if (member.kind == ControllerStructures::MemberKind::Char ||
            member.kind == ControllerStructures::MemberKind::Reserved || member.elementCount() != 1)
            break;
        const bool absent = value.isText() && value.raw().get<std::string>() == "absent";
        // The largest value the member's width holds: 65535 for two bytes. Eight bytes are handled
        // apart because a shift by 64 bits is undefined, and the limit there is what a signed
        // 64-bit integer can carry.
        const int64_t most = member.size < 8 ? (int64_t{1} << (8 * member.size)) - 1 : INT64_MAX;
        const uint64_t counter = absent ? ~uint64_t{0} : static_cast<uint64_t>(value.integer(0, most));
        uint8_t* at = reinterpret_cast<uint8_t*>(&record) + member.offset;
        // Writes the lowest byte first whatever the host's own byte order: 0x1234 in a two-byte
        // member becomes 34 12. An absent counter yields FF in every byte of the member.
        for (uint32_t i = 0; i < member.size; ++i) at[i] = static_cast<uint8_t>(counter >> (8 * i));
        return;
    }
    value.fail("no counter of the statistics record");
}

// Builds the record in a zeroed structure, so counters the topology does not name read as 0. The
// identity texts and the reference time go in first, then each key under "mnp" is applied through
// setStatistic, which refuses an unknown key instead of passing over it.
std::vector<uint8_t> statisticsRecord(const TopologyValue& d) {
    _SENSE_MNP_STATISTICS record{};
    copyText(record.bSerialNumber, sizeof(record.bSerialNumber), d.text("serial", "", kDriveSerialLength));
    copyText(record.bFirmwareRevision, sizeof(record.bFirmwareRevision), d.text("firmware", "", kRevisionLength));
    copyText(record.bProductRevision, sizeof(record.bProductRevision), d.text("model", "", kModelLength));
    record.dwReferenceTime = kServiceMinutes;
    const TopologyValue counters = d.child("mnp");
    for (const auto& counter : counters.raw().items()) setStatistic(record, counters, counter.key());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(record));
}

// Stored as a level: 0 when the topology says nothing, 1 for capable and 2 for enabled.
int64_t ncqOf(const TopologyValue& d) {
    const std::string ncq = d.word("ncq", {"capable", "enabled"}, "");
    return ncq == "enabled" ? 2 : ncq == "capable" ? 1 : 0;
}

// The unit status a topology names; NULL lets it follow from the drives.
void bindUnitStatus(Statement& insert, int column, const TopologyValue& ld) {
    static const WordTable<int64_t> codes{
        {"ok", 0},         {"failed", 1},     {"interim_recovery", 3},      {"ready_for_recovery", 4},
        {"rebuilding", 5}, {"expanding", 10}, {"queued_for_expansion", 12}, {"erasing", 15},
    };
    const TopologyValue status = ld.member("status");
    // Absence has to be tested before the lookup: it binds NULL, while 0 is the code of a status
    // stated as "ok".
    status.absent() ? insert.bindNull(column) : insert.bind(column, meaningOf(status, codes, ""));
}

// Uses the low four bits only, so 12 gives C and 16 would wrap round to 0.
char hexDigit(int64_t value) { return "0123456789ABCDEF"[value & 0x0F]; }

// An enclosure's inquiry product: the family name, a model, the bay count digit and the
// external mark; a duplex half adds its own two letters when it answers.
std::string enclosureProduct(int64_t bays, bool external) {
    std::string product = "SERVENTA KX";
    // Sixteen bays or more all show as F, since a single digit cannot tell them apart and 16
    // itself would come out as 0.
    product += hexDigit(bays >= 16 ? 15 : bays);
    product += external ? 'E' : ' ';
    // Pads the text to 16 characters: eleven of name, one digit, one mark and three blanks.
    product += "   ";
    return product;
}

// What a logical drive takes of its array: its layout, stripe, size and the blocks on each drive.
struct Extent {
    RaidLayout layout;
    // All three are counted in blocks. The per-drive figure is what the next logical drive's
    // offset moves on by.
    int64_t stripe = 0, blocks = 0, perDrive = 0;
};

// An enclosure as its row and its locations need it.
struct Box {
    std::string kind;
    // The index stays 0xFF for a backplane, which takes no box index; reported boxes get theirs in
    // boxOf.
    int64_t number = 0, index = 0xFF, bays = 0;
    bool reported = true, external = false;
};

// The paths an enclosure reports, each a bit of the present and the failed maps.
struct BoxPaths {
    int64_t present = 0, failed = 0;
    // Comma-joined lists in path order, so item i of each belongs to bit i of the two maps.
    std::string ports, boxes;
};

// Fans, power supplies and temperature as the enclosure's alarm record reports them.
struct Condition {
    // The valid bits say which of the readings count; a part the enclosure does not have leaves
    // its bit clear.
    int64_t alarm = 0, temperature = 0, valid = 0;
};

// Maps each word to its bits independently of the others. Failed fans, degraded power and a
// critical temperature give alarm 0x09, temperature 0x02 and valid 0x0B.
Condition conditionOf(const TopologyValue& e) {
    Condition c;
    const std::string fans = e.word("fans", {"ok", "degraded", "failed", "none"}, "ok");
    const std::string power = e.word("power", {"redundant", "degraded", "not_redundant"}, "redundant");
    const std::string temperature = e.word("temperature", {"ok", "warning", "critical", "none"}, "ok");
    if (fans != "none") c.valid |= 0x01;
    if (fans == "degraded") c.alarm |= 0x10;
    if (fans == "failed") c.alarm |= 0x01;
    if (temperature != "none") c.valid |= 0x02;
    if (temperature == "warning") c.temperature |= 0x01;
    if (temperature == "critical") c.temperature |= 0x02;
    // Power that is not redundant is expressed by leaving its valid bit clear, with no alarm bit,
    // whereas degraded power keeps the valid bit and raises an alarm.
    if (power != "not_redundant") c.valid |= 0x08;
    if (power == "degraded") c.alarm |= 0x08;
    return c;
}

// Collects the listed paths into two bit maps and two text lists. With three paths of which the
// second failed, the present map is 0x07 and the failed map 0x02: a failed path still counts as
// present.
BoxPaths boxPaths(const TopologyValue& e, int64_t boxNumber) {
    const TopologyValue listed = e.member("paths");
    const std::vector<TopologyValue> paths = listed.absent() ? std::vector<TopologyValue>() : listed.elements();
    if (paths.size() > kMostPaths) listed.refuse("a list of at most " + std::to_string(kMostPaths) + " paths");
    BoxPaths found;
    for (size_t i = 0; i < paths.size(); ++i) {
        found.present |= int64_t{1} << i;
        if (paths[i].flag("failed", false)) found.failed |= int64_t{1} << i;
        // The comma depends on the position and not on the text, so a path without a port name
        // leaves an empty item and the later ones keep their places.
        found.ports += (i ? "," : "") + paths[i].text("port", "", kPortNameLength);
        // A path that names no box is taken to lead to the enclosure's own box number.
        found.boxes += (i ? "," : "") + std::to_string(paths[i].integer("box", boxNumber, 0, kMostInByte));
    }
    return found;
}

// The 27 placeholders are bound by number in three methods: bindLayout takes 1 to 10, bindState 11
// to 20 and bindSurface 21 to 27. Adding or moving a column means renumbering the binds after it.
const char* const kInsertLogicalDrive =
    "INSERT INTO logical_drives(controller_id, array_id, number, fault_tolerance, distribution,"
    " parity_groups, consumed_drives, stripe_blocks, blocks, data_offset, label, access_name,"
    " in_use, unit_status, blocks_left, media_exchanged, expand_failure, path_failure, erase_word,"
    " cache_disabled, surface_status, surface_pass_time, surface_pass_count, surface_reassigned,"
    " config_version, boot_disabled, original_drives)"
    " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The 23 placeholders are bound by number in bindEnclosure, bindProcessors and
// bindEnclosureCondition, so the column order here and the numbers there must change together.
const char* const kInsertEnclosure =
    "INSERT INTO enclosures(controller_id, box, kind, port, bays, serial, sep, sep_number,"
    " sep_product, expander_number, box_index, product, revision, external, alarm_status,"
    " temp_status, valid_alarm_bits, connection_flags, path_present, path_failed, active_path,"
    " path_ports, path_boxes) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Holds the numbering and the lookups of one controller while its configuration is loaded. The
// state builds up through load, so an object is meant for one controller and one pass.
class ConfigurationLoader {
public:
    ConfigurationLoader(Database& db, int64_t controller) : m_db(db), m_controller(controller) {
        // The controller's row must already be in the table, because its limits and its SAS flag
        // steer the checks and defaults that follow.
        Statement q(db, "SELECT max_physical, max_logical, sas FROM controllers WHERE id = ?");
        q.bind(1, controller).step();
        m_maxPhysical = q.integer(0);
        m_maxLogical = q.integer(1);
        m_sas = q.integer(2) != 0;
        // Processors are numbered from the drive limit upwards, so their numbers never meet those
        // of disks or tapes, which stay below it.
        m_nextProcessor = m_maxPhysical;
    }

    // The order matters. Arrays look up drives by location, and tapes take their first number from
    // the count of drives: after six drives, numbered 0 to 5, the first tape is 6.
    void load(const TopologyValue& holder) {
        for (const TopologyValue& d : holder.list("physical_drives")) loadDrive(d);
        int64_t position = 0;
        for (const TopologyValue& a : holder.list("arrays")) loadArray(a, position++);
        int64_t boxIndex = 0;
        for (const TopologyValue& e : holder.list("enclosures")) loadEnclosure(e, boxIndex);
        int64_t tape = static_cast<int64_t>(m_drives.size());  // tapes share the device numbers with disks
        for (const TopologyValue& t : holder.list("tape_drives")) loadTape(t, tape++);
    }

private:
    // A device number past the controller's drives would fall outside every drive map.
    void refuseBeyondDrives(const TopologyValue& device, int64_t number, const char* devices) const {
        // Numbers start at 0, so a limit of 8 admits 0 to 7 and refuses the ninth device.
        if (number >= m_maxPhysical)
            device.fail(std::string("more ") + devices + " than the controller's max_physical " +
                        std::to_string(m_maxPhysical));
    }

    void loadDrive(const TopologyValue& d) {
        const TopologyValue where = d.member("location");
        const DriveLocation location = where.location();
        // Locations must be unique because they are the map's keys. A repeated one would not make
        // the map grow, and the next drive would then be given a number already in use.
        if (m_drives.count(where.text())) where.fail("two drives at " + where.text());
        const auto number = static_cast<int64_t>(m_drives.size());
        refuseBeyondDrives(d, number, "drives");
        // A size left out comes back as the fallback 0, which lies below the permitted range and
        // so tells the next line that none was given. The lower limit leaves at least one block
        // beyond the configuration area.
        const int64_t blocks = d.integer("blocks", 0, kConfigurationAreaBlocks + 1, kMostBlocks);
        if (blocks == 0) d.fail("a drive needs \"blocks\", more than its configuration area");
        const int64_t row = insertDrive(d, number, location, blocks);
        // Registered only now because the row id comes from the insert; from here on arrays can
        // refer to the drive.
        m_drives[where.text()] = {row, number, blocks};
        loadDrivePaths(d, row, location.box);
        Statement(m_db, "INSERT INTO drive_records(drive_id, kind, bytes) VALUES(?, 'mnp', ?)")
            .bind(1, row)
            .bindBlob(2, statisticsRecord(d))
            .run();
    }

    int64_t insertDrive(const TopologyValue& d, int64_t number, const DriveLocation& location, int64_t blocks) {
        Statement(m_db,
                  "INSERT INTO physical_drives(controller_id, number, port, box, bay, blocks, model, serial,"
                  " firmware, interface, rpm, link_rate, status, gbx_unsupported, erase_word, ncq, stamped,"
                  " active_path) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind(1, m_controller)
            .bind(2, number)
            .bind(3, location.port)
            .bind(4, location.box)
            .bind(5, location.bay)
            .bind(6, blocks)
            .bind(7, d.text("model", "", kModelLength))
            .bind(8, d.text("serial", "", kDriveSerialLength))
            .bind(9, d.text("firmware", "", kRevisionLength))
            .bind(10, d.word("interface", {"SAS", "SATA", "SCSI"}, m_sas ? "SAS" : "SCSI"))
            .bind(11, d.integer("rpm", 0, 0, kMostInDoubleWord))
            .bind(12, d.integer("link_rate", 0, 0, kMostInByte))
            .bind(13, d.word("status", {"ok", "failed", "predictive", "replaced"}, "ok"))
            .bind(14, d.flag("gbx_unsupported", false) ? 1 : 0)
            .bind(15, eraseWord(d))
            .bind(16, ncqOf(d))
            .bind(17, d.flag("stamped", true) ? 1 : 0)
            .bind(18, d.integer("active_path", 0, 0, kMostInByte))
            .run();
        // Read at once, before the drive's paths and its monitoring record insert rows of their
        // own.
        return m_db.lastInsertId();
    }

    // Numbers the paths from 0 in the order listed. A path without a box takes the drive's own
    // box, and a drive without the list gets no path rows.
    void loadDrivePaths(const TopologyValue& d, int64_t row, int64_t box) {
        const TopologyValue listed = d.member("paths");
        const std::vector<TopologyValue> paths = listed.absent() ? std::vector<TopologyValue>() : listed.elements();
        if (paths.size() > kMostPaths) listed.refuse("a list of at most " + std::to_string(kMostPaths) + " paths");
        int64_t path = 0;
        for (const TopologyValue& p : paths)
            Statement(m_db, "INSERT INTO drive_paths(drive_id, path, port, box, failed) VALUES(?,?,?,?,?)")
                .bind(1, row)
                .bind(2, path++)
                .bind(3, p.text("port", "", kPortNameLength))
                .bind(4, p.integer("box", box, 0, kMostInByte))
                .bind(5, p.flag("failed", false) ? 1 : 0)
                .run();
    }

    // Resolves a location by its exact text. An unknown one is refused before the iterator is
    // used, so callers can rely on the reference they get.
    const DriveSeed& drive(const TopologyValue& where) const {
        auto it = m_drives.find(where.text());
        if (it == m_drives.end()) where.refuse("the location of one of the controller's drives");
        return it->second;
    }

    void addMember(int64_t array, const TopologyValue& where, const char* role, int64_t replaces) {
        Statement insert(m_db, "INSERT INTO array_drives(array_id, drive_id, role, replaces) VALUES(?,?,?,?)");
        insert.bind(1, array).bind(2, drive(where).row).bind(3, std::string(role));
        // A negative value stands for no replaced drive and is stored as NULL. Zero cannot serve
        // for that, being the number of the first drive.
        replaces < 0 ? insert.bindNull(4) : insert.bind(4, replaces);
        insert.run();
    }

    void loadArray(const TopologyValue& a, int64_t position) {
        Statement(m_db, "INSERT INTO arrays(controller_id, position) VALUES(?,?)")
            .bind(1, m_controller)
            .bind(2, position)
            .run();
        // Taken before the members go in, since their rows refer to it and their inserts would
        // change the last id.
        const int64_t array = m_db.lastInsertId();
        const std::vector<TopologyValue> data = a.list("drives");
        int64_t smallest = INT64_MAX;
        for (const TopologyValue& where : data) {
            // One set covers all arrays of the controller, so this also catches a drive listed
            // twice in the same array. Spares are not entered in it, which lets several arrays
            // share one.
            if (!m_dataDrives.insert(where.text()).second) where.fail("a data drive of two arrays");
            addMember(array, where, "data", -1);
            // The smallest data drive sets the space used on each member; larger drives contribute
            // no more than that.
            smallest = std::min(smallest, drive(where).blocks);
        }
        loadSpares(a, array);
        // This has to come before the logical drives: with no data drives the smallest size would
        // still be its starting value, the largest 64-bit integer.
        if (data.empty()) a.fail("an array needs data drives");
        // Logical drives are laid one after another across all members. If the first takes 25,600
        // blocks on each drive, the second starts at 25,600 and has that much less to draw on.
        int64_t offset = 0;
        for (const TopologyValue& ld : a.list("logical_drives"))
            offset = loadLogicalDrive(array, ld, static_cast<unsigned>(data.size()),
                                      smallest - kConfigurationAreaBlocks, offset);
    }

    // A spare is a location, or {"drive", "replaces"} for an active spare standing in for a drive.
    void loadSpares(const TopologyValue& a, int64_t array) {
        for (const TopologyValue& spare : a.list("spares")) {
            if (spare.isText()) {
                addMember(array, spare, "spare", -1);
                continue;
            }
            // The replaced drive is recorded by its device number, unlike the spare itself, which
            // addMember stores by row id.
            const TopologyValue replaced = spare.member("replaces");
            addMember(array, spare.member("drive"), "spare", replaced.absent() ? -1 : drive(replaced).number);
        }
    }

    // Returns the per-drive offset after this logical drive.
    int64_t loadLogicalDrive(int64_t array, const TopologyValue& ld, unsigned assigned, int64_t driveBlocks,
                             int64_t offset) {
        const int64_t number = logicalDriveNumber(ld);
        // The third argument is the space still free on each drive: the usable size less what the
        // earlier logical drives took.
        const Extent extent = extentOf(ld, assigned, driveBlocks - offset);
        Statement insert(m_db, kInsertLogicalDrive);
        bindLayout(insert, array, number, extent, offset);
        bindState(insert, ld);
        bindSurface(insert, ld);
        insert.run();
        // The extents refer to the row just inserted and are checked against the size extentOf
        // settled on, which may have been worked out and not given.
        loadExtents(m_db.lastInsertId(), ld, extent.blocks);
        return offset + extent.perDrive;
    }

    // Numbers follow one another unless the topology gives one.
    int64_t logicalDriveNumber(const TopologyValue& ld) {
        // The counter continues from the last number used, so a list of none, 5, none yields 0, 5
        // and 6.
        const int64_t number = ld.integer("number", m_nextLogical, 0, m_maxLogical - 1);
        // Catches the counted number, which can reach the limit when the topology gives none: with
        // a limit of 4, the fifth drive would be number 4.
        if (number >= m_maxLogical)
            ld.fail("more logical drives than the controller's max_logical " + std::to_string(m_maxLogical));
        // Counting on from a lower given number can run into one already taken: 3, 2, none leads
        // to 3 again and is refused.
        if (!m_logicalNumbers.insert(number).second)
            ld.member("number").fail("two logical drives numbered " + std::to_string(number));
        m_nextLogical = number + 1;
        return number;
    }

    // A level left out means RAID 0. A combination of level, drives and parity groups that
    // raidLayoutFor rejects is reported against the "raid" value.
    static RaidLayout layoutOf(const TopologyValue& ld, unsigned assigned) {
        const auto groups = static_cast<unsigned>(ld.integer("parity_groups", 0, 0, kMostInByte));
        const TopologyValue level = ld.member("raid");
        try {
            return raidLayoutFor(level.absent() ? "0" : level.text(), assigned, groups);
        } catch (const std::invalid_argument& e) {
            // This call must not return, as the function has no layout to give back after it.
            level.fail(e.what());
        }
    }

    // Without a size it takes the free space in whole stripes, which must itself be a size the
    // host can read.
    static Extent extentOf(const TopologyValue& ld, unsigned assigned, int64_t driveBlocks) {
        Extent extent;
        extent.layout = layoutOf(ld, assigned);
        extent.stripe = ld.integer("stripe_kb", kDefaultStripeKiB, 1, kMostStripeKiB) * kBlocksPerKiB;
        // The drives' worth of space left for data once redundancy is taken out.
        const int64_t data = assigned - extent.layout.consumedDrives;
        // Rounds down to whole stripes. With 1,000 free blocks on each of four drives, one of them
        // consumed, and a stripe of 256, this is 768 and the default size becomes 768 * 3 = 2,304
        // blocks.
        const int64_t free = driveBlocks / extent.stripe * extent.stripe;
        // Divides the limit instead of multiplying the free space, so the test cannot itself
        // overflow.
        if (!ld.has("blocks") && data > 0 && free > kMostBlocks / data)
            ld.fail("needs \"blocks\": its free space is more than " + std::to_string(kMostBlocks) + " blocks");
        extent.blocks = ld.integer("blocks", free * data, 0, kMostBlocks);
        // The size is tested first because the unsigned conversion would turn a negative one into
        // a huge count.
        extent.perDrive =
            extent.blocks > 0
                ? static_cast<int64_t>(stripeFit(static_cast<uint64_t>(extent.blocks),
                                                 static_cast<uint64_t>(extent.stripe), static_cast<uint64_t>(data)))
                : 0;
        // A size of zero arises when less than one stripe is free, so a full array is refused here
        // as well as a logical drive too large for what is left.
        if (extent.blocks <= 0 || extent.perDrive > free) ld.fail("does not fit its array");
        return extent;
    }

    // Columns 1 to 10.
    void bindLayout(Statement& insert, int64_t array, int64_t number, const Extent& extent, int64_t offset) const {
        // The offset bound last is where this logical drive begins on each member, before its own
        // share is added.
        insert.bind(1, m_controller)
            .bind(2, array)
            .bind(3, number)
            .bind(4, extent.layout.faultTolerance)
            .bind(5, extent.layout.distribution)
            .bind(6, extent.layout.parityGroups)
            .bind(7, extent.layout.consumedDrives)
            .bind(8, extent.stripe)
            .bind(9, extent.blocks)
            .bind(10, offset);
    }

    // Columns 11 to 20: names, states and the accelerator.
    static void bindState(Statement& insert, const TopologyValue& ld) {
        insert.bind(11, ld.text("label", "", kLabelLength))
            .bind(12, ld.text("access_name", "", kAccessNameLength))
            .bind(13, ld.flag("in_use", false) ? 1 : 0);
        bindUnitStatus(insert, 14, ld);
        // NULL keeps "not stated" apart from a stated 0 blocks left.
        ld.has("blocks_left") ? insert.bind(15, ld.integer("blocks_left", 0, 0, kMostBlocks)) : insert.bindNull(15);
        // The column behind the last bind records a disabled cache, so the accelerator flag is
        // inverted: on, the default, is stored as 0.
        insert.bind(16, ld.flag("media_exchanged", false) ? 1 : 0)
            .bind(17, ld.flag("expand_failure", false) ? 1 : 0)
            .bind(18, ld.flag("path_failure", false) ? 1 : 0)
            .bind(19, eraseWord(ld))
            .bind(20, ld.flag("accelerator", true) ? 0 : 1);
    }

    // Columns 21 to 27: surface analysis, configuration version, boot flag and the layout an
    // expanding drive started from.
    void bindSurface(Statement& insert, const TopologyValue& ld) const {
        const TopologyValue surface = ld.child("surface");
        // The boot flag is inverted like the accelerator's: the column says that booting is
        // disabled, and the default binds 0.
        insert.bind(21, surface.integer("status", 1, 0, kMostInByte))
            .bind(22, surface.integer("pass_time", 0, 0, kMostInDoubleWord))
            .bind(23, surface.integer("pass_count", 0, 0, kMostInDoubleWord))
            .bind(24, surface.integer("reassigned", 0, 0, kMostInDoubleWord))
            .bind(25, ld.integer("config_version", 0, 0, kMostInByte))
            .bind(26, ld.flag("bootable", true) ? 0 : 1)
            .bind(27, originalDrives(ld));
    }

    // Turns the listed locations into device numbers; each must be a drive of this controller,
    // though not necessarily of this array.
    std::string originalDrives(const TopologyValue& ld) const {
        std::vector<int64_t> numbers;
        for (const TopologyValue& where : ld.list("original_drives")) numbers.push_back(drive(where).number);
        return joinNumbers(numbers);
    }

    void loadExtents(int64_t volume, const TopologyValue& ld, int64_t volumeBlocks) {
        int64_t extent = 0;
        for (const TopologyValue& e : ld.list("extents")) {
            const int64_t start = e.integer("start", 0, 0, kMostBlocks),
                          blocks = e.integer("blocks", 0, 0, kMostBlocks);
            // The fallback of 0 blocks makes an extent without a size fail here. In a volume of
            // 1,000 blocks, a start of 900 allows up to 100 blocks; 101 is refused.
            if (blocks <= 0 || start + blocks > volumeBlocks) e.fail("a disk extent lies inside its logical drive");
            Statement(m_db,
                      "INSERT INTO disk_extents(logical_drive_id, number, offset_bytes, size_bytes, mount_point)"
                      " VALUES(?,?,?,?,?)")
                .bind(1, volume)
                .bind(2, extent++)
                .bind(3, start * kSimulatedBlockLength)
                .bind(4, blocks * kSimulatedBlockLength)
                .bind(5, e.text("mount", "", kMountLength))
                .run();
        }
    }

    // Enclosures the controller reports as boxes take the box indexes in their order; a
    // backplane belongs to the controller's own bus and has none.
    void loadEnclosure(const TopologyValue& e, int64_t& nextBoxIndex) {
        const Box box = boxOf(e, nextBoxIndex);
        // A given index moves the counter too: none, 4, none gives 0, 4 and 5. Backplanes leave it
        // alone.
        if (box.reported) nextBoxIndex = box.index + 1;
        Statement insert(m_db, kInsertEnclosure);
        bindEnclosure(insert, e, box);
        bindProcessors(insert, e, box);
        bindEnclosureCondition(insert, e, box.number);
        insert.run();
        // Saved before the locations are inserted, because both they and the seeded state refer to
        // the enclosure's row.
        const int64_t enclosure = m_db.lastInsertId();
        if (box.reported) loadLocations(enclosure, e, box);
        seedEnclosureState(m_db, enclosure, enclosureSeed(e));
    }

    static Box boxOf(const TopologyValue& e, int64_t nextBoxIndex) {
        Box box;
        box.kind = e.word("kind", {"cage", "enclosure", "storage", "backplane"}, "cage");
        box.reported = box.kind != "backplane";
        box.number = e.integer("box", 0, 0, kMostInByte);
        const std::string port = e.text("port", "", kPortNameLength);
        // Unless stated, an enclosure is external when its port name ends in E, as in "1E". The
        // test for an empty name must come first, since an empty string has no last character.
        box.external = e.flag("external", !port.empty() && port.back() == 'E');
        box.bays = e.integer("bays", 0, 0, kMostInByte);
        if (box.reported) box.index = e.integer("box_index", nextBoxIndex, 0, kMostInByte);
        // Catches a counted index that has run past a byte; a given one is already limited by its
        // range. A backplane's 0xFF passes.
        if (box.index > kMostInByte) e.fail("more boxes than the controller has box indexes");
        return box;
    }

    // Columns 1 to 6.
    void bindEnclosure(Statement& insert, const TopologyValue& e, const Box& box) const {
        insert.bind(1, m_controller)
            .bind(2, box.number)
            .bind(3, box.kind)
            .bind(4, e.text("port", "", kPortNameLength))
            .bind(5, box.bays)
            .bind(6, e.text("serial", "", kChassisPageSerialLength));
    }

    // Columns 7 to 14: its processors (numbered from the controller's max_physical on), the box
    // index and its inquiry texts.
    void bindProcessors(Statement& insert, const TopologyValue& e, const Box& box) {
        // The management processor takes its number before the expander, and an absent one uses
        // none up. With a drive limit of 128, an enclosure with both gets 128 and 129, and the
        // next starts at 130.
        const bool sep = e.flag("sep", false), expander = e.flag("expander", false);
        insert.bind(7, sep ? 1 : 0);
        sep ? insert.bind(8, m_nextProcessor++) : insert.bindNull(8);
        insert.bind(9, e.text("sep_product", "KDX SEP", kProductLength));
        expander ? insert.bind(10, m_nextProcessor++) : insert.bindNull(10);
        insert.bind(11, box.index)
            .bind(12, e.text("product", enclosureProduct(box.bays, box.external), kProductLength))
            .bind(13, e.text("revision", "1.10", kRevisionLength))
            .bind(14, box.external ? 1 : 0);
    }

    // Columns 15 to 23: its alarms, cabling and paths.
    static void bindEnclosureCondition(Statement& insert, const TopologyValue& e, int64_t boxNumber) {
        const Condition condition = conditionOf(e);
        // The enclosure's own number goes along as the box of any path that does not name one.
        const BoxPaths paths = boxPaths(e, boxNumber);
        insert.bind(15, condition.alarm)
            .bind(16, condition.temperature)
            .bind(17, condition.valid)
            .bind(18, e.flag("cabling_not_recommended", false) ? 0x2000 : 0)
            .bind(19, paths.present)
            .bind(20, paths.failed)
            .bind(21, e.integer("active_path", 0, 0, kMostInByte))
            .bind(22, paths.ports)
            .bind(23, paths.boxes);
    }

    // For the firmware and the automatic revision the fallback is the value a new seed already
    // holds, so leaving out the key keeps that default. The limits make the narrowing to bytes
    // lossless.
    static EnclosureSeed enclosureSeed(const TopologyValue& e) {
        EnclosureSeed seed;
        seed.serial = e.text("serial", "", kChassisPageSerialLength);
        seed.configurationMode = static_cast<uint8_t>(e.integer("configuration_mode", 0, 0, kMostConfigurationMode));
        seed.firmware = e.text("firmware", seed.firmware, kRevisionLength);
        seed.autoRevision = static_cast<uint8_t>(e.integer("auto_revision", seed.autoRevision, 0, kMostInByte));
        return seed;
    }

    // Where the controller reports the enclosure: its box index on a SAS controller, else the
    // bus and target of each half (a duplex enclosure answers on two buses).
    void loadLocations(int64_t enclosure, const TopologyValue& e, const Box& box) {
        const std::vector<TopologyValue> locations = e.list("locations");
        if (locations.empty()) {
            // Without a list there is a single location at target 0. On a controller that is not
            // SAS the bus is the box number less one, so box 1 answers on bus 0.
            insertLocation(enclosure, m_sas ? box.index : box.number - 1, 0, "");
            return;
        }
        for (const TopologyValue& l : locations)
            insertLocation(enclosure, l.integer("bus", 0, 0, kMostInByte), l.integer("target", 0, 0, kMostInByte),
                           l.word("half", {"top", "bottom"}, ""));
    }

    void insertLocation(int64_t enclosure, int64_t bus, int64_t target, const std::string& half) {
        Statement(m_db, "INSERT INTO enclosure_locations(enclosure_id, bus, target, half) VALUES(?,?,?,?)")
            .bind(1, enclosure)
            .bind(2, bus)
            .bind(3, target)
            .bind(4, half)
            .run();
    }

    void loadTape(const TopologyValue& t, int64_t tapeNumber) {
        // Tapes count against the same limit as disks: with a limit of 8 and six drives, two tapes
        // fit, as 6 and 7.
        refuseBeyondDrives(t, tapeNumber, "drives and tapes");
        const TopologyValue where = t.member("location");
        // Unlike a disk, a tape may leave out its location; it then has an empty port and box and
        // bay 0.
        const DriveLocation location = where.absent() ? DriveLocation{"", 0, 0} : where.location();
        Statement(m_db,
                  "INSERT INTO tape_drives(controller_id, number, model, serial, port, box, bay, boot_recovery)"
                  " VALUES(?,?,?,?,?,?,?,?)")
            .bind(1, m_controller)
            .bind(2, tapeNumber)
            .bind(3, t.text("model", "", kModelLength))
            .bind(4, t.text("serial", "", kDeviceSerialLength))
            .bind(5, location.port)
            .bind(6, location.box)
            .bind(7, location.bay)
            .bind(8, t.flag("boot_recovery", true) ? 1 : 0)
            .run();
        // The id is that of the tape row just inserted, so this must stay directly after that
        // insert.
        if (t.flag("boot_recovery_on", false)) turnBootRecoveryOn(t, m_db.lastInsertId());
    }

    void turnBootRecoveryOn(const TopologyValue& t, int64_t tape) {
        // The same default as in the tape's row: support is assumed unless the topology denies it,
        // and turning the feature on after denying it is a contradiction.
        if (!t.flag("boot_recovery", true)) t.fail("a tape without boot recovery cannot have it on");
        // The first byte is also stored as the row's page number, which keeps the key and the
        // contents in step.
        const std::vector<uint8_t> page{0x3E, 2, 1, 0};
        Statement(m_db, "INSERT INTO mode_pages(object_kind, object_row, page, bytes) VALUES(?, ?, ?, ?)")
            .bind(1, static_cast<int64_t>(ObjectKind::TapeDrive))
            .bind(2, tape)
            .bind(3, page[0])
            .bindBlob(4, page)
            .run();
    }

    Database& m_db;
    int64_t m_controller;
    int64_t m_maxPhysical = kFixedPhysicalDrives, m_maxLogical = kFixedLogicalDrives;
    bool m_sas = true;
    int64_t m_nextLogical = 0;
    int64_t m_nextProcessor = 0;
    // Keyed by the location text exactly as the topology writes it; its size is also the next
    // drive number.
    std::map<std::string, DriveSeed> m_drives;
    std::set<std::string> m_dataDrives;
    std::set<int64_t> m_logicalNumbers;
};

}  // namespace

// The loader lasts for this one call, so numbering and duplicate checks start afresh for each
// controller. The controller's row has to be inserted beforehand.
void loadConfiguration(Database& db, int64_t controller, const TopologyValue& holder) {
    ConfigurationLoader(db, controller).load(holder);
}

}  // namespace Sim
