// Handles the simulated library gives out: the object's kind and table row,
// so the same object has the same handle in every process.
#pragma once

#include "io/infomgr_abi.h"

#include <cstdint>

namespace Sim {

enum class ObjectKind : uint8_t {
    None = 0,
    FibreRoot = 1,
    LocalRoot = 2,
    Controller = 3,
    HostBusAdapter = 4,
    LogicalDrive = 5,
    PhysicalDrive = 6,
    TapeDrive = 7,
    RemoteController = 8,  // a controller of a storage system as one path reaches it
    DiskExtent = 9,
};

struct ObjectRef {
    ObjectKind kind = ObjectKind::None;
    int64_t row = 0;
};

constexpr unsigned kRowBits = 24;
constexpr int64_t kRowMask = (int64_t{1} << kRowBits) - 1;

inline IMHANDLE makeHandle(ObjectKind kind, int64_t row) {
    return reinterpret_cast<IMHANDLE>((static_cast<uintptr_t>(kind) << kRowBits) |
                                      static_cast<uintptr_t>(row & kRowMask));
}

inline ObjectRef decodeHandle(IMHANDLE handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t kind = value >> kRowBits;
    if (kind < static_cast<uintptr_t>(ObjectKind::FibreRoot) || kind > static_cast<uintptr_t>(ObjectKind::DiskExtent))
        return {};
    return {static_cast<ObjectKind>(kind), static_cast<int64_t>(value & kRowMask)};
}

}  // namespace Sim
