/*
 * Translates host modes between name and number through one ordered list, where the position is
 * the number.
 */
#include "sim/state/host_modes.h"

namespace Sim {

const std::vector<std::string>& hostModeNames() {
    // Reordering these renumbers the modes: "Cluster" is 4 because four names precede it.
    static const std::vector<std::string> names{"Default", "Windows", "Server", "Workstation",
                                                "Cluster", "Virtual", "Legacy"};
    return names;
}

uint8_t hostModeNumber(const std::string& name) {
    const auto& names = hostModeNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<uint8_t>(i);
    return 0;
}

std::optional<std::string> hostModeName(uint8_t number) {
    const auto& names = hostModeNames();
    if (number >= names.size()) return std::nullopt;
    return names[number];
}

}  // namespace Sim
