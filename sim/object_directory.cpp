/*
 * Turns handles into rows of the state database and rows into handles and records. A class root is
 * a handle with row 0; enumerateChild goes from a parent handle to one child by running the query
 * childQuery picks for the parent's kind and the code, and readObjectInfo picks a record builder
 * by the handle's kind. The records all leave through deliver, which holds the size rule. No row
 * is remembered between calls, so a handle is looked up again each time it is used.
 */
#include "sim/object_directory.h"

#include "sim/host_volumes.h"
#include "sim/object_handles.h"
#include "sim/sim_status.h"
#include "sim/state_rows.h"
#include "sim/wire_text.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint32_t kLocationSlotOnly = 1;
constexpr uint8_t kBusTypeFibre = 4;

// Record must be plain data, since its bytes are copied as they stand.
template <class Record>
IMSTATUS deliver(const Record& record, void* buffer, uint32_t* inOutSize) {
    // A buffer that is too small gets nothing, and the caller's size stays as it was. A larger one
    // is accepted, and the size is lowered to the bytes written; faultedObjectInfo trims its
    // answer by that figure.
    if (*inOutSize < sizeof(Record)) return kStatusBadRecordSize;
    std::memcpy(buffer, &record, sizeof(Record));
    *inOutSize = sizeof(Record);
    return InfoMgr::kStatusSuccess;
}

// Children of a parent, one query per enumeration code, in a stable order.
const char* childQuery(ObjectKind parent, uint32_t code, ObjectKind& childKind) {
    using namespace InfoMgr;
    // Only controllers without a host bus adapter are listed here; the others are reached through
    // their adapter below. The condition ?1 = ?1 filters nothing: it gives the parent's row a
    // place in the query, so enumerateChild can bind the same two values whichever query it gets.
    // The id settles the order of equal slots, without which an OFFSET could repeat or miss a row.
    if (parent == ObjectKind::LocalRoot && code == kEnumHostDevices) {
        childKind = ObjectKind::Controller;
        return "SELECT id FROM controllers WHERE hba_id IS NULL AND ?1 = ?1 ORDER BY slot, id LIMIT 1 OFFSET ?2";
    }
    if (parent == ObjectKind::FibreRoot && code == kEnumHostDevices) {
        childKind = ObjectKind::HostBusAdapter;
        return "SELECT id FROM hbas WHERE ?1 = ?1 ORDER BY slot, id LIMIT 1 OFFSET ?2";
    }
    if (parent == ObjectKind::HostBusAdapter && code == kEnumRemoteDevices) {
        childKind = ObjectKind::Controller;
        return "SELECT id FROM controllers WHERE hba_id = ?1 ORDER BY id LIMIT 1 OFFSET ?2";
    }
    // The code is valid for a controller but yields no rows, so the caller sees an empty list
    // (kStatusNoMoreObjects) and not kStatusUnknownCode.
    if (parent == ObjectKind::Controller && code == kEnumRemoteDevices) {
        childKind = ObjectKind::Controller;
        return "SELECT id FROM controllers WHERE 0 AND ?1 = ?1 LIMIT 1 OFFSET ?2";
    }
    // Drives hang on the row that owns the configuration. A controller row 7 with config_owner 3
    // lists the drives of row 3; with a null config_owner it lists its own.
    const char* ownerOf = "(SELECT ifnull(config_owner, id) FROM controllers WHERE id = ?1)";
    // Static, because the caller gets a bare pointer into the string and uses it after this
    // function has returned.
    static std::string physical = std::string("SELECT id FROM physical_drives WHERE controller_id = ") + ownerOf +
                                  " ORDER BY number LIMIT 1 OFFSET ?2";
    static std::string tape = std::string("SELECT id FROM tape_drives WHERE controller_id = ") + ownerOf +
                              " ORDER BY number LIMIT 1 OFFSET ?2";
    // This query must take the same parameters as the others: ?1 the controller's row, ?2 the
    // index.
    if (parent == ObjectKind::Controller && code == kEnumLogicalDrives) {
        childKind = ObjectKind::LogicalDrive;
        return hostVolumeEnumerationQuery();
    }
    if (parent == ObjectKind::Controller && code == kEnumPhysicalDrives) {
        childKind = ObjectKind::PhysicalDrive;
        return physical.c_str();
    }
    if (parent == ObjectKind::Controller && code == kEnumTapeDrives) {
        childKind = ObjectKind::TapeDrive;
        return tape.c_str();
    }
    if (parent == ObjectKind::LogicalDrive && code == kEnumDiskExtents) {
        childKind = ObjectKind::None;  // the simulated host keeps no partitions
        return "SELECT 0 WHERE 0 AND ?1 = ?1 LIMIT 1 OFFSET ?2";
    }
    // No such list for this kind of parent; enumerateChild reports it as kStatusUnknownCode.
    return nullptr;
}

// Shared by local controllers and host bus adapters. The record starts zeroed, so a field not set
// here reads as 0.
_INFOMGR_HOST_DEVICE_INFO hostDeviceInfo(int64_t slot, uint32_t modelCode, uint8_t bus, uint8_t device,
                                         uint8_t function) {
    _INFOMGR_HOST_DEVICE_INFO info{};
    info.dwDeviceKind = InfoMgr::kDeviceKindArrayController;
    info.dwLocationForm = kLocationSlotOnly;
    info.wSlot = static_cast<uint16_t>(slot);
    info.dwBoardId = modelCode;
    info.wPciDomain = 0;
    info.bPciBus = bus;
    info.bPciDevice = device;
    info.bPciFunction = function;
    return info;
}

// The row is looked up before the code is judged, so a missing controller gives
// kStatusUnknownHandle whatever was asked. Which record exists depends on the attachment: a remote
// controller asked for the host device record gets kStatusUnknownCode, as does a local one asked
// for the remote record.
IMSTATUS controllerInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    auto c = controllerRow(db, row);
    if (!c) return kStatusUnknownHandle;
    if (code == InfoMgr::kInfoHostDevice && !c->remote())
        return deliver(hostDeviceInfo(c->slot, c->modelCode, c->pciBus, c->pciDevice, c->pciFunction), buffer, size);
    if (code == InfoMgr::kInfoRemoteDevice && c->remote()) {
        _INFOMGR_REMOTE_DEVICE_INFO info{};
        info.wDeviceType = InfoMgr::kRemoteTypeArrayController;
        info.bBusType = kBusTypeFibre;
        copyText(info.sProductId, sizeof(info.sProductId), c->productId, ' ');
        return deliver(info, buffer, size);
    }
    return kStatusUnknownCode;
}

IMSTATUS hbaInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    Statement q(
        db, "SELECT slot, model_code, node_wwn, port_wwn, pci_bus, pci_device, pci_function FROM hbas WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return kStatusUnknownHandle;
    if (code == InfoMgr::kInfoHostDevice)
        return deliver(
            hostDeviceInfo(q.integer(0), static_cast<uint32_t>(q.integer(1)), static_cast<uint8_t>(q.integer(4)),
                           static_cast<uint8_t>(q.integer(5)), static_cast<uint8_t>(q.integer(6))),
            buffer, size);
    if (code == InfoMgr::kInfoFibreDevice) {
        _INFOMGR_FIBRE_DEVICE_INFO info{};
        auto node = q.blob(2), port = q.blob(3);
        // The smaller of the two sizes bounds the copy: a short blob leaves zeros at the end of
        // the field, a long one is cut.
        std::memcpy(info.bNodeWwn, node.data(), std::min(node.size(), sizeof(info.bNodeWwn)));
        std::memcpy(info.bPortWwn, port.data(), std::min(port.size(), sizeof(info.bPortWwn)));
        return deliver(info, buffer, size);
    }
    return kStatusUnknownCode;
}

// Answered from the host's view, so a volume deleted but not yet rescanned
// still reads as the host last saw it.
IMSTATUS logicalDriveInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    auto volume = hostVolume(db, row);
    if (!volume) return kStatusUnknownHandle;
    if (code == InfoMgr::kInfoLogicalDriveAddress) {
        _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
        address.bLogicalDriveNumber = static_cast<uint8_t>(volume->number);
        return deliver(address, buffer, size);
    }
    if (code == InfoMgr::kInfoLogicalDriveHostAccess) {
        _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
        // The last byte is held back from the copy and stays 0, so a name that fills the field is
        // still terminated.
        copyText(access.sAccessName, sizeof(access.sAccessName) - 1, volume->accessName, '\0');
        access.bFlags = volume->inUse ? 1 : 0;
        return deliver(access, buffer, size);
    }
    return kStatusUnknownCode;
}

// Device index of a drive: its number, past the parallel-SCSI offset on non-SAS controllers.
IMSTATUS deviceIndexInfo(Database& db, const char* table, int64_t row, void* buffer, uint32_t* size) {
    // A table name cannot be a bound parameter, so it is joined into the text; pass only fixed
    // names, as readObjectInfo does.
    std::string sql = std::string("SELECT t.number, c.sas FROM ") + table +
                      " t JOIN controllers c ON c.id = t.controller_id WHERE t.id = ?";
    Statement q(db, sql.c_str());
    q.bind(1, row);
    if (!q.step()) return kStatusUnknownHandle;
    _INFOMGR_DEVICE_INDEX index{};
    // Drive number 5 gives index 5 on a SAS controller and 133 on any other.
    index.dwDeviceIndex = static_cast<uint32_t>(q.integer(0) + (q.integer(1) ? 0 : 128));
    return deliver(index, buffer, size);
}

// Logical drives are asked of the host's view, so that enumeration and records agree on which
// volumes are still there. The class roots have no row, and their kind alone is enough.
bool exists(Database& db, const ObjectRef& ref) {
    const char* sql = nullptr;
    switch (ref.kind) {
        case ObjectKind::Controller:
            sql = "SELECT 1 FROM controllers WHERE id = ?";
            break;
        case ObjectKind::HostBusAdapter:
            sql = "SELECT 1 FROM hbas WHERE id = ?";
            break;
        case ObjectKind::LogicalDrive:
            return hostVolume(db, ref.row).has_value();
        case ObjectKind::PhysicalDrive:
            sql = "SELECT 1 FROM physical_drives WHERE id = ?";
            break;
        case ObjectKind::TapeDrive:
            sql = "SELECT 1 FROM tape_drives WHERE id = ?";
            break;
        default:
            return ref.kind == ObjectKind::FibreRoot || ref.kind == ObjectKind::LocalRoot;
    }
    Statement q(db, sql);
    q.bind(1, ref.row);
    return q.step();
}

}  // namespace

IMSTATUS openClassRoot(uint32_t objectClass, IMHANDLE* outHandle) {
    if (!outHandle) return kStatusNullArgument;
    if (objectClass == InfoMgr::kClassFibreHostBusAdapters) {
        *outHandle = makeHandle(ObjectKind::FibreRoot, 0);
    } else if (objectClass == InfoMgr::kClassLocalArrayControllers) {
        *outHandle = makeHandle(ObjectKind::LocalRoot, 0);
    } else {
        return kStatusUnknownCode;
    }
    return InfoMgr::kStatusSuccess;
}

// Callers count the index up from 0 until kStatusNoMoreObjects. Each call runs its query afresh,
// so the index is a position and not an identity: if the row at index 0 is deleted after it was
// read, the next row moves to 0 and a caller going on to 1 passes it by.
IMSTATUS enumerateChild(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild) {
    if (!outChild) return kStatusNullArgument;
    ObjectRef ref = decodeHandle(parent);
    if (ref.kind == ObjectKind::None || !exists(db, ref)) return kStatusUnknownHandle;
    ObjectKind childKind = ObjectKind::None;
    const char* sql = childQuery(ref.kind, code, childKind);
    if (!sql) return kStatusUnknownCode;
    Statement q(db, sql);
    q.bind(1, ref.row).bind(2, static_cast<int64_t>(index));
    if (!q.step()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = makeHandle(childKind, q.integer(0));
    return InfoMgr::kStatusSuccess;
}

IMSTATUS readObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize) {
    if (!buffer || !inOutSize) return kStatusNullArgument;
    ObjectRef ref = decodeHandle(handle);
    // Answered ahead of the switch because the record is the same for every kind of object, class
    // roots included.
    if (code == InfoMgr::kInfoTransferCapabilities && ref.kind != ObjectKind::None && exists(db, ref)) {
        _INFOMGR_TRANSFER_CAPABILITIES capabilities{};
        capabilities.dwFlags = InfoMgr::kTransferExtendedModes;
        return deliver(capabilities, buffer, inOutSize);
    }
    switch (ref.kind) {
        case ObjectKind::Controller:
            return controllerInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::HostBusAdapter:
            return hbaInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::LogicalDrive:
            return logicalDriveInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::PhysicalDrive:
        case ObjectKind::TapeDrive:
            // Drives have this one record of their own, so the code is settled here and
            // deviceIndexInfo takes none.
            if (code != InfoMgr::kInfoDeviceIndex) return kStatusUnknownCode;
            return deviceIndexInfo(db, ref.kind == ObjectKind::PhysicalDrive ? "physical_drives" : "tape_drives",
                                   ref.row, buffer, inOutSize);
        // Class roots end here too, since they have no record beyond the transfer capabilities.
        default:
            return kStatusUnknownHandle;
    }
}

}  // namespace Sim
