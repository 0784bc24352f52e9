// kdxsim: prepares and inspects the simulated state named by KDXSIM_DB, by default the run command's.
#include "sim/state/controller_state_rows.h"
#include "sim/library/fault_table.h"
#include "sim/library/library_call_faults.h"
#include "sim/state/sim_database.h"
#include "sim/library/sim_session.h"
#include "sim/topology/topology_loader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed with exit code 2 when wellFormed() rejects the command line, so a command added here
// needs its word count there and its branch in main().
const char* const kUsage =
    "usage: kdxsim load <topology.json>\n"
    "       kdxsim fault <bmic|scsi|enum|info> <opcode> <count> [setting=value...] [then <another fault>...]\n"
    "       kdxsim lock <chassis serial number> <other|none|this>\n"
    "       kdxsim log\n"
    "       kdxsim origin <topology.json>\n"
    "Fault settings: the answer, status=N scsi=N command=N key=N asc=N ascq=N; or reply=short length=N\n"
    "(the true answer cut to N bytes), reply=garbage (its bytes replaced) or reply=patch offset=N\n"
    "bytes=HEX (the true answer with those bytes from byte N on). What a request must carry to\n"
    "match: controller=SERIAL unit=N detail=N drive=N action=N (SCSI service action).\n"
    "A listing fault (enum, the enumeration code as opcode): status=N, or reply=short (the listing\n"
    "ends there); it matches controller=SERIAL (the controller listed) and index=N. A record fault\n"
    "(info, the information code): the answer as above; it matches controller=SERIAL and drive=N.\n"
    "Listings and records are not requests: the log shows neither. A run walks a listing again after\n"
    "a walk that met a fault, so a count of 1 may leave no trace; see docs/simulated-controllers.md.\n"
    "origin prints what the state was loaded from when it holds one not loaded from that topology.\n"
    "The state lives in the database that KDXSIM_DB names, by default the run command's:\n"
    "$XDG_STATE_HOME/kdx/kdxsim.db, or ~/.local/state/kdx/kdxsim.db when XDG_STATE_HOME is unset.\n";

// KDXSIM_DB, else the state file scripts/run-kdxcli.sh gives kdxcli (`byDefault`); an empty path
// when neither that nor a home folder is set.
struct StateFile {
    std::string path;
    // Tells main() whether it may create the folders above the file; for a path named through the
    // variable they have to exist already.
    bool byDefault = false;
};

// A variable set to an empty string counts as unset. With no database named and XDG_STATE_HOME=/x
// the result is /x/kdx/kdxsim.db; HOME is consulted only after that.
StateFile stateFile() {
    const char* named = std::getenv(Sim::kDatabaseVariable);
    if (named && *named) return {named, false};
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (stateHome && *stateHome) return {(std::filesystem::path(stateHome) / "kdx" / "kdxsim.db").string(), true};
    if (home && *home) return {(std::filesystem::path(home) / ".local" / "state" / "kdx" / "kdxsim.db").string(), true};
    return {};
}

// Asks SQLite's own catalogue, so a database without the table can be recognised before a query
// names it.
bool hasTable(Sim::Database& db, const char* table) {
    Sim::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    q.bind(1, std::string(table));
    return q.step() && q.integer(0) == 1;
}

// Base 0 lets the prefix choose the notation: "31" and "0x1f" are both 31, while "010" is octal 8.
// Text with anything left over, such as "12x", is refused, and stoll itself throws on empty or too
// large input; main() reports either.
int64_t parseNumber(const std::string& text) {
    size_t used = 0;
    int64_t value = std::stoll(text, &used, 0);
    if (used != text.size()) throw std::invalid_argument("not a number: " + text);
    return value;
}

// Bytes written as pairs of hexadecimal digits, "01ff" for 0x01 0xFF.
std::vector<uint8_t> parseHex(const std::string& text) {
    // The digits are checked up front because stoul alone would accept pairs such as "+1" or " 1".
    if (text.empty() || text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("bytes are pairs of hexadecimal digits: " + text);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Outcome has no word of its own: it is the kind of reply that parseFault() pairs with status=N.
Sim::FaultReply replyOf(const std::string& value) {
    if (value == "short") return Sim::FaultReply::Short;
    if (value == "garbage") return Sim::FaultReply::Garbage;
    if (value == "patch") return Sim::FaultReply::Patch;
    throw std::invalid_argument("reply is short, garbage or patch");
}

// The answer a fault gives: false when the setting names none of it.
bool applyAnswer(Sim::FaultSpec& fault, const std::string& name, const std::string& value) {
    if (name == "reply") {
        fault.reply = replyOf(value);
    } else if (name == "status") {
        fault.libraryStatus = static_cast<IMSTATUS>(parseNumber(value));
    } else if (name == "scsi") {
        fault.scsiStatus = static_cast<uint8_t>(parseNumber(value));
    } else if (name == "command") {
        fault.commandStatus = static_cast<uint16_t>(parseNumber(value));
    } else if (name == "key") {
        fault.senseKey = static_cast<uint8_t>(parseNumber(value));
    } else if (name == "asc") {
        fault.asc = static_cast<uint8_t>(parseNumber(value));
    } else if (name == "ascq") {
        fault.ascq = static_cast<uint8_t>(parseNumber(value));
    } else if (name == "length") {
        fault.replyLength = static_cast<uint32_t>(parseNumber(value));
    } else if (name == "offset") {
        fault.replyOffset = static_cast<uint32_t>(parseNumber(value));
    } else if (name == "bytes") {
        fault.replyBytes = parseHex(value);
    } else {
        return false;
    }
    return true;
}

// What a request must carry to match: false when the setting names none of it.
bool applyMatch(Sim::FaultSpec& fault, const std::string& name, const std::string& value) {
    if (name == "controller") {
        fault.controllerSerial = value;
    } else if (name == "unit") {
        fault.unit = parseNumber(value);
    } else if (name == "detail" || name == "index") {
        // A listing's index is matched as its detail.
        fault.detail = parseNumber(value);
    } else if (name == "drive") {
        fault.drive = parseNumber(value);
    } else if (name == "action") {
        fault.serviceAction = parseNumber(value);
    } else {
        return false;
    }
    return true;
}

// Match settings are tried only when the name is not an answer setting; the two sets of names do
// not overlap. A bad value throws from within either call, so reaching the throw here means that
// the name is unknown. A setting given twice keeps its last value.
void applySetting(Sim::FaultSpec& fault, const std::string& name, const std::string& value) {
    if (!applyAnswer(fault, name, value) && !applyMatch(fault, name, value))
        throw std::invalid_argument("unknown fault setting " + name);
}

// One fault's words: kind, opcode, count and settings.
Sim::FaultSpec parseFault(const std::vector<std::string>& words) {
    // Also catches a "then" at the very end or two in a row, since both leave an empty list of
    // words.
    if (words.size() < 3) throw std::invalid_argument("a fault after \"then\" needs its kind, opcode and count");
    Sim::FaultSpec fault;
    fault.kind = words[0];
    // Decides both how wide the opcode may be and which answers are accepted further down.
    const bool libraryCall = fault.kind == Sim::kListingFault || fault.kind == Sim::kInfoFault;
    if (fault.kind != "bmic" && fault.kind != "scsi" && !libraryCall)
        throw std::invalid_argument("fault kind must be bmic, scsi, enum or info");
    // A command's opcode is one byte; a listing's or a record's code is the library's word.
    fault.opcode =
        libraryCall ? static_cast<uint32_t>(parseNumber(words[1])) : static_cast<uint8_t>(parseNumber(words[1]));
    fault.count = parseNumber(words[2]);
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string& option = words[i];
        // Only the first equals sign divides the word, so a value may contain more of them:
        // controller=A=B asks for the serial number "A=B".
        size_t equals = option.find('=');
        if (equals == std::string::npos) throw std::invalid_argument("expected name=value: " + option);
        applySetting(fault, option.substr(0, equals), option.substr(equals + 1));
    }
    // Checked after the loop because settings may come in any order, so the combination of reply
    // and status is known only once all are read. A listing has no reply bytes here to replace or
    // patch.
    if (fault.kind == Sim::kListingFault && fault.reply != Sim::FaultReply::Outcome &&
        fault.reply != Sim::FaultReply::Short)
        throw std::invalid_argument("a listing fails with status=N or ends early with reply=short");
    // The library's calls carry no command status: an answer in place of theirs is a failure.
    if (libraryCall && fault.reply == Sim::FaultReply::Outcome && fault.libraryStatus == 0)
        throw std::invalid_argument("a listing or record fault needs status=N (not 0) or a reply");
    return fault;
}

// The faults of one command line, in their order, each after the word "then" but the first: one
// process and one transaction for what a script would otherwise prepare in several.
std::vector<Sim::FaultSpec> parseFaults(int argc, char** argv) {
    std::vector<Sim::FaultSpec> faults;
    std::vector<std::string> words;
    // Runs one step past the last word so that the end of the line closes the final fault just as
    // "then" closes the others. For "fault scsi 0x12 1 key=5 then bmic 0x11 2", argc is 10: the
    // first fault is stored at i = 6 and the second at i = 10. The i < argc test must stay first,
    // since argv[argc] is a null pointer.
    for (int i = 2; i <= argc; ++i) {
        if (i < argc && std::string(argv[i]) != "then") {
            words.emplace_back(argv[i]);
            continue;
        }
        faults.push_back(parseFault(words));
        words.clear();
    }
    return faults;
}

// Another host takes (or gives up) a storage system's configuration lock.
void setLock(Sim::Database& db, const std::string& chassis, const std::string& holder) {
    // A wrong word is refused before the write transaction begins.
    if (holder != "other" && holder != "none" && holder != "this")
        throw std::invalid_argument("the lock holder is other, none or this");
    // Covers the lookup and the change together, so the storage system found is still the one
    // whose lock is set. An unknown chassis throws before the commit is reached.
    Sim::Transaction transaction(db, Sim::Transaction::Kind::Write);
    Sim::Statement q(db, "SELECT id FROM storage_systems WHERE chassis_serial = ?");
    q.bind(1, chassis);
    if (!q.step()) throw std::invalid_argument("no storage system with chassis serial number " + chassis);
    Sim::setLockHolder(db, q.integer(0), holder);
    transaction.commit();
}

// A file without bytes is not opened, and a database without the log table is treated the same
// way: a message on the error stream, after which main() still returns 0.
void printLog(const std::string& path) {
    std::unique_ptr<Sim::Database> db;
    if (Sim::fileHoldsBytes(path)) db = std::make_unique<Sim::Database>(path);
    if (!db || !hasTable(*db, "request_log")) {
        std::cerr << "kdxsim: " << path << " holds no requests yet\n";
        return;
    }
    Sim::Transaction transaction(*db, Sim::Transaction::Kind::Read);
    Sim::Statement q(*db,
                     "SELECT seq, pid, call, handle, code, direction, ifnull(opcode, -1), detail, unit, cdb, length,"
                     " extra, result, scsi_status, command_status FROM request_log ORDER BY seq");
    while (q.step()) {
        // The arguments follow the SELECT's column order, and the casts make them match %lld and
        // %llx on platforms where int64_t is a plain long. A null opcode arrives as -1, which the
        // mask prints as op=0xff.
        std::printf(
            "%lld pid=%lld %s handle=0x%llx code=0x%llx dir=0x%llx op=0x%llx detail=0x%llx unit=0x%llx cdb=%s "
            "len=%lld extra=0x%llx result=0x%llx scsi=%lld cmd=%lld\n",
            static_cast<long long>(q.integer(0)), static_cast<long long>(q.integer(1)), q.text(2).c_str(),
            static_cast<long long>(q.integer(3)), static_cast<long long>(q.integer(4)),
            static_cast<long long>(q.integer(5)), static_cast<long long>(q.integer(6) & 0xFF),
            static_cast<long long>(q.integer(7)), static_cast<long long>(q.integer(8)), q.text(9).c_str(),
            static_cast<long long>(q.integer(10)), static_cast<long long>(q.integer(11)),
            static_cast<long long>(q.integer(12)), static_cast<long long>(q.integer(13)),
            static_cast<long long>(q.integer(14)));
    }
    transaction.commit();
}

// Where the state came from, when it holds one that was not loaded from the topology file: the
// file it was loaded from, else the name of its topology, else that it had none.
void printOrigin(const std::string& path, const std::string& topology) {
    // Silence means there is nothing to report, so a state that does not exist yet prints the same
    // as one loaded from the given topology: nothing.
    if (!Sim::fileHoldsBytes(path)) return;
    Sim::Database db(path);
    Sim::Transaction transaction(db, Sim::Transaction::Kind::Read);
    // A database without the schema counts as holding no state, and the meta table is not queried.
    if (!db.hasSchema()) return;
    std::string file, name;
    // Either row may be absent, which leaves its string empty. The IN list admits just two keys,
    // so a row that is not "topology" must be the file.
    Sim::Statement q(db, "SELECT key, value FROM meta WHERE key IN ('topology', 'topology_file')");
    while (q.step()) (q.text(0) == "topology" ? name : file) = q.text(1);
    // The argument goes through topologyFileName() before it is compared with the recorded file. A
    // state with no recorded file never matches and goes on to print its topology's name or "no
    // topology".
    if (!file.empty() && file == Sim::topologyFileName(topology)) return;
    if (!file.empty())
        std::printf("%s\n", file.c_str());
    else if (!name.empty())
        std::printf("the topology \"%s\"\n", name.c_str());
    else
        std::printf("no topology\n");
}

// A command and the number of its words, checked before any state file is opened or made.
bool wellFormed(int argc, char** argv) {
    // Guards the read of argv[1] below.
    if (argc < 2) return false;
    const std::string command = argv[1];
    // For a fault only the minimum is checked: program, command, kind, opcode and count make five.
    // Its settings and any faults after "then" are left to parseFault().
    return (command == "load" && argc == 3) || (command == "fault" && argc >= 5) || (command == "lock" && argc == 4) ||
           (command == "log" && argc == 2) || (command == "origin" && argc == 3);
}

}  // namespace

// Returns 0 on success, 1 when a step throws and 2 for a malformed command line. The commands that
// only read are finished before the point where folders are created and the database is opened for
// changes.
int main(int argc, char** argv) {
    if (!wellFormed(argc, argv)) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    try {
        const StateFile state = stateFile();
        const std::string& path = state.path;
        if (path.empty()) throw std::invalid_argument("no state file: set KDXSIM_DB or HOME");
        // log and origin open the database themselves, and only when the file holds bytes, so
        // asking about a state does not bring one into being.
        if (command == "log") {
            printLog(path);
            return 0;
        }
        if (command == "origin") {
            printOrigin(path, argv[2]);
            return 0;
        }
        // Read first: a topology that cannot be read makes no state file.
        std::optional<Sim::TopologyFile> topology;
        if (command == "load") topology = Sim::readTopologyFile(argv[2]);
        // Does nothing when the folders are already there, so it can run on each load, fault or
        // lock.
        if (state.byDefault) std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Sim::Database db(path);
        if (command == "load") {
            Sim::loadTopologyFile(db, *topology);
        } else if (command == "fault") {
            // Every fault is parsed before the transaction starts, so a mistake in the second one
            // also keeps the first from being added.
            const std::vector<Sim::FaultSpec> faults = parseFaults(argc, argv);
            Sim::Transaction transaction(db, Sim::Transaction::Kind::Write);
            // Comes ahead of the faults and in the same transaction, so this command does not
            // depend on an earlier load.
            db.createSchema();
            for (const Sim::FaultSpec& fault : faults) Sim::addFault(db, fault);
            transaction.commit();
        } else {
            // wellFormed() lets five commands through and the other four are handled above, so
            // this can only be lock. It needs a loaded state, because the chassis is looked up
            // among the storage systems.
            setLock(db, argv[2], argv[3]);
        }
    } catch (const std::exception& e) {
        // Receives argument errors, failed number conversions and file-system errors alike, so
        // helpers can throw without printing anything themselves.
        std::cerr << "kdxsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
