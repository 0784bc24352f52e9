// The process-wide reflection table of the controller structures: every structure's name and
// size, every member's name, offset, size and type name. Filled once at module start-up.
#pragma once

const unsigned int kStructureNameLength = 64;
const unsigned int kMaxStructureInstances = 256;
const unsigned int kMaxMemberInstances = 1024;

struct StructureInstance {
    char name[kStructureNameLength];  // zero-terminated, zero-padded
    unsigned int size;                // 0 until set
};

struct MemberInstance {
    unsigned int structureIndex;  // position of its structure in structureInstances
    char name[kStructureNameLength];
    unsigned int offset;
    unsigned int size;  // bytes of the whole member
    char typeName[kStructureNameLength];
};

extern StructureInstance structureInstances[kMaxStructureInstances];
extern unsigned int structureInstanceCount;
extern MemberInstance memberInstances[kMaxMemberInstances];
extern unsigned int memberInstanceCount;

// Builders. A call that names a structure not in the table, or finds the table full, adds nothing.
void AddStructure(const char* name);
void AddStructureMember(const char* structure, const char* member, const unsigned int& offset, const unsigned int& size,
                        const char* type);
void SetStructureSize(const char* structure, const unsigned int& size);

// Names are equal when their first 64 characters are.
bool sameStructureName(const char* stored, const char* name);
// Position of the first structure entry of that name; false when there is none.
bool findStructureIndex(const char* name, unsigned int& index);
