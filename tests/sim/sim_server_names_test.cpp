// The connection-name table of a storage system: the table written is the one read next, rows
// for hosts not seen yet make them known, and a malformed table changes nothing.
#include "tests/sim/sim_write_fixture.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint8_t kWriteServerNames = 0xD6;
constexpr uint8_t kReadServerNames = 0xD7;
constexpr uint8_t kLoggedInDevices = 0xD8;
// Room for 63 rows: 2 bytes of count and 63 times 32 bytes end at 2018, while a 64th row would end
// at 2050.
constexpr size_t kTable = 2048;

struct Row {
    std::string name;
    std::vector<uint8_t> id;  // as the row holds it: 8 port-name bytes, or text
};

std::vector<uint8_t> text(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

// Lays out a table as the controller takes it: a two-byte count, low byte first, then rows of 32
// bytes, each with 16 for the name and 16 for the identifier. Unused bytes stay zero. A name or
// identifier over 16 bytes would run into the next field, so callers keep them shorter.
std::vector<uint8_t> tableOf(const std::vector<Row>& rows) {
    std::vector<uint8_t> table(kTable, 0);
    table[0] = static_cast<uint8_t>(rows.size());
    table[1] = static_cast<uint8_t>(rows.size() >> 8);
    for (size_t i = 0; i < rows.size() && 2 + 32 * (i + 1) <= kTable; ++i) {
        std::copy(rows[i].name.begin(), rows[i].name.end(), table.begin() + 2 + 32 * i);
        std::copy(rows[i].id.begin(), rows[i].id.end(), table.begin() + 18 + 32 * i);
    }
    return table;
}

// The reverse of tableOf, for tables read back. The count must match what the table holds, since
// it alone ends the loop.
std::vector<Row> rowsOf(const std::vector<uint8_t>& table, bool byText) {
    std::vector<Row> rows;
    for (size_t i = 0; i < field<uint16_t>(table, 0); ++i) {
        std::vector<uint8_t> id(table.begin() + 18 + 32 * i, table.begin() + 34 + 32 * i);
        // A text identifier ends at its first zero byte, or fills all 16. A port name is cut at 8
        // bytes instead, because zeros are a normal part of it.
        id.resize(byText ? std::find(id.begin(), id.end(), 0) - id.begin() : 8);
        rows.push_back({textAt(table, 2 + 32 * i, 16), id});
    }
    return rows;
}

bool operator==(const Row& a, const Row& b) { return a.name == b.name && a.id == b.id; }

// Found by googletest when a comparison of rows fails. The bytes are printed as numbers, since as
// characters many would be unreadable.
void PrintTo(const Row& r, std::ostream* out) {
    *out << r.name << " [";
    for (uint8_t b : r.id) *out << ' ' << int{b};
    *out << " ]";
}

const std::vector<uint8_t> kFirstPort = {0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x11};
const std::vector<uint8_t> kSecondPort = {0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0x21};
// A port that no host of the topology has, unlike the two above; the tests use it for a host named
// before it is seen.
const std::vector<uint8_t> kNewPort = {0x50, 0x2A, 0xB5, 0xD4, 0, 0, 0, 0xAA};

class SimServerNames : public SimWriteFixture {
protected:
    std::vector<Row> names(const std::string& serial, bool byText = false) {
        return rowsOf(sensed(serial, kReadServerNames, kTable), byText);
    }
    uint32_t loggedIn(const std::string& serial) {
        const std::vector<uint8_t> list = sensed(serial, kLoggedInDevices, 1024);
        // This list begins with a four-byte number, highest byte first, unlike the table's count.
        // Each byte is widened before its shift so that the top one cannot overflow an int.
        return uint32_t{list[0]} << 24 | uint32_t{list[1]} << 16 | uint32_t{list[2]} << 8 | list[3];
    }
};

TEST_F(SimServerNames, TheTableWrittenIsReadBackInItsOrderThroughEitherController) {
    useTopology("two-paths");
    // The row named zz comes first and has the higher port name, so a table returned sorted by
    // name or by port would not match.
    const std::vector<Row> written = {{"zz new host", kNewPort}, {"renamed", kSecondPort}};
    ASSERT_EQ(writeInChild("KDXC20001", kWriteServerNames, 0, 0, tableOf(written)), 0);
    EXPECT_EQ(names("KDXC20001"), written) << "hosts left out lose their names";
    EXPECT_EQ(names("KDXC20002"), written);
    EXPECT_EQ(loggedIn("KDXC20001"), 2u) << "a host named before it is seen is not logged in";

    // A host that lost its name can have one again; sixteen characters fill the field.
    const std::vector<Row> again = {{"first port name!", kFirstPort}};
    ASSERT_EQ(writeInChild("KDXC20002", kWriteServerNames, 0, 0, tableOf(again)), 0);
    EXPECT_EQ(names("KDXC20001"), again);
    // A table of no rows is valid and takes every name away.
    ASSERT_EQ(writeInChild("KDXC20001", kWriteServerNames, 0, 0, tableOf({})), 0);
    EXPECT_TRUE(names("KDXC20001").empty());
}

// A parallel storage system on a SCSI bus names its hosts by text.
TEST_F(SimServerNames, AParallelStorageSystemKeepsTextIdentifiers) {
    useTopology("variety");
    const std::vector<Row> written = {{"scsi host", text("KDXA0002")}, {"planned host", text("KDXA0099")}};
    ASSERT_EQ(writeInChild("KDXC10201", kWriteServerNames, 0, 0, tableOf(written)), 0);
    EXPECT_EQ(names("KDXC10201", true), written);
}

TEST_F(SimServerNames, AMalformedTableIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        const char* serial;
        uint32_t detail;
        std::vector<uint8_t> table;
        uint8_t asc;
    };
    std::vector<uint8_t> longPortName = tableOf({{"wide", kNewPort}});
    // The ninth byte of the first row's identifier field. A port name has eight, so anything but
    // zero here makes the row invalid.
    longPortName[18 + 8] = 1;
    std::vector<uint8_t> tooManyRows(kTable, 0);
    tooManyRows[0] = 64;
    const Case cases[] = {
        {"64 rows", "KDXC20001", 0, tooManyRows, 0x26},
        {"a row without a name", "KDXC20001", 0, tableOf({{"", kNewPort}}), 0x26},
        {"a row naming no one", "KDXC20001", 0, tableOf({{"nobody", std::vector<uint8_t>(8, 0)}}), 0x26},
        {"one host in two rows", "KDXC20001", 0, tableOf({{"one", kFirstPort}, {"two", kFirstPort}}), 0x26},
        {"a port name longer than 8 bytes", "KDXC20001", 0, longPortName, 0x26},
        {"shorter than the table", "KDXC20001", 0, std::vector<uint8_t>(1024, 0), 0x24},
        {"a detail the command does not have", "KDXC20001", 1, tableOf({{"renamed", kSecondPort}}), 0x24},
    };
    // Loaded once for all the cases: as each must change nothing, the names read here hold for
    // every one of them.
    useTopology("two-paths");
    const std::vector<Row> before = names("KDXC20001");
    ASSERT_EQ(before.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BmicAnswer a = bmicWrite(controllerWithSerial(c.serial), kWriteServerNames, c.detail, 0, c.table);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 2);
        EXPECT_EQ(a.asc(), c.asc);
        EXPECT_EQ(names("KDXC20001"), before);
    }
    loadTopology("variety");
    // The empty table is one a storage system accepts, so the refusal can only come from the kind
    // of controller asked.
    const BmicAnswer local = bmicWrite(controllerWithSerial("KDXC10001"), kWriteServerNames, 0, 0, tableOf({}));
    EXPECT_EQ(local.asc(), 0x20) << "a controller in the host keeps no connection names";
}

}  // namespace
