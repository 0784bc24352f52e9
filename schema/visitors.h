// The visitors of the device kinds, one per kind.
#pragma once

#include "core/operationreturn.h"

// One visitor per device kind. An operation that works on a kind derives
// from its visitor; the kind's dispatch finds it by a run-time cast. The
// visitors own nothing and are never deleted through.
namespace Schema {

class ModRoot;
class StorageSystem;
class ArrayController;
class Array;
class LogicalDrive;
class PhysicalDrive;
class TapeDrive;
class DriveCage;
class StorageEnclosure;
class Expander;
class SEP;
class Phy;
class HostBusAdapter;
class Initiator;
class MirrorGroup;
class ParityGroup;
class DiskExtent;

#define KDX_SCHEMA_VISITOR(Kind)                               \
    class Visitor##Kind {                                      \
    public:                                                    \
        Visitor##Kind() {}                                     \
        virtual Core::OperationReturn visit(Kind& device) = 0; \
                                                               \
    protected:                                                 \
        ~Visitor##Kind() {}                                    \
    };

KDX_SCHEMA_VISITOR(ModRoot)
KDX_SCHEMA_VISITOR(StorageSystem)
KDX_SCHEMA_VISITOR(ArrayController)
KDX_SCHEMA_VISITOR(Array)
KDX_SCHEMA_VISITOR(LogicalDrive)
KDX_SCHEMA_VISITOR(PhysicalDrive)
KDX_SCHEMA_VISITOR(TapeDrive)
KDX_SCHEMA_VISITOR(DriveCage)
KDX_SCHEMA_VISITOR(StorageEnclosure)
KDX_SCHEMA_VISITOR(Expander)
KDX_SCHEMA_VISITOR(SEP)
KDX_SCHEMA_VISITOR(Phy)
KDX_SCHEMA_VISITOR(HostBusAdapter)
KDX_SCHEMA_VISITOR(Initiator)
KDX_SCHEMA_VISITOR(MirrorGroup)
KDX_SCHEMA_VISITOR(ParityGroup)
KDX_SCHEMA_VISITOR(DiskExtent)

#undef KDX_SCHEMA_VISITOR

}  // namespace Schema
