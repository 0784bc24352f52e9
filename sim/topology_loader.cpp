/*
 * Rebuilds the simulation database from a JSON topology. A file is read and parsed before the
 * write transaction opens; that one transaction then drops the old tables, creates the schema,
 * inserts the described hardware and commits last, so an error on the way leaves the earlier state
 * in place. Host controllers and adapters go in first and are remembered by serial number and port
 * name, because storage systems listed on their own refer to them by those names. Bad values end
 * up as TopologyError, and the functions that take a file put its name in front of the message.
 */
#include "sim/topology_loader.h"

#include "sim/access_control_state.h"
#include "sim/topology_configuration.h"
#include "sim/topology_controller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace Sim {

using nlohmann::json;

namespace {

constexpr uint8_t kNodeWwnKind = 1;
constexpr size_t kMostAccessIdCharacters = 16;

// How the host reaches a storage system: through a fibre adapter, or through a port of one
// of its own controllers (SCSI- or SAS-attached).
struct PathSpec {
    // Zero means no such link, and addPath stores it as NULL. A path has either an adapter or a
    // host controller, not both.
    int64_t hba = 0;
    int64_t hostController = 0;
    // An adapter path keeps this default; a path through a host controller overwrites it, with
    // port 0 when the topology gives none.
    int64_t port = 0xFF;
};

// The values are single bits, so loadStorageSystem can OR several modes into one mask. 0x04 is
// left out of the table because that function sets it from "can_disable_other".
uint8_t redundancyMode(const std::string& name) {
    static const std::map<std::string, uint8_t> modes{{"none", 0x00},
                                                      {"active-standby", 0x01},
                                                      {"primary-secondary", 0x02},
                                                      {"asymmetric-active-active", 0x08},
                                                      {"symmetric-active-active", 0x10}};
    auto it = modes.find(name);
    if (it == modes.end()) throw TopologyError("unknown redundancy mode " + name);
    return it->second;
}

class Loader {
public:
    explicit Loader(Database& db) : m_db(db) {}

    // A topology that describes no controller would replace the state with an empty one.
    void load(const json& topology) {
        if (!topology.is_object())
            throw TopologyError("the topology is " + describe(topology) + ", not an object that lists controllers");
        // The order matters: pathsOf looks names up in the maps that loadLocalController and
        // loadHba fill, so storage systems listed on their own must come last.
        for (const json& c : list(topology, "controllers")) loadLocalController(c);
        for (const json& h : list(topology, "hbas")) loadHba(h);
        for (const json& s : list(topology, "storage_systems")) loadStorageSystem(s, pathsOf(s));
        // The count covers host controllers and those inside storage systems, so it is known only
        // after all three lists. Throwing this late is fine because the caller has not committed
        // yet.
        if (m_controllerCount == 0) throw TopologyError("the topology describes no controller");
        Statement(m_db, "INSERT INTO meta(key, value) VALUES('topology', ?)")
            .bind(1, text(topology, "name", "unnamed"))
            .run();
    }

private:
    void loadLocalController(const json& c) {
        if (!c.is_object()) throw TopologyError("a controller is " + describe(c) + ", not an object");
        // The host finds a controller in a slot by its board identifier.
        if (!c.contains("model_code")) throw TopologyError("a controller in the host needs its \"model_code\"");
        // The empty placement marks a controller that belongs to no storage system.
        const int64_t id = loadController(m_db, c, {});
        ++m_controllerCount;
        loadConfiguration(m_db, id, c);
        if (flag(c, "sas", true)) loadControllerPorts(m_db, id, c);
        // Without a serial number a controller still loads, but no path can name it. When two
        // share a serial number, the later one takes the map entry.
        if (!text(c, "serial").empty()) m_controllers[text(c, "serial")] = id;
        for (const json& s : list(c, "storage_systems")) {
            // A storage system nested under a controller has exactly one path, through that
            // controller, so its own "paths" list is not consulted.
            PathSpec path;
            path.hostController = id;
            path.port = number(s, "port", 0);
            loadStorageSystem(s, {path});
        }
    }

    void loadHba(const json& h) {
        // The text is kept as the map key exactly as written, so a path must repeat it with the
        // same letter case, although wwn reads both cases as the same bytes.
        const std::string portWwn = text(h, "port_wwn");
        Statement insert(
            m_db,
            "INSERT INTO hbas(slot, model_code, node_wwn, port_wwn, pci_domain, pci_bus, pci_device, pci_function,"
            " location_form, cabinet, cell, io_cabinet, io_bay, io_chassis) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, number(h, "slot", 255))
            .bind(2, number(h, "model_code", 0))
            .bindBlob(3, wwn(text(h, "node_wwn")))
            .bindBlob(4, wwn(portWwn));
        // Fills parameters 5 to 14, the ten columns from pci_domain to io_chassis, so the column
        // list above must keep that order.
        bindHostPlace(insert, 5, h);
        insert.run();
        PathSpec path;
        // Read straight after the insert: the nested storage systems below insert rows of their
        // own and would change the last row id.
        path.hba = m_db.lastInsertId();
        m_hbas[portWwn] = path.hba;
        for (const json& s : list(h, "storage_systems")) loadStorageSystem(s, {path});
    }

    // A storage system listed on its own names each way the host reaches it.
    std::vector<PathSpec> pathsOf(const json& s) const {
        std::vector<PathSpec> paths;
        for (const json& p : list(s, "paths")) {
            PathSpec path;
            // An "hba" key decides the kind of path, so a "controller" beside it is ignored.
            if (p.contains("hba")) {
                auto it = m_hbas.find(text(p, "hba"));
                if (it == m_hbas.end()) throw TopologyError("a path names an unknown adapter " + text(p, "hba"));
                path.hba = it->second;
            } else {
                // With neither key the lookup is for an empty serial number, which
                // loadLocalController never stores, so the path is refused.
                auto it = m_controllers.find(text(p, "controller"));
                if (it == m_controllers.end())
                    throw TopologyError("a path names an unknown controller " + text(p, "controller"));
                path.hostController = it->second;
                path.port = number(p, "port", 0);
            }
            paths.push_back(path);
        }
        if (paths.empty()) throw TopologyError("a storage system needs a path from the host");
        return paths;
    }

    // Inserts the system's row first, because the controllers and initiators refer to its id, then
    // the controllers, their shared configuration, their ports, the paths and the initiators.
    void loadStorageSystem(const json& s, const std::vector<PathSpec>& paths) {
        const json& controllers = list(s, "controllers");
        if (controllers.empty()) throw TopologyError("a storage system needs at least one controller");
        const json& redundancy = child(s, "redundancy");
        // Without a stated mode, two or more controllers count as active-standby and a single one
        // as none.
        const uint8_t mode =
            redundancyMode(text(redundancy, "mode", controllers.size() > 1 ? "active-standby" : "none"));
        // The active mode is part of the supported mask from the start. For example, two
        // controllers in active-standby (0x01) that also list asymmetric-active-active (0x08) get
        // 0x0D, since can_disable_other defaults to true for a pair and adds 0x04.
        uint8_t supported = mode;
        for (const json& name : list(redundancy, "supported")) supported |= redundancyMode(name.get<std::string>());
        if (flag(redundancy, "can_disable_other", controllers.size() > 1)) supported |= 0x04;
        const std::string lock = text(s, "lock", "none");
        if (lock != "none" && lock != "other") throw TopologyError("a storage system's lock is none or other");
        ControllerPlacement placement;
        placement.productId = text(s, "product_id");
        placement.chassisSerial = text(s, "chassis_serial");
        placement.boxName = text(s, "box_name");
        // The number goes up for each system, even one that brings its own "node_wwn", so an
        // invented name depends only on the system's place in the load order.
        const auto invented = static_cast<uint64_t>(m_storageSystems++);
        Statement(m_db,
                  "INSERT INTO storage_systems(product_id, chassis_serial, box_name, node_wwn, lock_holder,"
                  " redundancy_mode, redundancy_supported, explicit_submode, box_product) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind(1, placement.productId)
            .bind(2, placement.chassisSerial)
            .bind(3, placement.boxName)
            .bindBlob(4, s.contains("node_wwn") ? wwn(text(s, "node_wwn")) : inventedWwn(kNodeWwnKind, invented))
            .bind(5, lock)
            .bind(6, mode)
            .bind(7, supported)
            .bind(8, flag(redundancy, "explicit_submode", false) ? 1 : 0)
            .bind(9, text(s, "box_product"))
            .run();
        // Must be taken before the controllers are inserted, since each of them receives it
        // through the placement.
        placement.storageSystem = m_db.lastInsertId();
        std::vector<int64_t> ids;
        for (const json& c : controllers) {
            ids.push_back(loadController(m_db, c, placement));
            ++m_controllerCount;
            // The first controller is loaded with no owner set; once its id is known, it becomes
            // the owner that the following controllers are loaded with.
            if (!placement.configOwner) placement.configOwner = ids.front();
            ++placement.position;
        }
        // The configuration is read from the storage system's object, not from a controller's, and
        // is stored once, under the first controller. The check for an empty controller list
        // guarantees that there is one.
        loadConfiguration(m_db, placement.configOwner, s);
        // ids and controllers run in parallel: ids[i] is the row made from controllers[i].
        for (size_t i = 0; i < ids.size(); ++i)
            if (flag(controllers[i], "sas", true)) loadControllerPorts(m_db, ids[i], controllers[i]);
        // Every path reaches every controller of the system, so two paths and two controllers give
        // four rows.
        for (const PathSpec& path : paths)
            for (int64_t id : ids) addPath(id, path);
        loadInitiators(s, placement.storageSystem);
    }

    void addPath(int64_t controller, const PathSpec& path) {
        Statement insert(
            m_db, "INSERT INTO remote_paths(controller_id, hba_id, host_controller_id, hba_port) VALUES(?,?,?,?)");
        insert.bind(1, controller);
        // Row ids start at 1 in SQLite, so 0 can stand for no link. NULL keeps it from looking
        // like a reference to row 0.
        path.hba ? insert.bind(2, path.hba) : insert.bindNull(2);
        path.hostController ? insert.bind(3, path.hostController) : insert.bindNull(3);
        insert.bind(4, path.port).run();
    }

    void loadInitiators(const json& s, int64_t system) {
        AccessControlRow control;
        control.storageSystem = system;
        // Comes before the loop because the format it reads decides whether addAccessEntry also
        // takes the node name.
        loadAccessControl(child(s, "access_control"), control);
        std::vector<AccessEntryRow> entries;
        for (const json& initiator : list(s, "initiators")) {
            const std::string accessId = text(initiator, "access_id");
            // Checked before the insert; 16 characters pass and 17 are refused.
            if (accessId.size() > kMostAccessIdCharacters)
                throw TopologyError("an initiator's access_id has at most 16 characters");
            Statement(m_db,
                      "INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode, logged_in,"
                      " access_id) VALUES(?,?,?,?,?,?)")
                .bind(1, system)
                .bindBlob(2, wwn(text(initiator, "wwpn")))
                .bind(3, text(initiator, "connection_name"))
                .bind(4, text(initiator, "host_mode"))
                .bind(5, flag(initiator, "logged_in", true) ? 1 : 0)
                .bind(6, accessId)
                .run();
            // Entries are only collected here and are stored together after the loop, once for the
            // whole system.
            addAccessEntry(initiator, control.format, entries);
        }
        saveAccessControl(m_db, control);
        replaceAccessEntries(m_db, system, entries);
    }

    // Access control is on, with no key, unless the topology says otherwise.
    static void loadAccessControl(const json& a, AccessControlRow& control) {
        control.format = static_cast<int>(number(a, "format", 2));
        if (control.format != 1 && control.format != 2) throw TopologyError("access_control format must be 1 or 2");
        control.enabled = flag(a, "enabled", true);
        const std::string key = text(a, "key");
        // Must come before the copy, which writes as many bytes as the text has into a fixed-size
        // field.
        if (key.size() > control.key.size()) throw TopologyError("an access key has at most 8 characters");
        std::copy(key.begin(), key.end(), control.key.begin());
    }

    // An initiator's "access": "all" (the default), "none", or the numbers of the logical drives it sees.
    static void addAccessEntry(const json& initiator, int format, std::vector<AccessEntryRow>& entries) {
        // Only an absent member means "all". A member that is present but null is neither text nor
        // a list, so the last branch refuses it.
        const json access = initiator.value("access", json("all"));
        // No access is expressed by having no entry at all, so the initiator keeps its row but
        // adds nothing to the list.
        if (access.is_string() && access.get<std::string>() == "none") return;
        AccessEntryRow entry;
        const std::vector<uint8_t> port = wwn(text(initiator, "wwpn"));
        // The port name fills bytes 0 to 7 of the identifier. In format 1 a node name, if given,
        // fills bytes 8 to 15.
        std::copy(port.begin(), port.end(), entry.identifier.begin());
        if (format == 1 && initiator.contains("node_wwn")) {
            const std::vector<uint8_t> node = wwn(text(initiator, "node_wwn"));
            std::copy(node.begin(), node.end(), entry.identifier.begin() + 8);
        }
        if (access.is_array()) {
            // An empty list still makes an entry, one that names no logical drive, which differs
            // from "none".
            entry.grantAll = false;
            for (const json& drive : access) entry.logicalDrives.push_back(drive.get<uint16_t>());
            // The stored drive numbers ascend whatever order the topology lists them in; repeated
            // numbers stay.
            std::sort(entry.logicalDrives.begin(), entry.logicalDrives.end());
        } else if (!access.is_string() || access.get<std::string>() != "all") {
            throw TopologyError("an initiator's access is \"all\", \"none\" or a list of logical drives");
        }
        entries.push_back(entry);
    }

    Database& m_db;
    std::map<std::string, int64_t> m_hbas;         // port world-wide name -> row
    std::map<std::string, int64_t> m_controllers;  // serial number -> row of a host controller
    int64_t m_storageSystems = 0;
    int m_controllerCount = 0;
};

void dropState(Database& db) {
    std::vector<std::string> tables;
    {
        // The names are gathered first and the query ends with this block, because SQLite refuses
        // to drop a table while a statement is still reading. Its own sqlite_ tables cannot be
        // dropped, so they are left out.
        Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (q.step()) tables.push_back(q.text(0));
    }
    for (const std::string& table : tables) db.exec("DROP TABLE IF EXISTS \"" + table + "\"");
}

// The file a state was loaded from is kept with it, so that naming that file again is known
// for the same topology.
void replaceState(Database& db, const json& topology, const std::string& file, bool onlyIfEmpty) {
    Transaction transaction(db, Transaction::Kind::Write);
    // Tested inside the write transaction, so of two processes seeding at once the second sees the
    // first one's schema and returns without changing anything.
    if (onlyIfEmpty && db.hasSchema()) return;
    dropState(db);
    db.createSchema();
    // JSON type errors and failed number conversions become TopologyError here, so that
    // replaceStateFromFile can add the file name. A TopologyError is a runtime_error and passes
    // both handlers unchanged.
    try {
        Loader(db).load(topology);
    } catch (const json::exception& e) {
        throw TopologyError(e.what());
    } catch (const std::logic_error& e) {  // stoll and friends on malformed numbers
        throw TopologyError(e.what());
    }
    // A topology given as JSON rather than as a file has no name to record.
    if (!file.empty()) Statement(db, "INSERT INTO meta(key, value) VALUES('topology_file', ?)").bind(1, file).run();
    transaction.commit();
}

std::string unreadable(int error) {
    if (error == ENOENT) return "no such file";
    return std::string("cannot be read: ") + std::strerror(error);
}

// Opened without waiting, so that a pipe or a device with nothing behind it is refused rather
// than read for ever.
std::string topologyText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw TopologyError(unreadable(errno));
    struct stat status = {};
    // Asks about the open descriptor rather than the path, so the file tested is the one that is
    // read.
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::string text;
    char chunk[65536];
    // Stays 0 for anything but a regular file, so the loop is skipped and the read error test
    // below does not fire.
    ssize_t got = 0;
    while (regular && (got = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
    // Saved before close, which may overwrite errno. The value only counts when got is negative.
    // Both refusals wait until the descriptor is closed.
    const int readError = errno;
    close(fd);
    if (!regular) throw TopologyError("is not a regular file");
    if (got < 0) throw TopologyError(unreadable(readError));
    return text;
}

// Where a parse stopped: the line and column of the last byte it read (counted from 1), and the
// parser's own reason.
std::string parseFailure(const json::parse_error& e, const std::string& text) {
    // At an unexpected end of input the parser reports a position one past the last byte, so it is
    // clamped to the text.
    const size_t read = std::min<size_t>(e.byte, text.size());
    const size_t lineStart = text.rfind('\n', read == 0 ? 0 : read - 1);
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + read, '\n'));
    const size_t column = lineStart == std::string::npos || read == 0 ? read : read - lineStart - 1;
    std::string reason = e.what();
    // The parser's message starts with its own error id and position, up to the first colon and
    // space. They are cut because the position is stated here already.
    const size_t afterPosition = reason.find(": ");
    if (afterPosition != std::string::npos) reason = reason.substr(afterPosition + 2);
    return "is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

// The same file by whichever name it is given.
std::string canonicalName(const std::string& path) {
    // Made absolute first, because weakly_canonical may leave a relative name relative when
    // nothing of it exists. A failing step falls back to the less resolved name instead of
    // throwing.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.string() : canonical.string();
}

// Every error of a topology file names the file.
void replaceStateFromFile(Database& db, const TopologyFile& file, bool onlyIfEmpty) {
    try {
        replaceState(db, file.topology, file.canonical, onlyIfEmpty);
    } catch (const TopologyError& e) {
        throw TopologyError(file.named + ": " + e.what());
    }
}

}  // namespace

TopologyFile readTopologyFile(const std::string& path) {
    try {
        const std::string text = topologyText(path);
        // The inner block turns parser errors into topology errors while the text is still in
        // scope for the line count; the outer one adds the path to those and to read errors alike.
        try {
            return {canonicalName(path), path, json::parse(text)};
        } catch (const json::parse_error& e) {
            throw TopologyError(parseFailure(e, text));
        } catch (const json::exception& e) {
            throw TopologyError(e.what());
        }
    } catch (const TopologyError& e) {
        throw TopologyError(path + ": " + e.what());
    }
}

// Gives the same form that replaceState stores under topology_file, so the two can be compared.
std::string topologyFileName(const std::string& path) { return canonicalName(path); }

void loadTopology(Database& db, const json& topology) { replaceState(db, topology, std::string(), false); }

void loadTopologyFile(Database& db, const TopologyFile& file) { replaceStateFromFile(db, file, false); }

// The file is read in full first, so one that is absent or malformed never gets as far as the
// database.
void loadTopologyFile(Database& db, const std::string& path) { loadTopologyFile(db, readTopologyFile(path)); }

void seedTopologyFile(Database& db, const TopologyFile& file) { replaceStateFromFile(db, file, true); }

void seedTopologyFile(Database& db, const std::string& path) {
    {
        // A quick look that spares reading the file when a state exists, so in that case even an
        // absent file is no error. The block ends this read transaction before the write
        // transaction opens, and replaceState repeats the check there.
        Transaction check(db, Transaction::Kind::Read);
        if (db.hasSchema()) return;
    }
    seedTopologyFile(db, readTopologyFile(path));
}

}  // namespace Sim
