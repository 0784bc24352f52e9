/*
 * Turns the rows of the simulated library's tables into structs for controllers, physical, logical
 * and tape drives, and initiators. Each reader takes columns by position, so a column list and the
 * reader below it have to change together. The inner functions run the queries, follow a drive or
 * array to its paths and memberships, and return finished values. The public functions for
 * controllers, physical and logical drives hand such a read, with its key, to a kept-reads object
 * that lives as long as the process. Tape drives, initiators and the logical drive count are
 * queried on each call.
 */
#include "sim/state/state_rows.h"

#include "sim/state/kept_queries.h"
#include "sim/base/raid_layout.h"

#include <algorithm>
#include <forward_list>
#include <sstream>
#include <tuple>

namespace Sim {

namespace {

// Positions count from 0, so a column added in the middle shifts the ones after it in
// controllerPlace and controllerCapabilities. The ifnull calls settle the defaults here: a
// controller without a storage system reads 0, one without a config owner is its own owner, and a
// NULL disabled means enabled.
const char* const kControllerColumns =
    "SELECT id, ifnull(storage_system_id, 0), ifnull(config_owner, id), position, slot, model_code, firmware,"
    " serial, chassis_serial, cache_serial, product_id, role, sas, max_logical,"
    " max_physical, pci_domain, pci_bus, pci_device, pci_function, location_form, cabinet, cell, io_cabinet,"
    " io_bay, io_chassis, controller_flags, more_flags, yet_more_flags, features, pkw, marketing_revision, build,"
    " max_safe_stripe_mb, max_stripe_r01, max_stripe_r45, max_stripe_r6, buses, port_wwn, surface_delay,"
    " mnp_delay, expansion_memory, redundancy_failure, slot_flag, lun_ownership, preferred_ownership,"
    " ifnull(disabled, 0) FROM controllers WHERE id = ?";

// Ends in an open WHERE clause, so that an ending can add either an order or a second condition;
// the owner is parameter 1 in both cases.
const char* const kDriveColumns =
    "SELECT id, number, port, box, bay, blocks, model, serial, firmware, interface, rpm, link_rate, status,"
    " gbx_unsupported, erase_word, ncq, stamped, active_path FROM physical_drives WHERE controller_id = ?";

// Narrows SQLite's 64-bit integer to the field's type. The cast does not check the range: a stored
// 256 read as uint8_t becomes 0, and -1 read as uint16_t becomes 65535.
template <class T>
T as(const Statement& q, int column) {
    return static_cast<T>(q.integer(column));
}

// The array membership a drive reports, of the rows that name it: the first by role (a drive that
// carries data in one array and is a spare of another reports the data; no role sorts first), the
// earliest row among rows alike.
class Membership {
public:
    // A row that names the drive: its role (column `role`, perhaps NULL), what an active spare
    // replaces (`role` + 1, perhaps NULL) and its row id (`role` + 2).
    void consider(const Statement& q, int role) {
        // Tuples compare from left to right and false sorts before true, so a row without a role
        // comes first, then the role's alphabetical order decides, then the row id. A "data" row
        // with id 9 thus beats a "spare" row with id 3.
        const Rank rank{!q.isNull(role), q.text(role), q.integer(role + 2)};
        // Because the best rank wins whatever order the rows arrive in, the queries that feed this
        // need no ORDER BY.
        if (m_found && !(rank < m_rank)) return;
        m_found = true;
        m_rank = rank;
        // -1 keeps "replaces nothing" apart from a stored 0.
        m_replaces = q.isNull(role + 1) ? -1 : q.integer(role + 1);
    }
    // Also serves a drive that no row named: it gets an empty role and -1.
    void applyTo(PhysicalDriveRow& d) const {
        d.role = m_found ? std::get<1>(m_rank) : std::string();
        d.replaces = m_found ? m_replaces : -1;
    }

private:
    using Rank = std::tuple<bool, std::string, int64_t>;  // (has a role, the role, row id)
    // Needed because a default rank (no role, empty text, 0) would sort before any row that has a
    // role, and so would never give way to one.
    bool m_found = false;
    Rank m_rank;
    int64_t m_replaces = -1;
};

std::vector<DrivePath> drivePaths(Database& db, int64_t drive) {
    // The path number only sets the order and is not returned: paths 0 and 2 become elements 0 and
    // 1 of the vector.
    Statement q(db, "SELECT port, box, failed FROM drive_paths WHERE drive_id = ? ORDER BY path");
    q.bind(1, drive);
    std::vector<DrivePath> paths;
    while (q.step()) paths.push_back({q.text(0), as<uint8_t>(q, 1), q.integer(2) != 0});
    return paths;
}

// Expects q to stand on a row of kDriveColumns. Paths, role and replaces come from other tables,
// so both callers fill them in afterwards.
PhysicalDriveRow driveFrom(const Statement& q) {
    PhysicalDriveRow d;
    d.id = q.integer(0);
    d.number = q.integer(1);
    d.port = q.text(2);
    d.box = q.integer(3);
    d.bay = q.integer(4);
    d.blocks = as<uint64_t>(q, 5);
    d.model = q.text(6);
    d.serial = q.text(7);
    d.firmware = q.text(8);
    d.interface = q.text(9);
    d.rpm = as<uint32_t>(q, 10);
    d.linkRate = as<uint8_t>(q, 11);
    d.status = q.text(12);
    d.gbxUnsupported = q.integer(13) != 0;
    d.eraseWord = as<uint16_t>(q, 14);
    d.ncq = as<uint8_t>(q, 15);
    d.stamped = q.integer(16) != 0;
    d.activePath = as<uint8_t>(q, 17);
    return d;
}

// A NULL sectors reads as 32. A NULL data_drives reads as an empty text, which means that the
// logical drive uses its array's data drives.
const char* const kLogicalColumns =
    "SELECT id, array_id, number, fault_tolerance, distribution, parity_groups, consumed_drives, stripe_blocks,"
    " blocks, data_offset, label, access_name, in_use, unit_status, blocks_left, media_exchanged, expand_failure,"
    " path_failure, erase_word, cache_disabled, surface_status, surface_pass_time, surface_pass_count,"
    " surface_reassigned, config_version, boot_disabled, original_drives, ifnull(sectors, 32), ifnull(data_drives, "
    "''), original_record"
    " FROM logical_drives WHERE controller_id = ?";

LogicalDriveRow logicalColumns(const Statement& q) {
    LogicalDriveRow l;
    l.id = q.integer(0);
    l.arrayId = q.integer(1);
    l.number = q.integer(2);
    l.faultTolerance = as<uint16_t>(q, 3);
    l.distribution = as<uint8_t>(q, 4);
    l.parityGroups = as<uint8_t>(q, 5);
    l.consumedDrives = as<uint16_t>(q, 6);
    l.stripeBlocks = as<uint32_t>(q, 7);
    l.blocks = as<uint64_t>(q, 8);
    l.dataOffset = as<uint64_t>(q, 9);
    l.label = q.text(10);
    l.accessName = q.text(11);
    l.inUse = q.integer(12) != 0;
    // NULL becomes -1 here and for the blocks left, so that a stored 0 stays a value of its own.
    l.unitStatus = q.isNull(13) ? -1 : as<int>(q, 13);
    l.blocksLeft = q.isNull(14) ? -1 : q.integer(14);
    l.mediaExchanged = q.integer(15) != 0;
    l.expandFailure = q.integer(16) != 0;
    l.pathFailure = q.integer(17) != 0;
    l.eraseWord = as<uint16_t>(q, 18);
    l.cacheDisabled = q.integer(19) != 0;
    l.surfaceStatus = as<uint8_t>(q, 20);
    l.surfacePassTime = as<uint32_t>(q, 21);
    l.surfacePassCount = as<uint32_t>(q, 22);
    l.surfaceReassigned = as<uint32_t>(q, 23);
    l.configVersion = as<uint8_t>(q, 24);
    l.bootDisabled = q.integer(25) != 0;
    l.originalDrives = splitNumbers(q.text(26));
    l.sectors = as<uint8_t>(q, 27);
    l.dataDrives = splitNumbers(q.text(28));
    // Has to be settled before addArrayDrives runs: once that has appended the array's drives, a
    // filled list no longer tells whose drives they are.
    l.ownDrives = !l.dataDrives.empty();
    l.originalRecord = q.blob(29);
    return l;
}

// The array's drives: its data drives (unless a change moves the logical drive onto its own) and
// its spares, active ones with the drive they stand in for. Sorted here rather than by the
// database, which would build a temporary table.
void addArrayDrives(Database& db, LogicalDriveRow& l) {
    Statement members(db,
                      "SELECT d.number, a.role, a.replaces FROM array_drives a JOIN physical_drives d"
                      " ON d.id = a.drive_id WHERE a.array_id = ?");
    members.bind(1, l.arrayId);
    while (members.step()) {
        // Any role text other than "data" counts as a spare.
        const bool data = members.text(1) == "data";
        // With its own drives 3 and 4 in an array of data drives 1 and 2 and spare 5, the logical
        // drive ends up with data drives 3 and 4 and still gets spare 5.
        if (data && l.ownDrives) continue;
        (data ? l.dataDrives : l.spareDrives).push_back(members.integer(0));
        // Keyed by the spare's number, with the number from replaces as the value; a spare whose
        // replaces is NULL is listed but not active.
        if (!data && !members.isNull(2)) l.activeSpares[members.integer(0)] = members.integer(2);
    }
    // This sorts a logical drive's own list too, so a stored "7,3" comes out as 3, 7. The original
    // drives keep their stored order.
    std::sort(l.dataDrives.begin(), l.dataDrives.end());
    std::sort(l.spareDrives.begin(), l.spareDrives.end());
}

LogicalDriveRow logicalFrom(Database& db, const Statement& q) {
    LogicalDriveRow l = logicalColumns(q);
    addArrayDrives(db, l);
    return l;
}

}  // namespace

uint64_t LogicalDriveRow::blocksPerDrive() const {
    // Drives that carry data are those left after the consumed ones: 4 drives with 1 consumed give
    // 3. The comparison comes before the subtraction because the sizes are unsigned, and 2 drives
    // with 2 consumed give 1, not 0. It counts on dataDrives having been filled by addArrayDrives.
    const uint64_t carrying = dataDrives.size() > consumedDrives ? dataDrives.size() - consumedDrives : 1;
    // A stripe size of 0 is passed on as 1 block.
    return stripeFit(blocks, stripeBlocks ? stripeBlocks : 1, carrying);
}

namespace {

// Columns 4 to 24 of a controller's row: where it sits, who it is and the drives it takes.
void controllerPlace(const Statement& q, ControllerRow& c) {
    c.location.slot = as<uint16_t>(q, 4);
    c.modelCode = as<uint32_t>(q, 5);
    c.firmware = q.text(6);
    c.serial = q.text(7);
    c.chassisSerial = q.text(8);
    c.cacheSerial = q.text(9);
    c.productId = q.text(10);
    c.role = q.text(11);
    c.sas = q.integer(12) != 0;
    c.maxLogical = as<uint16_t>(q, 13);
    c.maxPhysical = as<uint16_t>(q, 14);
    // The values go in by position: domain, bus, device, function.
    c.pci = {as<uint16_t>(q, 15), as<uint8_t>(q, 16), as<uint8_t>(q, 17), as<uint8_t>(q, 18)};
    c.location.form = as<uint32_t>(q, 19);
    c.location.cabinet = as<uint16_t>(q, 20);
    c.location.cell = as<uint16_t>(q, 21);
    c.location.ioCabinet = as<uint16_t>(q, 22);
    c.location.ioBay = as<uint16_t>(q, 23);
    c.location.ioChassis = as<uint16_t>(q, 24);
}

// Columns 25 to 45: its flags and limits as identify reports them, its delays and what it reports
// of its pair.
void controllerCapabilities(const Statement& q, ControllerRow& c) {
    c.controllerFlags = as<uint8_t>(q, 25);
    c.moreFlags = as<uint8_t>(q, 26);
    c.yetMoreFlags = as<uint32_t>(q, 27);
    c.features = as<uint16_t>(q, 28);
    c.pkw = as<uint8_t>(q, 29);
    c.marketingRevision = as<uint8_t>(q, 30);
    c.build = as<uint16_t>(q, 31);
    c.maxSafeStripeMB = as<uint32_t>(q, 32);
    c.maxStripeRaid01 = as<uint16_t>(q, 33);
    c.maxStripeRaid45 = as<uint16_t>(q, 34);
    c.maxStripeRaid6 = as<uint16_t>(q, 35);
    c.buses = as<uint8_t>(q, 36);
    c.portWwn = q.blob(37);
    c.surfaceDelay = as<uint16_t>(q, 38);
    c.mnpDelay = as<uint16_t>(q, 39);
    c.expansionMemory = as<uint32_t>(q, 40);
    c.redundancyFailure = as<uint8_t>(q, 41);
    c.slotFlag = as<uint8_t>(q, 42);
    c.lunOwnership = splitNumbers(q.text(43));
    c.preferredOwnership = splitNumbers(q.text(44));
    c.disabled = q.integer(45) != 0;
}

// Reads columns 0 to 3 itself and leaves the rest to the two helpers, which need q still on its
// row. An unknown id gives nullopt.
std::optional<ControllerRow> readControllerRow(Database& db, int64_t id) {
    Statement q(db, kControllerColumns);
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    ControllerRow c;
    c.id = q.integer(0);
    c.storageSystemId = q.integer(1);
    c.configOwner = q.integer(2);
    c.position = q.integer(3);
    controllerPlace(q, c);
    controllerCapabilities(q, c);
    return c;
}

// A query text of a column list and its ending, made once and held until the process ends (callers
// may run during exit, so the texts are never destroyed; they stay reachable from one list).
const char* joined(const char* columns, const char* ending) {
    // A forward_list never moves its elements, so a pointer handed out earlier stays valid when
    // another text is put in front. The stable address also lets the connection find the
    // statements by address. Being a local static, the list exists as soon as the first constant
    // below asks for it.
    static auto* const texts = new std::forward_list<std::string>();
    return texts->emplace_front(std::string(columns) + ending).c_str();
}

// The endings in order take only the owner; those by number take the number as parameter 2.
const char* const kDrivesInOrder = joined(kDriveColumns, " ORDER BY number");
const char* const kDriveByNumber = joined(kDriveColumns, " AND number = ?");
const char* const kLogicalDrivesInOrder = joined(kLogicalColumns, " ORDER BY number");
const char* const kLogicalDriveByNumber = joined(kLogicalColumns, " AND number = ?");

std::optional<PhysicalDriveRow> readPhysicalDrive(Database& db, int64_t owner, int64_t number) {
    Statement q(db, kDriveByNumber);
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    PhysicalDriveRow d = driveFrom(q);
    d.paths = drivePaths(db, d.id);
    // The role is column 0 here, so consider finds replaces in column 1 and the row id in column
    // 2, which fixes the order of this list.
    Statement members(db, "SELECT role, replaces, rowid FROM array_drives WHERE drive_id = ?");
    members.bind(1, d.id);
    Membership membership;
    while (members.step()) membership.consider(members, 0);
    membership.applyTo(d);
    return d;
}

// Every drive of a controller in number order, each as readPhysicalDrive reads it. The paths and
// memberships of all of them in a query each, sorted here, which spares the database a temporary
// table.
std::vector<PhysicalDriveRow> readPhysicalDrives(Database& db, int64_t owner) {
    Statement q(db, kDrivesInOrder);
    q.bind(1, owner);
    std::vector<PhysicalDriveRow> drives;
    while (q.step()) drives.push_back(driveFrom(q));
    // Maps a drive's row id to its index in the vector. The indexes are used down to the end of
    // the function, so drives must not be reordered or resized from here on.
    std::map<int64_t, size_t> byId;
    for (size_t i = 0; i < drives.size(); ++i) byId.emplace(drives[i].id, i);
    Statement paths(db,
                    "SELECT p.drive_id, p.path, p.rowid, p.port, p.box, p.failed FROM drive_paths p"
                    " JOIN physical_drives d ON d.id = p.drive_id WHERE d.controller_id = ?");
    paths.bind(1, owner);
    std::vector<std::tuple<size_t, int64_t, int64_t, DrivePath>> found;  // (drive, path, row id, path)
    while (paths.step()) {
        auto drive = byId.find(paths.integer(0));
        if (drive == byId.end()) continue;
        // The index comes first in the tuple, so that sorting groups the paths by drive.
        found.emplace_back(drive->second, paths.integer(1), paths.integer(2),
                           DrivePath{paths.text(3), as<uint8_t>(paths, 4), paths.integer(5) != 0});
    }
    // Compares only the three numbers, as the path itself takes no part in the order; the row id
    // settles two rows with the same path number. Entries (1, 0), (0, 1), (0, 0) of drive and path
    // become (0, 0), (0, 1), (1, 0).
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    // Appending in sorted order leaves each drive's paths in path order, as drivePaths returns
    // them.
    for (auto& path : found) drives[std::get<0>(path)].paths.push_back(std::move(std::get<3>(path)));
    Statement members(db,
                      "SELECT a.drive_id, a.role, a.replaces, a.rowid FROM array_drives a"
                      " JOIN physical_drives d ON d.id = a.drive_id WHERE d.controller_id = ?");
    members.bind(1, owner);
    // One per drive, at the same index, so a drive outside any array still has one to apply and
    // gets the empty role.
    std::vector<Membership> memberships(drives.size());
    while (members.step()) {
        auto drive = byId.find(members.integer(0));
        // The drive id takes column 0 of this query, which moves the role to column 1.
        if (drive != byId.end()) memberships[drive->second].consider(members, 1);
    }
    for (size_t i = 0; i < drives.size(); ++i) memberships[i].applyTo(drives[i]);
    return drives;
}

std::optional<LogicalDriveRow> readLogicalDrive(Database& db, int64_t owner, int64_t number) {
    Statement q(db, kLogicalDriveByNumber);
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    return logicalFrom(db, q);
}

}  // namespace

std::optional<ControllerRow> controllerRow(Database& db, int64_t id) {
    // One object serves the whole process, so the connection is passed along with the key. It is
    // never deleted, which keeps it usable during exit. The value is the optional itself, so a
    // missing controller is a result like any other.
    static auto* kept = new KeptReads<int64_t, std::optional<ControllerRow>>;
    return kept->get(db, id, [&] { return readControllerRow(db, id); });
}

std::vector<PhysicalDriveRow> physicalDrives(Database& db, int64_t owner) {
    static auto* kept = new KeptReads<int64_t, std::vector<PhysicalDriveRow>>;
    return kept->get(db, owner, [&] { return readPhysicalDrives(db, owner); });
}

std::optional<PhysicalDriveRow> physicalDriveByNumber(Database& db, int64_t owner, int64_t number) {
    static auto* kept = new KeptGroupRows<PhysicalDriveRow>;
    // Takes two ways to read: the single drive, or the controller's whole set as pairs of number
    // and row. Both must yield the same row for a number, so a change to readPhysicalDrive belongs
    // in readPhysicalDrives as well.
    return kept->get(
        db, owner, number, [&] { return readPhysicalDrive(db, owner, number); },
        [&] {
            std::vector<std::pair<int64_t, std::optional<PhysicalDriveRow>>> numbered;
            for (PhysicalDriveRow& d : readPhysicalDrives(db, owner)) numbered.emplace_back(d.number, std::move(d));
            return numbered;
        });
}

// A lighter read than physicalDrives for callers that need only where the drives sit: one query,
// without paths or memberships. The braces below follow the column order.
std::vector<DrivePlace> drivePlaces(Database& db, int64_t owner) {
    static auto* kept = new KeptReads<int64_t, std::vector<DrivePlace>>;
    return kept->get(db, owner, [&] {
        Statement q(db,
                    "SELECT number, port, box, bay, interface, link_rate, erase_word FROM physical_drives"
                    " WHERE controller_id = ? ORDER BY number");
        q.bind(1, owner);
        std::vector<DrivePlace> places;
        while (q.step())
            places.push_back({q.integer(0), q.text(1), q.integer(2), q.integer(3), q.text(4), as<uint8_t>(q, 5),
                              as<uint16_t>(q, 6)});
        return places;
    });
}

std::vector<LogicalDriveRow> logicalDrives(Database& db, int64_t owner) {
    static auto* kept = new KeptReads<int64_t, std::vector<LogicalDriveRow>>;
    return kept->get(db, owner, [&] {
        // This statement stays open on its row while logicalFrom runs another query for the array
        // of each logical drive.
        Statement q(db, kLogicalDrivesInOrder);
        q.bind(1, owner);
        std::vector<LogicalDriveRow> drives;
        while (q.step()) drives.push_back(logicalFrom(db, q));
        return drives;
    });
}

std::optional<LogicalDriveRow> logicalDriveByNumber(Database& db, int64_t owner, int64_t number) {
    // The key holds both numbers, since a drive number alone would not tell two controllers apart.
    static auto* kept = new KeptReads<std::pair<int64_t, int64_t>, std::optional<LogicalDriveRow>>;
    return kept->get(db, {owner, number}, [&] { return readLogicalDrive(db, owner, number); });
}

int64_t logicalDriveCount(Database& db, int64_t owner) {
    Statement q(db, "SELECT count(*) FROM logical_drives WHERE controller_id = ?");
    // The result of step needs no check, as count(*) without grouping yields one row even when
    // nothing matches; the answer is then 0.
    q.bind(1, owner).step();
    return q.integer(0);
}

namespace {

// Left open after the owner condition, like the drive columns, but the endings are added anew on
// each call.
const char* const kTapeColumns =
    "SELECT id, number, model, serial, port, box, bay, boot_recovery FROM tape_drives WHERE controller_id = ?";

TapeDriveRow tapeFrom(const Statement& q) {
    TapeDriveRow t;
    t.id = q.integer(0);
    t.number = q.integer(1);
    t.model = q.text(2);
    t.serial = q.text(3);
    t.port = q.text(4);
    t.box = q.integer(5);
    t.bay = q.integer(6);
    t.bootRecovery = q.integer(7) != 0;
    return t;
}

}  // namespace

std::vector<TapeDriveRow> tapeDrives(Database& db, int64_t owner) {
    Statement q(db, std::string(kTapeColumns) + " ORDER BY number");
    q.bind(1, owner);
    std::vector<TapeDriveRow> tapes;
    while (q.step()) tapes.push_back(tapeFrom(q));
    return tapes;
}

std::optional<TapeDriveRow> tapeDriveByNumber(Database& db, int64_t owner, int64_t number) {
    Statement q(db, std::string(kTapeColumns) + " AND number = ?");
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    return tapeFrom(q);
}

// Keyed by storage system and not by controller, so controllers with the same storageSystemId get
// the same list.
std::vector<InitiatorRow> initiators(Database& db, int64_t storageSystem) {
    Statement q(db,
                "SELECT wwpn, connection_name, host_mode, logged_in, access_id FROM initiators"
                " WHERE storage_system_id = ? ORDER BY id");
    q.bind(1, storageSystem);
    std::vector<InitiatorRow> rows;
    while (q.step()) rows.push_back({q.blob(0), q.text(1), q.text(2), q.integer(3) != 0, q.text(4)});
    return rows;
}

std::string joinNumbers(const std::vector<int64_t>& numbers) {
    std::string text;
    // Empty text marks the first number, which gets no comma: 3 and 7 give "3,7", and an empty
    // list gives an empty text.
    for (int64_t n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

// The reverse of joinNumbers. Empty items are skipped, so "3,,7" gives 3 and 7 and an empty text
// gives no numbers. An item that does not begin with a number, or does not fit 64 bits, makes
// std::stoll throw, and the exception passes through the row readers that call this.
std::vector<int64_t> splitNumbers(const std::string& text) {
    std::vector<int64_t> numbers;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) numbers.push_back(std::stoll(item));
    return numbers;
}

}  // namespace Sim
