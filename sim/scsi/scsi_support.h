// Byte helpers and check conditions shared by the simulated devices' SCSI answers.
#pragma once

#include "sim/base/control_outcome.h"
#include "sim/scsi/scsi_call.h"

#include <cstdint>
#include <vector>

namespace Sim {

constexpr uint8_t kSenseNotReady = 2;
constexpr uint8_t kAscBecomingReady = 0x04;
constexpr uint8_t kAscqBecomingReady = 0x01;
constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscqNone = 0x00;
constexpr uint8_t kAscAccessDenied = 0x20;
constexpr uint8_t kAscqInvalidManagementKey = 0x03;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscLogicalUnitNotSupported = 0x25;
constexpr uint8_t kAscInvalidParameter = 0x26;
constexpr uint8_t kAscCommandSequence = 0x2C;
constexpr uint8_t kAscSavingNotSupported = 0x39;

inline uint32_t readBigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

inline void putBigEndian(uint8_t* at, int count, uint64_t value) {
    for (int i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

inline ControlOutcome invalidFieldInCdb() { return invalidField(); }

inline ControlOutcome invalidFieldInParameters() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidParameter);
}

// A device answers no more than the CDB's allocation length.
inline ControlOutcome limitedTo(uint32_t allocationLength, ControlOutcome outcome, std::vector<uint8_t>& reply) {
    if (reply.size() > allocationLength) reply.resize(allocationLength);
    return outcome;
}

// The parameter list of a write is as long as its CDB says, whatever buffer came with it;
// false when the caller sent fewer bytes than that.
inline bool parameterList(const ScsiCall& call, uint32_t length, std::vector<uint8_t>& list) {
    if (call.dataOut.size() < length) return false;
    list.assign(call.dataOut.begin(), call.dataOut.begin() + length);
    return true;
}

inline ControlOutcome parameterListTooShort() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscParameterListLength);
}

}  // namespace Sim
