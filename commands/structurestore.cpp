/*
 * Keeps structures and their members in two fixed arrays that fill from the front, each with its
 * own count. A member refers to its structure by position, so a structure has to be added before
 * its members and its size. The builders only append and never move an entry, which keeps those
 * positions valid.
 */
#include "commands/structurestore.h"

#include <cstring>

StructureInstance structureInstances[kMaxStructureInstances];
unsigned int structureInstanceCount = 0;
MemberInstance memberInstances[kMaxMemberInstances];
unsigned int memberInstanceCount = 0;

namespace {

const char kNumberTypePrefix[] = "KR_";
// sizeof counts the terminating zero too, so 4 - 1 leaves the 3 characters to compare and to skip.
const unsigned int kNumberTypePrefixLength = sizeof(kNumberTypePrefix) - 1;

// Keeps at most 63 characters so the field always ends in a zero byte.
void storeName(char (&field)[kStructureNameLength], const char* name) {
    std::memset(field, 0, kStructureNameLength);
    std::strncpy(field, name, kStructureNameLength - 1);
}

}  // namespace

bool sameStructureName(const char* stored, const char* name) {
    return std::strncmp(stored, name, kStructureNameLength) == 0;
}

bool findStructureIndex(const char* name, unsigned int& index) {
    for (unsigned int position = 0; position < structureInstanceCount; ++position) {
        if (sameStructureName(structureInstances[position].name, name)) {
            index = position;
            return true;
        }
    }
    return false;
}

// Does not look for duplicates: a second entry of the same name takes a slot, but lookups stop at
// the first, so members and size go to that one.
void AddStructure(const char* name) {
    if (structureInstanceCount == kMaxStructureInstances) return;
    StructureInstance& entry = structureInstances[structureInstanceCount];
    storeName(entry.name, name);
    entry.size = 0;
    ++structureInstanceCount;
}

void AddStructureMember(const char* structure, const char* member, const unsigned int& offset, const unsigned int& size,
                        const char* type) {
    unsigned int structureIndex = 0;
    if (!findStructureIndex(structure, structureIndex)) return;
    if (memberInstanceCount == kMaxMemberInstances) return;
    // Number and reserved types may come as "KR_BYTE" and so on; the proxies know them as "BYTE".
    if (std::strncmp(type, kNumberTypePrefix, kNumberTypePrefixLength) == 0) type += kNumberTypePrefixLength;
    MemberInstance& entry = memberInstances[memberInstanceCount];
    // With the structure found at position 2, the member stores 2, not the name, so reordering
    // structureInstances would attach members to the wrong structure.
    entry.structureIndex = structureIndex;
    storeName(entry.name, member);
    entry.offset = offset;
    entry.size = size;
    storeName(entry.typeName, type);
    ++memberInstanceCount;
}

void SetStructureSize(const char* structure, const unsigned int& size) {
    unsigned int structureIndex = 0;
    if (findStructureIndex(structure, structureIndex)) structureInstances[structureIndex].size = size;
}
