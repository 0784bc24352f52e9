/*
 * Reads controllers, physical and logical drives, tape drives and initiator names from the state
 * database into plain row structs. Each query starts from a controller, drive or storage-system
 * number given by the caller. Single-row readers return nullopt when nothing matches, and list
 * readers return an empty vector. Columns are fetched by position, so a SELECT text and the code
 * that reads it have to change together. The returned rows are copies: altering one does not alter
 * the state.
 */
#include "sim/state_rows.h"

namespace Sim {

namespace {

// controllerRow reads these columns by index, so a new one belongs at the end or every later index
// shifts. A null config_owner becomes the controller's own id: controller 3 without an owner sees
// the drives and arrays of controller 3.
const char* const kControllerColumns =
    "SELECT id, ifnull(hba_id, 0), ifnull(storage_system_id, 0), ifnull(config_owner, id), slot, model_code,"
    " firmware, serial, chassis_serial, cache_serial, access_id, hardware_name, product_id, role, sas,"
    " max_logical, max_physical, pci_bus, pci_device, pci_function FROM controllers WHERE id = ?";

// Ends inside the WHERE clause so that callers can append an ORDER BY or a further AND. A drive
// may belong to several arrays; sorting by role puts "data" before "spare", so a drive that is
// both reads as "data", and one in no array gets an empty role.
const char* const kDriveColumns =
    "SELECT d.id, d.number, d.port, d.box, d.bay, d.blocks, d.model, d.serial, d.firmware, d.interface, d.rpm,"
    " d.link_rate, ifnull((SELECT role FROM array_drives WHERE drive_id = d.id ORDER BY role LIMIT 1), '')"
    " FROM physical_drives d WHERE d.controller_id = ?";

// Reads the row the statement stands on, so the caller must have had a successful step() first.
PhysicalDriveRow driveFrom(const Statement& q) {
    PhysicalDriveRow d;
    d.id = q.integer(0);
    d.number = q.integer(1);
    d.port = q.text(2);
    d.box = q.integer(3);
    d.bay = q.integer(4);
    d.blocks = static_cast<uint64_t>(q.integer(5));
    d.model = q.text(6);
    d.serial = q.text(7);
    d.firmware = q.text(8);
    d.interface = q.text(9);
    d.rpm = static_cast<uint32_t>(q.integer(10));
    d.linkRate = static_cast<uint8_t>(q.integer(11));
    d.role = q.text(12);
    return d;
}

// Open-ended like kDriveColumns: parameter 1 is the controller, and an appended condition takes
// parameter 2.
const char* const kLogicalColumns =
    "SELECT id, array_id, number, fault_tolerance, distribution, parity_groups, consumed_drives, stripe_blocks,"
    " blocks, data_offset, label, access_name, in_use FROM logical_drives WHERE controller_id = ?";

// Combines the current row with a second query for the members of its array. Logical drives on the
// same array therefore get identical drive lists, in ascending number order.
LogicalDriveRow logicalFrom(Database& db, const Statement& q) {
    LogicalDriveRow l;
    l.id = q.integer(0);
    l.arrayId = q.integer(1);
    l.number = q.integer(2);
    l.faultTolerance = static_cast<uint16_t>(q.integer(3));
    l.distribution = static_cast<uint8_t>(q.integer(4));
    l.parityGroups = static_cast<uint8_t>(q.integer(5));
    l.consumedDrives = static_cast<uint16_t>(q.integer(6));
    l.stripeBlocks = static_cast<uint32_t>(q.integer(7));
    l.blocks = static_cast<uint64_t>(q.integer(8));
    l.dataOffset = static_cast<uint64_t>(q.integer(9));
    l.label = q.text(10);
    l.accessName = q.text(11);
    l.inUse = q.integer(12) != 0;
    Statement members(db,
                      "SELECT d.number, a.role FROM array_drives a JOIN physical_drives d ON d.id = a.drive_id"
                      " WHERE a.array_id = ? ORDER BY d.number");
    // Membership hangs on the array, not on the logical drive. A role other than "data" puts the
    // drive among the spares.
    members.bind(1, l.arrayId);
    while (members.step()) (members.text(1) == "data" ? l.dataDrives : l.spareDrives).push_back(members.integer(0));
    return l;
}

}  // namespace

std::optional<ControllerRow> controllerRow(Database& db, int64_t id) {
    Statement q(db, kControllerColumns);
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    ControllerRow c;
    c.id = q.integer(0);
    c.hbaId = q.integer(1);
    c.storageSystemId = q.integer(2);
    c.configOwner = q.integer(3);
    c.slot = q.integer(4);
    c.modelCode = static_cast<uint32_t>(q.integer(5));
    c.firmware = q.text(6);
    c.serial = q.text(7);
    c.chassisSerial = q.text(8);
    c.cacheSerial = q.text(9);
    c.accessId = q.text(10);
    c.hardwareName = q.text(11);
    c.productId = q.text(12);
    c.role = q.text(13);
    c.sas = q.integer(14) != 0;
    c.maxLogical = static_cast<uint16_t>(q.integer(15));
    c.maxPhysical = static_cast<uint16_t>(q.integer(16));
    c.pciBus = static_cast<uint8_t>(q.integer(17));
    c.pciDevice = static_cast<uint8_t>(q.integer(18));
    c.pciFunction = static_cast<uint8_t>(q.integer(19));
    return c;
}

// The owner is matched against controller_id, so a controller that sees another's drives has to
// pass its configOwner, not its own id.
std::vector<PhysicalDriveRow> physicalDrives(Database& db, int64_t owner) {
    Statement q(db, (std::string(kDriveColumns) + " ORDER BY d.number").c_str());
    q.bind(1, owner);
    std::vector<PhysicalDriveRow> drives;
    while (q.step()) drives.push_back(driveFrom(q));
    return drives;
}

std::optional<PhysicalDriveRow> physicalDriveByNumber(Database& db, int64_t owner, int64_t number) {
    Statement q(db, (std::string(kDriveColumns) + " AND d.number = ?").c_str());
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    return driveFrom(q);
}

// Runs one member query per logical drive while the outer statement is still being stepped.
std::vector<LogicalDriveRow> logicalDrives(Database& db, int64_t owner) {
    Statement q(db, (std::string(kLogicalColumns) + " ORDER BY number").c_str());
    q.bind(1, owner);
    std::vector<LogicalDriveRow> drives;
    while (q.step()) drives.push_back(logicalFrom(db, q));
    return drives;
}

std::optional<LogicalDriveRow> logicalDriveByNumber(Database& db, int64_t owner, int64_t number) {
    Statement q(db, (std::string(kLogicalColumns) + " AND number = ?").c_str());
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    return logicalFrom(db, q);
}

// Tape drives have their own table but share the number range of the physical drives, so nullopt
// here says nothing about whether a physical drive has that number.
std::optional<TapeDriveRow> tapeDriveByNumber(Database& db, int64_t owner, int64_t number) {
    Statement q(db, "SELECT id, number, model, serial FROM tape_drives WHERE controller_id = ? AND number = ?");
    q.bind(1, owner).bind(2, number);
    if (!q.step()) return std::nullopt;
    TapeDriveRow t;
    t.id = q.integer(0);
    t.number = q.integer(1);
    t.model = q.text(2);
    t.serial = q.text(3);
    return t;
}

// Names come back as the blobs recorded, without a check of their length; ordering by id keeps the
// sequence the same from call to call.
std::vector<std::vector<uint8_t>> initiatorPortNames(Database& db, int64_t storageSystem) {
    Statement q(db, "SELECT wwpn FROM initiators WHERE storage_system_id = ? ORDER BY id");
    q.bind(1, storageSystem);
    std::vector<std::vector<uint8_t>> names;
    while (q.step()) names.push_back(q.blob(0));
    return names;
}

}  // namespace Sim
