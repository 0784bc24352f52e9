// Injected failures: the next N requests that match a fault get a prepared answer, or have
// their true answer cut short, filled with garbage or changed in place.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/state/sim_database.h"

#include <optional>
#include <string>
#include <vector>

namespace Sim {

// How a fault changes the data of the answer it matches.
enum class FaultReply {
    Outcome,  // the prepared outcome instead of the answer
    Short,    // the true answer, cut to `replyLength` bytes
    Garbage,  // the true answer's length, filled with bytes no controller would send
    Patch,    // the true answer with `replyBytes` from byte `replyOffset` on, as another writer left it
};

struct FaultSpec {
    // "bmic" or "scsi" (the CDB's operation code); "enum" or "info" (the listing's or the record's code).
    std::string kind;
    uint32_t opcode = 0;
    int64_t count = 1;
    IMSTATUS libraryStatus = 0;
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    uint8_t senseKey = 0, asc = 0, ascq = 0;
    // What a request must carry to match; unset matches anything.
    std::optional<std::string> controllerSerial;
    std::optional<int64_t> unit, detail, drive, serviceAction;
    FaultReply reply = FaultReply::Outcome;
    uint32_t replyLength = 0;
    uint32_t replyOffset = 0;
    std::vector<uint8_t> replyBytes;
};

// What one request carries, for the match.
struct FaultProbe {
    std::string kind;
    uint32_t opcode = 0;
    std::string controllerSerial;
    int64_t unit = 0, detail = 0;
    std::optional<int64_t> drive;  // the device a drive command addresses
    int64_t serviceAction = 0;     // SCSI: the low five bits of CDB byte 1
};

struct InjectedFault {
    ControlOutcome outcome;
    FaultReply reply = FaultReply::Outcome;
    uint32_t replyLength = 0;
    uint32_t replyOffset = 0;
    std::vector<uint8_t> replyBytes;

    // Applies a reply fault to the true answer's data.
    void shape(std::vector<uint8_t>& data) const;
};

// Both run inside the caller's write transaction.
void addFault(Database& db, const FaultSpec& fault);
// Takes one use of the oldest matching fault, if any.
std::optional<InjectedFault> consumeFault(Database& db, const FaultProbe& probe);
// Whether a fault of the kind has uses left, inside the caller's transaction. Most requests meet
// none, so the table is read again only when the state may have changed.
bool faultPending(Database& db, const std::string& kind);

}  // namespace Sim
