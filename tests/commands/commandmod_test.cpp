// The command module's start-up fills the structure table once; the controller structures are
// then read member by member by name through the registered type proxies.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/commandmod.h"
#include "commands/structureproxy.h"
#include "commands/structures/controller_structures.h"
#include "commands/structurestore.h"
#include "commands/type_proxy_registration.h"
#include "tests/commands/expected_structure_members.h"
#include "tests/commands/expected_structure_table.h"

namespace commandmod_test {

// Builds the string from pointer and length, so a value holding zero bytes is compared whole
// instead of ending at the first zero.
std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// The defaults are what a test sees when MemberInfo leaves an output untouched: size and offset 0,
// not a structure.
struct Info {
    Common::string type;
    unsigned int size = 0;
    unsigned int offset = 0;
    bool isStructure = false;
};

// MemberInfo answers through its reference parameters. Returning them as one value lets a test
// check a single property in one expression, as in infoOf(proxy, "reserved1").offset.
Info infoOf(const StructureProxy& proxy, const char* member) {
    Info info;
    proxy.MemberInfo(member, info.type, info.size, info.offset, info.isStructure);
    return info;
}

class ControllerStructureTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite, not before each test. The tests share the resulting global
        // table and none of them empties it, so a test that initialises again relies on the repeat
        // adding nothing.
        Interface::CommandMod::InitializeModule(false);
        registerTypeProxies();
    }
};

TEST_F(ControllerStructureTable, HoldsEveryStructureAndMemberOnce) {
    EXPECT_EQ(59u, structureInstanceCount);
    EXPECT_EQ(951u, memberInstanceCount);
    // A second start-up has to find the table filled and leave it alone. If it appended again, the
    // counts would double to 118 structures and 1902 members.
    Interface::CommandMod::InitializeModule(false);
    EXPECT_EQ(59u, structureInstanceCount);
    EXPECT_EQ(951u, memberInstanceCount);
}

TEST_F(ControllerStructureTable, KeepsTheLastProfilingSwitch) {
    Interface::CommandMod::InitializeModule(true);
    EXPECT_TRUE(Interface::CommandMod::profilingEnabled());
    // The switch follows the latest call although the table is not refilled. Ending on false also
    // leaves the flag as the suite's set-up had it.
    Interface::CommandMod::InitializeModule(false);
    EXPECT_FALSE(Interface::CommandMod::profilingEnabled());
    EXPECT_EQ(59u, structureInstanceCount);
}

TEST_F(ControllerStructureTable, StructuresInRegistrationOrderWithTheirSizes) {
    // Must be fatal: the loop runs to structureInstanceCount and indexes the expected table with
    // it, so a longer real table would read past the end of the array.
    ASSERT_EQ(sizeof(kExpectedStructureTable) / sizeof(kExpectedStructureTable[0]), structureInstanceCount);
    for (unsigned int index = 0; index < structureInstanceCount; ++index) {
        const ExpectedStructure& expected = kExpectedStructureTable[index];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(expected.name, structureInstances[index].name);
        // A null buffer is enough here because only layout is asked for: the size and the member
        // names, never a member's bytes.
        StructureProxy proxy(expected.name, nullptr);
        EXPECT_EQ(expected.size, proxy.getStructureSize());
        EXPECT_EQ(expected.memberCount, proxy.memberNameList().size());
    }
}

TEST_F(ControllerStructureTable, EveryMemberReportsItsTypeSizeAndOffset) {
    ASSERT_EQ(sizeof(kExpectedMembers) / sizeof(kExpectedMembers[0]), memberInstanceCount);
    // Holds the end of the last member seen for a structure. A name met for the first time yields
    // 0, so the first member must start at offset 0 and each later one exactly where its
    // predecessor ended, without gap or overlap.
    std::map<std::string, unsigned int> nextOffset;
    for (const ExpectedMember& expected : kExpectedMembers) {
        SCOPED_TRACE(std::string(expected.structure) + "." + expected.member);
        const Info info = infoOf(StructureProxy(expected.structure, nullptr), expected.member);
        EXPECT_EQ(expected.offset, info.offset);
        EXPECT_EQ(expected.size, info.size);
        EXPECT_EQ(nextOffset[expected.structure], info.offset);
        nextOffset[expected.structure] = info.offset + info.size;
        const std::string typeWord = expected.typeWord;
        // Array words end in " []", but structures are looked up by their bare name:
        // "LOCAL_NVRAM_ERROR []" becomes "LOCAL_NVRAM_ERROR". The length test keeps size() - 3
        // from wrapping around on very short words.
        std::string elementWord = typeWord;
        if (elementWord.size() > 3 && elementWord.compare(elementWord.size() - 3, 3, " []") == 0)
            elementWord.resize(elementWord.size() - 3);
        unsigned int nested = 0;
        const bool namesStructure = findStructureIndex(elementWord.c_str(), nested);
        EXPECT_EQ(namesStructure, info.isStructure);
        // SCSI_DEVICE_INFO is the one word expected back as "[unknown]"; any other must come back
        // unchanged, including its array suffix.
        EXPECT_EQ(typeWord == "SCSI_DEVICE_INFO" ? "[unknown]" : typeWord, text(info.type));
        if (namesStructure) {
            const unsigned int nestedSize = structureInstances[nested].size;
            // Fatal because the next line divides by this size. An array member has to hold whole
            // elements, as ErrorLog does with 16 entries of 12 bytes, 192 in total.
            ASSERT_NE(0u, nestedSize);
            EXPECT_EQ(0u, info.size % nestedSize);
        }
    }
    // The running end now stands behind the last member, so it must equal the structure's size.
    // This catches members missing at the tail, which the offset checks above cannot see.
    for (const ExpectedStructure& structure : kExpectedStructureTable)
        EXPECT_EQ(structure.size, nextOffset[structure.name]) << structure.name;
}

TEST_F(ControllerStructureTable, IdentifyControllerFirstAndLastMembers) {
    StructureProxy proxy("IDENTIFY_CONTROLLER", nullptr);
    EXPECT_EQ(512u, proxy.getStructureSize());
    const Common::list<const char*> members = proxy.memberNameList();
    ASSERT_EQ(84u, members.size());
    EXPECT_STREQ("bConfiguredLogicalDrives", *members.begin());
    // Stepping back from end() needs a non-empty list, which the fatal size check above ensures.
    EXPECT_STREQ("reserved1", *--members.end());
    EXPECT_EQ(0u, infoOf(proxy, "bConfiguredLogicalDrives").offset);
    const Info last = infoOf(proxy, "reserved1");
    // The last member closes the structure exactly: 244 + 268 = 512.
    EXPECT_EQ(244u, last.offset);
    EXPECT_EQ(268u, last.size);
    EXPECT_EQ("RESERVED []", text(last.type));
}

TEST_F(ControllerStructureTable, ReadsIdentifyControllerMembers) {
    _IDENTIFY_CONTROLLER identify;
    std::memset(&identify, 0, sizeof(identify));
    identify.bConfiguredLogicalDrives = 3;
    identify.dwConfigurationSignature = 0x12345678;
    std::memcpy(identify.sRAMFirmwareRev, "1.50", 4);
    identify.wTaskFlags = 0xBEEF;
    // Marks both ends of the array to show the print order: the byte at index 15 comes out first
    // and the one at index 0 last.
    identify.pbBigDrivePresentMap[0] = 0x0F;
    identify.pbBigDrivePresentMap[15] = 0x80;
    // The reserved members get non-zero bytes, so the empty texts expected below show that their
    // content is withheld, not that it happened to be zero.
    identify.reserved3 = 0x55;
    std::memset(identify.reserved1, 0xAA, sizeof(identify.reserved1));
    StructureProxy proxy("IDENTIFY_CONTROLLER", reinterpret_cast<unsigned char*>(&identify));

    EXPECT_EQ("0x03", text(proxy.read("bConfiguredLogicalDrives")));
    EXPECT_EQ("0x12345678", text(proxy.read("dwConfigurationSignature")));
    EXPECT_EQ("1.50", text(proxy.read("sRAMFirmwareRev")));
    EXPECT_EQ("0xBEEF", text(proxy.read("wTaskFlags")));
    EXPECT_EQ("0x80 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x0F",
              text(proxy.read("pbBigDrivePresentMap")));
    EXPECT_EQ("", text(proxy.read("reserved3")));
    EXPECT_EQ("", text(proxy.read("reserved1")));
}

TEST_F(ControllerStructureTable, WalksNestedErrorLogEntries) {
    _ORVATH_LOCAL_NVRAM nvram;
    std::memset(&nvram, 0, sizeof(nvram));
    // Entry 1 is filled and entry 0 left zero, so a proxy placed on the wrong element would read
    // the wrong value.
    nvram.ErrorLog[1].wFirmwareVersion = 0x0123;
    nvram.ErrorLog[1].dwRISUpdatesOrPostErrorDetail = 0xCAFEF00D;
    nvram.dwConfigurationSignature[31] = 0xFEEDFACE;
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&nvram);
    StructureProxy proxy("ORVATH_LOCAL_NVRAM", buffer);

    const Info log = infoOf(proxy, "ErrorLog");
    EXPECT_EQ("LOCAL_NVRAM_ERROR []", text(log.type));
    EXPECT_TRUE(log.isStructure);
    // Array elements are reached by hand: a proxy of the element type is laid over the buffer at
    // the member's offset, and the next one entrySize bytes further on.
    StructureProxy entry("LOCAL_NVRAM_ERROR", buffer + log.offset);
    const unsigned int entrySize = entry.getStructureSize();
    ASSERT_EQ(12u, entrySize);
    EXPECT_EQ(16u, log.size / entrySize);
    StructureProxy second("LOCAL_NVRAM_ERROR", buffer + log.offset + entrySize);
    EXPECT_EQ("0x0123", text(second.read("wFirmwareVersion")));
    EXPECT_EQ("0xCAFEF00D", text(second.read("dwRISUpdatesOrPostErrorDetail")));
    EXPECT_EQ("0x0000", text(entry.read("wFirmwareVersion")));

    const std::string signatures = text(proxy.read("dwConfigurationSignature"));
    // 32 values of ten characters ("0x" and eight digits) with 31 spaces between them give 351.
    // The value at index 31 is printed first, so the first 21 characters hold it, a space and a
    // zero value.
    EXPECT_EQ(32u * 10 + 31, signatures.size());
    EXPECT_EQ("0xFEEDFACE 0x00000000", signatures.substr(0, 21));
}

TEST_F(ControllerStructureTable, DeviceInfoWithoutProxyReadsAsBytes) {
    _SCSI_STANDARD_INQUIRY_DATA inquiry;
    std::memset(&inquiry, 0, sizeof(inquiry));
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&inquiry);
    for (unsigned char index = 0; index < 8; ++index) buffer[index] = static_cast<unsigned char>(0x10 + index);
    std::memcpy(inquiry.sVendorID, "VENDOR  ", 8);
    StructureProxy proxy("SCSI_STANDARD_INQUIRY_DATA", buffer);
    const Info info = infoOf(proxy, "deviceInfo");
    EXPECT_EQ("[unknown]", text(info.type));
    EXPECT_FALSE(info.isStructure);
    // The bytes were stored as 0x10 to 0x17 in rising order and are printed from the last to the
    // first.
    EXPECT_EQ("0x17 0x16 0x15 0x14 0x13 0x12 0x11 0x10", text(proxy.read("deviceInfo")));
    EXPECT_EQ("VENDOR  ", text(proxy.read("sVendorID")));
}

TEST_F(ControllerStructureTable, WritesMembersBackIntoTheBuffer) {
    _IDENTIFY_CONTROLLER identify;
    // The 0x11 fill tells bytes a write has touched from those it has left alone.
    std::memset(&identify, 0x11, sizeof(identify));
    StructureProxy proxy("IDENTIFY_CONTROLLER", reinterpret_cast<unsigned char*>(&identify));
    proxy.Write("wTaskFlags", "0x0A0B");
    proxy.Write("sRAMFirmwareRev", "2");
    proxy.Write("reserved1", "anything");
    EXPECT_EQ(0x0A0B, identify.wTaskFlags);
    // A text shorter than the member is filled up with zeros. The explicit length 4 is needed
    // because the literal contains zero bytes.
    EXPECT_EQ(std::string("2\0\0\0", 4), std::string(identify.sRAMFirmwareRev, 4));
    // Writing a reserved member clears it whatever the text says. The OR is 0 only if both its
    // first and its last byte are 0.
    EXPECT_EQ(0, identify.reserved1[0] | identify.reserved1[267]);
    EXPECT_EQ(0x11, identify.bConfiguredLogicalDrives);
}

}  // namespace commandmod_test
