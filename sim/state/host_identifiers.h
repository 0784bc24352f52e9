// How a storage system names the hosts that reach it, in its tables and lists.
#pragma once

#include "sim/state/sim_database.h"
#include "sim/state/state_rows.h"

#include <cstdint>
#include <vector>

namespace Sim {

// Over fibre, or with SAS features, a storage system names its hosts by their port names; a
// parallel storage system on a SCSI bus names them by text.
bool namesHostsByText(Database& db, const ControllerRow& controller);

// The port name's bytes, or the text: the host adapter's access ID, or the port name's
// hexadecimal digits for a host without one.
std::vector<uint8_t> identifierOf(const InitiatorRow& initiator, bool byText);

}  // namespace Sim
