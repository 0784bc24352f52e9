/*
 * Builds the host's view from three tables: the live logical drives, the removed ones, and marks
 * for devices the host dropped. Deleting a drive records its number and access name under its old
 * id, dropping a device only adds a mark, and a rescan clears both for one configuration.
 */
#include "sim/state/host_volumes.h"

#include <vector>

namespace Sim {

namespace {

// Resolves controller ?1 to the owner of its configuration, or to itself when it has none. The
// parameter is numbered so that a statement can use this twice and bind it once.
const char* const kOwnerOf = "(SELECT ifnull(config_owner, id) FROM controllers WHERE id = ?1)";

bool hostDropped(Database& db, int64_t row) {
    Statement q(db, "SELECT 1 FROM host_dropped_logical_drives WHERE logical_drive_id = ?");
    q.bind(1, row);
    return q.step();
}

}  // namespace

void keepVolumeUntilRescan(Database& db, const LogicalDriveRow& drive, int64_t owner) {
    Statement(db,
              "INSERT OR REPLACE INTO removed_logical_drives(id, controller_id, number, access_name) VALUES(?,?,?,?)")
        .bind(1, drive.id)
        .bind(2, owner)
        .bind(3, drive.number)
        .bind(4, drive.accessName)
        .run();
}

std::optional<HostVolume> hostVolume(Database& db, int64_t row) {
    HostVolume volume;
    Statement live(db, "SELECT number, access_name, in_use FROM logical_drives WHERE id = ?");
    live.bind(1, row);
    // A live drive wins over a removed one with the same id.
    if (live.step()) {
        volume.number = live.integer(0);
        volume.accessName = live.text(1);
        volume.inUse = live.integer(2) != 0 && !hostDropped(db, row);
        return volume;
    }
    Statement removed(db, "SELECT number, access_name FROM removed_logical_drives WHERE id = ?");
    removed.bind(1, row);
    if (!removed.step()) return std::nullopt;
    volume.number = removed.integer(0);
    volume.accessName = removed.text(1);
    volume.configured = false;
    return volume;
}

bool dropHostDevice(Database& db, int64_t row) {
    // Keeps marks from being made for ids that neither table holds. Dropping a device twice adds
    // nothing and still returns true.
    if (!hostVolume(db, row)) return false;
    Statement(db, "INSERT OR IGNORE INTO host_dropped_logical_drives(logical_drive_id) VALUES(?)").bind(1, row).run();
    return true;
}

void rescanHostVolumes(Database& db, int64_t controllerRow) {
    // The marks have to go first: those of deleted drives are found through the removed rows,
    // which the second statement deletes.
    const std::string dropped = std::string(
                                    "DELETE FROM host_dropped_logical_drives WHERE logical_drive_id IN"
                                    " (SELECT id FROM logical_drives WHERE controller_id = ") +
                                kOwnerOf +
                                " UNION SELECT id FROM removed_logical_drives WHERE controller_id = " + kOwnerOf + ")";
    Statement(db, dropped.c_str()).bind(1, controllerRow).run();
    const std::string removed = std::string("DELETE FROM removed_logical_drives WHERE controller_id = ") + kOwnerOf;
    Statement(db, removed.c_str()).bind(1, controllerRow).run();
}

void rescanHostVolumesBehind(Database& db, int64_t hostBusAdapterRow) {
    Statement controllers(db, "SELECT DISTINCT controller_id FROM remote_paths WHERE hba_id = ?");
    controllers.bind(1, hostBusAdapterRow);
    // The controllers are all collected before the first rescan starts deleting.
    std::vector<int64_t> rows;
    while (controllers.step()) rows.push_back(controllers.integer(0));
    for (int64_t row : rows) rescanHostVolumes(db, row);
}

const char* hostVolumeEnumerationQuery() {
    // Removed drives are merged in by number, so a deleted volume keeps its place in the list. The
    // static string keeps the returned pointer valid.
    static const std::string query =
        std::string("SELECT id FROM (SELECT id, number FROM logical_drives WHERE controller_id = ") + kOwnerOf +
        " UNION ALL SELECT id, number FROM removed_logical_drives WHERE controller_id = " + kOwnerOf +
        ") ORDER BY number LIMIT -1";
    return query.c_str();
}

}  // namespace Sim
