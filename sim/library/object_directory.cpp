/*
 * Answers what objects exist and what they look like, straight from the simulated state. A caller
 * gets a root from openClassRoot, walks down with enumerateChild one index at a time, and reads
 * records with readObjectInfo. A handle is only a kind and a row number, so each call decodes it
 * and looks the object up again, and a handle may outlive its object. Child listings and existence
 * checks are kept between calls. Nothing here opens a transaction: a caller that needs its reads
 * to agree holds one around the call.
 */
#include "sim/library/object_directory.h"

#include "sim/state/controller_state_rows.h"
#include "sim/base/fixed_forms.h"
#include "sim/state/host_volumes.h"
#include "sim/state/kept_queries.h"
#include "sim/library/sim_status.h"
#include "sim/state/state_rows.h"
#include "sim/base/wire_text.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kBusTypeScsi = 3;
constexpr uint8_t kBusTypeFibre = 4;

// The size is the buffer's capacity on the way in and the record's length on the way out. A buffer
// too small is refused with both left untouched; in a larger one the bytes past the record keep
// their old content.
template <class Record>
IMSTATUS deliver(const Record& record, void* buffer, uint32_t* inOutSize) {
    if (*inOutSize < sizeof(Record)) return kStatusBadRecordSize;
    std::memcpy(buffer, &record, sizeof(Record));
    *inOutSize = sizeof(Record);
    return InfoMgr::kStatusSuccess;
}

// Drives are stored under the controller that owns the configuration. If controller 2 has
// config_owner 1, its listing reads the rows with controller_id 1; with config_owner NULL it reads
// its own.
const char* const kOwnerOf = "(SELECT ifnull(config_owner, id) FROM controllers WHERE id = ?1)";

// Children of a parent, one query per enumeration code, in a stable order. ?1 is the parent's
// row (its controller's row for a controller handle). A walk asks for every index in turn, so the
// whole listing is read once and kept. Each has a limit, none (-1), for the order it gives rows that
// sort alike: the order they are found in, as a query for the one row at an index gives them.

// The host's own controllers and adapters, and the storage systems' controllers reached through
// them.
const char* hostChildQuery(ObjectKind parent, uint32_t code, ObjectKind& childKind) {
    using namespace InfoMgr;
    // A root has no row to narrow the listing by, so ?1 = ?1 is there only to use the parameter
    // that every query here takes.
    if (parent == ObjectKind::LocalRoot && code == kEnumHostDevices) {
        childKind = ObjectKind::Controller;
        return "SELECT id FROM controllers WHERE storage_system_id IS NULL AND ?1 = ?1 ORDER BY slot, id"
               " LIMIT -1";
    }
    if (parent == ObjectKind::FibreRoot && code == kEnumHostDevices) {
        childKind = ObjectKind::HostBusAdapter;
        return "SELECT id FROM hbas WHERE ?1 = ?1 ORDER BY slot, id LIMIT -1";
    }
    // Paths to a disabled controller are left out, in step with controllerOf, which refuses them;
    // otherwise a walk would hand out handles that are unknown at once. A NULL in disabled counts
    // as enabled.
    if (parent == ObjectKind::HostBusAdapter && code == kEnumRemoteDevices) {
        childKind = ObjectKind::RemoteController;
        return "SELECT id FROM remote_paths WHERE hba_id = ?1"
               " AND controller_id NOT IN (SELECT id FROM controllers WHERE disabled = 1)"
               " ORDER BY id LIMIT -1";
    }
    if (parent == ObjectKind::Controller && code == kEnumRemoteDevices) {
        childKind = ObjectKind::RemoteController;
        return "SELECT id FROM remote_paths WHERE host_controller_id = ?1"
               " AND controller_id NOT IN (SELECT id FROM controllers WHERE disabled = 1)"
               " ORDER BY id LIMIT -1";
    }
    // Nothing lies behind a remote controller, but the code is valid for it. A query without rows
    // ends the walk with kStatusNoMoreObjects, where a null query would give kStatusUnknownCode.
    if (parent == ObjectKind::RemoteController && code == kEnumRemoteDevices) {
        childKind = ObjectKind::RemoteController;
        return "SELECT 0 WHERE 0 AND ?1 = ?1 LIMIT -1";
    }
    return nullptr;
}

// What a controller holds (its logical, physical and tape drives) and a logical drive's extents.
const char* deviceChildQuery(ObjectKind parent, uint32_t code, ObjectKind& childKind) {
    using namespace InfoMgr;
    // Static, because the pointer from c_str is returned and has to stay valid after this function
    // ends.
    static const std::string physical =
        std::string("SELECT id FROM physical_drives WHERE controller_id = ") + kOwnerOf + " ORDER BY number LIMIT -1";
    static const std::string tape =
        std::string("SELECT id FROM tape_drives WHERE controller_id = ") + kOwnerOf + " ORDER BY number LIMIT -1";
    // A controller reached through a path lists its devices like a local one; enumerateChild has
    // by then replaced the path's row with the controller's.
    const bool controller = parent == ObjectKind::Controller || parent == ObjectKind::RemoteController;
    if (controller && code == kEnumLogicalDrives) {
        childKind = ObjectKind::LogicalDrive;
        return hostVolumeEnumerationQuery();
    }
    if (controller && code == kEnumPhysicalDrives) {
        childKind = ObjectKind::PhysicalDrive;
        return physical.c_str();
    }
    if (controller && code == kEnumTapeDrives) {
        childKind = ObjectKind::TapeDrive;
        return tape.c_str();
    }
    if (parent == ObjectKind::LogicalDrive && code == kEnumDiskExtents) {
        childKind = ObjectKind::DiskExtent;
        return "SELECT id FROM disk_extents WHERE logical_drive_id = ?1 ORDER BY number LIMIT -1";
    }
    return nullptr;
}

// Null from both means that this kind of parent does not know the code. childKind is set only by
// the branch that supplies the query, so it is meaningful only with a non-null result.
const char* childQuery(ObjectKind parent, uint32_t code, ObjectKind& childKind) {
    const char* query = hostChildQuery(parent, code, childKind);
    return query ? query : deviceChildQuery(parent, code, childKind);
}

_INFOMGR_HOST_DEVICE_INFO hostDeviceInfo(const HostLocation& location, uint32_t boardId, const PciAddress& pci) {
    // Zeroed first, since deliver copies the raw bytes and any field not set here would otherwise
    // carry stray memory to the caller.
    _INFOMGR_HOST_DEVICE_INFO info{};
    info.dwDeviceKind = InfoMgr::kDeviceKindArrayController;
    info.dwLocationForm = location.form;
    info.wSlot = location.slot;
    info.wCabinet = location.cabinet;
    info.wCell = location.cell;
    info.wIOCabinet = location.ioCabinet;
    info.wIOBay = location.ioBay;
    info.wIOChassis = location.ioChassis;
    info.dwBoardId = boardId;
    info.wPciDomain = pci.domain;
    info.bPciBus = pci.bus;
    info.bPciDevice = pci.device;
    info.bPciFunction = pci.function;
    return info;
}

IMSTATUS controllerInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    auto c = controllerRow(db, row);
    // The row is checked before the code, so a stale handle reads as unknown even when the code is
    // wrong too.
    if (!c) return kStatusUnknownHandle;
    // A storage system's controller has no host device record; it is described through its path by
    // remoteControllerInfo.
    if (code != InfoMgr::kInfoHostDevice || c->remote()) return kStatusUnknownCode;
    return deliver(hostDeviceInfo(c->location, c->modelCode, c->pci), buffer, size);
}

// A storage system's controller reached through a fibre adapter, or through a port of a host
// controller (the SCSI bus type, with the port).
IMSTATUS remoteControllerInfo(Database& db, int64_t path, uint32_t code, void* buffer, uint32_t* size) {
    Statement q(db, "SELECT controller_id, hba_id IS NOT NULL, hba_port FROM remote_paths WHERE id = ?");
    q.bind(1, path);
    // The path's row alone is not enough: controllerOf also refuses a path whose controller is
    // disabled, so the handle stops working while the row is still there.
    if (!q.step() || !controllerOf(db, ObjectRef{ObjectKind::RemoteController, path})) return kStatusUnknownHandle;
    auto c = controllerRow(db, q.integer(0));
    if (!c) return kStatusUnknownHandle;
    if (code != InfoMgr::kInfoRemoteDevice) return kStatusUnknownCode;
    _INFOMGR_REMOTE_DEVICE_INFO info{};
    info.wDeviceType = InfoMgr::kRemoteTypeArrayController;
    const bool fibre = q.integer(1) != 0;
    info.bBusType = fibre ? kBusTypeFibre : kBusTypeScsi;
    // The port is filled in only for a path through a host controller; on a fibre path it stays 0.
    if (!fibre) info.bHbaPort = static_cast<uint8_t>(q.integer(2));
    copyText(info.sProductId, sizeof(info.sProductId), c->productId, ' ');
    return deliver(info, buffer, size);
}

IMSTATUS hbaInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    Statement q(db,
                "SELECT slot, model_code, node_wwn, port_wwn, pci_domain, pci_bus, pci_device, pci_function,"
                " location_form, cabinet, cell, io_cabinet, io_bay, io_chassis FROM hbas WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return kStatusUnknownHandle;
    if (code == InfoMgr::kInfoHostDevice) {
        // Braced initialization does not allow narrowing, so the wide column values are cast to
        // the field widths first.
        const auto word = [&q](int column) { return static_cast<uint16_t>(q.integer(column)); };
        const auto byte = [&q](int column) { return static_cast<uint8_t>(q.integer(column)); };
        // Filled by position: column 8 is the location form, column 0 the slot, and columns 9 to
        // 13 run from cabinet to I/O chassis. A change to the SELECT's order has to be repeated
        // here and in the PCI columns 4 to 7 below, or values land in the wrong fields without an
        // error.
        const HostLocation location{
            static_cast<uint32_t>(q.integer(8)), word(0), word(9), word(10), word(11), word(12), word(13)};
        return deliver(
            hostDeviceInfo(location, static_cast<uint32_t>(q.integer(1)), {word(4), byte(5), byte(6), byte(7)}), buffer,
            size);
    }
    if (code == InfoMgr::kInfoFibreDevice) {
        _INFOMGR_FIBRE_DEVICE_INFO info{};
        auto node = q.blob(2), port = q.blob(3);
        // The copy is bounded by both sides: a short blob leaves the rest of the name zero, and a
        // long one is cut to the field.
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
        // Passing one byte less than the field keeps the last zeroed byte as the terminator,
        // however long the name is.
        copyText(access.sAccessName, sizeof(access.sAccessName) - 1, volume->accessName, '\0');
        access.bFlags = volume->inUse ? 1 : 0;
        return deliver(access, buffer, size);
    }
    return kStatusUnknownCode;
}

// The caller asks for the mount point by setting the name flag; it stays set only when a name
// follows.
IMSTATUS diskExtentInfo(Database& db, int64_t row, uint32_t code, void* buffer, uint32_t* size) {
    Statement q(db, "SELECT number, offset_bytes, size_bytes, mount_point FROM disk_extents WHERE id = ?");
    q.bind(1, row);
    if (!q.step()) return kStatusUnknownHandle;
    if (code != InfoMgr::kInfoDiskExtent) return kStatusUnknownCode;
    // This has to come before the flag is read below, because that read already goes into the
    // caller's buffer; the check in deliver would be too late for it.
    if (*size < sizeof(_INFOMGR_DISK_EXTENT_INFO)) return kStatusBadRecordSize;
    _INFOMGR_DISK_EXTENT_INFO info{};
    // The buffer is input as well as output, so the flag is picked up before deliver overwrites
    // it. Copying bytes makes no demand on the buffer's alignment.
    std::memcpy(&info.dwNameFlag, static_cast<const uint8_t*>(buffer) + offsetof(_INFOMGR_DISK_EXTENT_INFO, dwNameFlag),
                sizeof(info.dwNameFlag));
    info.dwExtentNumber = static_cast<uint32_t>(q.integer(0));
    info.qwStartBytes = static_cast<uint64_t>(q.integer(1));
    info.qwLengthBytes = static_cast<uint64_t>(q.integer(2));
    const std::string mount = q.text(3);
    if (info.dwNameFlag == InfoMgr::kExtentNameWanted && !mount.empty()) {
        copyText(info.sName, sizeof(info.sName) - 1, mount);
    } else {
        // Also reached when a name was asked for but the extent has no mount point; the zero tells
        // the caller not to read sName.
        info.dwNameFlag = 0;
    }
    return deliver(info, buffer, size);
}

// Device index of a drive: its number, past the parallel-SCSI offset on non-SAS controllers.
IMSTATUS deviceIndexInfo(Database& db, const char* table, int64_t row, void* buffer, uint32_t* size) {
    // A table name cannot be a bound parameter, so it is joined into the text; the callers pass
    // one of two literals. The join also means that a drive whose controller row is gone reads as
    // an unknown handle.
    std::string sql = std::string("SELECT t.number, c.sas FROM ") + table +
                      " t JOIN controllers c ON c.id = t.controller_id WHERE t.id = ?";
    Statement q(db, sql);
    q.bind(1, row);
    if (!q.step()) return kStatusUnknownHandle;
    _INFOMGR_DEVICE_INDEX index{};
    index.dwDeviceIndex = static_cast<uint32_t>(q.integer(0) + deviceIndexBias(q.integer(1) != 0));
    return deliver(index, buffer, size);
}

bool existsNow(Database& db, const ObjectRef& ref) {
    const char* sql = nullptr;
    switch (ref.kind) {
        case ObjectKind::Controller:
            sql = "SELECT 1 FROM controllers WHERE id = ?";
            break;
        // This kind and the logical drive below use the rules of their own lookups instead of a
        // plain row test: a path counts only while its controller is enabled, and a volume as long
        // as the host still sees it.
        case ObjectKind::RemoteController:
            return controllerOf(db, ref).has_value();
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
        case ObjectKind::DiskExtent:
            sql = "SELECT 1 FROM disk_extents WHERE id = ?";
            break;
        default:
            // The roots have no row and are always there; a kind of None never is.
            return ref.kind == ObjectKind::FibreRoot || ref.kind == ObjectKind::LocalRoot;
    }
    Statement q(db, sql);
    q.bind(1, ref.row);
    return q.step();
}

// Every request asks first whether the object it names is there.
bool exists(Database& db, const ObjectRef& ref) {
    // The key needs the kind as well as the row, since row numbers repeat between tables: physical
    // drive 3 and disk extent 3 are different objects.
    static auto* kept = new KeptReads<std::pair<ObjectKind, int64_t>, bool>;
    return kept->get(db, {ref.kind, ref.row}, [&] { return existsNow(db, ref); });
}

}  // namespace

// Gives the controller itself, not its configuration owner, which the drive queries work out.
// Kinds other than the two controller kinds give nothing. It and existsNow call each other, but
// never in a circle: a local controller ends in a plain row query there, and a remote one in the
// query below.
std::optional<int64_t> controllerOf(Database& db, const ObjectRef& ref) {
    if (ref.kind == ObjectKind::Controller) {
        if (!exists(db, ref)) return std::nullopt;
        return ref.row;
    }
    if (ref.kind != ObjectKind::RemoteController) return std::nullopt;
    // A controller its partner switched off is no longer reached through any path.
    Statement q(db,
                "SELECT p.controller_id FROM remote_paths p JOIN controllers c ON c.id = p.controller_id"
                " WHERE p.id = ? AND NOT ifnull(c.disabled, 0)");
    q.bind(1, ref.row);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

// The roots get row 0, as their kind alone identifies them. An unknown class leaves outHandle
// unwritten.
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

IMSTATUS enumerateChild(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild) {
    // The checks run from the argument to the handle, the code and last the index, so
    // kStatusNoMoreObjects is given only when the parent exists and knows the code.
    if (!outChild) return kStatusNullArgument;
    ObjectRef ref = decodeHandle(parent);
    if (ref.kind == ObjectKind::None || !exists(db, ref)) return kStatusUnknownHandle;
    ObjectKind childKind = ObjectKind::None;
    const char* sql = childQuery(ref.kind, code, childKind);
    if (!sql) return kStatusUnknownCode;
    // The drives behind a storage system's controller are those of the controller, whichever
    // path reaches it.
    int64_t row = ref.row;
    // The dereference relies on the exists check above, which for a path is controllerOf itself.
    // If path 7 leads to controller 2, its drives are listed with row 2. The remote device listing
    // keeps the path's row, which its empty query ignores.
    if (ref.kind == ObjectKind::RemoteController && code != InfoMgr::kEnumRemoteDevices) row = *controllerOf(db, ref);
    const std::vector<int64_t>& children = keptColumn(db, sql, row);
    // With three children, indexes 0 to 2 give handles and 3 ends the walk, leaving outChild as it
    // was.
    if (index >= children.size()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = makeHandle(childKind, children[index]);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS readObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize) {
    if (!buffer || !inOutSize) return kStatusNullArgument;
    ObjectRef ref = decodeHandle(handle);
    // Answered ahead of the switch because it is the same for every object that exists, including
    // the two roots, which the switch itself refuses.
    if (code == InfoMgr::kInfoTransferCapabilities && ref.kind != ObjectKind::None && exists(db, ref)) {
        _INFOMGR_TRANSFER_CAPABILITIES capabilities{};
        capabilities.dwFlags = InfoMgr::kTransferExtendedModes;
        return deliver(capabilities, buffer, inOutSize);
    }
    switch (ref.kind) {
        case ObjectKind::Controller:
            return controllerInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::RemoteController:
            return remoteControllerInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::HostBusAdapter:
            return hbaInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::LogicalDrive:
            return logicalDriveInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::DiskExtent:
            return diskExtentInfo(db, ref.row, code, buffer, inOutSize);
        case ObjectKind::PhysicalDrive:
        case ObjectKind::TapeDrive:
            // Here the code is checked before the row, so a wrong code gives kStatusUnknownCode
            // even for a drive that is gone; the other readers look for the row first.
            if (code != InfoMgr::kInfoDeviceIndex) return kStatusUnknownCode;
            return deviceIndexInfo(db, ref.kind == ObjectKind::PhysicalDrive ? "physical_drives" : "tape_drives",
                                   ref.row, buffer, inOutSize);
        // The roots and undecodable handles end here: a root can be enumerated but has no record
        // of its own.
        default:
            return kStatusUnknownHandle;
    }
}

}  // namespace Sim
