/*
 * Turns a JSON description of controllers, adapters and storage systems into rows of the state
 * database, replacing what was there. A file is read, parsed and loaded once into a scratch
 * database before the caller's database is changed; a JSON value passed in directly skips that
 * trial. The real load runs in one write transaction: tables are dropped, the schema is created, a
 * Loader walks the topology, and the commit comes last, so an error on the way leaves it
 * unreached. Host controllers and adapters are loaded before the storage systems listed on their
 * own, whose paths name them. A topology error from a file carries the file's name as the caller
 * gave it.
 */
#include "sim/topology/topology_loader.h"

#include "sim/state/access_control_state.h"
#include "sim/state/host_modes.h"
#include "sim/topology/topology_configuration.h"
#include "sim/topology/topology_controller.h"

#include "commands/structures/initiator_connection_structures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace Sim {

using nlohmann::json;

namespace {

constexpr uint8_t kNodeWwnKind = 1;
// SQLite's name for a database held in memory: it is private to its connection and gone when that
// closes.
constexpr const char* kScratchDatabase = ":memory:";
// A host's name in the connection-name table and the text a storage system names a host by.
constexpr size_t kConnectionNameLength = sizeof(_CONNECTION_NAME_INITIATORID_PAIR::bConnectionName);
constexpr size_t kAccessIdLength = sizeof(_CONNECTION_NAME_INITIATORID_PAIR::initiatorID);
constexpr size_t kMostNamedHosts = sizeof(_CONNECTION_NAME_INTIATORID_ENTRIES::connectionNameWWNPair) /
                                   sizeof(_CONNECTION_NAME_INTIATORID_ENTRIES::connectionNameWWNPair[0]);
// The id area's size is divided by the length of an id in the connection-name pair, so the count
// holds only while both structures use ids of that length.
constexpr size_t kMostLoggedInHosts =
    sizeof(_LOGGED_IN_DEVICES_BUFFER::initiatorID) / sizeof(_CONNECTION_NAME_INITIATORID_PAIR::initiatorID);
// An access list names a logical drive in 14 bits of its LUN.
constexpr int64_t kMostAccessListDrive = 0x3FFF;

// How the host reaches a storage system: through a fibre adapter, or through a port of one
// of its own controllers (SCSI- or SAS-attached).
struct PathSpec {
    // Row in hbas, or 0 for a path through a host controller. Each place that builds a PathSpec
    // sets either this or hostController, and addPath stores the one left at 0 as NULL.
    int64_t hba = 0;
    int64_t hostController = 0;
    // Set only for a path through a host controller; an adapter's path keeps 0xFF, which is stored
    // as its hba_port.
    int64_t port = 0xFF;
};

// Apart from "none", each mode is a bit of its own, so insertStorageSystem can OR several into one
// mask. Bit 0x04 has no word here; it comes from "can_disable_other".
uint8_t redundancyMode(const TopologyValue& name, const std::string& fallback) {
    static const WordTable<uint8_t> modes{{"none", 0x00},
                                          {"active-standby", 0x01},
                                          {"primary-secondary", 0x02},
                                          {"asymmetric-active-active", 0x08},
                                          {"symmetric-active-active", 0x10}};
    return meaningOf(name, modes, fallback);
}

// Access control is on, with no key, unless the topology says otherwise.
void loadAccessControl(const TopologyValue& a, AccessControlRow& control) {
    control.format = static_cast<int>(a.integer("format", 2, 1, 2));
    control.enabled = a.flag("enabled", true);
    // The key's own size is passed as the length limit, which the copy below relies on to stay
    // inside the array. A shorter key overwrites only the leading bytes.
    const std::string key = a.text("key", "", control.key.size());
    std::copy(key.begin(), key.end(), control.key.begin());
}

// An initiator's "access": "all" (the default), "none", or the numbers of the logical drives it
// sees. A first-generation list names the host by its port and node names.
void addAccessEntry(const TopologyValue& initiator, int format, std::vector<AccessEntryRow>& entries) {
    const std::vector<uint8_t> port = initiator.member("wwpn").wwn();
    const std::vector<uint8_t> node =
        initiator.has("node_wwn") ? initiator.member("node_wwn").wwn() : std::vector<uint8_t>();
    const TopologyValue access = initiator.member("access");
    // "none" leaves the host out of the entries altogether, whereas an empty list still adds an
    // entry, one that names no drive.
    if (access.isText() && access.raw() == "none") return;
    AccessEntryRow entry;
    std::copy(port.begin(), port.end(), entry.identifier.begin());
    // In format 1 the port name starts at byte 0 and the node name at byte 8. Without a node_wwn
    // nothing is copied and the second half stays as the new entry had it.
    if (format == 1) std::copy(node.begin(), node.end(), entry.identifier.begin() + 8);
    if (access.isList()) {
        entry.grantAll = false;
        for (const TopologyValue& drive : access.elements())
            entry.logicalDrives.push_back(static_cast<uint16_t>(drive.integer(0, kMostAccessListDrive)));
        // Drives end up in ascending order however the topology lists them; repeats are kept, so
        // 5, 2, 5 becomes 2, 5, 5.
        std::sort(entry.logicalDrives.begin(), entry.logicalDrives.end());
    } else if (!access.absent() && !(access.isText() && access.raw() == "all")) {
        access.refuse("\"all\", \"none\" or a list of logical-drive numbers");
    }
    entries.push_back(entry);
}

// The hosts a storage system's records list: the logged-in ones in one record, the named ones
// in the connection-name table.
void refuseTooManyHosts(const TopologyValue& s, const std::vector<TopologyValue>& initiators) {
    const auto count = [&](const std::function<bool(const TopologyValue&)>& counted) {
        return static_cast<size_t>(std::count_if(initiators.begin(), initiators.end(), counted));
    };
    // A host that doesn't mention "logged_in" counts as logged in. insertInitiator uses the same
    // default, and the two must agree for this limit to match the stored rows.
    if (count([](const TopologyValue& i) { return i.flag("logged_in", true); }) > kMostLoggedInHosts)
        s.fail("more than " + std::to_string(kMostLoggedInHosts) + " logged-in initiators, the most its record lists");
    // Named hosts count whether logged in or not. Both limits are inclusive: a count equal to the
    // maximum passes.
    if (count([](const TopologyValue& i) { return !i.text("connection_name").empty(); }) > kMostNamedHosts)
        s.fail("more than " + std::to_string(kMostNamedHosts) + " named initiators, the most its table holds");
}

// Walks one topology and inserts its rows, leaving the transaction to the caller. Its maps and
// counters are filled during the walk and never reset, so each load needs a new instance.
class Loader {
public:
    explicit Loader(Database& db) : m_db(db) {}

    // A topology that describes no controller would replace the state with an empty one.
    void load(const json& topology) {
        if (!topology.is_object())
            throw TopologyError("the topology is " + describe(topology) + ", not an object that lists controllers");
        const TopologyValue root(topology, "", m_keys);
        // The order matters: the first two loops fill the maps in which pathsOf looks up the
        // adapters and controllers a storage system names. Storage systems nested under either are
        // loaded inside those loops, with their one path already known.
        for (const TopologyValue& c : root.list("controllers")) loadLocalController(c);
        for (const TopologyValue& h : root.list("hbas")) loadHba(h);
        for (const TopologyValue& s : root.list("storage_systems")) loadStorageSystem(s, pathsOf(s));
        const std::string name = root.text("name", "unnamed");
        // Has to follow the last lookup, that of "name", since m_keys gathers the keys read up to
        // this point.
        m_keys.refuseUnread(topology);
        // Controllers inside storage systems count too, so a topology without any in the host can
        // still load.
        if (m_controllerCount == 0) throw TopologyError("the topology describes no controller");
        Statement(m_db, "INSERT INTO meta(key, value) VALUES('topology', ?)").bind(1, name).run();
    }

private:
    void loadLocalController(const TopologyValue& c) {
        if (!c.raw().is_object()) c.refuse("an object");
        // The host finds a controller in a slot by its board identifier.
        if (!c.has("model_code")) c.fail("a controller in the host needs its \"model_code\"");
        // The empty placement has configOwner 0, so a controller in the host owns its
        // configuration.
        const int64_t id = loadController(m_db, c, {});
        ++m_controllerCount;
        loadConfiguration(m_db, id, c);
        if (c.flag("sas", true)) loadControllerPorts(m_db, id, c);
        const std::string serial = c.text("serial", "", kSerialNumberLength);
        // Only a controller with a serial can be named by a path. If two share one, the later row
        // replaces the earlier in the map.
        if (!serial.empty()) m_controllers[serial] = id;
        for (const TopologyValue& s : c.list("storage_systems")) {
            PathSpec path;
            path.hostController = id;
            // Here the storage system itself carries the "port" key; for one listed on its own,
            // each entry of "paths" does.
            path.port = s.integer("port", 0, 0, kMostInByte);
            loadStorageSystem(s, {path});
        }
    }

    // The host reports an adapter's slot in 16 bits.
    void loadHba(const TopologyValue& h) {
        const TopologyValue portWwn = h.member("port_wwn");
        Statement insert(
            m_db,
            "INSERT INTO hbas(slot, model_code, node_wwn, port_wwn, pci_domain, pci_bus, pci_device, pci_function,"
            " location_form, cabinet, cell, io_cabinet, io_bay, io_chassis) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, h.integer("slot", 255, 0, kMostInWord))
            .bind(2, h.integer("model_code", 0, 0, kMostInDoubleWord))
            .bindBlob(3, h.member("node_wwn").wwn())
            .bindBlob(4, portWwn.wwn());
        // Parameters 5 to 14, pci_domain to io_chassis, are not bound above and are left to this
        // call, which must therefore precede run.
        bindHostPlace(insert, 5, h);
        insert.run();
        PathSpec path;
        // Read straight after the insert, because loading the storage systems below inserts
        // further rows.
        path.hba = m_db.lastInsertId();
        // Keyed by the name's text, not its bytes; pathOf looks an adapter up by text as well.
        m_hbas[portWwn.text()] = path.hba;
        for (const TopologyValue& s : h.list("storage_systems")) loadStorageSystem(s, {path});
    }

    // A storage system listed on its own names each way the host reaches it.
    std::vector<PathSpec> pathsOf(const TopologyValue& s) const {
        std::vector<PathSpec> paths;
        for (const TopologyValue& p : s.list("paths")) paths.push_back(pathOf(p));
        if (paths.empty()) s.fail("a storage system needs a path from the host");
        return paths;
    }

    // An entry with "hba" is an adapter path, and its "controller" and "port" are then not read.
    // Both lookups depend on refuse not returning, as the iterator is dereferenced right after.
    PathSpec pathOf(const TopologyValue& p) const {
        PathSpec path;
        if (p.has("hba")) {
            const TopologyValue hba = p.member("hba");
            const auto it = m_hbas.find(hba.text());
            if (it == m_hbas.end()) hba.refuse("the port_wwn of an adapter of the topology");
            path.hba = it->second;
            return path;
        }
        const TopologyValue controller = p.member("controller");
        const auto it = m_controllers.find(controller.text());
        if (it == m_controllers.end()) controller.refuse("the serial of a controller in the host");
        path.hostController = it->second;
        path.port = p.integer("port", 0, 0, kMostInByte);
        return path;
    }

    void loadStorageSystem(const TopologyValue& s, const std::vector<PathSpec>& paths) {
        const std::vector<TopologyValue> controllers = s.list("controllers");
        if (controllers.empty()) s.fail("a storage system needs at least one controller");
        ControllerPlacement placement = insertStorageSystem(s, controllers.size());
        std::vector<int64_t> ids;
        for (const TopologyValue& c : controllers) {
            ids.push_back(loadController(m_db, c, placement));
            ++m_controllerCount;
            // The first controller is loaded with configOwner 0 and so owns the configuration; the
            // later ones point to it. With rows 7 and 8, the first gets owner 0 at position 0 and
            // the second owner 7 at position 1.
            if (!placement.configOwner) placement.configOwner = ids.front();
            ++placement.position;
        }
        loadConfiguration(m_db, placement.configOwner, s);
        // A loop of its own, because the ports can be derived from the drives and enclosures that
        // the shared configuration above has just brought in.
        for (size_t i = 0; i < ids.size(); ++i)
            if (controllers[i].flag("sas", true)) loadControllerPorts(m_db, ids[i], controllers[i]);
        // Each path reaches every controller, so two paths to a pair of controllers make four
        // rows.
        for (const PathSpec& path : paths)
            for (int64_t id : ids) addPath(id, path);
        loadInitiators(s, placement.storageSystem);
    }

    // The storage system's row, and what its controllers take from it.
    ControllerPlacement insertStorageSystem(const TopologyValue& s, size_t controllers) {
        const TopologyValue redundancy = s.child("redundancy");
        const uint8_t mode = redundancyMode(redundancy.member("mode"), controllers > 1 ? "active-standby" : "none");
        // Starting from the mode in use keeps that mode among the supported ones, even if
        // "supported" doesn't list it.
        uint8_t supported = mode;
        for (const TopologyValue& name : redundancy.list("supported")) supported |= redundancyMode(name, "");
        // For two controllers and no "redundancy" settings, mode 0x01 and this bit give 0x05; for
        // a single controller both values stay 0x00.
        if (redundancy.flag("can_disable_other", controllers > 1)) supported |= 0x04;
        ControllerPlacement placement;
        placement.productId = s.text("product_id", "", kProductIdLength);
        placement.chassisSerial = s.text("chassis_serial", "", kChassisSerialLength);
        placement.boxName = s.text("box_name", "", kHardwareNameLength);
        // Advances for every storage system, also one that gives its node_wwn, so an invented name
        // depends on the system's place in the load order, counted from 0.
        const auto invented = static_cast<uint64_t>(m_storageSystems++);
        Statement(m_db,
                  "INSERT INTO storage_systems(product_id, chassis_serial, box_name, node_wwn, lock_holder,"
                  " redundancy_mode, redundancy_supported, explicit_submode, box_product) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind(1, placement.productId)
            .bind(2, placement.chassisSerial)
            .bind(3, placement.boxName)
            .bindBlob(4, s.has("node_wwn") ? s.member("node_wwn").wwn() : inventedWwn(kNodeWwnKind, invented))
            .bind(5, s.word("lock", {"none", "other"}, "none"))
            .bind(6, mode)
            .bind(7, supported)
            .bind(8, redundancy.flag("explicit_submode", false) ? 1 : 0)
            .bind(9, s.text("box_product", "", kProductIdLength))
            .run();
        placement.storageSystem = m_db.lastInsertId();
        return placement;
    }

    void addPath(int64_t controller, const PathSpec& path) {
        Statement insert(
            m_db, "INSERT INTO remote_paths(controller_id, hba_id, host_controller_id, hba_port) VALUES(?,?,?,?)");
        insert.bind(1, controller);
        // An id of 0 means the path doesn't use that kind of row, and NULL records this.
        path.hba ? insert.bind(2, path.hba) : insert.bindNull(2);
        path.hostController ? insert.bind(3, path.hostController) : insert.bindNull(3);
        insert.bind(4, path.port).run();
    }

    void loadInitiators(const TopologyValue& s, int64_t system) {
        AccessControlRow control;
        control.storageSystem = system;
        // Read before the initiators, because the format decides how addAccessEntry lays out each
        // identifier.
        loadAccessControl(s.child("access_control"), control);
        const std::vector<TopologyValue> initiators = s.list("initiators");
        std::vector<AccessEntryRow> entries;
        for (const TopologyValue& initiator : initiators) {
            insertInitiator(initiator, system);
            addAccessEntry(initiator, control.format, entries);
        }
        // Checked after the rows are inserted, which does no harm: the error keeps replaceState
        // from committing them.
        refuseTooManyHosts(s, initiators);
        saveAccessControl(m_db, control);
        replaceAccessEntries(m_db, system, entries);
    }

    void insertInitiator(const TopologyValue& initiator, int64_t system) {
        Statement(m_db,
                  "INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode, logged_in,"
                  " access_id) VALUES(?,?,?,?,?,?)")
            .bind(1, system)
            .bindBlob(2, initiator.member("wwpn").wwn())
            .bind(3, initiator.text("connection_name", "", kConnectionNameLength))
            .bind(4, initiator.word("host_mode", hostModeNames(), ""))
            .bind(5, initiator.flag("logged_in", true) ? 1 : 0)
            .bind(6, initiator.text("access_id", "", kAccessIdLength))
            .run();
    }

    Database& m_db;
    ReadKeys m_keys;
    std::map<std::string, int64_t> m_hbas;         // port world-wide name -> row
    std::map<std::string, int64_t> m_controllers;  // serial number -> row of a host controller
    // Storage systems inserted so far; the next one's number for inventedWwn.
    int64_t m_storageSystems = 0;
    // Controllers in the host and in storage systems together; load only asks whether it is still
    // 0.
    int m_controllerCount = 0;
};

void dropState(Database& db) {
    // Names are collected first and the query is closed by the end of its block, because SQLite
    // refuses to drop a table while a SELECT is still running on the connection.
    std::vector<std::string> tables;
    {
        Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (q.step()) tables.push_back(q.text(0));
    }
    for (const std::string& table : tables) db.exec("DROP TABLE IF EXISTS \"" + table + "\"");
}

// The file a state was loaded from is kept with it, so that naming that file again is known
// for the same topology.
void replaceState(Database& db, const json& topology, const std::string& file, bool onlyIfEmpty) {
    // The write transaction opens before the schema check, so no other writer can create a state
    // between the check and the replacement. The early return has changed nothing and needs no
    // commit.
    Transaction transaction(db, Transaction::Kind::Write);
    if (onlyIfEmpty && db.hasSchema()) return;
    dropState(db);
    db.createSchema();
    Loader(db).load(topology);
    // Runs after the tables were rebuilt, so a topology loaded without a file name leaves no
    // earlier name behind.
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
    // Examines the open descriptor, not the path, so the file checked is the very one that is
    // read.
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::string text;
    char chunk[65536];
    ssize_t got = 0;
    while (regular && (got = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
    // Saved before close, which may change errno; it is used only when read returned a negative
    // count.
    const int readError = errno;
    close(fd);
    if (!regular) throw TopologyError("is not a regular file");
    if (got < 0) throw TopologyError(unreadable(readError));
    return text;
}

// Where a parse stopped: the line and column of the last byte it read (counted from 1), and the
// parser's own reason.
std::string parseFailure(const json::parse_error& e, const std::string& text) {
    // The parser can report a position past the end when the text stops too early, hence the
    // clamp.
    const size_t read = std::min<size_t>(e.byte, text.size());
    // Searches backwards from the last byte read. If an "x" on the second line is byte 5 and the
    // newline has index 1, the column is 5 - 1 - 1 = 3; on the first line there is no newline and
    // the column is the byte count itself.
    const size_t lineStart = text.rfind('\n', read == 0 ? 0 : read - 1);
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + read, '\n'));
    const size_t column = lineStart == std::string::npos || read == 0 ? read : read - lineStart - 1;
    std::string reason = e.what();
    // The library puts its own position before the first ": ", so cutting there avoids giving it
    // twice. A message without that separator is kept whole.
    const size_t afterPosition = reason.find(": ");
    if (afterPosition != std::string::npos) reason = reason.substr(afterPosition + 2);
    return "is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

// The same file by whichever name it is given.
std::string canonicalName(const std::string& path) {
    // The error_code overloads don't throw on file-system errors. The result falls back to the
    // path as given, or to its absolute form. weakly_canonical also accepts a path whose last
    // parts don't exist.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.string() : canonical.string();
}

// Library exceptions become TopologyError, the type to which callers add the file name.
// parse_error derives from json::exception, so its handler must come first.
json parsed(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw TopologyError(parseFailure(e, text));
    } catch (const json::exception& e) {
        throw TopologyError(e.what());
    }
}

// A topology that would not load is refused before any state file is opened or made for it:
// it is loaded first into a private state of its own.
void refuseNonTopology(const json& topology) {
    Database scratch(kScratchDatabase);
    replaceState(scratch, topology, std::string(), false);
}

// Every error of a topology file names the file.
void replaceStateFromFile(Database& db, const TopologyFile& file, bool onlyIfEmpty) {
    try {
        replaceState(db, file.topology, file.canonical, onlyIfEmpty);
    } catch (const TopologyError& e) {
        // Messages use the name the caller gave, while the canonical one is what the database
        // stores. Other kinds of exception pass through unchanged.
        throw TopologyError(file.named + ": " + e.what());
    }
}

}  // namespace

// Returns only a topology that has already loaded once into the scratch database.
TopologyFile readTopologyFile(const std::string& path) {
    try {
        TopologyFile file{canonicalName(path), path, parsed(topologyText(path))};
        refuseNonTopology(file.topology);
        return file;
    } catch (const TopologyError& e) {
        throw TopologyError(path + ": " + e.what());
    }
}

// Resolves a name just as readTopologyFile does, so the result can be compared with the stored
// "topology_file".
std::string topologyFileName(const std::string& path) { return canonicalName(path); }

void loadTopology(Database& db, const json& topology) { replaceState(db, topology, std::string(), false); }

void loadTopologyFile(Database& db, const TopologyFile& file) { replaceStateFromFile(db, file, false); }

// The file is read and tried out before the database is touched, so an unreadable file leaves the
// state as it was.
void loadTopologyFile(Database& db, const std::string& path) { loadTopologyFile(db, readTopologyFile(path)); }

void seedTopologyFile(Database& db, const TopologyFile& file) { replaceStateFromFile(db, file, true); }

// With a state in place the file is not even read, so it may be missing or invalid. The check is
// repeated under the write transaction in replaceState, since another connection may create a
// state while the file is being read.
void seedTopologyFile(Database& db, const std::string& path) {
    {
        // The inner block ends this read transaction before the seeding opens its write
        // transaction on the same database.
        Transaction check(db, Transaction::Kind::Read);
        if (db.hasSchema()) return;
    }
    seedTopologyFile(db, readTopologyFile(path));
}

}  // namespace Sim
