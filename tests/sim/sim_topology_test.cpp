/*
 * Checks the drive arithmetic of raidLayoutFor by itself, then how a JSON topology is read,
 * checked and loaded into the simulator's database. Most tests walk a table of faulty texts and
 * compare the whole refusal; where the default topology was loaded first, they count the first
 * local controller's 12 physical drives again after each refusal, to show that the earlier state
 * survived. A refusal from loadTopology starts at the place in the JSON, such as
 * controllers[0].slot, while loadTopologyFile puts the file's path in front and kdxsim its own
 * name before that. The remaining tests load good topologies and read the result back through SQL
 * or through the library.
 */
#include "tests/sim/sim_fixture.h"

#include "sim/base/raid_layout.h"
#include "sim/topology/topology_loader.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using nlohmann::json;

TEST(RaidLayout, ParityDrivesByLevel) {
    // The numbers of a row are drives, groups, data drives and the fault tolerance code, in that
    // order. Levels without parity groups pass 0 groups. For "50", 6 drives in 2 groups make
    // groups of 3 that give up one drive each, so 4 hold data; for "60", 8 drives in 2 groups give
    // up two in each group of 4, which also leaves 4. The code of "50" equals that of "5", and the
    // code of "60" that of "6".
    struct Case {
        const char* level;
        unsigned drives, groups, data;
        uint16_t faultTolerance;
    } cases[] = {{"0", 3, 0, 3, 0}, {"1", 2, 0, 1, 2}, {"1+0", 6, 0, 3, 2}, {"4", 4, 0, 3, 1},
                 {"5", 5, 0, 4, 3}, {"6", 6, 0, 4, 5}, {"50", 6, 2, 4, 3},  {"60", 8, 2, 4, 5}};
    for (const Case& c : cases) {
        Sim::RaidLayout layout = Sim::raidLayoutFor(c.level, c.drives, c.groups);
        EXPECT_EQ(layout.faultTolerance, c.faultTolerance) << c.level;
        // consumedDrives is what mirroring or parity takes away, so the data drives are the
        // difference: "1+0" with 6 drives must consume 3 to leave 3.
        EXPECT_EQ(c.drives - layout.consumedDrives, c.data) << c.level;
    }
}

TEST(RaidLayout, RefusesDriveCountsTheLevelCannotUse) {
    // Each row breaks one rule: "1" with a third drive, "1+0" with an odd count, "5" and "6" one
    // drive short of their least count, "50" with 6 drives in 3 groups and so only 2 in each, "60"
    // with 7 drives that 2 groups cannot share evenly, and "7", which is no known level.
    struct Case {
        const char* level;
        unsigned drives, groups;
    } cases[] = {{"1", 3, 0}, {"1+0", 5, 0}, {"5", 2, 0}, {"6", 3, 0}, {"50", 6, 3}, {"60", 7, 2}, {"7", 4, 0}};
    for (const Case& c : cases)
        EXPECT_THROW(Sim::raidLayoutFor(c.level, c.drives, c.groups), std::invalid_argument) << c.level;
}

class SimTopology : public SimFixture {
protected:
    // Two drives of unequal size mirrored in one logical drive that gives a stripe but no
    // "blocks", so the loader has to work out the size itself. The unequal sizes matter: they show
    // that the smaller drive sets the limit.
    json smallController() {
        return json::parse(R"({"controllers": [{"slot": 1, "model_code": 5, "max_physical": 4,
      "physical_drives": [{"location": "1I:1:1", "blocks": 100010}, {"location": "1I:1:2", "blocks": 100020}],
      "arrays": [{"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"raid": "1", "stripe_kb": 16}]}]}]})");
    }
};

TEST_F(SimTopology, ABrokenTopologyLeavesThePreviousStateWhole) {
    useTopology("default");
    Sim::Database db(m_dbPath);
    // The texts are all well-formed JSON, so the parser accepts them and the refusal has to come
    // from the loader. They are tried one after another on the same database, without loading the
    // default topology again in between.
    const char* broken[] = {
        R"({"controllers": [{"physical_drives": [{"location": "1I:1", "blocks": 10}]}]})",
        R"({"controllers": [{"physical_drives": [{"location": "1I:1:1"}]}]})",
        R"({"controllers": [{"physical_drives": [{"location": "1I:1:1", "blocks": 10}, {"location": "1I:1:1", "blocks": 10}]}]})",
        R"({"controllers": [{"arrays": [{"drives": ["1I:1:9"]}]}]})",
        R"({"controllers": [{"physical_drives": [{"location": "1I:1:1", "blocks": 1000}],
          "arrays": [{"drives": ["1I:1:1"], "logical_drives": [{"raid": "5"}]}]}]})",
        R"({"controllers": [{"physical_drives": [{"location": "1I:1:1", "blocks": 1000}],
          "arrays": [{"drives": ["1I:1:1"], "logical_drives": [{"raid": "0", "stripe_kb": 16, "blocks": 5000}]}]}]})",
        R"({"controllers": [{"max_physical": 1, "physical_drives": [{"location": "1I:1:1", "blocks": 10},
          {"location": "1I:1:2", "blocks": 10}]}]})",
        R"({"hbas": [{"node_wwn": "502A", "port_wwn": "502AB5D900AABB01"}]})",
        R"({"hbas": [{"node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01", "storage_systems": [{}]}]})",
        R"({"controllers": [{"slot": "three"}]})",
    };
    for (const char* text : broken) {
        // The parse runs inside the macro, but a syntax error throws the JSON library's own
        // exception type and not TopologyError, so a slip in a table text fails the test instead
        // of passing for a refusal.
        EXPECT_THROW(Sim::loadTopology(db, json::parse(text)), Sim::TopologyError) << text;
        // 12 is the number of physical drives that the default topology gives this controller.
        // Counting after every text catches a load that deletes the old rows before it finds the
        // fault, and the trailing text says which one did it.
        EXPECT_EQ(children(firstLocalController(), InfoMgr::kEnumPhysicalDrives).size(), 12u) << text;
    }
}

// Each of these once replaced a good state with an empty one, without a word.
TEST_F(SimTopology, ATopologyThatIsNoObjectListingControllersIsRefusedNamingTheFileAndTheReason) {
    useTopology("default");
    Sim::Database db(m_dbPath);
    // The reason is given without the file's path, which the loop adds. An array is named only by
    // its kind, so the text of 100000 nested brackets must give the same short reason as "[]". It
    // also checks that such depth is read and refused like other input.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"[]", "the topology is an array, not an object that lists controllers"},
        {"null", "the topology is null, not an object that lists controllers"},
        {std::string(100000, '[') + std::string(100000, ']'),
         "the topology is an array, not an object that lists controllers"},
        {R"({"name": "nothing"})", "the topology describes no controller"},
        {R"({"controllers": []})", "the topology describes no controller"},
        {R"({"controllers": 5})", "controllers is 5, not a list"},
        {R"({"controllers": [5]})", "controllers[0] is 5, not an object"},
        {R"({"controllers": [{}]})", "controllers[0]: a controller in the host needs its \"model_code\""},
        {R"({"controllers": [{"model_code": 5, "pci": [1]}]})", "controllers[0].pci is an array, not an object"},
        {R"({"controllers": [{"model_code": 5, "physical_drives": ["1I:1:1"]}]})",
         "controllers[0].physical_drives[0] is \"1I:1:1\", not an object"},
    };
    const std::string path = m_dir + "/broken.json";
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it. Truncation matters because the same path is reused:
        // without it, a short text would be followed by the remains of the 200000 characters
        // written before.
        std::ofstream(path, std::ios::trunc) << c.text;
        try {
            Sim::loadTopologyFile(db, path);
            // Reached only if the load did not throw. It records a failure and lets the loop go
            // on, so one accepted text does not hide the results of the others.
            ADD_FAILURE() << c.reason;
        } catch (const Sim::TopologyError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": " + c.reason);
        }
        EXPECT_EQ(children(firstLocalController(), InfoMgr::kEnumPhysicalDrives).size(), 12u) << c.reason;
    }
}

// A topology file that cannot be read once said only "cannot be read".
TEST_F(SimTopology, ATopologyFileThatCannotBeReadIsRefusedSayingWhy) {
    const std::string broken = m_dir + "/broken.json";
    // The error is on the third line of the file: four spaces, then {"slot": 1 fills columns 5 to
    // 14, the first comma is in column 15 and the second, which the parser cannot accept, in
    // column 16.
    std::ofstream(broken) << "{\n  \"controllers\": [\n    {\"slot\": 1,,}\n  ]\n}\n";
    const std::string truncated = m_dir + "/truncated.json";
    std::ofstream(truncated) << "{\"controllers\": [";
    // An expected message that ends in a space is only a beginning, to be followed by the parser's
    // own words; one without that space is the whole message. Keep the final space when changing
    // the two JSON rows, since the check below depends on it.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {m_dir + "/missing.json", m_dir + "/missing.json: no such file"},
        {m_dir, m_dir + ": is not a regular file"},
        {broken, broken + ": is not valid JSON at line 3, column 16: "},
        {truncated, truncated + ": is not valid JSON at line 1, column 17: "},
    };
    for (const auto& c : cases) {
        try {
            Sim::readTopologyFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const Sim::TopologyError& e) {
            // The parser's own reason follows the place.
            const std::string message = e.what();
            EXPECT_EQ(message.substr(0, c.message.size()), c.message);
            // Both sides are true for a JSON error, where more text must follow the place, and
            // both false for the other rows, where equal length together with the matching
            // beginning means an exact match.
            EXPECT_EQ(message.size() > c.message.size(), c.message.back() == ' ') << message;
        }
    }
}

// A size or count the controller reports in a field of fixed width, given beyond what that field
// holds, once was cut short or multiplied past its width (a signed overflow for the cache).
TEST_F(SimTopology, ASizeOrCountTheWireFieldsCannotHoldIsRefusedNamingItsKey) {
    useTopology("default");
    Sim::Database db(m_dbPath);
    const std::string drive = R"({"location": "1I:1:1", "blocks": 100000})";
    // The members are pasted straight after the model code, so they must begin with a comma. The
    // tail closes the controller, the list and the outer object.
    const auto controller = [](const std::string& members) {
        return R"({"controllers": [{"model_code": 5)" + members + "}]}";
    };
    // The single array always names drive 1I:1:1, so the drives text has to contain that location.
    // An empty logicalDrive leaves an empty list, which suits the rows whose fault lies in a
    // physical drive.
    const auto withDrives = [&](const std::string& drives, const std::string& logicalDrive) {
        return controller(R"(, "physical_drives": [)" + drives + R"(], "arrays": [{"drives": ["1I:1:1"],
          "logical_drives": [)" +
                          logicalDrive + "]}]");
    };
    // Most rows go one step past a limit. For max_physical, 24379 drives need five maps of 3048
    // bytes, 15240 in all, and 48758 bytes at two a drive; with the 1536 before them that is
    // 65534, while one more drive gives 65536. The limit of 36028797018963967 blocks is 2^55 - 1,
    // the most 512-byte blocks whose size in bytes still fits 64 bits. The limit of non_battery_mb
    // is not fixed: it is the total_mb of 512 given beside it.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {controller(R"(, "cache": {"total_mb": 999999999999999})"),
         "controllers[0].cache.total_mb is 999999999999999, not a whole number from 0 to 65535"},
        {controller(R"(, "cache": {"total_mb": "0x10000"})"),
         "controllers[0].cache.total_mb is \"0x10000\", not a whole number from 0 to 65535"},
        {controller(R"(, "cache": {"total_mb": 512, "non_battery_mb": 513})"),
         "controllers[0].cache.non_battery_mb is 513, not a whole number from 0 to 512"},
        {controller(R"(, "cache": {"read_percent": 101})"),
         "controllers[0].cache.read_percent is 101, not a whole number from 0 to 100"},
        {controller(R"(, "cache": {"parity_read_errors": 65536})"),
         "controllers[0].cache.parity_read_errors is 65536, not a whole number from 0 to 65535"},
        {controller(R"(, "expansion_memory_mb": 4194304)"),
         "controllers[0].expansion_memory_mb is 4194304, not a whole number from 0 to 4194303"},
        {controller(R"(, "max_safe_stripe_mb": 4294967296)"),
         "controllers[0].max_safe_stripe_mb is 4294967296, not a whole number from 0 to 4294967295"},
        {controller(R"(, "max_stripe": {"raid6": 65536})"),
         "controllers[0].max_stripe.raid6 is 65536, not a whole number from 0 to 65535"},
        {controller(R"(, "max_logical": 18446744073709551615)"),
         "controllers[0].max_logical is 18446744073709551615, not a whole number from 0 to 65535"},
        // A logical drive's status locates its last per-drive area past 1536 bytes, five drive maps
        // and two bytes a drive with 16 bits: 24,379 drives reach offset 65,534.
        {controller(R"(, "max_physical": 24380)"),
         "controllers[0].max_physical is 24380, not a whole number from 0 to 24379"},
        {controller(R"(, "buses": 256)"), "controllers[0].buses is 256, not a whole number from 0 to 255"},
        {controller(R"(, "surface_delay": 6554)"),
         "controllers[0].surface_delay is 6554, not a whole number from 0 to 6553"},
        {controller(R"(, "mnp_delay": -1)"), "controllers[0].mnp_delay is -1, not a whole number from 0 to 65535"},
        {controller(R"(, "parameters": {"post_timeout": 256})"),
         "controllers[0].parameters.post_timeout is 256, not a whole number from 0 to 255"},
        {withDrives(R"({"location": "1I:1:1", "blocks": 36028797018963968})", ""),
         "controllers[0].physical_drives[0].blocks is 36028797018963968, not a whole number from 17 to "
         "36028797018963967"},
        {withDrives(R"({"location": "1I:1:1", "blocks": 100000, "mnp": {"wDRQTimeOuts": 65536}})", ""),
         "controllers[0].physical_drives[0].mnp.wDRQTimeOuts is 65536, not a whole number from 0 to 65535"},
        {withDrives(drive, R"({"raid": "0", "stripe_kb": 32768})"),
         "controllers[0].arrays[0].logical_drives[0].stripe_kb is 32768, not a whole number from 1 to 32767"},
        {withDrives(drive, R"({"raid": "0", "blocks_left": -5})"),
         "controllers[0].arrays[0].logical_drives[0].blocks_left is -5, not a whole number from 0 to "
         "36028797018963967"},
        {withDrives(drive, R"({"raid": "0", "surface": {"pass_count": 4294967296}})"),
         "controllers[0].arrays[0].logical_drives[0].surface.pass_count is 4294967296, not a whole number from 0 to "
         "4294967295"},
        {withDrives(drive, R"({"raid": "0", "extents": [{"start": 36028797018963968, "blocks": 1}]})"),
         "controllers[0].arrays[0].logical_drives[0].extents[0].start is 36028797018963968, not a whole number from 0 "
         "to 36028797018963967"},
        // Two drives whose free space together no size field holds, and no size given.
        {controller(R"(, "physical_drives": [{"location": "1I:1:1", "blocks": 36028797018963967},
          {"location": "1I:1:2", "blocks": 36028797018963967}],
          "arrays": [{"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"raid": "0"}]}])"),
         "controllers[0].arrays[0].logical_drives[0]: needs \"blocks\": its free space is more than 36028797018963967 "
         "blocks"},
        {controller(R"(, "enclosures": [{"box": 1, "bays": 256}])"),
         "controllers[0].enclosures[0].bays is 256, not a whole number from 0 to 255"},
    };
    for (const auto& c : cases) {
        try {
            Sim::loadTopology(db, json::parse(c.text));
            ADD_FAILURE() << c.reason;
        } catch (const Sim::TopologyError& e) {
            // loadTopology gets parsed JSON and knows no file, so the message is compared without
            // a path in front.
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
        EXPECT_EQ(children(firstLocalController(), InfoMgr::kEnumPhysicalDrives).size(), 12u) << c.reason;
    }
}

// Every value of a topology read as its kind, within what its field holds, else refused naming
// its place; once a slot of -3 loaded as slot 65533, 3.5 as 3, true as 1, "three" said only
// "stoull", and a misspelt key was taken for an absent one. Each refusal comes from the loader
// and from kdxsim load alike, and kdxsim then makes no state file.
TEST_F(SimTopology, AValueOfAnotherKindOrBeyondItsFieldIsRefusedNamingItsPlace) {
    const auto controller = [](const std::string& members) {
        return R"({"controllers": [{"model_code": 5)" + members + "}]}";
    };
    // The object is left open on purpose, unlike the drive text of the test before: the helpers
    // append further members and then close it. A row that uses it directly has to supply the
    // closing brace.
    const std::string drive = R"({"location": "1I:1:1", "blocks": 100000)";
    const auto withDrive = [&](const std::string& members) {
        return controller(R"(, "physical_drives": [)" + drive + members + "}]");
    };
    const auto withLogicalDrive = [&](const std::string& members) {
        return controller(R"(, "physical_drives": [)" + drive +
                          R"(}], "arrays": [{"drives": ["1I:1:1"], "logical_drives": [{"raid": "0")" + members +
                          "}]}]");
    };
    const auto withEnclosure = [&](const std::string& members) {
        return controller(R"(, "enclosures": [{"box": 1)" + members + "}]");
    };
    const std::string adapter = R"({"node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01")";
    // Places the members in a storage system behind one adapter. Its controller is an empty
    // object, without the model code that a controller in the host must have, and the refusals
    // expected from these rows name the added member instead.
    const auto behindAdapter = [&](const std::string& members) {
        return R"({"hbas": [)" + adapter + R"(, "storage_systems": [{"controllers": [{}])" + members + "}]}]}";
    };
    // Six good pairs. The schedule row appends [2, 25] as the seventh, so the fault must be
    // reported at index 6, second value: schedule[6][1].
    const std::string week = R"([0, 4], [0, 4], [0, 4], [0, 4], [0, 4], [0, 4])";
    // Some rows guard against values that would look good after a careless conversion. The slot
    // "18446744073709551620" is 2^64 + 4 and would wrap to 4 in 64 bits, and 3.5 would be cut to
    // 3. The tape row has one drive and one tape under a max_physical of 1, so it is their sum
    // that is too large, not either list.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {controller(R"(, "slot": -3)"), "controllers[0].slot is -3, not a whole number from 0 to 255"},
        {controller(R"(, "slot": 3.5)"), "controllers[0].slot is 3.5, not a whole number from 0 to 255"},
        {controller(R"(, "slot": true)"), "controllers[0].slot is true, not a whole number from 0 to 255"},
        {controller(R"(, "slot": "three")"), "controllers[0].slot is \"three\", not a whole number from 0 to 255"},
        {controller(R"(, "slot": "-3")"), "controllers[0].slot is \"-3\", not a whole number from 0 to 255"},
        {controller(R"(, "slot": 256)"), "controllers[0].slot is 256, not a whole number from 0 to 255"},
        {controller(R"(, "slot": "18446744073709551620")"),
         "controllers[0].slot is \"18446744073709551620\", not a whole number from 0 to 255"},
        {controller(R"(, "slott": 3)"), "controllers[0].slott: no such key"},
        {R"({"controllers": [{"model_code": 4294967296}]})",
         "controllers[0].model_code is 4294967296, not a whole number from 0 to 4294967295"},
        {controller(R"(, "pkw": "0x100")"), "controllers[0].pkw is \"0x100\", not a whole number from 0 to 255"},
        {controller(R"(, "io_slot": 2)"), "controllers[0].io_slot is 2, not a whole number from 0 to 1"},
        {controller(R"(, "sas": 1)"), "controllers[0].sas is 1, not true or false"},
        {controller(R"(, "firmware": 2.5)"), "controllers[0].firmware is 2.5, not a text of at most 4 characters"},
        {controller(R"(, "firmware": "2.50a")"),
         "controllers[0].firmware is \"2.50a\", not a text of at most 4 characters"},
        {controller(R"(, "serial": ")" + std::string(33, 'S') + "\""),
         "controllers[0].serial is \"" + std::string(33, 'S') + "\", not a text of at most 32 characters"},
        {controller(R"(, "role": "leader")"),
         "controllers[0].role is \"leader\", not active, standby, primary or secondary"},
        {controller(R"(, "pci": {"bus": 256})"), "controllers[0].pci.bus is 256, not a whole number from 0 to 255"},
        {controller(R"(, "location": {"io_bay": 65536})"),
         "controllers[0].location.io_bay is 65536, not a whole number from 0 to 65535"},
        {controller(R"(, "features": ["erase", "fly"])"),
         "controllers[0].features[1] is \"fly\", not a controller feature"},
        {controller(R"(, "cache": {"batteries": ["charged", "full"]})"),
         "controllers[0].cache.batteries[1] is \"full\", not charged, charging or failed"},
        {controller(R"(, "cache": {"present": "yes"})"), "controllers[0].cache.present is \"yes\", not true or false"},
        {controller(R"(, "cache": {"totl_mb": 512})"), "controllers[0].cache.totl_mb: no such key"},
        {controller(R"(, "parameters": {"queue_depth": 65536})"),
         "controllers[0].parameters.queue_depth is 65536, not auto or a whole number from 0 to 65535"},
        {controller(R"(, "parameters": {"rebuild_priority": "urgent"})"),
         "controllers[0].parameters.rebuild_priority is \"urgent\", not low, medium, high or a whole number from 0 "
         "to 255"},
        {controller(R"(, "surface_analysis": {"schedule": [)" + week + R"(, [2, 25]]})"),
         "controllers[0].surface_analysis.schedule[6][1] is 25, not a whole number from 0 to 24"},
        {controller(R"(, "transformation_reads": 0)"),
         "controllers[0].transformation_reads is 0, not a whole number from 1 to 4294967295"},
        {controller(R"(, "ports": [{"name": "1II"}])"),
         "controllers[0].ports[0].name is \"1II\", not a text of at most 2 characters"},
        {controller(R"(, "ports": [{"name": "1I", "sas_address": "502AB5D9000000AA01"}])"),
         "controllers[0].ports[0].sas_address is \"502AB5D9000000AA01\", not 16 hexadecimal digits"},
        {withDrive(R"(, "rpm": -1)"),
         "controllers[0].physical_drives[0].rpm is -1, not a whole number from 0 to 4294967295"},
        {withDrive(R"(, "serial": "KXS010000000000000001")"),
         "controllers[0].physical_drives[0].serial is \"KXS010000000000000001\", not a text of at most 20 characters"},
        {withDrive(R"(, "status": "dead")"),
         "controllers[0].physical_drives[0].status is \"dead\", not ok, failed, predictive or replaced"},
        {withDrive(R"(, "paths": [{"port": "1I", "box": 256}])"),
         "controllers[0].physical_drives[0].paths[0].box is 256, not a whole number from 0 to 255"},
        {withDrive(R"(, "mnp": {"wDRQTimeOuts": 1.5})"),
         "controllers[0].physical_drives[0].mnp.wDRQTimeOuts is 1.5, not a whole number from 0 to 65535"},
        {withDrive(R"(, "mnp": {"wDRQTimeOutz": 1})"),
         "controllers[0].physical_drives[0].mnp.wDRQTimeOutz: no counter of the statistics record"},
        {controller(R"(, "physical_drives": [{"location": "1I:1:256", "blocks": 100000}])"),
         "controllers[0].physical_drives[0].location is \"1I:1:256\", not port:box:bay (a port of at most 2 "
         "characters, a box and a bay from 0 to 255)"},
        {controller(R"(, "physical_drives": [{"location": "1II:1:1", "blocks": 100000}])"),
         "controllers[0].physical_drives[0].location is \"1II:1:1\", not port:box:bay (a port of at most 2 "
         "characters, a box and a bay from 0 to 255)"},
        {withLogicalDrive(R"(, "number": 32)"),
         "controllers[0].arrays[0].logical_drives[0].number is 32, not a whole number from 0 to 31"},
        {withLogicalDrive(R"(, "label": ")" + std::string(65, 'L') + "\""),
         "controllers[0].arrays[0].logical_drives[0].label is \"" + std::string(65, 'L') +
             "\", not a text of at most 64 characters"},
        {withLogicalDrive(R"(, "bootable": "no")"),
         "controllers[0].arrays[0].logical_drives[0].bootable is \"no\", not true or false"},
        {withEnclosure(R"(, "fans": "loud")"),
         "controllers[0].enclosures[0].fans is \"loud\", not ok, degraded, failed or none"},
        {withEnclosure(R"(, "configuration_mode": 8)"),
         "controllers[0].enclosures[0].configuration_mode is 8, not a whole number from 0 to 7"},
        {withEnclosure(R"(, "locations": [{"bus": 1, "half": "left"}])"),
         "controllers[0].enclosures[0].locations[0].half is \"left\", not top or bottom"},
        {withEnclosure(R"(, "paths": [{}, {}, {}, {}, {}, {}, {}, {}, {}])"),
         "controllers[0].enclosures[0].paths is an array, not a list of at most 8 paths"},
        {controller(R"(, "max_physical": 1, "physical_drives": [)" + drive + R"(}], "tape_drives": [{}])"),
         "controllers[0].tape_drives[0]: more drives and tapes than the controller's max_physical 1"},
        {R"({"hbas": [)" + adapter + R"(, "slot": 65536}]})",
         "hbas[0].slot is 65536, not a whole number from 0 to 65535"},
        {behindAdapter(R"(, "lock": "mine")"), "hbas[0].storage_systems[0].lock is \"mine\", not none or other"},
        {behindAdapter(R"(, "redundancy": {"mode": "active-passive"})"),
         "hbas[0].storage_systems[0].redundancy.mode is \"active-passive\", not none, active-standby, "
         "primary-secondary, asymmetric-active-active or symmetric-active-active"},
        {behindAdapter(R"(, "initiators": [{"wwpn": "502AB5D900AABB02", "host_mode": "Mainframe"}])"),
         "hbas[0].storage_systems[0].initiators[0].host_mode is \"Mainframe\", not Default, Windows, Server, "
         "Workstation, "
         "Cluster, Virtual or Legacy"},
        {behindAdapter(R"(, "initiators": [{"wwpn": "502AB5D900AABB02", "access": [16384]}])"),
         "hbas[0].storage_systems[0].initiators[0].access[0] is 16384, not a whole number from 0 to 16383"},
        {R"({"hbas": [)" + adapter + R"(}], "storage_systems": [{"controllers": [{}],
          "paths": [{"hba": "502AB5D900AABB09"}]}]})",
         "storage_systems[0].paths[0].hba is \"502AB5D900AABB09\", not the port_wwn of an adapter of the topology"},
    };
    Sim::Database db(m_dbPath);
    // The state path is handed to kdxsim alone and is a different file from the database the
    // loader uses here. Nothing in the test creates it, so finding it after a run means that
    // kdxsim did.
    const std::string path = m_dir + "/broken.json", state = m_dir + "/never-made.db", errors = m_dir + "/errors.txt";
    for (const auto& c : cases) {
        try {
            Sim::loadTopology(db, json::parse(c.text));
            ADD_FAILURE() << c.message;
        } catch (const Sim::TopologyError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The file is written and closed within this statement, before the command below starts
        // another process that reads it.
        std::ofstream(path, std::ios::trunc) << c.text;
        const int status = std::system(
            ("KDXSIM_DB='" + state + "' " + KDXSIM_CLI + " load '" + path + "' 2>'" + errors + "'").c_str());
        // std::system returns a wait status, not an exit code. An end by a signal is turned into
        // -1, so a crash cannot be mistaken for the refusal, which must exit with 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.message;
        std::ifstream in(errors);
        // The whole error output is compared, not just its first line, so extra output fails as
        // well. The shell empties the file on each run, and no text of an earlier row can remain.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "kdxsim: " + path + ": " + c.message + "\n");
        // access returns 0 when the file exists, so anything else is wanted. The path is shared by
        // all rows: once one row creates the file, the later ones report it too.
        EXPECT_NE(access(state.c_str(), F_OK), 0) << c.message;
    }
}

// The greatest values the fields hold load as written: a box and a bay of 255 in the byte each is
// reported in, a port name that fills its two characters, a SAS address of all its 16 digits.
TEST_F(SimTopology, AValueThatFillsItsFieldLoadsAsWritten) {
    // The queries put each row together as one text, so a port, box and bay are compared in a
    // single step. hex() writes two digits for each byte, so the 16 digits expected stand for an
    // address stored as 8 bytes.
    const struct {
        std::string members;
        std::string query;
        std::string loaded;
    } cases[] = {
        {R"("physical_drives": [{"location": "2E:255:255", "blocks": 100000}])",
         "SELECT port || ':' || box || ':' || bay FROM physical_drives", "2E:255:255"},
        {R"("ports": [{"name": "1I", "sas_address": "502AB5D9000000AA"}])",
         "SELECT name || ' ' || hex(sas_address) FROM controller_ports", "1I 502AB5D9000000AA"},
    };
    // The inner block ends the life of the Database before the query reads the file, so the check
    // sees what the finished load left behind.
    for (const auto& c : cases) {
        {
            Sim::Database db(m_dbPath);
            ASSERT_NO_THROW(
                Sim::loadTopology(db, json::parse(R"({"controllers": [{"model_code": 5, )" + c.members + "}]}")))
                << c.members;
        }
        EXPECT_EQ(query(c.query), std::vector<std::string>{c.loaded}) << c.members;
    }
}

// Opening a pipe without a writer for reading waited for ever.
TEST_F(SimTopology, ATopologyThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const std::string pipe = m_dir + "/topology.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The directory goes through the same check as the pipe and must give the same message,
    // although opening it would not wait.
    for (const std::string& path : {pipe, m_dir}) {
        const std::string errors = m_dir + "/errors.txt";
        // The limit of 20 seconds keeps a waiting kdxsim from hanging the whole test run. timeout
        // then exits with 124, which the check for 1 reports as a failure.
        const int status = std::system(
            ("KDXSIM_DB=" + m_dbPath + " timeout 20 " + KDXSIM_CLI + " load '" + path + "' 2>'" + errors + "'")
                .c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << path;
        std::ifstream in(errors);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "kdxsim: " + path + ": is not a regular file");
    }
}

// The free space worked out: 100010 - 16 = 99994 blocks, a 16 KB stripe is 32 blocks of 512 bytes,
// 99994 / 32 gives 3124 whole stripes, and 3124 * 32 = 99968. The 26 blocks left over are not
// used.
TEST_F(SimTopology, LogicalDriveWithoutSizeTakesTheFreeSpaceInWholeStripes) {
    Sim::Database db(m_dbPath);
    Sim::loadTopology(db, smallController());
    // The topology is loaded before the library starts, so that init finds this state and not an
    // empty database.
    ASSERT_EQ(m_lib.init(), 0u);
    BmicAnswer a = bmic(firstLocalController(), 0x10, 0, 0, 512);
    // An assertion and not an expectation, because the size below may be read only from an answer
    // that succeeded.
    ASSERT_EQ(a.record.bScsiStatus, 0);
    // The smaller drive's 100010 blocks less its 16-block configuration area, in whole 32-block
    // stripes, one data drive.
    EXPECT_EQ(field<uint64_t>(a.data, 94), 99968u);
}

TEST_F(SimTopology, EveryShippedTopologyLoads) {
    // One database serves all the names, so every topology after the first is loaded over the one
    // before it. That checks replacing a full state as well as filling an empty one.
    Sim::Database db(m_dbPath);
    for (const char* name : {"default", "large", "storage-system", "two-paths", "variety", "erase"})
        EXPECT_NO_THROW(Sim::loadTopologyFile(db, std::string(KDXSIM_TOPOLOGY_DIR) + "/" + name + ".json")) << name;
    EXPECT_THROW(Sim::loadTopologyFile(db, m_dir + "/missing.json"), Sim::TopologyError);
}

TEST_F(SimTopology, FirstUsersOfAnEmptyDatabaseLoadTheTopologyOnce) {
    // Has to be set before init, which loads the topology named here when the database is empty.
    // The last argument replaces a value already in the environment.
    setenv("KDXSIM_TOPOLOGY", (std::string(KDXSIM_TOPOLOGY_DIR) + "/default.json").c_str(), 1);
    ASSERT_EQ(m_lib.init(), 0u);
    bmic(firstLocalController(), 0x11, 0, 0, 512);
    // A later first call in another process must not reload over the existing state.
    pid_t pid = fork();
    // The child leaves through _exit, so it neither runs the rest of the test nor the exit
    // handlers and buffered output it inherited from the parent. Its exit code carries the result
    // of init back.
    if (pid == 0) _exit(m_lib.init() == 0 ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The one row expected is the parent's bmic request above. Reading it after the child has
    // ended checks that the request log came through the child's init.
    EXPECT_EQ(query("SELECT count(*) FROM request_log"), std::vector<std::string>{"1"});
}

}  // namespace
