// Failure codes of the simulated library itself (callers treat any non-zero code as failure).
#pragma once

#include "io/infomgr_abi.h"

namespace Sim {

constexpr IMSTATUS kStatusUnknownHandle = 0x8000F001;
constexpr IMSTATUS kStatusBadRecordSize = 0x8000F002;
constexpr IMSTATUS kStatusUnknownCode = 0x8000F003;
constexpr IMSTATUS kStatusStateUnavailable = 0x8000F004;
constexpr IMSTATUS kStatusNullArgument = 0x8000F005;

}  // namespace Sim
