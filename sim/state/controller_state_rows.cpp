/*
 * Translates controller, cache, port and storage system rows into structs and writes selected
 * settings back. Queries are read by column position, so a column added to a SELECT must be
 * matched in the reads below it. Reads report a missing row as an empty result, while an update
 * that matches no row passes silently. Writes differ in reach: records and delays go to every
 * controller with the same config_owner, cache settings to one controller only.
 */
#include "sim/state/controller_state_rows.h"

namespace Sim {

// The casts narrow SQLite's 64-bit integers to the field widths without a range check, so the
// stored values must already fit.
std::optional<CacheModuleRow> cacheModule(Database& db, int64_t controller) {
    Statement q(db,
                "SELECT present, total_kib, non_battery_kib, read_percent, write_percent, default_read_percent,"
                " default_write_percent, flags, disable_code, batteries, charged, failed, parity_read_errors,"
                " parity_write_errors, disabled, read_kib, write_kib FROM cache_modules WHERE controller_id = ?");
    q.bind(1, controller);
    if (!q.step()) return std::nullopt;
    CacheModuleRow c;
    c.present = q.integer(0) != 0;
    c.totalKiB = static_cast<uint32_t>(q.integer(1));
    c.nonBatteryKiB = static_cast<uint32_t>(q.integer(2));
    c.readPercent = static_cast<uint8_t>(q.integer(3));
    c.writePercent = static_cast<uint8_t>(q.integer(4));
    c.defaultReadPercent = static_cast<uint8_t>(q.integer(5));
    c.defaultWritePercent = static_cast<uint8_t>(q.integer(6));
    c.flags = static_cast<uint32_t>(q.integer(7));
    c.disableCode = static_cast<uint16_t>(q.integer(8));
    c.batteries = static_cast<uint16_t>(q.integer(9));
    c.charged = static_cast<uint16_t>(q.integer(10));
    c.failed = static_cast<uint16_t>(q.integer(11));
    c.parityReadErrors = static_cast<uint16_t>(q.integer(12));
    c.parityWriteErrors = static_cast<uint16_t>(q.integer(13));
    c.disabled = q.integer(14) != 0;
    c.readKiB = static_cast<uint32_t>(q.integer(15));
    c.writeKiB = static_cast<uint32_t>(q.integer(16));
    return c;
}

// A missing record and a stored empty one both come back as an empty vector, so callers cannot
// tell them apart.
std::vector<uint8_t> controllerRecord(Database& db, int64_t controller, const char* kind) {
    Statement q(db, "SELECT bytes FROM controller_records WHERE controller_id = ? AND kind = ?");
    q.bind(1, controller).bind(2, std::string(kind));
    return q.step() ? q.blob(0) : std::vector<uint8_t>();
}

void storeControllerRecord(Database& db, const ControllerRow& controller, const char* kind,
                           const std::vector<uint8_t>& bytes) {
    // The SELECT yields one row per controller sharing the owner. If controllers 1 and 2 both have
    // config_owner 1, storing through either writes the bytes for both. The first two placeholders
    // are columns of that SELECT and the third is its filter. Replacing an older record relies on
    // the table having a unique key that the new row collides with.
    Statement(db,
              "INSERT OR REPLACE INTO controller_records(controller_id, kind, bytes)"
              " SELECT id, ?, ? FROM controllers WHERE config_owner = ?")
        .bind(1, std::string(kind))
        .bindBlob(2, bytes)
        .bind(3, controller.configOwner)
        .run();
}

// Takes the row only for its config_owner, so controllers that share a configuration keep the same
// delay. The number is stored as given, without conversion.
void storeSurfaceDelay(Database& db, const ControllerRow& controller, uint16_t tenths) {
    Statement(db, "UPDATE controllers SET surface_delay = ? WHERE config_owner = ?")
        .bind(1, tenths)
        .bind(2, controller.configOwner)
        .run();
}

// Reaches the same group of controllers as storeSurfaceDelay().
void storeMnpDelay(Database& db, const ControllerRow& controller, uint16_t minutes) {
    Statement(db, "UPDATE controllers SET mnp_delay = ? WHERE config_owner = ?")
        .bind(1, minutes)
        .bind(2, controller.configOwner)
        .run();
}

// Saves just the two sizes, the two percentages and the disabled flag. Changes to other fields of
// the struct, such as the battery counts or parity errors, are not written. Another controller
// with the same configuration keeps its own cache settings.
void storeCacheSettings(Database& db, int64_t controller, const CacheModuleRow& cache) {
    Statement(db,
              "UPDATE cache_modules SET read_kib = ?, write_kib = ?, read_percent = ?, write_percent = ?, disabled = ?"
              " WHERE controller_id = ?")
        .bind(1, cache.readKiB)
        .bind(2, cache.writeKiB)
        .bind(3, cache.readPercent)
        .bind(4, cache.writePercent)
        .bind(5, cache.disabled ? 1 : 0)
        .bind(6, controller)
        .run();
}

// The order of the returned ports comes from their position column, which is not itself returned;
// callers have only the index to go by.
std::vector<ControllerPortRow> controllerPorts(Database& db, int64_t controller) {
    Statement q(db,
                "SELECT external, name, sas_address FROM controller_ports WHERE controller_id = ? ORDER BY position");
    q.bind(1, controller);
    std::vector<ControllerPortRow> ports;
    while (q.step()) ports.push_back({q.integer(0) != 0, q.text(1), q.blob(2)});
    return ports;
}

std::optional<StorageSystemRow> storageSystemRow(Database& db, int64_t id) {
    // The alias s is needed in the subquery, where a bare id would mean the controller's own id.
    // The count includes disabled controllers, which partnerController() passes over, so a count
    // of 2 does not promise a partner.
    Statement q(db,
                "SELECT id, product_id, chassis_serial, box_name, lock_holder, box_product, node_wwn, redundancy_mode,"
                " redundancy_supported, explicit_submode,"
                " (SELECT count(*) FROM controllers WHERE storage_system_id = s.id)"
                " FROM storage_systems s WHERE id = ?");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    StorageSystemRow s;
    s.id = q.integer(0);
    s.productId = q.text(1);
    s.chassisSerial = q.text(2);
    s.boxName = q.text(3);
    s.lockHolder = q.text(4);
    s.boxProduct = q.text(5);
    s.nodeWwn = q.blob(6);
    s.redundancyMode = static_cast<uint8_t>(q.integer(7));
    s.redundancySupported = static_cast<uint8_t>(q.integer(8));
    s.explicitSubmode = q.integer(9) != 0;
    s.controllerCount = q.integer(10);
    return s;
}

// Overwrites the holder without looking at the current one. A caller that takes the lock only when
// it is free must read and set it within one write transaction.
void setLockHolder(Database& db, int64_t storageSystem, const std::string& holder) {
    Statement(db, "UPDATE storage_systems SET lock_holder = ? WHERE id = ?")
        .bind(1, holder)
        .bind(2, storageSystem)
        .run();
}

void setBoxName(Database& db, int64_t storageSystem, const std::string& name) {
    Statement(db, "UPDATE storage_systems SET box_name = ? WHERE id = ?").bind(1, name).bind(2, storageSystem).run();
}

// Gives nothing for a controller that is not remote, before any query is made.
std::optional<ControllerRow> partnerController(Database& db, const ControllerRow& controller) {
    if (!controller.remote()) return std::nullopt;
    // Of the other enabled controllers in the storage system, the one with the lowest position is
    // taken. The ifnull matters because NOT NULL is itself NULL in SQL, which would drop
    // controllers whose disabled column was never set.
    Statement q(db,
                "SELECT id FROM controllers WHERE storage_system_id = ? AND id != ? AND NOT ifnull(disabled, 0)"
                " ORDER BY position LIMIT 1");
    q.bind(1, controller.storageSystemId).bind(2, controller.id);
    if (!q.step()) return std::nullopt;
    // Only the id is selected above; the full row is loaded through controllerRow().
    return controllerRow(db, q.integer(0));
}

}  // namespace Sim
