#include "commands/structure_registration.h"

#include "commands/structures/controller_structures.h"

namespace ControllerStructures {

void registerControllerStructures(const StructureTableBuilders& builders) {
    for (const StructureLayout* structure : kRegistrationOrder) {
        builders.addStructure(structure->name);
        // Members stand end to end: each offset is the sum of the sizes before it.
        unsigned int offset = 0;
        for (const MemberLayout& member : *structure) {
            const unsigned int size = member.size;
            builders.addStructureMember(structure->name, member.name, offset, size, member.typeWord);
            offset += size;
        }
        builders.setStructureSize(structure->name, offset);
    }
}

}  // namespace ControllerStructures
