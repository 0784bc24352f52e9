/*
 * Turns the detail and unit words of a drive command into a device number with the controller's
 * index bias taken off.
 */
#include "sim/bmic/bmic_command.h"

namespace Sim {

std::optional<int64_t> addressedDevice(const ControllerRow& c, const BmicCommand& command, bool reversedOnRemote) {
    uint32_t index = reversedOnRemote && c.remote() ? (command.detail & 0xFFu) : ((command.detail >> 24) & 0xFFu);
    index |= command.unit & 0xFF00u;
    // With a bias of 128, index 131 is device 3 and index 127 is nothing; testing first keeps the
    // unsigned subtraction from wrapping.
    if (index < c.deviceIndexBias()) return std::nullopt;
    return index - c.deviceIndexBias();
}

}  // namespace Sim
