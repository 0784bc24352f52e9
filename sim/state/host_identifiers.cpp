/*
 * Chooses between port names and text for naming hosts, and builds the identifier bytes to match.
 */
#include "sim/state/host_identifiers.h"

#include "sim/base/wire_text.h"

#include <string>

namespace Sim {

bool namesHostsByText(Database& db, const ControllerRow& c) {
    if (c.sas) return false;
    // A single path with a host adapter is enough to choose port names.
    Statement q(db, "SELECT 1 FROM remote_paths WHERE controller_id = ? AND hba_id IS NOT NULL");
    q.bind(1, c.id);
    return !q.step();
}

std::vector<uint8_t> identifierOf(const InitiatorRow& initiator, bool byText) {
    if (!byText) return initiator.wwpn;
    const std::string text = initiator.accessId.empty() ? hexOf(initiator.wwpn) : initiator.accessId;
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace Sim
