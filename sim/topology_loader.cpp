#include "sim/topology_loader.h"

#include "sim/access_control_state.h"
#include "sim/enclosure_state.h"
#include "sim/raid_layout.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace Sim {

using nlohmann::json;

namespace {

const char* const kTables[] = {"meta",
                               "hbas",
                               "storage_systems",
                               "controllers",
                               "physical_drives",
                               "arrays",
                               "array_drives",
                               "logical_drives",
                               "enclosures",
                               "tape_drives",
                               "initiators",
                               "request_log",
                               "faults",
                               "enclosure_state",
                               "firmware_downloads",
                               "access_control",
                               "access_entries",
                               "mode_pages",
                               "logical_drive_blocks",
                               "removed_logical_drives",
                               "host_dropped_logical_drives"};

constexpr unsigned kDefaultMaxLogical = 32;
constexpr unsigned kDefaultMaxPhysical = 128;
constexpr unsigned kBlocksPerKiB = 2;
constexpr unsigned kDefaultStripeKiB = 128;

int64_t number(const json& object, const char* key, int64_t fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_string()) return static_cast<int64_t>(std::stoull(it->get<std::string>(), nullptr, 0));
    return it->get<int64_t>();
}

std::string text(const json& object, const char* key, const std::string& fallback = "") {
    auto it = object.find(key);
    return it == object.end() ? fallback : it->get<std::string>();
}

const json& list(const json& object, const char* key) {
    static const json empty = json::array();
    auto it = object.find(key);
    return it == object.end() ? empty : *it;
}

std::vector<uint8_t> wwn(const std::string& hex) {
    if (hex.size() != 16) throw TopologyError("world-wide name must have 16 hex digits: " + hex);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Location {
    std::string port;
    int64_t box;
    int64_t bay;
};

Location parseLocation(const std::string& where) {
    size_t first = where.find(':');
    size_t second = where.find(':', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw TopologyError("drive location must read port:box:bay: " + where);
    return {where.substr(0, first), std::stoll(where.substr(first + 1, second - first - 1)),
            std::stoll(where.substr(second + 1))};
}

class Loader {
public:
    explicit Loader(Database& db) : db_(db) {}

    void load(const json& topology) {
        for (const json& controller : list(topology, "controllers")) loadLocalController(controller);
        for (const json& hba : list(topology, "hbas")) loadHba(hba);
        Statement(db_, "INSERT INTO meta(key, value) VALUES('topology', ?)")
            .bind(1, text(topology, "name", "unnamed"))
            .run();
    }

private:
    int64_t insertController(const json& c, int64_t hba, int64_t storageSystem, int64_t owner) {
        Statement insert(db_,
                         "INSERT INTO controllers(hba_id, storage_system_id, config_owner, slot, model_code, firmware,"
                         " serial, chassis_serial, cache_serial, access_id, hardware_name, product_id, sas,"
                         " max_logical, max_physical, pci_bus, pci_device, pci_function, role)"
                         " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        hba ? insert.bind(1, hba) : insert.bindNull(1);
        storageSystem ? insert.bind(2, storageSystem) : insert.bindNull(2);
        owner ? insert.bind(3, owner) : insert.bindNull(3);
        const json pci = c.value("pci", json::object());
        insert.bind(4, number(c, "slot", 255))
            .bind(5, number(c, "model_code", 0))
            .bind(6, text(c, "firmware", "1.00"))
            .bind(7, text(c, "serial"))
            .bind(8, text(c, "chassis_serial"))
            .bind(9, text(c, "cache_serial"))
            .bind(10, text(c, "access_id"))
            .bind(11, text(c, "hardware_name"))
            .bind(12, text(c, "product_id"))
            .bind(13, c.value("sas", true) ? 1 : 0)
            .bind(14, number(c, "max_logical", kDefaultMaxLogical))
            .bind(15, number(c, "max_physical", kDefaultMaxPhysical))
            .bind(16, number(pci, "bus", 0xFF))
            .bind(17, number(pci, "device", 0xFF))
            .bind(18, number(pci, "function", 0xFF))
            .bind(19, text(c, "role", "active"))
            .run();
        return sqlite3_last_insert_rowid(db_.handle());
    }

    void loadLocalController(const json& c) {
        int64_t id = insertController(c, 0, 0, 0);
        loadConfiguration(id, c);
    }

    void loadHba(const json& h) {
        const json pci = h.value("pci", json::object());
        Statement(db_,
                  "INSERT INTO hbas(slot, model_code, node_wwn, port_wwn, pci_bus, pci_device, pci_function)"
                  " VALUES(?,?,?,?,?,?,?)")
            .bind(1, number(h, "slot", 255))
            .bind(2, number(h, "model_code", 0))
            .bindBlob(3, wwn(text(h, "node_wwn")))
            .bindBlob(4, wwn(text(h, "port_wwn")))
            .bind(5, number(pci, "bus", 0xFF))
            .bind(6, number(pci, "device", 0xFF))
            .bind(7, number(pci, "function", 0xFF))
            .run();
        int64_t hba = sqlite3_last_insert_rowid(db_.handle());
        for (const json& system : list(h, "storage_systems")) loadStorageSystem(hba, system);
    }

    void loadStorageSystem(int64_t hba, const json& s) {
        Statement(db_, "INSERT INTO storage_systems(product_id, chassis_serial, box_name) VALUES(?,?,?)")
            .bind(1, text(s, "product_id"))
            .bind(2, text(s, "chassis_serial"))
            .bind(3, text(s, "box_name"))
            .run();
        int64_t system = sqlite3_last_insert_rowid(db_.handle());
        const json& controllers = list(s, "controllers");
        if (controllers.empty()) throw TopologyError("a storage system needs at least one controller");
        int64_t owner = 0;
        for (const json& c : controllers) {
            json merged = c;
            merged["product_id"] = text(s, "product_id");
            merged["chassis_serial"] = text(s, "chassis_serial");
            int64_t id = insertController(merged, hba, system, owner);
            if (!owner) {
                owner = id;
                Statement(db_, "UPDATE controllers SET config_owner = id WHERE id = ?").bind(1, id).run();
            }
        }
        loadConfiguration(owner, s);
        AccessControlRow control;
        control.storageSystem = system;
        loadAccessControl(s.value("access_control", json::object()), control);
        std::vector<AccessEntryRow> entries;
        for (const json& initiator : list(s, "initiators")) {
            Statement(db_,
                      "INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode) VALUES(?,?,?,?)")
                .bind(1, system)
                .bindBlob(2, wwn(text(initiator, "wwpn")))
                .bind(3, text(initiator, "connection_name"))
                .bind(4, text(initiator, "host_mode"))
                .run();
            addAccessEntry(initiator, control.format, entries);
        }
        saveAccessControl(db_, control);
        replaceAccessEntries(db_, system, entries);
    }

    // Access control is on, with no key, unless the topology says otherwise.
    static void loadAccessControl(const json& a, AccessControlRow& control) {
        control.format = static_cast<int>(number(a, "format", 2));
        if (control.format != 1 && control.format != 2) throw TopologyError("access_control format must be 1 or 2");
        control.enabled = a.value("enabled", true);
        const std::string key = text(a, "key");
        if (key.size() > control.key.size()) throw TopologyError("an access key has at most 8 characters");
        std::copy(key.begin(), key.end(), control.key.begin());
    }

    // An initiator's "access": "all" (the default), "none", or the numbers of the logical drives it sees.
    static void addAccessEntry(const json& initiator, int format, std::vector<AccessEntryRow>& entries) {
        const json access = initiator.value("access", json("all"));
        if (access.is_string() && access.get<std::string>() == "none") return;
        AccessEntryRow entry;
        const std::vector<uint8_t> port = wwn(text(initiator, "wwpn"));
        std::copy(port.begin(), port.end(), entry.identifier.begin());
        if (format == 1 && initiator.contains("node_wwn")) {
            const std::vector<uint8_t> node = wwn(text(initiator, "node_wwn"));
            std::copy(node.begin(), node.end(), entry.identifier.begin() + 8);
        }
        if (access.is_array()) {
            entry.grantAll = false;
            for (const json& drive : access) entry.logicalDrives.push_back(drive.get<uint16_t>());
            std::sort(entry.logicalDrives.begin(), entry.logicalDrives.end());
        } else if (!access.is_string() || access.get<std::string>() != "all") {
            throw TopologyError("an initiator's access is \"all\", \"none\" or a list of logical drives");
        }
        entries.push_back(entry);
    }

    // Drives, arrays, enclosures and tapes of the controller that owns a configuration.
    void loadConfiguration(int64_t controller, const json& holder) {
        const int64_t maxPhysical = maxPhysicalOf(controller);
        std::map<std::string, std::pair<int64_t, int64_t>> drives;  // location -> (row, blocks)
        int64_t driveNumber = 0;
        for (const json& d : list(holder, "physical_drives")) {
            std::string where = text(d, "location");
            Location location = parseLocation(where);
            if (drives.count(where)) throw TopologyError("two drives at " + where);
            if (driveNumber >= maxPhysical) throw TopologyError("more drives than the controller supports");
            int64_t blocks = number(d, "blocks", 0);
            if (blocks <= 0) throw TopologyError("drive " + where + " needs a block count");
            Statement(db_,
                      "INSERT INTO physical_drives(controller_id, number, port, box, bay, blocks, model, serial,"
                      " firmware, interface, rpm, link_rate) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)")
                .bind(1, controller)
                .bind(2, driveNumber)
                .bind(3, location.port)
                .bind(4, location.box)
                .bind(5, location.bay)
                .bind(6, blocks)
                .bind(7, text(d, "model"))
                .bind(8, text(d, "serial"))
                .bind(9, text(d, "firmware"))
                .bind(10, text(d, "interface", "SAS"))
                .bind(11, number(d, "rpm", 0))
                .bind(12, number(d, "link_rate", 0))
                .run();
            drives[where] = {sqlite3_last_insert_rowid(db_.handle()), blocks};
            ++driveNumber;
        }
        loadArrays(controller, holder, drives);
        for (const json& e : list(holder, "enclosures")) {
            Statement(db_,
                      "INSERT INTO enclosures(controller_id, box, kind, port, bays, serial, sep) VALUES(?,?,?,?,?,?,?)")
                .bind(1, controller)
                .bind(2, number(e, "box", 0))
                .bind(3, text(e, "kind", "cage"))
                .bind(4, text(e, "port"))
                .bind(5, number(e, "bays", 0))
                .bind(6, text(e, "serial"))
                .bind(7, e.value("sep", false) ? 1 : 0)
                .run();
            EnclosureSeed seed;
            seed.serial = text(e, "serial");
            seed.configurationMode = static_cast<uint8_t>(number(e, "configuration_mode", 0));
            seed.firmware = text(e, "firmware", seed.firmware);
            seed.autoRevision = static_cast<uint8_t>(number(e, "auto_revision", seed.autoRevision));
            if (seed.configurationMode > 7) throw TopologyError("an enclosure's configuration mode is 0 to 7");
            seedEnclosureState(db_, sqlite3_last_insert_rowid(db_.handle()), seed);
        }
        int64_t tape = driveNumber;  // tapes share the controller's device numbers with the disks
        for (const json& t : list(holder, "tape_drives"))
            Statement(db_, "INSERT INTO tape_drives(controller_id, number, model, serial) VALUES(?,?,?,?)")
                .bind(1, controller)
                .bind(2, tape++)
                .bind(3, text(t, "model"))
                .bind(4, text(t, "serial"))
                .run();
    }

    int64_t maxPhysicalOf(int64_t controller) {
        Statement query(db_, "SELECT max_physical, max_logical FROM controllers WHERE id = ?");
        query.bind(1, controller).step();
        maxLogical_ = query.integer(1);
        return query.integer(0);
    }

    void loadArrays(int64_t controller, const json& holder,
                    const std::map<std::string, std::pair<int64_t, int64_t>>& drives) {
        std::map<std::string, bool> used;
        int64_t position = 0;
        int64_t ldNumber = 0;
        for (const json& a : list(holder, "arrays")) {
            Statement(db_, "INSERT INTO arrays(controller_id, position) VALUES(?,?)")
                .bind(1, controller)
                .bind(2, position++)
                .run();
            int64_t array = sqlite3_last_insert_rowid(db_.handle());
            int64_t smallest = INT64_MAX;
            unsigned dataDrives = 0;
            for (const char* role : {"drives", "spares"}) {
                for (const json& where : list(a, role)) {
                    std::string location = where.get<std::string>();
                    auto it = drives.find(location);
                    if (it == drives.end()) throw TopologyError("array names an unknown drive " + location);
                    if (used[location] && std::string(role) == "drives")
                        throw TopologyError("drive " + location + " is a data drive of two arrays");
                    used[location] = true;
                    Statement(db_, "INSERT INTO array_drives(array_id, drive_id, role) VALUES(?,?,?)")
                        .bind(1, array)
                        .bind(2, it->second.first)
                        .bind(3, std::string(role) == "drives" ? "data" : "spare")
                        .run();
                    if (std::string(role) == "drives") {
                        smallest = std::min(smallest, it->second.second);
                        ++dataDrives;
                    }
                }
            }
            if (dataDrives == 0) throw TopologyError("an array needs data drives");
            int64_t offset = 0;
            for (const json& ld : list(a, "logical_drives")) {
                if (ldNumber >= maxLogical_) throw TopologyError("more logical drives than the controller supports");
                offset = insertLogicalDrive(controller, array, number(ld, "number", ldNumber), ld, dataDrives, smallest,
                                            offset);
                ldNumber = number(ld, "number", ldNumber) + 1;
            }
        }
    }

    // Returns the per-drive offset after this logical drive.
    int64_t insertLogicalDrive(int64_t controller, int64_t array, int64_t ldNumber, const json& ld, unsigned assigned,
                               int64_t driveBlocks, int64_t offset) {
        RaidLayout layout;
        std::string level = text(ld, "raid", "0");
        try {
            layout = raidLayoutFor(level, assigned, static_cast<unsigned>(number(ld, "parity_groups", 0)));
        } catch (const std::invalid_argument& e) {
            throw TopologyError(e.what());
        }
        const int64_t stripe = number(ld, "stripe_kb", kDefaultStripeKiB) * kBlocksPerKiB;
        const int64_t data = assigned - layout.consumedDrives;
        const int64_t free = (driveBlocks - offset) / stripe * stripe;
        int64_t blocks = number(ld, "blocks", free * data);
        if (blocks <= 0 || (blocks + stripe * data - 1) / (stripe * data) * stripe > free)
            throw TopologyError("logical drive " + std::to_string(ldNumber) + " does not fit its array");
        const int64_t perDrive = (blocks + stripe * data - 1) / (stripe * data) * stripe;
        Statement(db_,
                  "INSERT INTO logical_drives(controller_id, array_id, number, fault_tolerance, distribution,"
                  " parity_groups, consumed_drives, stripe_blocks, blocks, data_offset, label, access_name, in_use)"
                  " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind(1, controller)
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
            .bind(13, ld.value("in_use", false) ? 1 : 0)
            .run();
        return offset + perDrive;
    }

    Database& db_;
    int64_t maxLogical_ = kDefaultMaxLogical;
};

void replaceState(Database& db, const json& topology, bool onlyIfEmpty) {
    Transaction transaction(db, Transaction::Kind::Write);
    if (onlyIfEmpty && db.hasSchema()) return;
    for (const char* table : kTables) db.exec(std::string("DROP TABLE IF EXISTS ") + table);
    db.createSchema();
    try {
        Loader(db).load(topology);
    } catch (const json::exception& e) {
        throw TopologyError(e.what());
    } catch (const std::logic_error& e) {  // stoll and friends on malformed numbers
        throw TopologyError(e.what());
    }
    transaction.commit();
}

json readTopologyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw TopologyError("cannot read " + path);
    json topology;
    try {
        topology = json::parse(in);
    } catch (const json::exception& e) {
        throw TopologyError(path + ": " + e.what());
    }
    return topology;
}

}  // namespace

void loadTopology(Database& db, const json& topology) { replaceState(db, topology, false); }

void loadTopologyFile(Database& db, const std::string& path) { replaceState(db, readTopologyFile(path), false); }

void seedTopologyFile(Database& db, const std::string& path) {
    {
        Transaction check(db, Transaction::Kind::Read);
        if (db.hasSchema()) return;
    }
    replaceState(db, readTopologyFile(path), true);
}

}  // namespace Sim
