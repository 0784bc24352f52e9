#include "sim/topology/topology_controller.h"

#include "sim/base/fixed_forms.h"
#include "sim/state/state_rows.h"
#include "sim/base/wire_text.h"

#include "sim/state/controller_state_rows.h"

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <set>

namespace Sim {

namespace {

// A controller the topology gives no drive counts has the most the fixed forms hold.
constexpr int64_t kDefaultMaxLogical = kFixedLogicalDrives;
constexpr int64_t kDefaultMaxPhysical = kFixedPhysicalDrives;
// Status reads a change of layout takes from its start to its end.
constexpr int64_t kTransformationReads = 8;
constexpr int64_t kEraseReads = 4;
constexpr int64_t kKiBPerMB = 1024;
constexpr int64_t kMostPercent = 100;
constexpr int64_t kTenthsPerSecond = 10;
constexpr int64_t kMostBatteries = 16;
constexpr int64_t kHoursPerDay = 24;
constexpr uint8_t kPortWwnKind = 2;
constexpr uint8_t kSasAddressKind = 3;
constexpr size_t kFirmwareLength = sizeof(_IDENTIFY_CONTROLLER::sRAMFirmwareRev);
constexpr size_t kMarketingRevisionLength = sizeof(_IDENTIFY_CONTROLLER::cMarketingRevision);
constexpr size_t kAccessIdLength = sizeof(_CONTROLLER_PARAMETERS::sAccessID);
// The ports of each kind (internal, external) the controller's subsystem record lists.
constexpr size_t kMostPortsOfAKind =
    sizeof(_SUBSYSTEM_PARAMETERS::internalPortInfo) / sizeof(_SUBSYSTEM_PARAMETERS::internalPortInfo[0]);

// Cache flags of the accelerator record.
constexpr int64_t kCacheConfigured = 0x1;
constexpr int64_t kCacheTemporarilyOff = 0x2;
constexpr int64_t kCachePermanentlyOff = 0x4;
constexpr int64_t kCacheValidData = 0x8;
constexpr int64_t kCacheLowBatteryLoss = 0x10;

// The idle time before surface analysis, kept in tenths of a second in 16 bits.
uint16_t surfaceDelayTenths(const TopologyValue& c) {
    return static_cast<uint16_t>(c.integer("surface_delay", 3, 0, kMostInWord / kTenthsPerSecond) * kTenthsPerSecond);
}

// A logical drive's status keeps, past its fixed part, five drive maps and then two bytes a drive
// before its last area; 16-bit offsets locate them, so no controller reports more drives.
constexpr int64_t mostPhysicalDrives() {
    int64_t drives = 0;
    while (int64_t{sizeof(_LOGICAL_DRIVE_STATUS)} + 5 * ((drives + 8) / 8) + 2 * (drives + 1) <= kMostInWord) ++drives;
    return drives;
}
constexpr int64_t kMostPhysicalDrives = mostPhysicalDrives();

// A priority as a word or as the byte the controller keeps.
uint8_t priority(const TopologyValue& parameters, const char* key, uint8_t fallback) {
    const TopologyValue value = parameters.member(key);
    if (value.absent()) return fallback;
    if (value.raw() == "low") return 0;
    if (value.raw() == "medium") return 64;
    if (value.raw() == "high") return 128;
    return static_cast<uint8_t>(value.integer(0, kMostInByte, "low, medium, high"));
}

uint16_t queueDepth(const TopologyValue& parameters) {
    const TopologyValue value = parameters.member("queue_depth");
    if (value.absent() || value.raw() == "auto") return 0xFFFF;
    return static_cast<uint16_t>(value.integer(0, kMostInWord, "auto"));
}

std::vector<uint8_t> bytesOf(const void* record, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The record the controller answers SENSE CONTROLLER PARAMETERS with and SET CONTROLLER
// PARAMETERS replaces; the hardware name of a storage system's controller is its box name.
std::vector<uint8_t> parameterRecord(const TopologyValue& c, const ControllerPlacement& placement) {
    const TopologyValue p = c.child("parameters");
    _CONTROLLER_PARAMETERS record{};
    record.bControllerConfigurationFlags =
        static_cast<uint8_t>((p.flag("degraded_performance_optimization", false) ? 0x08 : 0) |
                             (p.flag("inconsistency_repair", false) ? 0x04 : 0));
    record.wQueueDepth = queueDepth(p);
    record.bElevatorState = p.flag("elevator_sort", true) ? 0 : 1;
    record.bRebuildPriority = priority(p, "rebuild_priority", 64);
    record.bExpandPriority = priority(p, "expand_priority", 64);
    record.bPOSTPromptTimeout = static_cast<uint8_t>(p.integer("post_timeout", 15, 0, kMostInByte));
    record.bDriveConfigurationFlags = p.flag("drive_write_cache", false) ? 0x01 : 0;
    const std::string name =
        placement.storageSystem ? placement.boxName : c.text("hardware_name", "", kHardwareNameLength);
    copyText(record.sHardwareName, sizeof(record.sHardwareName), name);
    copyText(record.sAccessID, sizeof(record.sAccessID), c.text("access_id", "", kAccessIdLength));
    return bytesOf(&record, sizeof(record));
}

// What a surface-analysis priority sets: the options, the priority code and whether the idle
// delay applies.
struct SurfacePriority {
    uint32_t options;
    uint16_t code;
    bool idleDelay;
};

SurfacePriority surfacePriority(const TopologyValue& surface) {
    static const WordTable<SurfacePriority> priorities{{"high", {3, 0x76, true}},
                                                       {"medium", {3, 0x40, true}},
                                                       {"low", {3, 1, true}},
                                                       {"idle", {0, 0, true}},
                                                       {"disabled", {3, 0, false}}};
    return meaningOf(surface.member("priority"), priorities, "idle");
}

// Seven [start hour, hours] pairs from Sunday, or none.
void scheduleWeek(const TopologyValue& surface, _SURFACE_ANALYSIS_SETTINGS& settings) {
    const TopologyValue week = surface.member("schedule");
    const std::vector<TopologyValue> days = week.absent() ? std::vector<TopologyValue>() : week.elements();
    if (!days.empty() && days.size() != 7) week.refuse("seven [start hour, hours] pairs");
    for (size_t day = 0; day < days.size(); ++day) {
        const std::vector<TopologyValue> pair = days[day].elements();
        if (pair.size() != 2) days[day].refuse("a pair [start hour, hours]");
        settings.bExpectedIdleTimeStart[day] = static_cast<uint8_t>(pair[0].integer(0, kHoursPerDay));
        settings.bExpectedIdleTimeDuration[day] = static_cast<uint8_t>(pair[1].integer(0, kHoursPerDay));
    }
}

// The controller's own surface-analysis settings: how eagerly it scans, after how long idle, and
// when in the week; "present": false gives a controller without them.
std::vector<uint8_t> surfaceSettings(const TopologyValue& c) {
    const TopologyValue surface = c.child("surface_analysis");
    const bool present = surface.flag("present", true);
    const SurfacePriority chosen = surfacePriority(surface);
    _SURFACE_ANALYSIS_SETTINGS settings{};
    settings.dwOptions = chosen.options;
    settings.wSurfaceAnalysisPriority = chosen.code;
    settings.wConcurrentIdleDelay = chosen.idleDelay ? surfaceDelayTenths(c) : 0;
    settings.bNextScanFrequency = 1;
    scheduleWeek(surface, settings);
    return present ? bytesOf(&settings, sizeof(settings)) : std::vector<uint8_t>();
}

int64_t cacheFlags(const TopologyValue& cache) {
    static const WordTable<int64_t> states{{"ok", kCacheConfigured},
                                           {"not_configured", 0},
                                           {"temporarily_disabled", kCacheTemporarilyOff},
                                           {"permanently_disabled", kCachePermanentlyOff}};
    int64_t flags = meaningOf(cache.member("status"), states, "ok");
    if (cache.flag("valid_data", false)) flags |= kCacheValidData;
    if (cache.flag("low_battery_loss", false)) flags |= kCacheLowBatteryLoss;
    return flags;
}

// The batteries of a cache module, one bit each in the charged and the failed maps; two charged
// ones unless the topology lists them.
struct Batteries {
    int64_t count = 0, charged = 0, failed = 0;
};

Batteries batteriesOf(const TopologyValue& cache) {
    if (!cache.has("batteries")) return {2, 0x3, 0};
    const TopologyValue listed = cache.member("batteries");
    const std::vector<TopologyValue> packs = listed.elements();
    if (static_cast<int64_t>(packs.size()) > kMostBatteries)
        listed.refuse("a list of at most " + std::to_string(kMostBatteries) + " batteries");
    Batteries batteries;
    for (const TopologyValue& pack : packs) {
        const std::string state = pack.word({"charged", "charging", "failed"});
        if (state == "charged") batteries.charged |= int64_t{1} << batteries.count;
        if (state == "failed") batteries.failed |= int64_t{1} << batteries.count;
        ++batteries.count;
    }
    return batteries;
}

// A cache module with two charged batteries, unless the topology says otherwise; "present":
// false gives a controller without a module. The controller reports its cache in megabytes in
// 16 bits; the parts of it are shares of that.
void loadCache(Database& db, int64_t controller, const TopologyValue& cache) {
    const Batteries batteries = batteriesOf(cache);
    const int64_t totalMB = cache.integer("total_mb", 256, 0, kMostInWord);
    const int64_t total = totalMB * kKiBPerMB;
    const int64_t readPercent = cache.integer("read_percent", 25, 0, kMostPercent);
    const int64_t writePercent = cache.integer("write_percent", 75, 0, kMostPercent);
    Statement(db,
              "INSERT INTO cache_modules(controller_id, present, total_kib, non_battery_kib, read_percent,"
              " write_percent, default_read_percent, default_write_percent, flags, disable_code, batteries, charged,"
              " failed, parity_read_errors, parity_write_errors, disabled, read_kib, write_kib)"
              " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .bind(1, controller)
        .bind(2, cache.flag("present", true) ? 1 : 0)
        .bind(3, total)
        .bind(4, cache.integer("non_battery_mb", 0, 0, totalMB) * kKiBPerMB)
        .bind(5, readPercent)
        .bind(6, writePercent)
        .bind(7, cache.integer("default_read_percent", 25, 0, kMostPercent))
        .bind(8, cache.integer("default_write_percent", 75, 0, kMostPercent))
        .bind(9, cacheFlags(cache))
        .bind(10, cache.integer("disable_code", 0, 0, kMostInWord))
        .bind(11, batteries.count)
        .bind(12, batteries.charged)
        .bind(13, batteries.failed)
        .bind(14, cache.integer("parity_read_errors", 0, 0, kMostInWord))
        .bind(15, cache.integer("parity_write_errors", 0, 0, kMostInWord))
        .bind(16, cache.flag("disabled", false) ? 1 : 0)
        .bind(17, total * readPercent / kMostPercent)
        .bind(18, total * writePercent / kMostPercent)
        .run();
}

// Logical-drive numbers, each one a bit of the controller's ownership maps.
std::string numbersOf(const TopologyValue& c, const char* key, int64_t maxLogical) {
    std::vector<int64_t> numbers;
    for (const TopologyValue& n : c.list(key)) numbers.push_back(n.integer(0, maxLogical - 1));
    return joinNumbers(numbers);
}

const char* const kInsertController =
    "INSERT INTO controllers(storage_system_id, config_owner, position, slot, model_code, firmware,"
    " serial, chassis_serial, cache_serial, product_id, sas, max_logical, max_physical, pci_domain,"
    " pci_bus, pci_device, pci_function, location_form, cabinet, cell, io_cabinet, io_bay, io_chassis,"
    " role, controller_flags, more_flags, yet_more_flags, features, pkw, marketing_revision, build,"
    " max_safe_stripe_mb, max_stripe_r01, max_stripe_r45, max_stripe_r6, buses, port_wwn,"
    " surface_delay, mnp_delay, expansion_memory, redundancy_failure, slot_flag, lun_ownership,"
    " preferred_ownership)"
    " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Columns 1 to 13: where the controller stands, who it is and how many drives it takes.
void bindIdentity(Statement& insert, const TopologyValue& c, const ControllerPlacement& placement) {
    placement.storageSystem ? insert.bind(1, placement.storageSystem) : insert.bindNull(1);
    placement.configOwner ? insert.bind(2, placement.configOwner) : insert.bindNull(2);
    insert.bind(3, placement.position)
        .bind(4, c.integer("slot", 255, 0, kMostInByte))
        .bind(5, c.integer("model_code", 0, 0, kMostInDoubleWord))
        .bind(6, c.text("firmware", "1.00", kFirmwareLength))
        .bind(7, c.text("serial", "", kSerialNumberLength))
        .bind(8, placement.storageSystem ? placement.chassisSerial : c.text("chassis_serial", "", kChassisSerialLength))
        .bind(9, c.text("cache_serial", "", kSerialNumberLength))
        .bind(10, placement.storageSystem ? placement.productId : c.text("product_id", "", kProductIdLength))
        .bind(11, c.flag("sas", true) ? 1 : 0)
        .bind(12, c.integer("max_logical", kDefaultMaxLogical, 0, kMostInWord))
        .bind(13, c.integer("max_physical", kDefaultMaxPhysical, 0, kMostPhysicalDrives));
}

// Columns 24 to 36: its role, feature flags and limits as identify reports them.
void bindCapabilities(Statement& insert, const TopologyValue& c, const ControllerPlacement& placement) {
    const ControllerFeatures features = controllerFeatures(c.list("features"));
    const TopologyValue stripes = c.child("max_stripe");
    const std::string revision = c.text("marketing_revision", "", kMarketingRevisionLength);
    insert
        .bind(24, c.word("role", {"active", "standby", "primary", "secondary"},
                         placement.position == 0 ? "active" : "standby"))
        .bind(25, features.controllerFlags)
        .bind(26, features.moreFlags)
        .bind(27, features.yetMoreFlags)
        .bind(28, features.supported)
        .bind(29, c.integer("pkw", 0, 0, kMostInByte))
        .bind(30, revision.empty() ? 0 : static_cast<unsigned char>(revision[0]))
        .bind(31, c.integer("build", 0, 0, kMostInWord))
        .bind(32, c.integer("max_safe_stripe_mb", 0, 0, kMostInDoubleWord))
        .bind(33, stripes.integer("raid01", 0, 0, kMostInWord))
        .bind(34, stripes.integer("raid45", 0, 0, kMostInWord))
        .bind(35, stripes.integer("raid6", 0, 0, kMostInWord))
        .bind(36, c.integer("buses", 0, 0, kMostInByte));
}

// Columns 37 to 44: its port name in a storage system, delays, and what a storage system's
// controller reports of the pair (its I/O slot is bit 0 of the slot flags).
void bindPairPart(Statement& insert, const TopologyValue& c, const ControllerPlacement& placement) {
    if (placement.storageSystem) {
        const auto invented = static_cast<uint64_t>(placement.storageSystem * 16 + placement.position);
        insert.bindBlob(37, c.has("port_wwn") ? c.member("port_wwn").wwn() : inventedWwn(kPortWwnKind, invented));
    } else {
        insert.bindNull(37);
    }
    const int64_t maxLogical = c.integer("max_logical", kDefaultMaxLogical, 0, kMostInWord);
    insert.bind(38, surfaceDelayTenths(c))
        .bind(39, c.integer("mnp_delay", 60, 0, kMostInWord))
        .bind(40, c.integer("expansion_memory_mb", 0, 0, kMostInDoubleWord / kKiBPerMB) * kKiBPerMB)
        .bind(41, c.integer("failure_reason", 0, 0, kMostInByte))
        .bind(42, c.integer("io_slot", placement.position, 0, 1))
        .bind(43, numbersOf(c, "owns", maxLogical))
        .bind(44, numbersOf(c, "prefers", maxLogical));
}

int64_t insertController(Database& db, const TopologyValue& c, const ControllerPlacement& placement) {
    Statement insert(db, kInsertController);
    bindIdentity(insert, c, placement);
    bindHostPlace(insert, 14, c);
    bindCapabilities(insert, c, placement);
    bindPairPart(insert, c, placement);
    insert.run();
    const int64_t id = db.lastInsertId();
    if (!placement.configOwner)
        Statement(db, "UPDATE controllers SET config_owner = id WHERE id = ?").bind(1, id).run();
    return id;
}

// The status reads a change of layout and a drive's erase take to complete.
void loadPaces(Database& db, int64_t id, const TopologyValue& c) {
    Statement(db, "INSERT INTO transformation_pace(controller_id, reads) VALUES(?,?)")
        .bind(1, id)
        .bind(2, c.integer("transformation_reads", kTransformationReads, 1, kMostInDoubleWord))
        .run();
    Statement(db, "INSERT INTO erase_pace(controller_id, reads) VALUES(?,?)")
        .bind(1, id)
        .bind(2, c.integer("erase_reads", kEraseReads, 1, kMostInDoubleWord))
        .run();
}

void loadRecords(Database& db, int64_t id, const TopologyValue& c, const ControllerPlacement& placement) {
    for (const auto& record : {std::make_pair(kParameterRecord, parameterRecord(c, placement)),
                               std::make_pair(kSurfaceSettingsRecord, surfaceSettings(c))})
        Statement(db, "INSERT INTO controller_records(controller_id, kind, bytes) VALUES(?, ?, ?)")
            .bind(1, id)
            .bind(2, std::string(record.first))
            .bindBlob(3, record.second)
            .run();
}

struct Port {
    std::string name;
    std::vector<uint8_t> address;
};

std::vector<Port> namedPorts(const TopologyValue& description) {
    std::vector<Port> ports;
    for (const TopologyValue& p : description.list("ports")) {
        const std::string name = p.text("name", "", kPortNameLength);
        if (name.empty()) p.fail("a controller port needs a name");
        ports.push_back({name, p.has("sas_address") ? p.member("sas_address").wwn() : std::vector<uint8_t>()});
    }
    return ports;
}

// The distinct ports its drives and enclosures sit on, "1I" when they name none.
std::vector<Port> portsInUse(Database& db, int64_t controller) {
    std::set<std::string> names;
    Statement used(db,
                   "SELECT port FROM physical_drives WHERE controller_id = ?1 UNION"
                   " SELECT port FROM enclosures WHERE controller_id = ?1");
    used.bind(1, controller);
    while (used.step())
        if (!used.text(0).empty()) names.insert(used.text(0));
    if (names.empty()) names.insert("1I");
    std::vector<Port> ports;
    for (const std::string& name : names) ports.push_back({name, {}});
    return ports;
}

// The subsystem record lists so many internal and so many external ports.
void refuseTooManyPorts(const TopologyValue& description, const std::vector<Port>& ports) {
    for (const bool external : {false, true}) {
        const auto count = std::count_if(ports.begin(), ports.end(),
                                         [&](const Port& p) { return (p.name.back() == 'E') == external; });
        if (static_cast<size_t>(count) > kMostPortsOfAKind)
            description.fail("more than " + std::to_string(kMostPortsOfAKind) + (external ? " external" : " internal") +
                             " ports, the most a controller reports");
    }
}

}  // namespace

int64_t loadController(Database& db, const TopologyValue& c, const ControllerPlacement& placement) {
    const int64_t id = insertController(db, c, placement);
    loadCache(db, id, c.child("cache"));
    loadPaces(db, id, c);
    loadRecords(db, id, c, placement);
    return id;
}

void loadControllerPorts(Database& db, int64_t controller, const TopologyValue& description) {
    std::vector<Port> ports = namedPorts(description);
    if (ports.empty()) ports = portsInUse(db, controller);
    refuseTooManyPorts(description, ports);
    int64_t position = 0;
    for (const Port& port : ports) {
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
        ++position;
    }
}

}  // namespace Sim
