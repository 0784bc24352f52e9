#pragma once

#include "core/devicelists.h"
#include "core/operationcreator.h"

// Start-up declarations: the device kinds, the (kind, operation) pairs that
// may be bound, and one creator per operation name. Duplicates, overlong
// names and declarations beyond the tables' room are refused.
void RegisterSchema(const Common::string& kind, Core::OperationList* operations);
bool RegisterSchemaOperationDependency(const Common::string& kind, const Common::string& operation);
void RegisterOperation(const Common::string& kind, DeviceOperationCreatorBase* creator);
