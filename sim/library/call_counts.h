// A count of the library calls a process makes, for measuring: when KDXSIM_CALL_COUNTS names a
// file, each entry point's calls are counted per code and appended to that file, one line
// "entry code count" each, when the process ends. Without the variable nothing is counted.
#pragma once

#include <cstdint>

namespace Sim {

constexpr const char* kCallCountsVariable = "KDXSIM_CALL_COUNTS";

// One call of the entry point with the code (the enumeration, information or control code).
void countCall(const char* entry, uint32_t code);

}  // namespace Sim
