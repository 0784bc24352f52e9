// Fills the process-wide structure table from the wire structures' own layouts.
#pragma once

namespace ControllerStructures {

// The structure table's three builders, passed in so the table itself stays with its owner.
struct StructureTableBuilders {
    void (*addStructure)(const char* name);
    void (*addStructureMember)(const char* structure, const char* member, const unsigned int& offset,
                               const unsigned int& size, const char* type);
    void (*setStructureSize)(const char* name, const unsigned int& size);
};

// Registers every controller structure once, in table order, member by member. Calling it a
// second time registers everything again, so the module start-up calls it exactly once.
void registerControllerStructures(const StructureTableBuilders& builders);

}  // namespace ControllerStructures
