/*
 * Keeps injected faults as rows of the faults table and spends them on the requests they match.
 * addFault stores a row; consumeFault passes the quick check in faultPending, takes the oldest
 * matching row, lowers its remaining count and rebuilds the fault, whose shape method then alters
 * the true answer's bytes. The reply kind is stored as text, so replyName and replyOf have to
 * agree. A used-up row stays in the table and is passed over because its count is 0.
 */
#include "sim/library/fault_table.h"

#include "sim/state/kept_queries.h"

#include <set>

namespace Sim {

namespace {

const char* replyName(FaultReply reply) {
    switch (reply) {
        case FaultReply::Short:
            return "short";
        case FaultReply::Garbage:
            return "garbage";
        case FaultReply::Patch:
            return "patch";
        default:
            return "";
    }
}

// A name outside these three, such as what replyName's default stores, reads back as Outcome.
FaultReply replyOf(const std::string& name) {
    if (name == "short") return FaultReply::Short;
    if (name == "garbage") return FaultReply::Garbage;
    if (name == "patch") return FaultReply::Patch;
    return FaultReply::Outcome;
}

// An unset field becomes NULL, which the query in consumeFault takes as matching any request.
template <class T>
void bindOptional(Statement& statement, int index, const std::optional<T>& value) {
    value ? statement.bind(index, *value) : statement.bindNull(index);
}

}  // namespace

void InjectedFault::shape(std::vector<uint8_t>& data) const {
    // Only ever cuts: a replyLength of 4 leaves 4 bytes of a 36-byte answer, while 64 leaves all
    // 36.
    if (reply == FaultReply::Short && data.size() > replyLength) data.resize(replyLength);
    if (reply == FaultReply::Garbage) {
        // A fixed sequence, so a test sees the same bytes on every run.
        uint32_t state = 0x9E3779B9u;
        for (uint8_t& byte : data) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
    }
    // Bytes past the answer's end are dropped, so the length never grows: 4 bytes at offset 10 of
    // a 12-byte answer change only bytes 10 and 11.
    if (reply == FaultReply::Patch)
        for (size_t i = 0; i < replyBytes.size() && replyOffset + i < data.size(); ++i)
            data[replyOffset + i] = replyBytes[i];
}

void addFault(Database& db, const FaultSpec& f) {
    Statement insert(
        db,
        "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
        " asc, ascq, controller_serial, unit, detail, drive, action, reply, reply_length, reply_offset, reply_bytes)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    insert.bind(1, f.kind)
        .bind(2, f.opcode)
        .bind(3, f.count)
        .bind(4, f.libraryStatus)
        .bind(5, f.scsiStatus)
        .bind(6, f.commandStatus)
        .bind(7, f.senseKey)
        .bind(8, f.asc)
        .bind(9, f.ascq);
    bindOptional(insert, 10, f.controllerSerial);
    bindOptional(insert, 11, f.unit);
    bindOptional(insert, 12, f.detail);
    bindOptional(insert, 13, f.drive);
    bindOptional(insert, 14, f.serviceAction);
    insert.bind(15, std::string(replyName(f.reply)))
        .bind(16, f.replyLength)
        .bind(17, f.replyOffset)
        .bindBlob(18, f.replyBytes)
        .run();
}

bool faultPending(Database& db, const std::string& kind) {
    // One entry under a constant key holds the kinds of all live faults, so asking about another
    // kind needs no further query.
    static auto* kept = new KeptReads<bool, std::set<std::string>>;
    const std::set<std::string>& kinds = kept->get(db, true, [&db] {
        std::set<std::string> pending;
        Statement q(db, "SELECT DISTINCT kind FROM faults WHERE remaining > 0");
        while (q.step()) pending.insert(q.text(0));
        return pending;
    });
    return kinds.count(kind) != 0;
}

std::optional<InjectedFault> consumeFault(Database& db, const FaultProbe& p) {
    if (!faultPending(db, p.kind)) return std::nullopt;
    Statement q(db,
                "SELECT id, library_status, scsi_status, command_status, sense_key, asc, ascq, reply, reply_length,"
                " reply_offset, reply_bytes FROM faults WHERE kind = ?1 AND opcode = ?2 AND remaining > 0"
                " AND (controller_serial IS NULL OR controller_serial = ?3) AND (unit IS NULL OR unit = ?4)"
                " AND (detail IS NULL OR detail = ?5) AND (drive IS NULL OR drive = ?6)"
                " AND (action IS NULL OR action = ?7) ORDER BY id LIMIT 1");
    q.bind(1, p.kind).bind(2, p.opcode).bind(3, p.controllerSerial).bind(4, p.unit).bind(5, p.detail);
    // In SQL a comparison with NULL is never true, so a request that addresses no drive meets only
    // faults that name none.
    p.drive ? q.bind(6, *p.drive) : q.bindNull(6);
    q.bind(7, p.serviceAction);
    if (!q.step()) return std::nullopt;
    // A fault added with a count of 3 answers three requests; at 0 the remaining > 0 test hides
    // it.
    Statement(db, "UPDATE faults SET remaining = remaining - 1 WHERE id = ?").bind(1, q.integer(0)).run();
    InjectedFault fault;
    const auto scsiStatus = static_cast<uint8_t>(q.integer(2));
    // The sense bytes matter only with a check condition. This comes before the assignments below,
    // which then put the row's own statuses over those checkCondition set.
    if (scsiStatus == kScsiCheckCondition)
        fault.outcome = ControlOutcome::checkCondition(
            static_cast<uint8_t>(q.integer(4)), static_cast<uint8_t>(q.integer(5)), static_cast<uint8_t>(q.integer(6)));
    fault.outcome.status = static_cast<IMSTATUS>(q.integer(1));
    fault.outcome.scsiStatus = scsiStatus;
    fault.outcome.commandStatus = static_cast<uint16_t>(q.integer(3));
    fault.reply = replyOf(q.text(7));
    fault.replyLength = static_cast<uint32_t>(q.integer(8));
    fault.replyOffset = static_cast<uint32_t>(q.integer(9));
    fault.replyBytes = q.blob(10);
    return fault;
}

}  // namespace Sim
