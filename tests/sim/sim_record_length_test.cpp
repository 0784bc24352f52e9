// Records longer than their fixed structure: a controller beyond 32 logical or 128 physical
// drives keeps extended areas past the structure, says where they are and how long the whole
// record is, and answers a read at whatever length it is asked for.
#include "tests/sim/sim_fixture.h"

#include <algorithm>

namespace {

struct Record {
    const char* name;
    uint8_t opcode;
    uint32_t detail;
    uint16_t unit;
    uint32_t fixed;               // the structure's own size
    size_t totalAt;               // where dwTotalStructureLength sits
    size_t fixedAt;               // where dwFixedStructureLength sits, or 0 when the record has none
    uint8_t offsetWidth;          // 2 or 4 bytes per offset field
    std::vector<size_t> offsets;  // the extended-area offset fields
    size_t required;              // how many of them a large controller must use
};

// The records the readers size from their total length.
const Record kRecords[] = {
    {"identify controller", 0x11, 0, 0, 512, 196, 240, 2, {162, 164, 166}, 3},
    {"logical-drive status", 0x12, 0, 0, 1536, 1020, 1044, 2, {1004, 1006, 1008, 1010, 1012, 1014, 1016, 1024}, 7},
    {"logical-drive configuration", 0x50, 0, 0, 512, 256, 264, 2, {250, 252, 254}, 2},
    {"original configuration", 0x55, 0, 0, 512, 256, 264, 2, {250, 252, 254}, 2},
    {"expansion ability", 0x59, 0, 0, 512, 44, 48, 2, {40}, 1},
    {"mirror pairs", 0x5D, 0, 0, 1024, 516, 520, 2, {512}, 1},
    {"bus parameters", 0x65, 0, 0, 1024, 412, 482, 2, {405, 407, 409}, 2},
    {"surface status", 0x70, 0, 0, 1536, 1422, 1430, 4, {1394, 1398, 1402, 1406, 1410, 1414, 1418}, 7},
    {"redundant parameters", 0x82, 0, 0, 512, 140, 146, 2, {136, 138}, 2},
    {"cache configuration", 0xC1, 0, 0, 512, 16, 24, 2, {9, 11, 13, 22}, 4},
    {"erase progress", 0xE5, 0, 0, 512, 12, 16, 4, {0, 4}, 2},
};

class SimRecordLength : public SimFixture {
protected:
    uint32_t offsetAt(const std::vector<uint8_t>& data, size_t at, uint8_t width) {
        return width == 2 ? field<uint16_t>(data, at) : field<uint32_t>(data, at);
    }

    BmicAnswer readAt(IMHANDLE c, const Record& r, uint32_t length) {
        BmicAnswer a = bmic(c, r.opcode, r.detail, r.unit, length);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0);
        return a;
    }
};

TEST_F(SimRecordLength, ALargeControllerKeepsItsExtendedAreasInsideTheTotalLength) {
    useTopology("large");
    IMHANDLE c = firstLocalController();
    for (const Record& r : kRecords) {
        SCOPED_TRACE(r.name);
        // First the fixed structure, which tells the whole length.
        BmicAnswer head = readAt(c, r, r.fixed);
        const uint32_t total = field<uint32_t>(head.data, r.totalAt);
        EXPECT_GT(total, r.fixed);
        EXPECT_EQ(field<uint32_t>(head.data, r.fixedAt), r.fixed);

        // Then the whole record, and more than the whole: nothing lies past the total.
        BmicAnswer whole = readAt(c, r, total + 64);
        EXPECT_EQ(field<uint32_t>(whole.data, r.totalAt), total);
        EXPECT_TRUE(std::equal(head.data.begin(), head.data.end(), whole.data.begin()))
            << "the fixed part does not depend on the length asked for";
        EXPECT_TRUE(std::all_of(whole.data.begin() + total, whole.data.end(), [](uint8_t b) { return b == 0; }));

        std::vector<uint32_t> used;
        for (size_t at : r.offsets) {
            const uint32_t offset = offsetAt(whole.data, at, r.offsetWidth);
            if (offset == 0) continue;
            EXPECT_GE(offset, r.fixed) << "field at " << at;
            EXPECT_LT(offset, total) << "field at " << at;
            used.push_back(offset);
        }
        EXPECT_GE(used.size(), r.required);
        std::sort(used.begin(), used.end());
        EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << "two areas at one offset";
    }
}

TEST_F(SimRecordLength, AClassicControllerAnswersWithTheFixedStructureAlone) {
    useTopology("default");
    IMHANDLE c = firstLocalController();
    for (const Record& r : kRecords) {
        if (r.opcode == 0x65) continue;  // a cage location
        SCOPED_TRACE(r.name);
        BmicAnswer a = readAt(c, r, r.fixed + 64);
        EXPECT_EQ(field<uint32_t>(a.data, r.totalAt), r.fixed);
        for (size_t at : r.offsets) EXPECT_EQ(offsetAt(a.data, at, r.offsetWidth), 0u) << "field at " << at;
    }
}

// A reader that asks for less than the record gets its beginning; the record is the same.
TEST_F(SimRecordLength, AShortReadGetsTheBeginningOfTheRecord) {
    useTopology("large");
    IMHANDLE c = firstLocalController();
    for (const Record& r : kRecords) {
        SCOPED_TRACE(r.name);
        BmicAnswer whole = readAt(c, r, 8192);
        BmicAnswer part = readAt(c, r, 100);
        EXPECT_TRUE(std::equal(part.data.begin(), part.data.end(), whole.data.begin()));
    }
}

}  // namespace
