/*
 * Builds the answer for a request that ends in a check condition, with its sense data in fixed
 * format.
 */
#include "sim/base/control_outcome.h"

namespace Sim {

namespace {
constexpr uint8_t kFixedSenseCurrent = 0x70;
constexpr uint8_t kFixedSenseLength = 18;
// Counts the bytes that follow byte 7, so 18 - 8 = 10.
constexpr uint8_t kAdditionalLength = kFixedSenseLength - 8;
}  // namespace

ControlOutcome ControlOutcome::checkCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
    ControlOutcome outcome;
    outcome.scsiStatus = kScsiCheckCondition;
    outcome.sense.assign(kFixedSenseLength, 0);
    outcome.sense[0] = kFixedSenseCurrent;
    // The key fills only the low four bits of this byte.
    outcome.sense[2] = key & 0x0F;
    outcome.sense[7] = kAdditionalLength;
    outcome.sense[12] = asc;
    outcome.sense[13] = ascq;
    return outcome;
}

}  // namespace Sim
