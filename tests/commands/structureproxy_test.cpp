// Structure access by name over a small table built here; no type proxy is registered in this
// program, so every member is shown through the byte fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/structureproxy.h"
#include "commands/structurestore.h"

namespace {

// Passing the size keeps zero bytes inside the value; building from c_str() alone would stop at
// the first of them.
std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

std::vector<std::string> names(const Common::list<const char*>& list) {
    std::vector<std::string> out;
    for (Common::list<const char*>::const_iterator it = list.begin(); it != list.end(); ++it) out.push_back(*it);
    return out;
}

// The defaults are markers: a lookup that finds nothing must leave all four as they are, while a
// hit overwrites them. isStructure starts as true so that a plain member has to clear it.
struct Info {
    std::string type = "untouched";
    unsigned int size = 777;
    unsigned int offset = 888;
    bool isStructure = true;
};

// MemberInfo answers through reference parameters. The type travels through a Common::string and
// back, so "untouched" also survives a call that writes nothing.
Info infoOf(const StructureProxy& proxy, const char* member) {
    Info info;
    Common::string type(info.type.c_str());
    proxy.MemberInfo(member, type, info.size, info.offset, info.isStructure);
    info.type = text(type);
    return info;
}

struct Member {
    const char* name;
    unsigned int size;
    const char* type;
};

// Adds the members end to end and sizes the structure, as the module start-up does.
void addMembers(const char* structure, const std::vector<Member>& members) {
    // The running offset doubles as the final size: INNER gets wValue at 0 and bFlag at 2, and
    // ends with size 3.
    unsigned int offset = 0;
    for (const Member& member : members) {
        AddStructureMember(structure, member.name, offset, member.size, member.type);
        offset += member.size;
    }
    SetStructureSize(structure, offset);
}

class HandBuiltTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is global and outlives each test, so both counts go back to zero here.
        // Otherwise entries from an earlier test, such as the one that fills the table, would
        // shift every index used below.
        structureInstanceCount = 0;
        memberInstanceCount = 0;
        AddStructure("INNER");
        addMembers("INNER", {{"wValue", 2, "KR_WORD"}, {"bFlag", 1, "KR_BYTE"}});
        AddStructure("OUTER");
        // Members of one structure need not stand together in the table.
        AddStructure("EMPTY");
        // The resulting offsets are bFirst 0, pwWords 1, sText 5, reserved 9, inner 11, inners 14,
        // deviceInfo 20 and the two dup members 22 and 23, which makes 25 bytes in all. The tests
        // below rely on these numbers.
        addMembers("OUTER", {{"bFirst", 1, "KR_BYTE"},
                             {"pwWords", 4, "KR_WORD []"},
                             {"sText", 4, "char []"},
                             {"reserved", 2, "KR_RESERVED []"},
                             {"inner", 3, "INNER"},
                             {"inners", 6, "INNER []"},
                             {"deviceInfo", 2, "SCSI_DEVICE_INFO"},
                             {"dup", 1, "KR_BYTE"},
                             {"dup", 2, "KR_WORD"}});
        // One byte for each of the 25 offsets of OUTER: inner covers 0x11 to 0x33, inners 0x44 to
        // 0x99, deviceInfo 0xC1 and 0xC2. Changing a member above means changing this list too.
        const unsigned char bytes[] = {0x5A, 0x01, 0x02, 0x03, 0x04, 'A',  'B',  0,    0,    0xEE, 0xEE, 0x11, 0x22,
                                       0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xC1, 0xC2, 0x0D, 0xD1, 0xD2};
        m_buffer.assign(bytes, bytes + sizeof(bytes));
    }

    std::vector<unsigned char> m_buffer;
};

TEST_F(HandBuiltTable, NumberTypePrefixIsDroppedWhenStored) {
    // Two members of INNER and nine of OUTER. INNER holds rows 0 and 1, so row 3 is pwWords and
    // row 5 is reserved.
    ASSERT_EQ(11u, memberInstanceCount);
    EXPECT_STREQ("WORD", memberInstances[0].typeName);
    EXPECT_STREQ("WORD []", memberInstances[3].typeName);
    EXPECT_STREQ("char []", memberInstances[4].typeName);
    EXPECT_STREQ("RESERVED []", memberInstances[5].typeName);
    // A member row points to its owner by index; OUTER was added second, hence 1.
    EXPECT_EQ(1u, memberInstances[3].structureIndex);
}

TEST_F(HandBuiltTable, SizesAndMemberNamesInTableOrder) {
    StructureProxy outer("OUTER", m_buffer.data());
    EXPECT_EQ(25u, outer.getStructureSize());
    EXPECT_EQ(std::vector<std::string>(
                  {"bFirst", "pwWords", "sText", "reserved", "inner", "inners", "deviceInfo", "dup", "dup"}),
              names(outer.memberNameList()));
    EXPECT_EQ(3u, StructureProxy("INNER", m_buffer.data()).getStructureSize());
    StructureProxy empty("EMPTY", m_buffer.data());
    // SetUp adds EMPTY but gives it neither members nor a size, so the size stays 0.
    EXPECT_EQ(0u, empty.getStructureSize());
    EXPECT_TRUE(empty.memberNameList().empty());
}

TEST_F(HandBuiltTable, MemberInfoWithoutRegisteredProxies) {
    StructureProxy outer("OUTER", m_buffer.data());
    Info info = infoOf(outer, "pwWords");
    // The table does know the type word here, but with no proxy registered for it the fallback's
    // name is shown instead.
    EXPECT_EQ("[unknown]", info.type);
    EXPECT_EQ(4u, info.size);
    EXPECT_EQ(1u, info.offset);
    EXPECT_FALSE(info.isStructure);

    info = infoOf(outer, "bFirst");
    EXPECT_EQ("[unknown]", info.type);
    EXPECT_FALSE(info.isStructure);

    info = infoOf(outer, "inner");
    EXPECT_EQ("INNER", info.type);
    EXPECT_TRUE(info.isStructure);
    EXPECT_EQ(11u, info.offset);

    info = infoOf(outer, "inners");
    // The array form counts as a structure although the table holds only the plain name INNER. The
    // size is that of the whole array, two instances of 3 bytes.
    EXPECT_EQ("INNER []", info.type);
    EXPECT_TRUE(info.isStructure);
    EXPECT_EQ(6u, info.size);
    EXPECT_EQ(14u, info.offset);

    info = infoOf(outer, "deviceInfo");
    // This type word names neither a structure in the table nor a registered proxy, so it is
    // treated as plain bytes.
    EXPECT_EQ("[unknown]", info.type);
    EXPECT_FALSE(info.isStructure);
}

TEST_F(HandBuiltTable, ReadShowsBytesLastFirstWithoutProxies) {
    StructureProxy outer("OUTER", m_buffer.data());
    EXPECT_EQ("0x5A", text(outer.read("bFirst")));
    // Bytes 1 to 4 hold 01 02 03 04 and come out one by one from the end; a two-byte number proxy
    // would group them as "0x0403 0x0201".
    EXPECT_EQ("0x04 0x03 0x02 0x01", text(outer.read("pwWords")));
    EXPECT_EQ("0x00 0x00 0x42 0x41", text(outer.read("sText")));
    // Reading a nested structure as a whole gives its raw bytes; its members need a proxy of their
    // own.
    EXPECT_EQ("0x33 0x22 0x11", text(outer.read("inner")));
    EXPECT_EQ("0xC2 0xC1", text(outer.read("deviceInfo")));
}

TEST_F(HandBuiltTable, DuplicateMemberNamesResolveToTheFirst) {
    StructureProxy outer("OUTER", m_buffer.data());
    EXPECT_EQ("0x0D", text(outer.read("dup")));
    EXPECT_EQ(1u, infoOf(outer, "dup").size);
    // Writing must pick the same entry as reading: byte 22 changes, while byte 23, where the
    // second dup starts, keeps its value.
    outer.Write("dup", "0x7F");
    EXPECT_EQ(0x7F, m_buffer[22]);
    EXPECT_EQ(0xD1, m_buffer[23]);
}

TEST_F(HandBuiltTable, NestedInstancesThroughTheirOwnProxy) {
    // The second of the two instances of "inners", at its offset plus one instance size.
    StructureProxy second("INNER", m_buffer.data() + 14 + 3);
    // The instance starts at byte 17, so wValue covers 0x77 and 0x88 and bFlag is 0x99 at byte 19.
    EXPECT_EQ("0x88 0x77", text(second.read("wValue")));
    EXPECT_EQ("0x99", text(second.read("bFlag")));
}

TEST_F(HandBuiltTable, UnknownMemberChangesAndReportsNothing) {
    StructureProxy outer("OUTER", m_buffer.data());
    // Comparing a full copy afterwards shows that the failed write touched no byte at all, not
    // just none of a particular member.
    const std::vector<unsigned char> before = m_buffer;
    EXPECT_EQ("", text(outer.read("missing")));
    const Info info = infoOf(outer, "missing");
    EXPECT_EQ("untouched", info.type);
    EXPECT_EQ(777u, info.size);
    EXPECT_EQ(888u, info.offset);
    EXPECT_TRUE(info.isStructure);
    outer.Write("missing", "0x01");
    EXPECT_EQ(before, m_buffer);
    // Members belong to their structure only.
    EXPECT_EQ("", text(outer.read("wValue")));
}

TEST_F(HandBuiltTable, WriteThroughTheByteFallback) {
    StructureProxy outer("OUTER", m_buffer.data());
    // The first token belongs to the highest byte of the member, so 0xA4 lands at offset 4 and
    // 0xA1 at offset 1. Byte 5 belongs to sText and shows that the write stops at the member's
    // end.
    outer.Write("pwWords", "0xA4 0xA3 0xA2 0xA1");
    EXPECT_EQ(0xA1, m_buffer[1]);
    EXPECT_EQ(0xA4, m_buffer[4]);
    EXPECT_EQ('A', m_buffer[5]);
}

TEST_F(HandBuiltTable, UnknownStructureGivesAnEmptyView) {
    StructureProxy unknown("NOT_THERE", m_buffer.data());
    EXPECT_EQ(0u, unknown.getStructureSize());
    EXPECT_TRUE(unknown.memberNameList().empty());
    // OUTER does have a bFirst, but a view whose structure was not found must not reach members of
    // another one.
    EXPECT_EQ("", text(unknown.read("bFirst")));
    EXPECT_EQ("untouched", infoOf(unknown, "bFirst").type);
}

TEST_F(HandBuiltTable, BuildersIgnoreStructuresNotInTheTable) {
    AddStructureMember("NOT_THERE", "bX", 0, 1, "KR_BYTE");
    SetStructureSize("NOT_THERE", 99);
    EXPECT_EQ(11u, memberInstanceCount);
    EXPECT_EQ(3u, structureInstanceCount);
}

TEST_F(HandBuiltTable, DuplicateStructureNameIsNeverFound) {
    // The second INNER takes up entry 3, yet every later call by name lands on entry 0. The size 4
    // and the member bLate therefore go to the first INNER, and entry 3 keeps size 0.
    AddStructure("INNER");
    AddStructureMember("INNER", "bLate", 0, 1, "KR_BYTE");
    SetStructureSize("INNER", 4);
    EXPECT_EQ(4u, structureInstanceCount);
    EXPECT_EQ(0u, structureInstances[3].size);
    StructureProxy inner("INNER", m_buffer.data());
    EXPECT_EQ(4u, inner.getStructureSize());
    // bLate stands behind all members of OUTER in the table, but is still listed with its owner's
    // members.
    EXPECT_EQ(std::vector<std::string>({"wValue", "bFlag", "bLate"}), names(inner.memberNameList()));
}

TEST_F(HandBuiltTable, FullTableRefusesFurtherEntries) {
    while (structureInstanceCount < kMaxStructureInstances) AddStructure("FILLER");
    // The filler loop can reuse one name because duplicates take up entries too. Once the table is
    // full, a further name is dropped without any sign to the caller except that it cannot be
    // found.
    AddStructure("ONE_TOO_MANY");
    EXPECT_EQ(kMaxStructureInstances, structureInstanceCount);
    EXPECT_EQ(0u, StructureProxy("ONE_TOO_MANY", m_buffer.data()).getStructureSize());
    while (memberInstanceCount < kMaxMemberInstances) AddStructureMember("EMPTY", "bFill", 0, 1, "KR_BYTE");
    // INNER is in the table, so only the full member table can be the reason for refusing this
    // one.
    AddStructureMember("INNER", "bOneTooMany", 3, 1, "KR_BYTE");
    EXPECT_EQ(kMaxMemberInstances, memberInstanceCount);
    EXPECT_EQ("", text(StructureProxy("INNER", m_buffer.data()).read("bOneTooMany")));
}

TEST_F(HandBuiltTable, LongNamesAreStoredTerminated) {
    const std::string longName(80, 'N');
    AddStructure(longName.c_str());
    // The 80 characters are cut to 63, followed by the terminating zero. Entry 3 is the first one
    // free after the three from SetUp.
    EXPECT_EQ(63u, std::strlen(structureInstances[3].name));
}

}  // namespace
