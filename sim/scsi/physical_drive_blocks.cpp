/*
 * Answers READ(10) on a physical drive without keeping any block contents. The reply starts as
 * zeros, and when the range covers the first block of the configuration area, a text record is
 * copied in there. That record is put together from the database at each read, so it follows
 * changes to the array, its drives and its logical drives.
 */
#include "sim/scsi/physical_drive_blocks.h"

#include "sim/base/configuration_area.h"
#include "sim/scsi/scsi_support.h"
#include "sim/state/state_rows.h"

#include <algorithm>
#include <string>

namespace Sim {

namespace {

// Joins the first column of the rows with commas, as in "1,2,5"; no rows give an empty string. The
// query must take the key as its one parameter.
std::string numbers(Database& db, const char* sql, int64_t key) {
    Statement q(db, sql);
    q.bind(1, key);
    std::string text;
    while (q.step()) text += (text.empty() ? "" : ",") + std::to_string(q.integer(0));
    return text;
}

// The same text on every drive of one array; nothing on a drive of no array.
std::string configurationRecord(Database& db, int64_t driveRow) {
    Statement q(db,
                "SELECT a.id, a.position, c.serial FROM array_drives m JOIN arrays a ON a.id = m.array_id"
                " JOIN controllers c ON c.id = a.controller_id WHERE m.drive_id = ? LIMIT 1");
    q.bind(1, driveRow);
    if (!q.step()) return {};
    const int64_t array = q.integer(0);
    // The % stands for the role and is replaced below by "data" or "spare". It must stay the only
    // one in the text, since just the first is replaced.
    const char* members =
        "SELECT d.number FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
        " WHERE m.array_id = ? AND m.role = '%' ORDER BY d.number";
    std::string data = members, spares = members;
    data.replace(data.find('%'), 1, "data");
    spares.replace(spares.find('%'), 1, "spare");
    return "controller " + q.text(2) + " array " + std::to_string(q.integer(1)) + " drives " +
           numbers(db, data.c_str(), array) + " spares " + numbers(db, spares.c_str(), array) + " logical drives " +
           numbers(db, "SELECT number FROM logical_drives WHERE array_id = ? ORDER BY number", array) + "\n";
}

}  // namespace

ControlOutcome answerPhysicalDriveRead10(Database& db, int64_t driveRow, const ScsiCall& call,
                                         std::vector<uint8_t>& reply) {
    reply.clear();
    const uint8_t* cdb = call.cdb;
    if (call.cdbLength != 10 || cdb[1] != 0 || cdb[6] != 0 || cdb[9] != 0) return invalidFieldInCdb();
    Statement q(db, "SELECT blocks FROM physical_drives WHERE id = ?");
    q.bind(1, driveRow);
    if (!q.step()) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    const auto blocks = static_cast<uint64_t>(q.integer(0));
    const uint64_t first = readBigEndian(&cdb[2], 4);
    const uint32_t count = readBigEndian(&cdb[7], 2);
    // The sum is taken in 64 bits and cannot wrap. With 1000 blocks, a read of 2 from 998 passes
    // and one of 3 is refused. A count of zero passes with an empty reply.
    if (first + count > blocks) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscLbaOutOfRange);
    reply.assign(size_t(count) * kSimulatedBlockLength, 0);
    const uint64_t area = configurationAreaStart(blocks);
    if (first <= area && area < first + count) {
        const std::string record = configurationRecord(db, driveRow);
        // With the area at block 992 and a read from 990, the record starts two blocks into the
        // reply; a record longer than what remains is cut off.
        const size_t at = size_t(area - first) * kSimulatedBlockLength;
        std::copy_n(record.begin(), std::min(record.size(), reply.size() - at), reply.begin() + at);
    }
    return {};
}

}  // namespace Sim
