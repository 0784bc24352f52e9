// The host modes every simulated storage system offers, by number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

const std::vector<std::string>& hostModeNames();
// The number of a mode name; 0 (the first mode) for a name the table does not hold.
uint8_t hostModeNumber(const std::string& name);
std::optional<std::string> hostModeName(uint8_t number);

}  // namespace Sim
