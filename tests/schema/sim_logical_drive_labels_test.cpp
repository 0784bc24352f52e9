// The label erasers against the simulated library: which blocks the boot
// record and GPT erasers read and rewrite, and what the blocks hold after.
#include "tests/support/simulated_state_fixture.h"
#include "tests/schema/simulated_blocks.h"
#include "tests/schema/simulated_storage_tree.h"

#include <cctype>
#include <cstdio>
#include <ostream>

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

const unsigned short kDrive = 0;

// A block number with the full content to write there or to expect there.
struct Stored {
    unsigned int block;
    Block bytes;
};

// Fills in the last two bytes of a 512-byte block, where a boot record carries its mark; the cases
// pass wrong values as well as the right pair.
Block withMark(unsigned char first, unsigned char second) {
    Block b = patternBlock();
    b[510] = first;
    b[511] = second;
    return b;
}

Block gptHeader(unsigned long long alternate, unsigned char seed = 11) {
    Block b = patternBlock("EFI PART", seed);
    // Stores the other header's block number at offset 32, lowest byte first: 1000 is 0x3E8 and
    // becomes E8 03 followed by six zeros.
    for (int i = 0; i < 8; ++i) b[32 + i] = static_cast<unsigned char>(alternate >> (8 * i));
    return b;
}

Block erasedHeader(Block b) {
    // Copies nine bytes, the eight letters and the closing zero, so the byte after the signature
    // is cleared too. The rest of the header has to survive the erasing.
    std::memcpy(b.data(), "DEADDEAD", 9);
    return b;
}

// One run of an eraser: the blocks in before are written, the eraser is called, sent must equal
// its requests in order, and the blocks in after are compared. A block left out of after is not
// checked.
struct LabelCase {
    const char* what;
    void (*eraser)(Schema::LogicalDrive&);
    const char* usableBlocks;  // nullptr: the drive's size is unknown
    std::vector<Stored> before;
    std::vector<std::string> sent;
    std::vector<Stored> after;
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.what; }

std::string op(const char* name, unsigned int block) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s %u", name, block);
    return text;
}

class SimLabelErasers : public SimulatedStateFixture, public ::testing::WithParamInterface<LabelCase> {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        tree.build();
        row = logicalDriveRow(kDrive);
    }

    Schema::ArrayController& controller() { return static_cast<Schema::ArrayController&>(*tree.controller); }

    // Lists the requests logged after the mark and expects each to address kDrive. Other opcodes
    // appear as "other" and so fail the comparison.
    std::vector<std::string> sentSince(size_t mark) {
        std::vector<std::string> names;
        for (const LoggedRequest& r : requestLog("seq > " + std::to_string(mark))) {
            EXPECT_EQ(kDrive, r.unit);
            names.push_back(op(r.opcode == 0x20 ? "read" : r.opcode == 0x30 ? "write" : "other", r.detail));
        }
        return names;
    }

    SimulatedStorageTree tree;
    long long row = 0;
};

TEST_P(SimLabelErasers, ReadsAndRewritesOnlyTheLabel) {
    const LabelCase& c = GetParam();
    Schema::LogicalDrive& drive = tree.logicalDrive(kDrive);
    // The size is set for every case, because the eraser falls back on it when the primary header
    // gives no backup position; clearing the attribute stands for a drive of unknown size.
    if (c.usableBlocks == nullptr)
        drive.Clear(LD::ATTR_NAME_USEABLE_BLOCKS);
    else
        SimulatedStorageTree::publish(drive, LD::ATTR_NAME_USEABLE_BLOCKS, c.usableBlocks);
    for (const Stored& s : c.before) writeBlock(controller(), kDrive, s.block, s.bytes);
    // Taken after the blocks are prepared, so those writes do not count as the eraser's.
    const size_t mark = requestLog().size();

    c.eraser(drive);

    EXPECT_EQ(c.sent, sentSince(mark)) << c.what;
    for (const Stored& s : c.after) EXPECT_EQ(s.bytes, storedBlock(row, s.block)) << c.what << ", block " << s.block;
}

// Test names may not hold spaces or hyphens, so "mark reversed" becomes "markreversed".
// Descriptions must still differ once these are dropped. The cast matters because isalnum is
// undefined for negative char values.
std::string caseName(const ::testing::TestParamInfo<LabelCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// One less than the 585871872 usable blocks the cases publish, as blocks count from 0.
const unsigned int kLast = 585871871;  // the last block of the default topology's first logical drive

// Block 0 is rewritten only when its last bytes are 0x55 and 0xAA in that order. One wrong byte,
// the reversed pair or a block of zeros ends the work after the read.
INSTANTIATE_TEST_SUITE_P(
    BootRecord, SimLabelErasers,
    ::testing::Values(LabelCase{"marked",
                                Schema::DeleteMBR,
                                "585871872",
                                {{0, withMark(0x55, 0xAA)}},
                                {op("read", 0), op("write", 0)},
                                {{0, withMark(0xDE, 0xAD)}}},
                      LabelCase{"unmarked",
                                Schema::DeleteMBR,
                                "585871872",
                                {{0, withMark(0x55, 0xAB)}},
                                {op("read", 0)},
                                {{0, withMark(0x55, 0xAB)}}},
                      LabelCase{"mark reversed",
                                Schema::DeleteMBR,
                                "585871872",
                                {{0, withMark(0xAA, 0x55)}},
                                {op("read", 0)},
                                {{0, withMark(0xAA, 0x55)}}},
                      LabelCase{
                          "never written", Schema::DeleteMBR, "585871872", {}, {op("read", 0)}, {{0, Block(512, 0)}}}),
    caseName);

// The primary header decides where the backup is sought: with 1000 in it, block 1000 is erased and
// the header in the last block stays. The last block is tried only without a primary, and only if
// the size is known. "EFI PAR" lacks the final letter, so that block is read but not written.
// 0x100000005 cut to 32 bits would be 5, so block 5 holds a header that must survive; the primary
// is still erased, and no backup is read.
INSTANTIATE_TEST_SUITE_P(
    Gpt, SimLabelErasers,
    ::testing::Values(LabelCase{"backup where the primary says",
                                Schema::DeleteEFI,
                                "585871872",
                                {{1, gptHeader(1000)}, {1000, gptHeader(1, 3)}, {kLast, gptHeader(1, 7)}},
                                {op("read", 1), op("write", 1), op("read", 1000), op("write", 1000)},
                                {{1, erasedHeader(gptHeader(1000))},
                                 {1000, erasedHeader(gptHeader(1, 3))},
                                 {kLast, gptHeader(1, 7)}}},
                      LabelCase{"backup block without a header",
                                Schema::DeleteEFI,
                                "585871872",
                                {{1, gptHeader(1000)}, {1000, patternBlock("EFI PAR", 3)}},
                                {op("read", 1), op("write", 1), op("read", 1000)},
                                {{1000, patternBlock("EFI PAR", 3)}}},
                      LabelCase{"without a primary the last block",
                                Schema::DeleteEFI,
                                "585871872",
                                {{kLast, gptHeader(1, 7)}},
                                {op("read", 1), op("read", kLast), op("write", kLast)},
                                {{1, Block(512, 0)}, {kLast, erasedHeader(gptHeader(1, 7))}}},
                      LabelCase{"unknown size and no primary",
                                Schema::DeleteEFI,
                                nullptr,
                                {{kLast, gptHeader(1, 7)}},
                                {op("read", 1)},
                                {{kLast, gptHeader(1, 7)}}},
                      LabelCase{"backup beyond 32-bit block numbers",
                                Schema::DeleteEFI,
                                "585871872",
                                {{1, gptHeader(0x100000005ULL)}, {5, gptHeader(1, 3)}},
                                {op("read", 1), op("write", 1)},
                                {{1, erasedHeader(gptHeader(0x100000005ULL))}, {5, gptHeader(1, 3)}}}),
    caseName);

}  // namespace
