/*
 * Links device kinds to operations through three fixed tables: kinds with their operation lists,
 * declared pairs of kind and operation, and one creator per operation name. The registration
 * functions fill the tables, and Device::RegisterOperation reads all three to put a new operation
 * object into the kind's list. Entries are appended and not removed, and a full table ignores
 * further entries. No lock is taken here.
 */
#include "core/operationdeclarations.h"

#include <cstring>

#include "core/device.h"

namespace {

const unsigned int kNameField = 100;
const unsigned int kMaxTypes = 30;
const unsigned int kMaxDependencies = 1000;
const unsigned int kMaxCreators = 1000;

struct TypeRecord {
    char kind[kNameField];
    Core::OperationList* operations;
};

struct DependencyRecord {
    char kind[kNameField];
    char operation[kNameField];
};

// A creator always makes an operation of one name, so that name is read once, when the creator
// is listed, and every later lookup by name compares the field instead of making an object.
struct CreatorRecord {
    DeviceOperationCreatorBase* creator;
    char operation[kNameField];
};

TypeRecord s_types[kMaxTypes];
unsigned int s_typeCount = 0;
DependencyRecord s_dependencies[kMaxDependencies];
unsigned int s_dependencyCount = 0;
CreatorRecord s_creators[kMaxCreators];
unsigned int s_creatorCount = 0;

// Leaves room for the terminator: 99 characters fit, 100 do not. store does not check, so names
// must pass here first.
bool fits(const Common::string& name) { return name.size() < kNameField; }

void store(char* field, const Common::string& name) {
    std::memcpy(field, name.c_str(), name.size());
    field[name.size()] = '\0';
}

bool dependencyExists(const Common::string& kind, const Common::string& operation) {
    for (unsigned int i = 0; i < s_dependencyCount; ++i)
        if (std::strcmp(s_dependencies[i].kind, kind.c_str()) == 0 &&
            std::strcmp(s_dependencies[i].operation, operation.c_str()) == 0)
            return true;
    return false;
}

Core::OperationList* operationsOf(const Common::string& kind) {
    for (unsigned int i = 0; i < s_typeCount; ++i)
        if (std::strcmp(s_types[i].kind, kind.c_str()) == 0) return s_types[i].operations;
    return 0;
}

// The first listed creator of operations of that name, or null.
DeviceOperationCreatorBase* creatorOf(const Common::string& operation) {
    for (unsigned int i = 0; i < s_creatorCount; ++i)
        if (std::strcmp(s_creators[i].operation, operation.c_str()) == 0) return s_creators[i].creator;
    return 0;
}

}  // namespace

// The first list given for a kind stays. The table keeps the bare pointer, so the list must live
// as long as operations are added through it.
void RegisterSchema(const Common::string& kind, Core::OperationList* operations) {
    if (!fits(kind) || operationsOf(kind) != 0 || s_typeCount == kMaxTypes) return;
    store(s_types[s_typeCount].kind, kind);
    s_types[s_typeCount].operations = operations;
    ++s_typeCount;
}

bool RegisterSchemaOperationDependency(const Common::string& kind, const Common::string& operation) {
    if (!fits(kind) || !fits(operation) || dependencyExists(kind, operation) || s_dependencyCount == kMaxDependencies)
        return false;
    store(s_dependencies[s_dependencyCount].kind, kind);
    store(s_dependencies[s_dependencyCount].operation, operation);
    ++s_dependencyCount;
    return true;
}

bool IsOperationDeclared(const Common::string& kind, const Common::string& operation) {
    return dependencyExists(kind, operation);
}

void RegisterOperation(const Common::string& kind, DeviceOperationCreatorBase* creator) {
    const Common::string operation = creator->createOperationPtr()->name();
    // A refused pair stops here, before the creator is listed. Passing also proves that the name
    // fits the creator's field.
    if (!RegisterSchemaOperationDependency(kind, operation)) return;
    // One creator serves an operation name for all kinds: registering the same operation for kinds
    // A and B adds two pairs but lists only the first creator.
    if (creatorOf(operation) != 0 || s_creatorCount == kMaxCreators) return;
    s_creators[s_creatorCount].creator = creator;
    store(s_creators[s_creatorCount].operation, operation);
    ++s_creatorCount;
}

namespace Core {

// The pair, the kind's list and a creator must all be registered beforehand; if one is missing,
// the call returns without adding anything.
void Device::RegisterOperation(const Common::string& kind, const Common::string& operation) {
    if (!dependencyExists(kind, operation)) return;
    OperationList* operations = operationsOf(kind);
    if (operations == 0) return;
    DeviceOperationCreatorBase* creator = creatorOf(operation);
    // A fresh object is made each time, so two calls for one pair put two operations in the list.
    if (creator != 0) operations->push_back(creator->createOperationPtr());
}

}  // namespace Core
