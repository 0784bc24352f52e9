// Controller wire structures: plain payload buffers.
#pragma once

#include "commands/structures/wire_layout.h"

// Buffer of the commands that transfer no data.
#define KDX_WIRE_MEMBERS_NO_PAYLOAD(F, A) A(0, EMPTY, BYTE, 512)
KDX_WIRE_STRUCTURE(NO_PAYLOAD, 512)

// A 512-byte placeholder; no command transfers it.
#define KDX_WIRE_MEMBERS_DUMMY_PAYLOAD(F, A) A(0, EMPTY, BYTE, 512)
KDX_WIRE_STRUCTURE(DUMMY_PAYLOAD, 512)

// CLP pass-through: a 256-byte command and a 4096-byte response, raw bytes.
#define KDX_WIRE_MEMBERS_CLP_PASS_THROUGH_BUFFER(F, A) \
    A(0, bCommand, BYTE, 256)                          \
    A(256, bResponse, BYTE, 4096)
KDX_WIRE_STRUCTURE(CLP_PASS_THROUGH_BUFFER, 4352)

// A 16384-byte raw buffer.
#define KDX_WIRE_MEMBERS_COLLECT_BUFFER_PAYLOAD(F, A) A(0, ARRAY, BYTE, 16384)
KDX_WIRE_STRUCTURE(COLLECT_BUFFER_PAYLOAD, 16384)
