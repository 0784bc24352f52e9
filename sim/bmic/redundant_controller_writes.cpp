#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/base/fixed_forms.h"
#include "sim/state/redundancy_state.h"
#include "sim/bmic/reply_record.h"
#include "sim/scsi/scsi_support.h"

#include "commands/structures/controller_parameter_structures.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Sim {

namespace {

using Redundant = _REDUNDANT_CONTROLLER_PARAMETERS;

constexpr uint16_t kExplicitSubmode = 0x0001;

// The logical drives a written ownership map names: 32 bits in place up to 32 logical drives,
// else the extended map at the offset the record gives, inside the length the record states.
std::optional<std::vector<int64_t>> numbersInMap(const ControllerRow& c, const std::vector<uint8_t>& record,
                                                 uint32_t map, size_t offset, size_t total) {
    std::vector<int64_t> numbers;
    if (!c.extendedLogical()) {
        for (int64_t n = 0; n < kFixedLogicalDrives; ++n)
            if ((map >> n) & 1) numbers.push_back(n);
        return numbers;
    }
    if (offset < sizeof(Redundant) || offset + logicalMapBytes(c) > total) return std::nullopt;
    for (int64_t n = 0; n < c.maxLogical; ++n)
        if ((record[offset + n / 8] >> (n % 8)) & 1) numbers.push_back(n);
    return numbers;
}

bool allConfigured(const std::vector<int64_t>& numbers, const std::vector<LogicalDriveRow>& configured) {
    return std::all_of(numbers.begin(), numbers.end(), [&](int64_t n) {
        return std::any_of(configured.begin(), configured.end(),
                           [n](const LogicalDriveRow& ld) { return ld.number == n; });
    });
}

}  // namespace

// The controller takes the active-active submode and the two LUN-ownership maps from the record;
// what it reports of itself (modes, status, slot, identifiers) stays its own. Only a pair in
// asymmetric active-active mode has a submode or shares its logical drives out.
ControlOutcome setRedundantParameters(Database& db, const ControllerRow& c, const BmicCommand& command,
                                      std::vector<uint8_t>&) {
    if (!c.remote()) return invalidOpcode();
    if (command.detail != 0 || command.dataOut.size() < sizeof(Redundant)) return invalidField();
    Redundant record{};
    std::memcpy(&record, command.dataOut.data(), sizeof(record));
    const size_t total = record.dwTotalStructureLength;
    if (total < sizeof(Redundant) || total > command.dataOut.size()) return invalidFieldInParameters();
    const auto owned = numbersInMap(c, command.dataOut, record.dwCurrentLunOwnership,
                                    record.wOffsetToExtendedCurrentLunOwnership, total);
    const auto preferred = numbersInMap(c, command.dataOut, record.dwPreferedLunOwnership,
                                        record.wOffsetToExtendedPreferedLunOwnership, total);
    if (!owned || !preferred) return invalidFieldInParameters();
    const std::vector<LogicalDriveRow> configured = logicalDrives(db, c.configOwner);
    if (!allConfigured(*owned, configured) || !allConfigured(*preferred, configured)) return invalidFieldInParameters();
    const bool explicitSubmode = (record.wMoreSlotControlFlags & kExplicitSubmode) != 0;
    auto system = storageSystemRow(db, c.storageSystemId);
    const bool activeActive = system && (system->redundancyMode & kModeAsymmetricActiveActive);
    if (!activeActive) {
        if (explicitSubmode || !owned->empty() || !preferred->empty()) return invalidFieldInParameters();
        return {};
    }
    storeActiveActiveSettings(db, c, explicitSubmode, *owned, *preferred);
    return {};
}

// A controller of a pair that can switch its partner off holds the partner in reset; there must
// be a partner still working.
ControlOutcome disableOtherController(Database& db, const ControllerRow& c, const BmicCommand& command,
                                      std::vector<uint8_t>&) {
    if (!c.remote()) return invalidOpcode();
    auto system = storageSystemRow(db, c.storageSystemId);
    if (!system || !(system->redundancySupported & kModeCanDisableOther)) return invalidOpcode();
    if (command.detail != 0) return invalidField();
    auto partner = partnerController(db, c);
    if (!partner) return invalidField();
    disableController(db, partner->id);
    return {};
}

}  // namespace Sim
