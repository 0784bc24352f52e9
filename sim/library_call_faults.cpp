#include "sim/library_call_faults.h"

#include "sim/fault_table.h"
#include "sim/object_directory.h"
#include "sim/object_handles.h"
#include "sim/state_rows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Sim {

namespace {

// Most calls meet no fault of their kind: a read alone tells, and the state is left untouched.
bool pending(Database& db, const char* kind) {
    Transaction transaction(db, Transaction::Kind::Read);
    Statement q(db, "SELECT 1 FROM faults WHERE kind = ? AND remaining > 0 LIMIT 1");
    q.bind(1, std::string(kind));
    const bool found = q.step();
    transaction.commit();
    return found;
}

std::string serialOf(Database& db, int64_t controllerRow) {
    const auto row = Sim::controllerRow(db, controllerRow);
    return row ? row->serial : std::string();
}

// What a drive's record request carries for the match: its controller and its number there.
FaultProbe infoProbe(Database& db, IMHANDLE handle, uint32_t code) {
    FaultProbe probe{kInfoFault, code, "", 0, 0, std::nullopt, 0};
    const ObjectRef ref = decodeHandle(handle);
    const char* table = ref.kind == ObjectKind::PhysicalDrive ? "physical_drives"
                        : ref.kind == ObjectKind::TapeDrive   ? "tape_drives"
                                                              : nullptr;
    if (!table) return probe;
    Statement q(db, std::string("SELECT controller_id, number FROM ") + table + " WHERE id = ?");
    q.bind(1, ref.row);
    if (!q.step()) return probe;
    probe.controllerSerial = serialOf(db, q.integer(0));
    probe.drive = q.integer(1);
    return probe;
}

}  // namespace

std::optional<IMSTATUS> listingFault(Database& db, IMHANDLE parent, uint32_t code, uint32_t index) {
    if (!pending(db, kListingFault)) return std::nullopt;
    Transaction transaction(db, Transaction::Kind::Write);
    const auto controller = controllerOf(db, decodeHandle(parent));
    // The index asked rides in the detail of the match.
    const FaultProbe probe{kListingFault, code, controller ? serialOf(db, *controller) : std::string(), 0, index,
                           std::nullopt,  0};
    const auto fault = consumeFault(db, probe);
    transaction.commit();
    if (!fault) return std::nullopt;
    // A listing cut short ends at this index.
    return fault->reply == FaultReply::Short ? InfoMgr::kStatusNoMoreObjects : fault->outcome.status;
}

IMSTATUS faultedObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize) {
    std::optional<InjectedFault> fault;
    if (pending(db, kInfoFault)) {
        Transaction transaction(db, Transaction::Kind::Write);
        fault = consumeFault(db, infoProbe(db, handle, code));
        transaction.commit();
    }
    if (fault && fault->reply == FaultReply::Outcome) return fault->outcome.status;
    Transaction transaction(db, Transaction::Kind::Read);
    if (!fault || !buffer || !inOutSize) {
        const IMSTATUS status = readObjectInfo(db, handle, code, buffer, inOutSize);
        transaction.commit();
        return status;
    }
    // The true answer, then only what the fault leaves of it reaches the caller.
    std::vector<uint8_t> answer(*inOutSize);
    uint32_t size = *inOutSize;
    const IMSTATUS status = readObjectInfo(db, handle, code, answer.data(), &size);
    transaction.commit();
    if (status != InfoMgr::kStatusSuccess) return status;
    answer.resize(size);
    fault->shape(answer);
    std::copy(answer.begin(), answer.end(), static_cast<uint8_t*>(buffer));
    *inOutSize = static_cast<uint32_t>(answer.size());
    return status;
}

}  // namespace Sim
