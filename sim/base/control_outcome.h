// What a simulated controller answers to one request.
#pragma once

#include "io/infomgr_abi.h"

#include <cstdint>
#include <vector>

namespace Sim {

struct ControlOutcome {
    IMSTATUS status = InfoMgr::kStatusSuccess;  // the library's return code
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    std::vector<uint8_t> sense;  // fixed-format sense data when scsiStatus is 2

    static ControlOutcome checkCondition(uint8_t key, uint8_t asc, uint8_t ascq = 0);
};

constexpr uint8_t kScsiCheckCondition = 2;
constexpr uint8_t kSenseIllegalRequest = 5;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscInvalidField = 0x24;

inline ControlOutcome invalidOpcode() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
}
inline ControlOutcome invalidField() { return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField); }

}  // namespace Sim
