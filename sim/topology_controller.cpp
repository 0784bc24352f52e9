/*
 * Turns one controller's JSON description, plus its placement, into database rows: the controller
 * itself, its cache module, its pace of transformations and erases, and two byte records kept as
 * blobs. loadController writes the controllers row first, because the other rows are keyed by the
 * id that insert yields, and returns that id. loadControllerPorts is a separate step that takes
 * the id; when the description names no ports it derives them from the drives and enclosures
 * already stored for the controller, so those must be loaded before it runs. Absent keys mostly
 * fall back to defaults, and values the code rejects are reported by throwing TopologyError.
 */
#include "sim/topology_controller.h"

#include "sim/fixed_forms.h"
#include "sim/state_rows.h"
#include "sim/topology_values.h"
#include "sim/wire_text.h"

#include "sim/controller_state_rows.h"

#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <set>

namespace Sim {

using nlohmann::json;

namespace {

// A controller the topology gives no drive counts has the most the fixed forms hold.
constexpr int64_t kDefaultMaxLogical = kFixedLogicalDrives;
constexpr int64_t kDefaultMaxPhysical = kFixedPhysicalDrives;
// Status reads a change of layout takes from its start to its end.
constexpr int64_t kTransformationReads = 8;
// Default for "erase_reads"; like the transformation default above, it applies only when the
// description gives no count of its own.
constexpr int64_t kEraseReads = 4;
constexpr int64_t kKiBPerMB = 1024;
constexpr int64_t kMostPercent = 100;
constexpr int64_t kTenthsPerSecond = 10;
// These kinds go to inventedWwn together with a number. Storage system 2 at position 0 and
// controller 2 at port 0 both give the number 32, so the kind is all that differs between the two
// calls.
constexpr uint8_t kPortWwnKind = 2;
constexpr uint8_t kSasAddressKind = 3;

// Cache flags of the accelerator record.
constexpr int64_t kCacheConfigured = 0x1;
constexpr int64_t kCacheTemporarilyOff = 0x2;
constexpr int64_t kCachePermanentlyOff = 0x4;
constexpr int64_t kCacheValidData = 0x8;
constexpr int64_t kCacheLowBatteryLoss = 0x10;

// The idle time before surface analysis, kept in tenths of a second in 16 bits.
uint16_t surfaceDelayTenths(const json& c) {
    // The upper limit is divided by ten before the multiplication, so the product still fits the
    // 16-bit result. The default of 3 seconds becomes 30.
    return static_cast<uint16_t>(bounded(c, "surface_delay", 3, kMostInWord / kTenthsPerSecond) * kTenthsPerSecond);
}

// A logical drive's status keeps, past its fixed part, five drive maps and then two bytes a drive
// before its last area; 16-bit offsets locate them, so no controller reports more drives.
constexpr int64_t mostPhysicalDrives() {
    // The loop asks whether one more drive would still fit, which is why it works with drives + 1.
    // A map needs one bit a drive rounded up to bytes, and (drives + 8) / 8 is that size for
    // drives + 1: testing the 8th drive gives 15 / 8 = 1 byte, testing the 9th gives 16 / 8 = 2.
    int64_t drives = 0;
    while (int64_t{sizeof(_LOGICAL_DRIVE_STATUS)} + 5 * ((drives + 8) / 8) + 2 * (drives + 1) <= kMostInWord) ++drives;
    return drives;
}
// Computed at compile time from the size of the status structure, so a change to that structure
// moves the limit accepted for "max_physical".
constexpr int64_t kMostPhysicalDrives = mostPhysicalDrives();

// Accepts either a word or a raw number; the number is used directly, without being matched to the
// three words. An absent key gives the fallback, while an unknown word throws with the key's name
// in the message.
uint8_t priority(const json& parameters, const char* key, uint8_t fallback) {
    auto it = parameters.find(key);
    if (it == parameters.end()) return fallback;
    if (it->is_number()) return it->get<uint8_t>();
    const std::string word = it->get<std::string>();
    if (word == "low") return 0;
    if (word == "medium") return 64;
    if (word == "high") return 128;
    throw TopologyError(std::string(key) + " is low, medium, high or a number");
}

// An absent key and the word "auto" mean the same and give 0xFFFF. Any other string fails in the
// numeric conversion, which throws a JSON type error.
uint16_t queueDepth(const json& parameters) {
    auto it = parameters.find("queue_depth");
    if (it == parameters.end() || (it->is_string() && it->get<std::string>() == "auto")) return 0xFFFF;
    return it->get<uint16_t>();
}

// The record the controller answers SENSE CONTROLLER PARAMETERS with and SET CONTROLLER
// PARAMETERS replaces; the hardware name of a storage system's controller is its box name.
std::vector<uint8_t> parameterRecord(const json& c, const ControllerPlacement& placement) {
    const json& p = child(c, "parameters");
    // Value-initialised, so fields not set below go out as zero. The structure is copied byte for
    // byte at the end, which makes its layout the stored format.
    _CONTROLLER_PARAMETERS record{};
    record.bControllerConfigurationFlags =
        static_cast<uint8_t>((flag(p, "degraded_performance_optimization", false) ? 0x08 : 0) |
                             (flag(p, "inconsistency_repair", false) ? 0x04 : 0));
    record.wQueueDepth = queueDepth(p);
    // The sense is inverted: sorting on, the default, is stored as 0 and sorting off as 1.
    record.bElevatorState = flag(p, "elevator_sort", true) ? 0 : 1;
    record.bRebuildPriority = priority(p, "rebuild_priority", 64);
    record.bExpandPriority = priority(p, "expand_priority", 64);
    record.bPOSTPromptTimeout = static_cast<uint8_t>(bounded(p, "post_timeout", 15, kMostInByte));
    record.bDriveConfigurationFlags = flag(p, "drive_write_cache", false) ? 0x01 : 0;
    const std::string name = placement.storageSystem ? placement.boxName : text(c, "hardware_name");
    copyText(record.sHardwareName, sizeof(record.sHardwareName), name);
    copyText(record.sAccessID, sizeof(record.sAccessID), text(c, "access_id"));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(record));
}

// The controller's own surface-analysis settings: how eagerly it scans, after how long idle, and
// when in the week; "present": false gives a controller without them.
std::vector<uint8_t> surfaceSettings(const json& c) {
    const json& surface = child(c, "surface_analysis");
    // An empty vector stands for absent settings. loadController still stores a row for it, with
    // an empty blob.
    if (!flag(surface, "present", true)) return {};
    struct Priority {
        const char* word;
        uint32_t options;
        uint16_t code;
    };
    // "idle" and "disabled" share code 0 and are told apart only by their options, 0 against 3.
    // Both fields must therefore be set from the same entry.
    const Priority priorities[] = {
        {"high", 3, 0x76}, {"medium", 3, 0x40}, {"low", 3, 1}, {"idle", 0, 0}, {"disabled", 3, 0}};
    const std::string word = text(surface, "priority", "idle");
    const Priority* chosen = nullptr;
    for (const Priority& p : priorities)
        if (word == p.word) chosen = &p;
    if (!chosen) throw TopologyError("a surface-analysis priority is high, medium, low, idle or disabled");
    _SURFACE_ANALYSIS_SETTINGS settings{};
    settings.dwOptions = chosen->options;
    settings.wSurfaceAnalysisPriority = chosen->code;
    // The delay is read from the controller's own description, not from "surface_analysis".
    // Disabling analysis zeroes it in this record only; the surface_delay column of the
    // controllers row keeps the configured value.
    settings.wConcurrentIdleDelay = word == "disabled" ? 0 : surfaceDelayTenths(c);
    settings.bNextScanFrequency = 1;
    const json& week = list(surface, "schedule");
    // A schedule is either left out, leaving the zeros of the initialised structure, or complete.
    // This check also keeps the index below within seven days.
    if (!week.empty() && week.size() != 7) throw TopologyError("a surface-analysis schedule has seven days");
    for (size_t day = 0; day < week.size(); ++day) {
        // Each day is a pair of start hour and length in hours, so [22, 6] starts at 22 and lasts
        // 6. A day with fewer than two entries makes at() throw. The values are checked as 64-bit
        // integers before being narrowed to bytes.
        const auto start = week[day].at(0).get<int64_t>(), hours = week[day].at(1).get<int64_t>();
        if (start < 0 || start > 24 || hours < 0 || hours > 24)
            throw TopologyError("a scheduled day starts and lasts 0 to 24 hours");
        settings.bExpectedIdleTimeStart[day] = static_cast<uint8_t>(start);
        settings.bExpectedIdleTimeDuration[day] = static_cast<uint8_t>(hours);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&settings);
    return std::vector<uint8_t>(bytes, bytes + sizeof(settings));
}

// The status picks at most one flag, and "not_configured" picks none. The two data conditions are
// then added independently of it: "ok" with "valid_data" gives 0x1 | 0x8 = 0x9.
int64_t cacheFlags(const json& cache) {
    const std::string status = text(cache, "status", "ok");
    int64_t flags = 0;
    if (status == "ok") {
        flags = kCacheConfigured;
    } else if (status == "temporarily_disabled") {
        flags = kCacheTemporarilyOff;
    } else if (status == "permanently_disabled") {
        flags = kCachePermanentlyOff;
    } else if (status != "not_configured") {
        throw TopologyError("cache status is ok, not_configured, temporarily_disabled or permanently_disabled");
    }
    if (flag(cache, "valid_data", false)) flags |= kCacheValidData;
    if (flag(cache, "low_battery_loss", false)) flags |= kCacheLowBatteryLoss;
    return flags;
}

// A cache module with two charged batteries, unless the topology says otherwise; "present":
// false gives a controller without a module.
void loadCache(Database& db, int64_t controller, const json& cache) {
    int64_t batteries = 0, charged = 0, failed = 0;
    // The key is tested first because indexing a constant JSON object with a missing key is not
    // allowed. An explicit empty list is kept as such and gives a module with no batteries.
    const json& packs = cache.contains("batteries") ? cache["batteries"] : json::array({"charged", "charged"});
    for (const json& pack : packs) {
        const std::string state = pack.get<std::string>();
        if (state == "charged") {
            // The bit number is the battery's place in the list. A charging battery is counted but
            // sets neither mask: charged, failed, charging gives 3 batteries, charged 0b001 and
            // failed 0b010.
            charged |= int64_t{1} << batteries;
        } else if (state == "failed") {
            failed |= int64_t{1} << batteries;
        } else if (state != "charging") {
            throw TopologyError("a battery is charged, charging or failed");
        }
        ++batteries;
    }
    if (batteries > 16) throw TopologyError("a cache module has at most 16 batteries");
    // The controller reports its cache in megabytes in 16 bits; the parts of it are shares of that.
    const int64_t totalMB = bounded(cache, "total_mb", 256, kMostInWord);
    // Sizes are described in megabytes but stored in KiB. With the defaults, 256 MB is 262144 KiB,
    // of which 25 percent gives 65536 for reading and 75 percent gives 196608 for writing.
    const int64_t total = totalMB * kKiBPerMB;
    const int64_t readPercent = bounded(cache, "read_percent", 25, kMostPercent);
    const int64_t writePercent = bounded(cache, "write_percent", 75, kMostPercent);
    // The row is written even when "present" is false; only the present column tells the two cases
    // apart. The non-battery part is bounded by the total size, so it cannot be larger than the
    // module.
    Statement(db,
              "INSERT INTO cache_modules(controller_id, present, total_kib, non_battery_kib, read_percent,"
              " write_percent, default_read_percent, default_write_percent, flags, disable_code, batteries, charged,"
              " failed, parity_read_errors, parity_write_errors, disabled, read_kib, write_kib)"
              " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(1, controller)
        .bind(2, flag(cache, "present", true) ? 1 : 0)
        .bind(3, total)
        .bind(4, bounded(cache, "non_battery_mb", 0, totalMB) * kKiBPerMB)
        .bind(5, readPercent)
        .bind(6, writePercent)
        .bind(7, bounded(cache, "default_read_percent", 25, kMostPercent))
        .bind(8, bounded(cache, "default_write_percent", 75, kMostPercent))
        .bind(9, cacheFlags(cache))
        .bind(10, number(cache, "disable_code", 0))
        .bind(11, batteries)
        .bind(12, charged)
        .bind(13, failed)
        .bind(14, bounded(cache, "parity_read_errors", 0, kMostInWord))
        .bind(15, bounded(cache, "parity_write_errors", 0, kMostInWord))
        .bind(16, flag(cache, "disabled", false) ? 1 : 0)
        .bind(17, total * readPercent / kMostPercent)
        .bind(18, total * writePercent / kMostPercent)
        .run();
}

// Packs a list of integers into the single text value that one column holds. An entry that is not
// a number throws during conversion.
std::string numbersOf(const json& c, const char* key) {
    std::vector<int64_t> numbers;
    for (const json& n : list(c, key)) numbers.push_back(n.get<int64_t>());
    return joinNumbers(numbers);
}

}  // namespace

// Requires placement to carry 0 for a storage system or configuration owner that does not apply. A
// controller in a storage system takes its chassis serial, product id and hardware name from the
// placement, and the same keys in its own description are then not used.
int64_t loadController(Database& db, const json& c, const ControllerPlacement& placement) {
    const ControllerFeatures features = controllerFeatures(list(c, "features"));
    const json& stripes = child(c, "max_stripe");
    const std::string revision = text(c, "marketing_revision");
    Statement insert(
        db,
        "INSERT INTO controllers(storage_system_id, config_owner, position, slot, model_code, firmware,"
        " serial, chassis_serial, cache_serial, product_id, sas, max_logical, max_physical, pci_domain,"
        " pci_bus, pci_device, pci_function, location_form, cabinet, cell, io_cabinet, io_bay, io_chassis,"
        " role, controller_flags, more_flags, yet_more_flags, features, pkw, marketing_revision, build,"
        " max_safe_stripe_mb, max_stripe_r01, max_stripe_r45, max_stripe_r6, buses, port_wwn,"
        " surface_delay, mnp_delay, expansion_memory, redundancy_failure, slot_flag, lun_ownership,"
        " preferred_ownership)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Zero means no storage system and is stored as NULL. A missing owner is also NULL for now and
    // is filled in once the row has an id.
    placement.storageSystem ? insert.bind(1, placement.storageSystem) : insert.bindNull(1);
    placement.configOwner ? insert.bind(2, placement.configOwner) : insert.bindNull(2);
    insert.bind(3, placement.position)
        .bind(4, number(c, "slot", 255))
        .bind(5, number(c, "model_code", 0))
        .bind(6, text(c, "firmware", "1.00"))
        .bind(7, text(c, "serial"))
        .bind(8, placement.storageSystem ? placement.chassisSerial : text(c, "chassis_serial"))
        .bind(9, text(c, "cache_serial"))
        .bind(10, placement.storageSystem ? placement.productId : text(c, "product_id"))
        .bind(11, flag(c, "sas", true) ? 1 : 0)
        .bind(12, bounded(c, "max_logical", kDefaultMaxLogical, kMostInWord))
        .bind(13, bounded(c, "max_physical", kDefaultMaxPhysical, kMostPhysicalDrives));
    // Parameters 14 to 23, from pci_domain to io_chassis, are left to this call; the numbering
    // below resumes at 24. Adding or moving a column means renumbering the binds after it.
    bindHostPlace(insert, 14, c);
    // Without an explicit role, position 0 is active and other positions are standby. Further
    // down, only the first byte of the marketing revision is stored, as a number: "B" becomes 66,
    // and the unsigned cast keeps bytes above 127 from turning negative.
    insert.bind(24, text(c, "role", placement.position == 0 ? "active" : "standby"))
        .bind(25, features.controllerFlags)
        .bind(26, features.moreFlags)
        .bind(27, features.yetMoreFlags)
        .bind(28, features.supported)
        .bind(29, number(c, "pkw", 0))
        .bind(30, revision.empty() ? 0 : static_cast<unsigned char>(revision[0]))
        .bind(31, number(c, "build", 0))
        .bind(32, bounded(c, "max_safe_stripe_mb", 0, kMostInDoubleWord))
        .bind(33, bounded(stripes, "raid01", 0, kMostInWord))
        .bind(34, bounded(stripes, "raid45", 0, kMostInWord))
        .bind(35, bounded(stripes, "raid6", 0, kMostInWord))
        .bind(36, bounded(c, "buses", 0, kMostInByte));
    if (placement.storageSystem) {
        // Leaves 16 numbers for each storage system, so its controllers stay distinct while
        // positions are below 16: system 3, position 1 gives 49.
        const auto invented = static_cast<uint64_t>(placement.storageSystem * 16 + placement.position);
        insert.bindBlob(37, c.contains("port_wwn") ? wwn(text(c, "port_wwn")) : inventedWwn(kPortWwnKind, invented));
    } else {
        insert.bindNull(37);
    }
    // Expansion memory is limited to the maximum divided by 1024, so that its size in KiB stays
    // within that maximum. "io_slot" falls back to the controller's position.
    insert.bind(38, surfaceDelayTenths(c))
        .bind(39, bounded(c, "mnp_delay", 60, kMostInWord))
        .bind(40, bounded(c, "expansion_memory_mb", 0, kMostInDoubleWord / kKiBPerMB) * kKiBPerMB)
        .bind(41, number(c, "failure_reason", 0))
        .bind(42, number(c, "io_slot", placement.position))
        .bind(43, numbersOf(c, "owns"))
        .bind(44, numbersOf(c, "prefers"))
        .run();
    // Must be read before loadCache and the later statements insert rows of their own.
    const int64_t id = db.lastInsertId();
    // A controller placed without an owner owns its own configuration. This takes a second
    // statement because the id exists only after the insert.
    if (!placement.configOwner)
        Statement(db, "UPDATE controllers SET config_owner = id WHERE id = ?").bind(1, id).run();
    loadCache(db, id, child(c, "cache"));
    const int64_t transformationReads = number(c, "transformation_reads", kTransformationReads);
    if (transformationReads < 1) throw TopologyError("a transformation takes at least one status read");
    Statement(db, "INSERT INTO transformation_pace(controller_id, reads) VALUES(?,?)")
        .bind(1, id)
        .bind(2, transformationReads)
        .run();
    const int64_t eraseReads = number(c, "erase_reads", kEraseReads);
    if (eraseReads < 1) throw TopologyError("an erase takes at least one status read");
    Statement(db, "INSERT INTO erase_pace(controller_id, reads) VALUES(?,?)").bind(1, id).bind(2, eraseReads).run();
    // Both pairs must have the same type for the braced list to deduce. Each record becomes one
    // row, told apart by its kind.
    for (const auto& record : {std::make_pair(kParameterRecord, parameterRecord(c, placement)),
                               std::make_pair(kSurfaceSettingsRecord, surfaceSettings(c))})
        Statement(db, "INSERT INTO controller_records(controller_id, kind, bytes) VALUES(?, ?, ?)")
            .bind(1, id)
            .bind(2, std::string(record.first))
            .bindBlob(3, record.second)
            .run();
    return id;
}

// Ports keep the order of the list, which becomes their position. An empty address means none was
// given, and one is invented when the row is written.
void loadControllerPorts(Database& db, int64_t controller, const json& description) {
    struct Port {
        std::string name;
        std::vector<uint8_t> address;
    };
    std::vector<Port> ports;
    for (const json& p : list(description, "ports"))
        ports.push_back(
            {text(p, "name"), p.contains("sas_address") ? wwn(text(p, "sas_address")) : std::vector<uint8_t>()});
    if (ports.empty()) {
        // The set sorts the names, so derived positions do not depend on the order of the query's
        // rows: drives on 2I and 1I give 1I position 0 and 2I position 1. Rows with an empty port
        // name are skipped, and if no name remains the controller gets a single port 1I.
        std::set<std::string> names;
        Statement used(db,
                       "SELECT port FROM physical_drives WHERE controller_id = ?1 UNION"
                       " SELECT port FROM enclosures WHERE controller_id = ?1");
        used.bind(1, controller);
        while (used.step())
            if (!used.text(0).empty()) names.insert(used.text(0));
        if (names.empty()) names.insert("1I");
        for (const std::string& name : names) ports.push_back({name, {}});
    }
    int64_t position = 0;
    for (const Port& port : ports) {
        // This must come before the insert, which looks at the name's last character to decide
        // whether the port is external: 1E is, 1I is not. Taking the last character of an empty
        // string is undefined.
        if (port.name.empty()) throw TopologyError("a controller port needs a name");
        Statement(db,
                  "INSERT INTO controller_ports(controller_id, position, external, name, sas_address)"
                  " VALUES(?,?,?,?,?)")
            .bind(1, controller)
            .bind(2, position)
            .bind(3, port.name.back() == 'E' ? 1 : 0)
            .bind(4, port.name)
            .bindBlob(5, port.address.empty()
                             ? inventedWwn(kSasAddressKind, static_cast<uint64_t>(controller * 16 + position))
                             : port.address)
            .run();
        // The position also feeds the invented address, as controller * 16 + position, so port 3
        // of controller 2 uses 35. Numbers stay distinct between controllers while positions are
        // below 16.
        ++position;
    }
}

}  // namespace Sim
