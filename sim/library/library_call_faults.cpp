#include "sim/library/library_call_faults.h"

#include "sim/library/fault_table.h"
#include "sim/library/object_directory.h"
#include "sim/base/object_handles.h"
#include "sim/state/state_rows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Sim {

namespace {

// Most calls meet no fault of their kind: the read that tells answers the call in the same
// transaction, and the state is left untouched. The answer, or nothing when a fault is pending.
template <class Read>
std::optional<IMSTATUS> readUnlessFaulted(Database& db, const char* kind, Read read) {
    Transaction transaction(db, Transaction::Kind::Read);
    std::optional<IMSTATUS> status;
    if (!faultPending(db, kind)) status = read();
    transaction.commit();
    return status;
}

template <class Read>
IMSTATUS readAlone(Database& db, Read read) {
    Transaction transaction(db, Transaction::Kind::Read);
    const IMSTATUS status = read();
    transaction.commit();
    return status;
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

// The answer a prepared fault gives this listing request in place of the true one, if any.
std::optional<IMSTATUS> listingFault(Database& db, IMHANDLE parent, uint32_t code, uint32_t index) {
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

}  // namespace

IMSTATUS faultedListing(Database& db, IMHANDLE parent, uint32_t code, uint32_t index, IMHANDLE* outChild) {
    const auto enumerate = [&] { return enumerateChild(db, parent, code, index, outChild); };
    if (const auto status = readUnlessFaulted(db, kListingFault, enumerate)) return *status;
    if (const auto faulted = listingFault(db, parent, code, index)) return *faulted;
    return readAlone(db, enumerate);
}

IMSTATUS faultedObjectInfo(Database& db, IMHANDLE handle, uint32_t code, void* buffer, uint32_t* inOutSize) {
    const auto read = [&] { return readObjectInfo(db, handle, code, buffer, inOutSize); };
    if (const auto status = readUnlessFaulted(db, kInfoFault, read)) return *status;
    std::optional<InjectedFault> fault;
    {
        Transaction transaction(db, Transaction::Kind::Write);
        fault = consumeFault(db, infoProbe(db, handle, code));
        transaction.commit();
    }
    if (fault && fault->reply == FaultReply::Outcome) return fault->outcome.status;
    if (!fault || !buffer || !inOutSize) return readAlone(db, read);
    Transaction transaction(db, Transaction::Kind::Read);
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
