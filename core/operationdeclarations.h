// Start-up declarations of device kinds, bindable (kind, operation) pairs and operation creators.
#pragma once

#include "core/devicelists.h"
#include "core/operationcreator.h"
#include "core/operationregistry.h"

// Start-up declarations: the device kinds, the (kind, operation) pairs that
// may be bound, and one creator per operation name. Duplicates, overlong
// names and declarations beyond the tables' room are refused.
void RegisterSchema(const Common::string& kind, Core::OperationList* operations);
bool RegisterSchemaOperationDependency(const Common::string& kind, const Common::string& operation);
void RegisterOperation(const Common::string& kind, DeviceOperationCreatorBase* creator);
// Whether the (kind, operation) pair was declared and so may be bound.
bool IsOperationDeclared(const Common::string& kind, const Common::string& operation);

// One row of a module's start-up declarations: a kind by its type name, the kind's operation
// list and the creator of one operation class, kept for the whole run.
struct OperationDeclaration {
    const char* kind;
    Core::OperationList* (*operations)();
    DeviceOperationCreatorBase* creator;
};

// The row of the kind whose operation list is `Kind`'s.
template <class Kind>
constexpr OperationDeclaration declarationFor(const char* kind, DeviceOperationCreatorBase* creator) {
    return OperationDeclaration{kind, &DeviceOperationRegistry<Kind>::DeviceOperationListPtr, creator};
}

// Declares each row in order: its kind with the kind's list, then the pair with its creator.
template <class Rows>
void DeclareOperations(const Rows& rows) {
    for (const OperationDeclaration& row : rows) {
        RegisterSchema(row.kind, row.operations());
        RegisterOperation(row.kind, row.creator);
    }
}
