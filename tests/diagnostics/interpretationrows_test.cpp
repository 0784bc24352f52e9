// The interpretation rows read by one engine: bit, two-valued and guarded rows, value rows and
// chains, member associations, map and index rows, extended members, and rows whose member or
// bytes are missing.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <vector>

#include "diagnostics/interpretationrows.h"

namespace {

using namespace DiagnosticRows;
using DiagnosticTree::NodePtr;

// Checks the row engine without any device. Each test lays out raw reply bytes and a structure
// node whose members are made by hand, applies rows through a Section, and compares the dumped
// text of a member's own line or of its children. layOut() has to come first, because section(),
// below() and own() all work on the bytes and the structure it leaves in the fixture. The expected
// text is exact, so the order of nodes and of their attributes is part of what is tested.
const char kStatusWarning[] = "ATTR_VALUE_STATUS_WARNING";

// A structure node with hand-made members over a reply whose bytes the test sets.
class InterpretationRows : public DiagnosticTest {
protected:
    // Starts a new root each time, so nodes added by an earlier case cannot show up in the next
    // one. The members all get the text "0x00" and offset 0 whatever the reply holds; the values
    // in the expected output can therefore only come from the reply bytes.
    void layOut(std::vector<unsigned char> reply, const std::vector<const char*>& members) {
        bytes = std::move(reply);
        reportRoot = emptyRoot();
        structure = DiagnosticTree::appendStructure(reportRoot, "KDX_TEST");
        for (const char* member : members) DiagnosticTree::appendMember(structure, "BYTE", 1u, 0u, member, "0x00");
    }
    // The Reply is given a pointer into `bytes`, which the next layOut() replaces. Take a new
    // section after every layOut() rather than keeping an old one.
    Section section() { return Section(structure, Reply(bytes.data(), static_cast<unsigned int>(bytes.size()))); }
    // The dump of one member and what hangs below it, without the member's own line.
    std::string below(const char* member) {
        std::string out;
        const NodePtr node = DiagnosticTree::findComposite(structure, member);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) out += dumpReport(**child);
        return out;
    }
    std::string own(const char* member) {
        // Keeps the text up to the first newline; if there is none, find() gives npos and substr()
        // returns the whole dump.
        const std::string dump = dumpReport(*DiagnosticTree::findComposite(structure, member), false);
        return dump.substr(0, dump.find('\n'));
    }

    std::vector<unsigned char> bytes;
    NodePtr reportRoot;
    NodePtr structure;
};

// The rows are deliberately out of bit order (3, 0, 7, 5, 6, 1) so that row order can be told from
// bit order. The last braces are the guard: the bytes to look at, a mask of which one set bit is
// enough, and a mask whose bits must be clear. With 0x06 as the first mask, a second byte of 0x02
// or 0x04 lets the row through.
constexpr BitRow kFlagRows[] = {
    {"bFlags", {0, 1}, 3, "ATTR_NAME_F", {"F3", nullptr}, kNone, kAlways},
    {"bFlags", {0, 1}, 0, "ATTR_NAME_F", {"F0", kStatusWarning}, kNone, kAlways},
    {"bFlags", {0, 1}, 7, "ATTR_NAME_F", {"F7", nullptr}, {"NOT_F7", nullptr}, kAlways},
    {"bFlags", {0, 1}, 5, "ATTR_NAME_F", {"F5", nullptr}, kNone, {{0, 1}, 1u << 4, 0}},
    // Guarded by another member: bit 1 or 2 of the second byte.
    {"bFlags", {0, 1}, 6, "ATTR_NAME_F", {"F6", nullptr}, {"NOT_F6", nullptr}, {{1, 1}, 0x06, 0}},
    // Looked at only while bit 0 of the second byte is clear.
    {"bFlags", {0, 1}, 1, "ATTR_NAME_F", {"F1", nullptr}, kNone, {{1, 1}, 0, 0x01}},
};

TEST_F(InterpretationRows, BitRowsAddTheirNodesInRowOrderAndTwoValuedRowsAlsoForAClearBit) {
    struct Case {
        unsigned char flags, other;
        const char* nodes;
    };
    // With both bytes zero only row 7 speaks: it has a text for the clear bit and no guard. Row 6
    // has such a text too, but its guard fails, so not even NOT_F6 appears. In the last case 0x30
    // sets bits 4 and 5, giving F5, while 0x04 opens the guard of the clear bit 6, giving NOT_F6.
    const Case cases[] = {
        {0x00, 0x00, "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F7\"> VALUE=i32:7\n"},
        {0x02, 0x00,
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F7\"> VALUE=i32:7\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F1\"> VALUE=i32:1\n"},
        {0x02, 0x01, "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F7\"> VALUE=i32:7\n"},
        {0xFF, 0x02,
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F3\"> VALUE=i32:3\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F0\"> STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:0\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F7\"> VALUE=i32:7\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F5\"> VALUE=i32:5\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F6\"> VALUE=i32:6\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F1\"> VALUE=i32:1\n"},
        // Bit 5 counts only while its guard, bit 4, is set; bit 6 while the other byte's guard holds.
        {0x20, 0x01, "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F7\"> VALUE=i32:7\n"},
        {0x30, 0x04,
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F7\"> VALUE=i32:7\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"F5\"> VALUE=i32:5\n"
         "BIT_POSITION META_VALUE=<\"ATTR_NAME_F\" \"NOT_F6\"> VALUE=i32:6\n"},
    };
    for (const Case& c : cases) {
        layOut({c.flags, c.other}, {"bFlags"});
        section().apply(kFlagRows);
        // The cast makes a failure print the flags as a number instead of a character.
        EXPECT_EQ(c.nodes, below("bFlags")) << int(c.flags);
    }
}

TEST_F(InterpretationRows, ARowWithoutMetaValuesMarksASetBitAndARowOutsideTheReplyAddsNothing) {
    layOut({0x02}, {"bFlags", "bLater"});
    // The reply is the single byte 0x02. Bit 1 gives a bare node and the clear bit 0 gives none.
    // The third row has a text for both states, yet adds neither, since byte 1 does not exist.
    const BitRow rows[] = {
        {"bFlags", {0, 1}, 1, nullptr, kNone, kNone, kAlways},
        {"bFlags", {0, 1}, 0, nullptr, kNone, kNone, kAlways},
        {"bLater", {1, 1}, 0, "ATTR_NAME_F", {"SET", nullptr}, {"CLEAR", nullptr}, kAlways},
        {"bMissing", {0, 1}, 1, nullptr, kNone, kNone, kAlways},
    };
    // Taken before the rows run, so that the growth of the whole report can be measured
    // afterwards.
    const std::string before = dumpReport(*reportRoot);
    section().apply(rows);
    EXPECT_EQ("BIT_POSITION VALUE=i32:1\n", below("bFlags"));
    EXPECT_EQ("", below("bLater")) << "its byte lies past the reply";
    // The report may grow by exactly one line. Its six spaces are two for each level down from the
    // root to a member's child.
    EXPECT_EQ(before.size() + std::string("      BIT_POSITION VALUE=i32:1\n").size(), dumpReport(*reportRoot).size())
        << "the missing member's row went nowhere";
}

// Computes the text from the value, for a row that has no fixed text of its own.
Common::string codeText(uint64_t value) { return Common::string(value == 2 ? "TWO" : "OTHER"); }

TEST_F(InterpretationRows, ValueRowsAnnotateTheMembersOwnNodeAndAChainStopsAtTheFirstMatch) {
    // Code 1 stops at the first row, code 2 fails it and takes the second with its computed text
    // and warning, and code 0 fails both and falls through to the unconditional last row. That row
    // has to stay last, or applyFirst() would never get past it.
    const ValueRow chain[] = {
        {"bCode", {0, 1}, Condition::Equal, 1, "ATTR_NAME_CODE", "ONE", nullptr, nullptr},
        {"bCode", {0, 1}, Condition::NotZero, 0, "ATTR_NAME_CODE", nullptr, codeText, kStatusWarning},
        {"bCode", {0, 1}, Condition::Always, 0, "ATTR_NAME_CODE", "ANY", nullptr, nullptr},
    };
    struct Case {
        unsigned char code;
        const char* own;
    };
    const Case cases[] = {
        {1, "MEMBER META_VALUE=<\"ATTR_NAME_CODE\" \"ONE\"> NAME=\"bCode\""},
        {2, "MEMBER META_VALUE=<\"ATTR_NAME_CODE\" \"TWO\"> NAME=\"bCode\""},
        {0, "MEMBER META_VALUE=<\"ATTR_NAME_CODE\" \"ANY\"> NAME=\"bCode\""},
    };
    for (const Case& c : cases) {
        layOut({c.code}, {"bCode"});
        section().applyFirst(chain);
        const std::string line = own("bCode");
        // Position 0 means the line starts with the expected text. The attributes after NAME are
        // left open here, and the status is checked on its own below.
        EXPECT_EQ(0u, line.find(c.own)) << line;
        EXPECT_EQ(c.code == 2, line.find("STATUS=\"ATTR_VALUE_STATUS_WARNING\"") != std::string::npos) << line;
        EXPECT_EQ("", below("bCode")) << "no child";
    }
    // Standing alone, every row whose condition holds writes, the last one winning.
    layOut({2}, {"bCode"});
    // Code 2 satisfies the second and third rows, so "TWO" is written first and then replaced by
    // "ANY".
    section().apply(chain);
    EXPECT_EQ(0u, own("bCode").find("MEMBER META_VALUE=<\"ATTR_NAME_CODE\" \"ANY\">"));
}

TEST_F(InterpretationRows, AMemberAssociationNamesTheDeviceItsValueNumbers) {
    // The first two bytes read as a little-endian word give 5. The third byte is 0, so the NotZero
    // condition of the second association fails and no device is named, not even device 0.
    layOut({5, 0, 0}, {"wIndex", "wUnused"});
    section().apply(MemberAssociation{"wIndex", {0, 2}, Condition::NotZero, 0, Association::DeviceBig});
    section().apply(MemberAssociation{"wUnused", {2, 1}, Condition::NotZero, 0, Association::DeviceBig});
    EXPECT_NE(std::string::npos, own("wIndex").find("ASSOCIATION={DEVICE_NUMBER=u16:5}"));
    EXPECT_EQ(std::string::npos, own("wUnused").find("ASSOCIATION"));
}

TEST_F(InterpretationRows, AMapRowMarksEachSetElementWithItsAssociationInAscendingOrder) {
    layOut({0x01, 0x00, 0x00, 0x80}, {"dwMap"});
    // The last two arguments are the byte where the map starts and the number of elements. Element
    // 31 is bit 7 of byte 3, as 3 * 8 + 7 = 31.
    section().applyMap(MapRow{"dwMap", Association::LogicalDrive, nullptr, kNone, kNone}, 0, 32);
    EXPECT_EQ(
        "BIT_POSITION ASSOCIATION={DRIVE_NUMBER=u16:0 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:0\n"
        "BIT_POSITION ASSOCIATION={DRIVE_NUMBER=u16:31 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:31\n",
        below("dwMap"));
    // With meta values the row is two-valued: every element gets a node.
    layOut({0x02}, {"bMap"});
    // Only two elements are asked for, so bits 2 to 7 of the byte give no node. In 0x02 element 0
    // is clear and element 1 is set.
    section().applyMap(MapRow{"bMap", Association::DeviceBig, "ATTR_NAME_Z", {"IN", nullptr}, {"OUT", nullptr}}, 0, 2);
    EXPECT_EQ(
        "BIT_POSITION ASSOCIATION={DEVICE_NUMBER=u16:0} META_VALUE=<\"ATTR_NAME_Z\" \"OUT\"> VALUE=u16:0\n"
        "BIT_POSITION ASSOCIATION={DEVICE_NUMBER=u16:1} META_VALUE=<\"ATTR_NAME_Z\" \"IN\"> VALUE=u16:1\n",
        below("bMap"));
}

TEST_F(InterpretationRows, AnIndexRowGivesTheSelectedElementsTheirNodeAndTheElementsBitsBelowIt) {
    // The offset counts from the start of the element, not of the reply, and the member name is
    // empty because the nodes go below the element's INDEX node.
    constexpr BitRow elementBits[] = {
        {"", {0, 1}, 7, "ATTR_NAME_E", {"FAULT", kStatusWarning}, {"OK", nullptr}, kAlways},
    };
    const IndexRow row = {"bElements", 1, Selection::NonZero, Association::None, elementBits, 1};
    // The array starts at byte 1, so its elements are 0x80, 0x01 and 0x00. The third is zero and
    // is not selected; the second is selected although its bit 7 is clear, and so shows OK.
    layOut({0x00, 0x80, 0x01, 0x00}, {"bElements"});
    // The fourth element lies past the reply and is not read.
    section().applyIndex(row, 1, 4);
    EXPECT_EQ(
        "INDEX VALUE=u16:0\n"
        "  BIT_POSITION META_VALUE=<\"ATTR_NAME_E\" \"FAULT\"> STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:7\n"
        "INDEX VALUE=u16:1\n"
        "  BIT_POSITION META_VALUE=<\"ATTR_NAME_E\" \"OK\"> VALUE=i32:7\n",
        below("bElements"));
}

TEST_F(InterpretationRows, AnExtendedMemberShowsExactlyItsBytesOrNothingWhenTheyLiePastTheReply) {
    const ExtendedMember map = {"bExtendedMap", "BYTE []", {0, 2}, 1};
    // The offset word says the map starts at byte 4; two bytes cover sixteen drives. Element
    // texts come last element first, as every array of the report shows them.
    layOut({4, 0, 0, 0, 0x01, 0x80}, {"wOffset"});
    Section inside = section();
    // Creates the member node itself, which is why layOut() did not list it. The returned part
    // carries the resolved offset and the size that applyMap() needs next.
    const ExtendedPart part = inside.appendExtended(map, 2);
    ASSERT_TRUE(part.present());
    inside.applyMap(MapRow{"bExtendedMap", Association::DeviceBig, nullptr, kNone, kNone}, part.offset, 8 * part.size);
    EXPECT_EQ("MEMBER NAME=\"bExtendedMap\" OFFSET=u16:4 SIZE=u32:2 TYPE=\"BYTE []\" VALUE=\"0x80 0x01\"",
              own("bExtendedMap"));
    EXPECT_EQ(
        "BIT_POSITION ASSOCIATION={DEVICE_NUMBER=u16:0} VALUE=u16:0\n"
        "BIT_POSITION ASSOCIATION={DEVICE_NUMBER=u16:15} VALUE=u16:15\n",
        below("bExtendedMap"));

    // Two bytes from offset 5 would end at 7, past the six-byte reply. The byte that does exist is
    // not shown either: the member stays with its stored offset, size 0 and an empty value.
    layOut({5, 0, 0, 0, 0x01, 0x80}, {"wOffset"});
    EXPECT_FALSE(section().appendExtended(map, 2).present());
    EXPECT_EQ("MEMBER NAME=\"bExtendedMap\" OFFSET=u16:5 SIZE=u32:0 TYPE=\"BYTE []\" VALUE=\"\"", own("bExtendedMap"));
    const ExtendedMember words = {"wExtendedWords", "WORD []", {0, 4}, 2};
    layOut({4, 0, 0, 0, 0x34, 0x12}, {"dwOffset"});
    // The 2 is a length in bytes, here one word: 0x34 0x12 becomes 0x1234. The offset comes from a
    // four-byte field this time and is therefore shown as u32.
    section().appendExtended(words, 2);
    EXPECT_EQ("MEMBER NAME=\"wExtendedWords\" OFFSET=u32:4 SIZE=u32:2 TYPE=\"WORD []\" VALUE=\"0x1234\"",
              own("wExtendedWords"));
}

}  // namespace
