/*
 * Runs registerControllerStructures with three recording callbacks and checks the resulting stream
 * of calls against a table of expected structures. The fixture clears the shared call list and
 * registers afresh before each test. Its table() then folds the flat calls back into structures
 * and checks on the way that each is added, given its members and sized in that order. The tests
 * work on that rebuilt table: names, sizes and counts for all structures, offsets as running sums,
 * and single members picked by their position. Those positions follow the registration order, so a
 * structure or member inserted earlier shifts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/structure_registration.h"
#include "tests/commands/expected_structure_table.h"

using ControllerStructures::registerControllerStructures;
using ControllerStructures::StructureTableBuilders;

namespace structure_registration_test {

// One builder call as the structure table receives it.
struct Call {
    // The kind tells which fields count: a structure call fills only the name, a size call the
    // name and size, a member call all of them. The recorders set the fields by position, so their
    // order here matters.
    enum Kind { AddStructure, AddMember, SetSize } kind;
    std::string structure;
    std::string member;
    unsigned int offset = 0;
    unsigned int size = 0;
    std::string type;
};

// The recorders are free functions with no object to write to, so the calls are collected here.
std::vector<Call> g_calls;

void recordStructure(const char* name) { g_calls.push_back({Call::AddStructure, name, "", 0, 0, ""}); }
// Offset and size arrive by reference and are copied into the record, as are the names, so nothing
// depends on the caller's variables afterwards.
void recordMember(const char* structure, const char* member, const unsigned int& offset, const unsigned int& size,
                  const char* type) {
    g_calls.push_back({Call::AddMember, structure, member, offset, size, type});
}
void recordSize(const char* name, const unsigned int& size) {
    g_calls.push_back({Call::SetSize, name, "", 0, size, ""});
}

// The registered table rebuilt from the calls.
struct RegisteredStructure {
    std::string name;
    unsigned int size = 0;
    std::vector<Call> members;
};

class StructureRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, a second test in the same process would find the calls of the first one in
        // front of its own.
        g_calls.clear();
        registerControllerStructures(StructureTableBuilders{recordStructure, recordMember, recordSize});
    }

    // Fails the test unless every structure is added, then given its members, then sized.
    std::vector<RegisteredStructure> table() const {
        std::vector<RegisteredStructure> structures;
        // True from the call that adds a structure until the call that sizes it; members are
        // accepted only in between.
        bool open = false;
        for (const Call& call : g_calls) {
            switch (call.kind) {
                case Call::AddStructure:
                    // The checks here are EXPECT and not ASSERT, because a fatal assertion needs a
                    // function that returns void and this one returns the table.
                    EXPECT_FALSE(open) << call.structure << " added before the previous one was sized";
                    structures.push_back({call.structure, 0, {}});
                    open = true;
                    break;
                case Call::AddMember:
                    EXPECT_TRUE(open) << call.member;
                    // A failed EXPECT does not stop the loop, so back() has to be guarded against
                    // a member that comes before any structure.
                    if (!structures.empty()) {
                        EXPECT_EQ(call.structure, structures.back().name) << call.member;
                        structures.back().members.push_back(call);
                    }
                    break;
                case Call::SetSize:
                    EXPECT_TRUE(open);
                    if (!structures.empty()) {
                        EXPECT_EQ(call.structure, structures.back().name);
                        structures.back().size = call.size;
                    }
                    open = false;
                    break;
            }
        }
        // A missing size is otherwise noticed only when the next structure is added, which never
        // happens for the last one.
        EXPECT_FALSE(open) << "last structure never sized";
        return structures;
    }
};

TEST_F(StructureRegistration, RegistersEveryStructureOnceInTheDocumentedOrder) {
    const auto structures = table();
    // Fatal on purpose: the loop below uses the same index for the expected table and would run
    // past its end if there were more structures.
    ASSERT_EQ(structures.size(), kExpectedStructureCount);
    std::size_t members = 0;
    for (std::size_t i = 0; i < structures.size(); ++i) {
        SCOPED_TRACE(kExpectedStructureTable[i].name);
        EXPECT_EQ(structures[i].name, kExpectedStructureTable[i].name);
        EXPECT_EQ(structures[i].size, kExpectedStructureTable[i].size);
        EXPECT_EQ(structures[i].members.size(), kExpectedStructureTable[i].memberCount);
        members += structures[i].members.size();
    }
    EXPECT_EQ(members, kExpectedMemberCount);
    // The table's capacity is 256 structures and 1024 members.
    EXPECT_LE(structures.size(), 256u);
    EXPECT_LE(members, 1024u);
}

TEST_F(StructureRegistration, OffsetsAreRunningSumsAndSizesTheirTotal) {
    for (const RegisteredStructure& structure : table()) {
        SCOPED_TRACE(structure.name);
        unsigned int offset = 0;
        for (const Call& member : structure.members) {
            // Each member has to start where the one before it ended, so gaps and overlaps both
            // fail. In IDENTIFY_CONTROLLER the last member starts at 244 and is 268 long, which
            // gives the size 512.
            EXPECT_EQ(member.offset, offset) << member.member;
            offset += member.size;
        }
        EXPECT_EQ(structure.size, offset);
    }
}

TEST_F(StructureRegistration, IdentifyControllerFromFirstToLastMember) {
    const auto structures = table();
    ASSERT_EQ(structures.size(), kExpectedStructureCount);
    // The index is the place in registration order. The count check above keeps it in range, and
    // the name check below stops the test if another structure has moved there.
    const RegisteredStructure& ic = structures[27];
    ASSERT_EQ(ic.name, "IDENTIFY_CONTROLLER");
    EXPECT_EQ(ic.size, 512u);
    ASSERT_EQ(ic.members.size(), 84u);
    EXPECT_EQ(ic.members.front().member, "bConfiguredLogicalDrives");
    EXPECT_EQ(ic.members.front().offset, 0u);
    EXPECT_EQ(ic.members.front().type, "BYTE");
    EXPECT_EQ(ic.members.back().member, "reserved1");
    EXPECT_EQ(ic.members.back().offset, 244u);
    EXPECT_EQ(ic.members.back().size, 268u);
    EXPECT_EQ(ic.members.back().type, "RESERVED []");
    // A reserved member in the middle keeps its place in the list.
    EXPECT_EQ(ic.members[39].member, "reserved3");
    EXPECT_EQ(ic.members[39].offset, 115u);
    EXPECT_EQ(ic.members[39].type, "RESERVED");
}

TEST_F(StructureRegistration, NestedMembersCarryTheStructureNameAsTypeWord) {
    const auto structures = table();
    ASSERT_EQ(structures.size(), kExpectedStructureCount);
    const RegisteredStructure& subsystem = structures[41];
    ASSERT_EQ(subsystem.name, "SUBSYSTEM_PARAMETERS");
    const Call& ports = subsystem.members[23];
    EXPECT_EQ(ports.member, "internalPortInfo");
    // The type word of an array ends in " []", and its size covers the whole array, not one
    // element. A single nested structure, such as deviceInfo below, has the bare name.
    EXPECT_EQ(ports.type, "PHYSICAL_PORT_INFO []");
    EXPECT_EQ(ports.size, 64u);

    const RegisteredStructure& inquiry = structures[49];
    ASSERT_EQ(inquiry.name, "SCSI_STANDARD_INQUIRY_DATA");
    EXPECT_EQ(inquiry.members[0].member, "deviceInfo");
    EXPECT_EQ(inquiry.members[0].type, "SCSI_DEVICE_INFO");
    EXPECT_EQ(inquiry.members[0].size, 8u);
}

}  // namespace structure_registration_test
