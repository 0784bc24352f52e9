/*
 * Stores injected failures as rows of the faults table and replays them. consumeFault picks the
 * lowest id among the matching rows with uses left, counts it down and rebuilds the stored
 * outcome; a fault added with count 2 answers two requests, and the third gets std::nullopt.
 * Used-up rows stay in the table.
 */
#include "sim/fault_table.h"

namespace Sim {

void addFault(Database& db, const FaultSpec& f) {
    Statement(db,
              "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
              " asc, ascq) VALUES(?,?,?,?,?,?,?,?,?)")
        .bind(1, f.kind)
        .bind(2, f.opcode)
        .bind(3, f.count)
        .bind(4, f.libraryStatus)
        .bind(5, f.scsiStatus)
        .bind(6, f.commandStatus)
        .bind(7, f.senseKey)
        .bind(8, f.asc)
        .bind(9, f.ascq)
        .run();
}

std::optional<ControlOutcome> consumeFault(Database& db, const std::string& kind, uint8_t opcode) {
    Statement q(db,
                "SELECT id, library_status, scsi_status, command_status, sense_key, asc, ascq FROM faults"
                " WHERE kind = ? AND opcode = ? AND remaining > 0 ORDER BY id LIMIT 1");
    q.bind(1, kind).bind(2, opcode);
    if (!q.step()) return std::nullopt;
    Statement(db, "UPDATE faults SET remaining = remaining - 1 WHERE id = ?").bind(1, q.integer(0)).run();
    ControlOutcome outcome;
    const auto scsiStatus = static_cast<uint8_t>(q.integer(2));
    if (scsiStatus == kScsiCheckCondition)
        outcome = ControlOutcome::checkCondition(static_cast<uint8_t>(q.integer(4)), static_cast<uint8_t>(q.integer(5)),
                                                 static_cast<uint8_t>(q.integer(6)));
    // These follow the sense data because checkCondition replaces the entire outcome. For a status
    // other than check condition the stored sense values go unused.
    outcome.status = static_cast<IMSTATUS>(q.integer(1));
    outcome.scsiStatus = scsiStatus;
    outcome.commandStatus = static_cast<uint16_t>(q.integer(3));
    return outcome;
}

}  // namespace Sim
